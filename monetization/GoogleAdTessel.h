// The app-open and banner advert service. Start-up starts it, offers an app-open advert at launch
// and the banner once the player is far enough in the game. What stands behind it is an
// IAppOpenBannerAds; until the app-open and banner formats exist, the one behind it starts at once
// and reports that nothing is ready, so start-up offers nothing and goes on.
#pragma once

#include "services/Singleton.h"

#include <functional>
#include <memory>
#include <string>

namespace Morrow::Admob {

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

// Nothing to show yet: initialises at once, never has an advert ready.
class NoAppOpenBannerAds : public IAppOpenBannerAds {
public:
    void Init(std::function<void()> done) override;
    bool IsAppOpenAdReady() const override { return false; }
    void ShowAppOpenAd() override {}
    void LoadAppOpenAd() override;
    bool IsBannerReady() const override { return false; }
    void ShowBanner(const std::string&) override {}
};

class GoogleAdTessel : public Singleton<GoogleAdTessel> {
public:
    GoogleAdTessel() { IsPersistence = true; }
    void SetAds(std::shared_ptr<IAppOpenBannerAds> ads) { _ads = std::move(ads); }

    void Init();
    bool IsInitialized() const { return _isInitialized; }
    bool IsAppOpenAdReady() const { return _ads && _ads->IsAppOpenAdReady(); }
    void ShowAppOpenAd();
    void LoadAppOpenAd();
    bool IsBannerReady() const { return _ads && _ads->IsBannerReady(); }
    void ShowBanner(const std::string& placement);
    int LoadRequests() const { return _loadRequests; }

private:
    std::shared_ptr<IAppOpenBannerAds> _ads = std::make_shared<NoAppOpenBannerAds>();
    bool _isInitStarted = false;
    bool _isInitialized = false;
    int _loadRequests = 0;
};

}  // namespace Morrow::Admob
