// The ad funnel's analytics: one event per step of the interstitial and rewarded formats (names in
// the fields, overridable by the scene), and the revenue report of each paid impression to the
// analytics and attribution services.
#pragma once

#include "engine/Component.h"
#include "platform/AdClient.h"

#include <string>

namespace Morrow::MAX {

// Holds no ad state of its own: MAXManager calls one method per step, and the method forwards its
// name field to Log. On a show request the manager logs the "show" name first if the format is
// switched on, then the "ready" or "notready" name, depending on whether an advert was loaded.
class MAXAnalytics : public Engine::Component {
public:
    // Names are read at the moment of the call, so a changed field applies from the next event on.
    std::string interstitialLoad = "fullads_request", interstitialShow = "fullads_show_called",
                interstitialShowReady = "fullads_show_ready", interstitialShowNotReady = "fullads_show_notready",
                interstitialOnLoad = "fullads_request_success", interstitialOnLoadFailed = "fullads_request_failed",
                interstitialOnDisplay = "fullads_show_success", interstitialOnDisplayFailed = "fullads_show_failed",
                interstitialOnClick = "fullads_click", interstitialOnHidden = "fullads_finish";
    // The rewarded names don't mirror the interstitial ones: a successful load is
    // "videoads_loaded" here but "fullads_request_success" above, so neither set can be derived
    // from the other by swapping the prefix.
    std::string rewardedLoad = "videoads_request", rewardedShow = "videoads_show_called",
                rewardedShowReady = "videoads_show_ready", rewardedShowNotReady = "videoads_show_notready",
                rewardedOnLoad = "videoads_loaded", rewardedOnLoadFailed = "videoads_failed_to_load",
                rewardedOnDisplay = "videoads_show", rewardedOnDisplayFailed = "videoads_show_failed",
                rewardedOnClick = "videoads_click", rewardedOnHidden = "videoads_finish",
                rewardedOnReward = "videoads_rewardreceived";
    // Shared by both formats; the ad unit parameter tells their impressions apart.
    std::string onRevenuePaid = "ad_impression";

    void Interstitial_Load() { Log(interstitialLoad); }
    void Interstitial_Show() { Log(interstitialShow); }
    void Interstitial_ShowReady() { Log(interstitialShowReady); }
    void Interstitial_ShowNotReady() { Log(interstitialShowNotReady); }
    void Interstitial_OnLoad() { Log(interstitialOnLoad); }
    void Interstitial_OnLoadFail() { Log(interstitialOnLoadFailed); }
    void Interstitial_OnDisplay() { Log(interstitialOnDisplay); }
    void Interstitial_OnDisplayFail() { Log(interstitialOnDisplayFailed); }
    void Interstitial_OnClick() { Log(interstitialOnClick); }
    void Interstitial_OnHidden() { Log(interstitialOnHidden); }
    void Rewarded_Load() { Log(rewardedLoad); }
    void Rewarded_Show() { Log(rewardedShow); }
    void Rewarded_ShowReady() { Log(rewardedShowReady); }
    void Rewarded_ShowNotReady() { Log(rewardedShowNotReady); }
    void Rewarded_OnLoad() { Log(rewardedOnLoad); }
    void Rewarded_OnLoadFail() { Log(rewardedOnLoadFailed); }
    void Rewarded_OnDisplay() { Log(rewardedOnDisplay); }
    void Rewarded_OnDisplayFail() { Log(rewardedOnDisplayFailed); }
    void Rewarded_OnClick() { Log(rewardedOnClick); }
    void Rewarded_OnHidden() { Log(rewardedOnHidden); }
    // Logged when the reward is reported, which can be before or after Rewarded_OnHidden.
    void Rewarded_OnReward() { Log(rewardedOnReward); }

    // "ad_impression" with the nine parameters, then the attribution ad-revenue report.
    void OnRevenuePaid(const std::string& adUnitId, const Platform::AdInfo* adInfo);

private:
    // The single exit for the parameterless steps; OnRevenuePaid bypasses it because its event
    // carries parameters.
    static void Log(const std::string& name);
};

}  // namespace Morrow::MAX
