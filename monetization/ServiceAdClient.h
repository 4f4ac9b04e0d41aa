// The mediation client on the game's service backend: a load asks the backend for a fill of the
// format's ad unit (network, revenue, countdown, outcome); a show puts the test advert on screen,
// reports the impression's revenue, counts down on real (unscaled) time and ends with the
// backend's outcome: watched to the end (the reward, then the close), a failed display, or a
// reward that comes just after the close. CloseAd ends it early, with no reward.
#pragma once

#include "monetization/TestAdvert.h"
#include "platform/AdClient.h"

#include <memory>
#include <optional>
#include <string>

namespace Morrow::MAX {

class ServiceAdClient : public Platform::IAdClient, public std::enable_shared_from_this<ServiceAdClient> {
public:
    explicit ServiceAdClient(int timeoutMs = 2500) : _timeoutMs(timeoutMs) {}

    void Initialize(std::function<void()> done) override;
    void SetAdUnit(Platform::AdFormat format, const std::string& unit) override { _units[Index(format)] = unit; }
    void Load(Platform::AdFormat format, const Platform::AdCallbacks& callbacks) override;
    bool IsLoaded(Platform::AdFormat format) const override { return _ads[Index(format)].has_value(); }
    void Show(Platform::AdFormat format, const Platform::AdCallbacks& callbacks) override;
    void Tick(float unscaledDeltaTime) override;
    bool IsShowing() const override { return _showing.has_value(); }
    // The banner of the banner unit along the bottom edge (loaded first when none is).
    void ShowBanner() override;
    void HideBanner() override;
    bool IsBannerShown() const { return _banner.IsOpen(); }
    // The player pressed CloseAd.
    void CloseEarly();

private:
    struct Ad {
        std::string Id, Network, Outcome, Country;
        double Revenue = 0.0;
        double Seconds = 5.0;
    };
    struct Showing {
        Platform::AdFormat Format;
        Platform::AdCallbacks Callbacks;
        Ad Served;
        double Remaining;
        TestAdvert View;
    };
    static int Index(Platform::AdFormat f) { return static_cast<int>(f); }
    void Finish(bool watched);

    int _timeoutMs;
    std::string _units[3] = {"corvane-inter", "corvane-rewarded", "corvane-banner"};
    std::optional<Ad> _ads[3];
    bool _loading[3] = {false, false, false};
    std::optional<Showing> _showing;
    TestAdvert _banner;
    bool _bannerWanted = false;
};

}  // namespace Morrow::MAX
