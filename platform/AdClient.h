// The ad-mediation service, behind an interface a real SDK could implement. Loads and shows report
// back through callbacks on the main thread.
#pragma once

#include <functional>
#include <string>

namespace Platform {

enum class AdFormat { Interstitial, Rewarded, Banner };

// What the mediation service tells about one served advert (revenue in dollars).
struct AdInfo {
    std::string AdUnitIdentifier;
    std::string AdFormat;  // "INTER", "REWARDED", "BANNER"
    std::string NetworkName;
    std::string NetworkPlacement;
    std::string Placement;
    std::string CountryCode;
    double Revenue = 0.0;
};

struct AdCallbacks {
    std::function<void()> OnLoaded;
    std::function<void(const std::string& error)> OnLoadFailed;
    std::function<void()> OnDisplayed;
    std::function<void(const std::string& error)> OnDisplayFailed;
    std::function<void()> OnHidden;
    std::function<void()> OnReward;  // rewarded only: the video was watched to the end
    std::function<void()> OnClicked;
    std::function<void(const AdInfo& info)> OnRevenuePaid;  // an impression was paid for
};

class IAdClient {
public:
    virtual ~IAdClient() = default;
    virtual void Load(AdFormat format, const AdCallbacks& callbacks) = 0;
    virtual bool IsLoaded(AdFormat format) const = 0;
    virtual void Show(AdFormat format, const AdCallbacks& callbacks) = 0;
    // Called once per frame with the unscaled frame time; local simulations advance here.
    virtual void Tick(float unscaledDeltaTime) = 0;
    // Whether an advert is on screen now (the window draws the local test overlay).
    virtual bool IsShowing() const = 0;
    // Starts the client; `done` runs (on the main thread) once it is ready to load, even when its
    // service could not be reached (loads then fail and are retried).
    virtual void Initialize(std::function<void()> done) {
        if (done) done();
    }
    // The ad units the formats load for (clients that serve any unit ignore them).
    virtual void SetAdUnit(AdFormat /*format*/, const std::string& /*unit*/) {}
    // The banner of the banner unit at the bottom centre; clients without banners ignore these.
    virtual void ShowBanner() {}
    virtual void HideBanner() {}
};

}  // namespace Platform
