/*
 * Starts the app-open and banner advertising of the scene, passes requests to its controllers and
 * reports what shown ads paid. Start-up runs as a chain: Awake gathers the consent, app-open and
 * banner components on one object, Init asks for consent, and InitSDK then sends a health request
 * whose success sets both controllers working. When a substitute backend is set in _ads, Init
 * hands start-up to it and skips that chain, and the main show, load and readiness calls go to it
 * as well. Revenue from either ad format meets in OnRevenuePaidFormat, which feeds attribution and
 * analytics.
 */
#include "monetization/GoogleAdTessel.h"

#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/World.h"
#include "monetization/AppFlyerManagerTessel.h"
#include "monetization/AppOpenAdController.h"
#include "monetization/BannerAdController.h"
#include "monetization/FirebaseManager.h"
#include "monetization/GoogleAdsConsentManager.h"
#include "monetization/ServiceTrace.h"
#include "platform/HttpTransport.h"

namespace Morrow::Admob {

const char* GoogleAdTessel::PlacementName(TypePlacementBanner p) {
    switch (p) {
        case TypePlacementBanner::InterHidden: return "InterHidden";
        case TypePlacementBanner::RewardHidden: return "RewardHidden";
        case TypePlacementBanner::AOAClose: return "AOAClose";
        case TypePlacementBanner::LoadingScreenOff: return "LoadingScreenOff";
    }
    // Reached only by a value outside the enumeration, such as a cast integer, which is then named
    // like LoadingScreenOff.
    return "LoadingScreenOff";
}

void GoogleAdTessel::Awake() {
    Singleton<GoogleAdTessel>::Awake();
    // A second instance stops here, so it neither adds components nor hooks up the controllers;
    // its own component references stay unassigned.
    if (Instance() != this) return;
    Engine::GameObject& o = GetGameObject();
    // Components already placed in the scene are kept with their settings, and only absent ones
    // are added.
    auto* consent = o.GetComponent<GoogleAdsConsentManager>();
    if (!consent) consent = o.AddComponent<GoogleAdsConsentManager>();
    auto* appOpen = o.GetComponent<AppOpenAdController>();
    if (!appOpen) appOpen = o.AddComponent<AppOpenAdController>();
    auto* banner = o.GetComponent<BannerAdController>();
    if (!banner) banner = o.AddComponent<BannerAdController>();
    _googleAdsConsentManager = consent;
    _appOpenAdController = appOpen;
    _bannerAdController = banner;
    // Both hooks capture nothing and look the instance up when called, so a consent answer that
    // arrives later is seen without setting them again.
    appOpen->CanPersonalise = [] { return CanPersonaliseAds(); };
    banner->CanPersonalise = [] { return CanPersonaliseAds(); };
}

GoogleAdsConsentManager* GoogleAdTessel::ConsentManager() const { return _googleAdsConsentManager.Get(); }
AppOpenAdController* GoogleAdTessel::AppOpen() const { return _appOpenAdController.Get(); }
BannerAdController* GoogleAdTessel::Banner() const { return _bannerAdController.Get(); }

// Stays false until the consent process has finished, and also when the instance or its consent
// component is absent, so uncertainty means no personalisation.
bool GoogleAdTessel::CanPersonaliseAds() {
    GoogleAdTessel* self = Instance();
    GoogleAdsConsentManager* consent = self ? self->ConsentManager() : nullptr;
    return consent && consent->IsFinished() && consent->CanPersonaliseAds();
}

// Runs once: the flag is set before any request goes out, so a repeated call while consent is
// pending does nothing.
void GoogleAdTessel::Init() {
    if (_isInitStarted) return;
    _isInitStarted = true;
    ServiceTrace::Service("app_open_banner", "initialising");
    if (_ads) {
        // Marks the SDK step as taken too, so InitSDK returns at once if it is called while a
        // substitute is in use.
        _isInit = true;
        _ads->Init([self = Engine::Ref<GoogleAdTessel>(this)] {
            if (!self) return;
            self->_isInitialized = true;
            ServiceTrace::Service("app_open_banner", "ready");
        });
        return;
    }
    // Only a root object is kept across scene loads here; one with a parent is left to the
    // parent's lifetime.
    if (GetGameObject().GetTransform().Parent() == nullptr) GetWorld().DontDestroyOnLoad(&GetGameObject());
    if (IsSetDevicesTest) Engine::Log::Info("GoogleAdTessel test devices: " + std::to_string(TestDeviceIds.size()));
    GoogleAdsConsentManager* consent = ConsentManager();
    // Without a consent component there is no answer to wait for, so the SDK step follows
    // directly.
    if (!consent) {
        InitSDK();
        return;
    }
    // The timeout must be copied before StartConsent, so that the consent requests can use it.
    consent->RequestTimeoutMs = RequestTimeoutMs;
    // The answer may come after this component has gone, hence the reference is tested before use.
    consent->StartConsent([self = Engine::Ref<GoogleAdTessel>(this)] {
        if (self) self->InitSDK();
    });
}

// Guarded apart from Init, so a consent callback that fires more than once still sends a single
// health request.
void GoogleAdTessel::InitSDK() {
    if (_isInit) return;
    _isInit = true;
    Engine::Log::Info("GoogleAdTessel Init Start!");
    _isInitialized = false;
    Platform::HttpRequest request;
    request.Path = "/v1/health";
    request.TimeoutMs = RequestTimeoutMs;
    Platform::Services::Send(std::move(request), [self = Engine::Ref<GoogleAdTessel>(this)](const Platform::HttpResult& r) {
        if (!self) return;
        Engine::Log::Info("GoogleAdTessel Init Callback");
        if (!r.Success()) {
            // Set on failure as well: _isInitialized says that the attempt has ended, not that ads
            // can be shown. The controllers are left uninitialised on this path, and _isInit stays
            // true, so InitSDK does not try again.
            self->_isInitialized = true;
            Engine::Log::Error("GoogleAdTessel Init Failed!");
            ServiceTrace::Service("app_open_banner", "failed");
            return;
        }
        Engine::Log::Info("Adapter: corvane.test.Adapter is initialized.");
        Engine::Log::Info("GoogleAdTessel Init Success!");
        self->_isInitialized = true;
        if (AppOpenAdController* appOpen = self->AppOpen()) {
            // Timeouts are handed over before each controller starts its own work.
            appOpen->RequestTimeoutMs = self->RequestTimeoutMs;
            appOpen->Init();
        }
        if (BannerAdController* banner = self->Banner()) {
            banner->RequestTimeoutMs = self->RequestTimeoutMs;
            // An unset callback counts as no, so the banner is loaded only when the callback
            // exists and returns true; otherwise any existing view is destroyed.
            if (self->BannerFromSavedLevel && self->BannerFromSavedLevel()) {
                banner->LoadBannerView();
            } else {
                banner->DestroyBannerView();
            }
        }
        Engine::Log::Info("GoogleAdTessel Init AOA and Banner Success!");
        ServiceTrace::Service("app_open_banner", "ready");
    });
}

bool GoogleAdTessel::IsAppOpenAdReady() const {
    if (_ads) return _ads->IsAppOpenAdReady();
    const AppOpenAdController* a = AppOpen();
    return a && a->IsAdAvailable();
}

bool GoogleAdTessel::IsAppOpenAdLoading() const {
    // A substitute has no loading state to ask for, so it never counts as loading.
    if (_ads) return false;
    const AppOpenAdController* a = AppOpen();
    return a && a->IsLoading();
}

void GoogleAdTessel::ShowAppOpenAd() {
    if (_ads) return _ads->ShowAppOpenAd();
    if (AppOpenAdController* a = AppOpen()) a->ShowAd();
}

void GoogleAdTessel::LoadAppOpenAd() {
    // Counts requests, not loads: it rises even when no controller exists to serve the call.
    ++_loadRequests;
    if (_ads) return _ads->LoadAppOpenAd();
    if (AppOpenAdController* a = AppOpen()) a->LoadAd();
}

bool GoogleAdTessel::IsBannerReady() const {
    if (_ads) return _ads->IsBannerReady();
    const BannerAdController* b = Banner();
    return b && b->IsBannerLoaded();
}

void GoogleAdTessel::ShowBanner(TypePlacementBanner placement) { ShowBanner(std::string(PlacementName(placement))); }

// The placement reaches the log and the substitute only; the banner controller shows its view
// without it.
void GoogleAdTessel::ShowBanner(const std::string& placement) {
    Engine::Log::Info("[EBannerAd]: ShowBanner -> " + placement);
    if (_ads) return _ads->ShowBanner(placement);
    if (BannerAdController* b = Banner()) b->ShowBanner();
}

void GoogleAdTessel::LoadBanner() {
    if (BannerAdController* b = Banner()) b->LoadBannerView();
}

void GoogleAdTessel::OpenPrivacy() {
    if (GoogleAdsConsentManager* c = ConsentManager()) c->OpenPrivacyOptions();
}

bool GoogleAdTessel::IsShowBtnPrivacyPolice() const {
    const GoogleAdsConsentManager* c = ConsentManager();
    return c && c->IsPrivacyOptionsRequired();
}

// Needs Awake to have run, since the action is stored in the app-open controller and dropped if
// there is none. A later call replaces the earlier action.
void GoogleAdTessel::RegisterEventActionLoadScreen(std::function<void()> action) {
    if (AppOpenAdController* a = AppOpen()) a->EventActionLoadingScreen = std::move(action);
}

bool GoogleAdTessel::IsConsentFormShown() const {
    const GoogleAdsConsentManager* c = ConsentManager();
    return c && c->IsFormShown();
}

bool GoogleAdTessel::IsAppOpenAdShown() const {
    const AppOpenAdController* a = AppOpen();
    return a && a->IsShowing();
}

// ------------------------------------------------------------------ revenue

void GoogleAdTessel::OnRevenuePaidAOA(const std::string& adUnitId, const AdmobAd& ad, const std::string&,
                                      const std::string& format) {
    // The "AOA" text is also compared in OnRevenuePaidFormat to choose the reported ad type, so
    // both places must change together.
    OnRevenuePaidFormat("AOA", adUnitId, ad, format);
}

void GoogleAdTessel::OnRevenuePaidBanner(const std::string& adUnitId, const AdmobAd& ad, const std::string&,
                                         const std::string& format) {
    OnRevenuePaidFormat("Banner", adUnitId, ad, format);
}

void GoogleAdTessel::OnRevenuePaidFormat(const std::string& adType, const std::string& adUnitId, const AdmobAd& ad,
                                         const std::string& format) {
    const std::string raw = std::to_string(ad.Value.ValueMicros), currency = ad.Value.CurrencyCode;
    Engine::Log::Info("Admob -> adType:" + adType + "1 | valueRevenue:" + raw + " | currency:" + currency);
    // This early return also protects the analytics event below, which dereferences the adapter
    // information for the network name.
    if (!ad.LoadedAdapterResponseInfo) {
        Engine::Log::Error("AppFlyerError : Admob -> adType:" + adType + " | adInfo:" + ad.ResponseId +
                           " | loadedAdapterResponseInfo:null");
        return;
    }
    // Millionths to units in double precision: the value reported is the one paid, without float noise.
    const double v = static_cast<double>(ad.Value.ValueMicros) / 1'000'000.0;
    const std::string shown = Engine::NumberText::General(v);
    Engine::Log::Info("Admob -> adType:" + adType + " | valueRevenue:" + shown + " | currency:" + currency);
    // Attribution takes only values strictly between 0 and 1 unit. For example, 2500 micros become
    // 0.0025 and are sent, while 0 or 1,500,000 micros (1.5) go to the error log instead.
    if (v > 0.0 && v < 1.0) {
        Engine::Log::Info("[<color=Yellow>AF</color>]: Admob -> adType:" + adType);
        AppFlyer::DataRevenueAppflyer data;
        data.MonetizationNetWork = "admob";
        data.MediationNetwork = "googleadmob";
        data.EventRevenue = v;
        data.RevenueCurrency = currency;
        data.AdUnit = adUnitId;
        data.AdType = adType == "AOA" ? "OpenApp" : "Banner";
        AppFlyer::AppFlyerManagerTessel::OnAdRevenue(data);
    } else {
        Engine::Log::Error("AppFlyerError : Admob -> adType:" + adType + " | valueRevenue:" + shown + " | currency:" + currency);
    }
    // Analytics has its own test, separate from attribution: a value of 0 is still logged as an
    // event, 1.5 is not, and nothing is sent without a manager instance.
    if (v <= 1.0 && Firebase::FirebaseManager::Instance()) {
        Firebase::FirebaseManager::LogEvent(onRevenuePaid, {{"revenue", v},
                                                            {"countryCode", std::string()},
                                                            {"networkname", ad.LoadedAdapterResponseInfo->AdSourceName},
                                                            {"adUnitIdentifier", adUnitId},
                                                            {"ad_platform", std::string("android")},
                                                            {"placement", format},
                                                            {"value", v},
                                                            {"currency", currency}});
    }
}

}  // namespace Morrow::Admob
