// The ad-mediation service, behind an interface a real SDK could implement. Loads and shows report
// back through callbacks on the main thread.
#pragma once

#include <functional>
#include <string>

namespace Platform {

enum class AdFormat { Interstitial, Rewarded };

struct AdCallbacks {
    std::function<void()> OnLoaded;
    std::function<void(const std::string& error)> OnLoadFailed;
    std::function<void()> OnDisplayed;
    std::function<void(const std::string& error)> OnDisplayFailed;
    std::function<void()> OnHidden;
    std::function<void()> OnReward;  // rewarded only: the video was watched to the end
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
};

}  // namespace Platform
