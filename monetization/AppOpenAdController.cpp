/*
 * Runs the app-open advert as a cycle: a request fills _appOpenAd, showing moves it into _showing,
 * and closing empties _showing and requests the next one. Init() comes first, since it hooks up
 * the application's state changes and makes the first request. Going to the background only notes
 * the time; coming back measures the absence, asks ForegroundBlocker() and then AppOpenPolicy, and
 * shows the advert if neither objects. Update() counts down the advert on screen and keeps the
 * foreground time that the policy needs.
 */
#include "monetization/AppOpenAdController.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "monetization/AppOpenPolicy.h"
#include "monetization/GoogleAdTessel.h"
#include "monetization/MAXManager.h"
#include "monetization/ServiceTrace.h"

#include <algorithm>
#include <chrono>

namespace Morrow::Admob {

// _expireTime and _backgroundSince are both readings of this clock, so MonotonicNow has to be set
// before Init() and then left alone: readings of two different clocks cannot be subtracted.
double AppOpenAdController::Now() const {
    if (MonotonicNow) return MonotonicNow();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AppOpenAdController::Init() {
    if (!_subscribed) {
        _subscribed = true;
        _listener = GetWorld().Application().OnStateChanged.AddListener(
            *this, [self = Engine::Ref<AppOpenAdController>(this)](Engine::AppState state) {
                if (self) self->OnAppStateChanged(state);
            });
    }
    Engine::Log::Info("[AOA]: Init AOA! => Load AOA");
    LoadAd();
}

void AppOpenAdController::LoadAd() {
    // One request at a time; the advert on screen loads the next one when it closes.
    if (_isLoadingAd || _showing) return;
    // An advert still held is dropped before the request goes out, so if the load fails there is
    // nothing to show until LoadAd() runs again.
    _appOpenAd.reset();
    Engine::Log::Info("[AOA]: Loading the app open ad.");
    _isLoadingAd = true;
    const bool personalised = CanPersonalise && CanPersonalise();
    const Engine::Ref<AppOpenAdController> self(this);
    RequestAdmobFill("app_open", _adUnitId, personalised, RequestTimeoutMs,
                     [self](std::optional<AdmobAd> ad, const std::string& error) {
                         if (!self) return;
                         self->_isLoadingAd = false;
                         if (!ad) {
                             Engine::Log::Error("[AOA]: app open ad failed to load an ad with error : " + error);
                             ServiceTrace::Service("app_open", "load_failed");
                             return;
                         }
                         Engine::Log::Info("[AOA]: App open ad loaded with response : " + ad->ResponseId);
                         self->_expireTime = self->Now() + ValidSeconds;
                         self->_appOpenAd = std::move(ad);
                         ServiceTrace::Service("app_open", "loaded");
                     });
}

// An advert loaded at second 1000 of the clock expires at 1000 + 14400 = 15400, and at exactly
// 15400 it no longer counts as available.
bool AppOpenAdController::IsAdAvailable() const { return _appOpenAd.has_value() && !_showing && Now() < _expireTime; }

// The first reason found wins, so the order only decides which text is logged. Whether an advert
// is loaded and what the policy allows are separate questions.
std::string AppOpenAdController::ForegroundBlocker() const {
    if (_showing) return "the app open ad is on screen";
    if (OtherAdvertShown()) return "another advert is on screen";
    if (auto* max = MAX::MAXManager::Instance(); max && max->IsRewardedFlowRunning()) return "a rewarded video has not settled";
    if (IsPurchaseInFlight()) return "a purchase is in flight";
    if (auto* tessel = GoogleAdTessel::Instance(); tessel && tessel->IsConsentFormShown()) return "the consent form is up";
    return {};
}

bool AppOpenAdController::OtherAdvertShown() {
    auto* max = MAX::MAXManager::Instance();
    return max && (max->IsAdsShown() || (max->Client() && max->Client()->IsShowing()));
}

void AppOpenAdController::OnAppStateChanged(Engine::AppState state) {
    Engine::Log::Info(std::string("App State changed to : ") + Engine::AppStateName(state));
    if (state == Engine::AppState::Background) {
        _backgroundSince = Now();
        return;
    }
    // Left at second 100 and back at 400 gives 300 s away, enough for the default minimum of 240.
    // Without a recorded departure the absence counts as zero.
    const double away = _backgroundSince ? Now() - *_backgroundSince : 0.0;
    _backgroundSince.reset();
    std::string blocker = ForegroundBlocker();
    // The policy is asked only when an advert could really be shown; with none available the
    // method ends without logging a refusal.
    if (blocker.empty() && IsAdAvailable()) blocker = AppOpenPolicy::OnReturn(away, _foregroundSinceOtherAdvert);
    if (!blocker.empty()) {
        Engine::Log::Info("[AOA]: not shown on return: " + blocker);
        ServiceTrace::Service("app_open", "held_back");
        return;
    }
    if (IsAdAvailable()) ShowAd();
}

void AppOpenAdController::ShowAd() {
    // Checked again because ShowAd() is public and can be called without a return to the
    // foreground. The policy is not consulted here, so the caller has to ask it first.
    if (!IsAdAvailable() || !ForegroundBlocker().empty()) {
        Engine::Log::Error("[AOA]: App open ad is not ready yet.");
        return;
    }
    Engine::Log::Info("[AOA]: Showing app open ad.");
    AdmobAd ad = std::move(*_appOpenAd);
    // Moving the value out leaves the optional engaged, so it needs an explicit reset or the spent
    // advert would still look available.
    _appOpenAd.reset();
    const Engine::Ref<AppOpenAdController> self(this);
    MAX::TestAdvert view = MAX::TestAdvert::Show(
        GetWorld(), ad.Network, "App open ad", false, ad.ShowSeconds,
        [self] {
            if (self) self->CloseAd();
        },
        std::min(CloseOfferedAfterSeconds, ad.ShowSeconds));
    AppOpenPolicy::RecordShown();
    const double seconds = ad.ShowSeconds;
    _showing = Showing{std::move(ad), seconds, view};
    ServiceTrace::Service("app_open", "shown");
    Engine::Log::Info("[AOA]: App open ad full screen content opened.");
    Engine::Log::Info("[AOA]: InvokeEventShowOpenAd!");
    // The action runs once. The member is cleared before the call, so an action that sets a new
    // one does not have it wiped afterwards.
    if (auto action = std::move(EventActionLoadingScreen)) {
        EventActionLoadingScreen = nullptr;
        action();
    }
    Engine::Log::Info("[AOA]: App open ad recorded an impression.");
    const AdmobAd& shown = _showing->Ad;
    Engine::Log::Info("[AOA]: App open ad paid " + std::to_string(shown.Value.ValueMicros) + " " + shown.Value.CurrencyCode + ".");
    if (auto* tessel = GoogleAdTessel::Instance()) tessel->OnRevenuePaidAOA(_adUnitId, shown, keySave, format);
}

void AppOpenAdController::CloseAd() {
    if (_showing) Closed(false, {});
}

void AppOpenAdController::Closed(bool failed, const std::string& error) {
    // Requires _showing to be set. It is emptied first for two reasons: a close callback arriving
    // during View.Close() then finds nothing left to close, and LoadAd() refuses to start while an
    // advert is showing.
    Showing done = std::move(*_showing);
    _showing.reset();
    done.View.Close();
    if (failed) {
        Engine::Log::Error("[AOA]: App open ad failed to open full screen content with error : " + error);
    } else {
        Engine::Log::Info("[AOA]: App open ad full screen content closed.");
    }
    ServiceTrace::Service("app_open", "closed");
    LoadAd();
}

void AppOpenAdController::Update() {
    // The game's own time in the foreground since another full-screen advert was last up.
    if (OtherAdvertShown()) {
        _foregroundSinceOtherAdvert = 0.0;
    } else if (GetWorld().Application().InForeground()) {
        _foregroundSinceOtherAdvert += Engine::Time::UnscaledDeltaTime();
    }
    if (!_showing) return;
    _showing->Remaining -= Engine::Time::UnscaledDeltaTime();
    _showing->View.SetSecondsLeft(_showing->Remaining);
    // A view the world took away (a scene change) counts as closed.
    if (_showing->Remaining <= 0.0 || !_showing->View.IsOpen()) Closed(false, {});
}

// Closes the view directly instead of through Closed(), which would request another advert for a
// component that is going away.
void AppOpenAdController::OnDestroy() {
    if (_subscribed) GetWorld().Application().OnStateChanged.RemoveListener(_listener);
    if (_showing) _showing->View.Close();
    _showing.reset();
}

}  // namespace Morrow::Admob
