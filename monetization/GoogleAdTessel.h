// The app-open and banner advert service that start-up calls. It sits on one object with its three
// parts: GoogleAdsConsentManager (the consent step and privacy options), AppOpenAdController and
// BannerAdController. Init runs the consent step, then starts the advert client (InitSDK: the
// service backend's health check); a client that cannot start leaves both formats off for the run.
// Whether the banner is loaded at start is the game's rule, given by BannerFromSavedLevel (start-up
// sets it from LevelShowBanner and the saved level).
//
// Paid values of both formats arrive in millionths of a currency unit and are reported here:
// attribution hears values strictly between 0 and 1, analytics ("ad_impression") values up to 1;
// an advert without its adapter's response information reports nothing.
//
// Tests may stand an IAppOpenBannerAds in for the parts (SetAds). Main thread only.
#pragma once

#include "monetization/AdmobFill.h"
#include "services/Singleton.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Morrow::Admob {

class AppOpenAdController;
class BannerAdController;
class GoogleAdsConsentManager;

// What start-up needs of the service; the parts provide it, tests may stand in for them.
class IAppOpenBannerAds {
public:
    virtual ~IAppOpenBannerAds() = default;
    virtual void Init(std::function<void()> done) = 0;
    virtual bool IsAppOpenAdReady() const = 0;
    virtual void ShowAppOpenAd() = 0;
    virtual void LoadAppOpenAd() = 0;
    virtual bool IsBannerReady() const = 0;
    virtual void ShowBanner(const std::string& placement) = 0;
};

class GoogleAdTessel : public Singleton<GoogleAdTessel> {
public:
    enum class TypePlacementBanner { InterHidden = 0, RewardHidden = 1, AOAClose = 2, LoadingScreenOff = 3 };
    static const char* PlacementName(TypePlacementBanner p);

    // Devices that receive test adverts: the simulator marker and hashed device ids (settings).
    static inline std::vector<std::string> TestDeviceIds{"SIMULATOR", "3f9c2a7d51e84b06a1c9d2e7f04b6a83",
                                                         "b81e0c4f72d94a3e9f6a1b5c08d27e41", "5d27a9e3c1f04b86e2a7d9c3f1b0e654"};
    bool IsSetDevicesTest = false;
    std::string onRevenuePaid = "ad_impression";
    int RequestTimeoutMs = 2500;
    // Whether the saved level has reached the banner (start-up sets it); no banner when unset.
    std::function<bool()> BannerFromSavedLevel;

    GoogleAdTessel() { IsPersistence = true; }
    void SetAds(std::shared_ptr<IAppOpenBannerAds> ads) { _ads = std::move(ads); }

    void Awake() override;

    void Init();
    void InitSDK();
    bool IsInit() const { return _isInit; }
    bool IsInitialized() const { return _isInitialized; }
    bool IsAppOpenAdReady() const;
    // A load of the app-open advert is on its way (never with a stand-in).
    bool IsAppOpenAdLoading() const;
    void ShowAppOpenAd();
    void LoadAppOpenAd();
    bool IsBannerReady() const;
    void ShowBanner(TypePlacementBanner placement);
    void ShowBanner(const std::string& placement);
    void LoadBanner();
    void OpenPrivacy();
    bool IsShowBtnPrivacyPolice() const;
    void RegisterEventActionLoadScreen(std::function<void()> action);
    int LoadRequests() const { return _loadRequests; }

    // The consent form or the app-open advert covers the window now.
    bool IsConsentFormShown() const;
    bool IsAppOpenAdShown() const;
    // Whether adverts may be personalised now (false until the consent step has decided so).
    static bool CanPersonaliseAds();

    // ---- revenue of a paid impression (the value in millionths)
    void OnRevenuePaidAOA(const std::string& adUnitId, const AdmobAd& ad, const std::string& keySave,
                          const std::string& format);
    void OnRevenuePaidBanner(const std::string& adUnitId, const AdmobAd& ad, const std::string& keySave,
                             const std::string& format);
    void OnRevenuePaidFormat(const std::string& adType, const std::string& adUnitId, const AdmobAd& ad,
                             const std::string& format);

    GoogleAdsConsentManager* ConsentManager() const;
    AppOpenAdController* AppOpen() const;
    BannerAdController* Banner() const;

private:
    std::shared_ptr<IAppOpenBannerAds> _ads;  // a stand-in for the parts (tests)
    Engine::Ref<GoogleAdsConsentManager> _googleAdsConsentManager;
    Engine::Ref<AppOpenAdController> _appOpenAdController;
    Engine::Ref<BannerAdController> _bannerAdController;
    bool _isInitStarted = false;
    bool _isInit = false;
    bool _isInitialized = false;
    int _loadRequests = 0;
};

}  // namespace Morrow::Admob
