/*
 * Connects the component's own handlers to its hooks while it is enabled.
 */
#include "monetization/MAXEvents.h"

namespace Morrow::MAX {

void MAXEvents::OnEnable() {
    // The hook is stored with its listener id, since ids are counted per hook.
    auto on = [this](Hook& h, void (MAXEvents::*fn)()) { _own.push_back({&h, h.AddListener([this, fn] { (this->*fn)(); })}); };
    on(interstitialOnDisplay, &MAXEvents::OnShowAds);
    on(rewardedOnDisplay, &MAXEvents::OnShowAds);
    on(interstitialOnDisplayFailed, &MAXEvents::OnShowAdsFailed);
    on(rewardedOnDisplayFailed, &MAXEvents::OnShowAdsFailed);
    on(interstitialOnHidden, &MAXEvents::OnHideAds);
    on(rewardedOnHidden, &MAXEvents::OnHideAds);
}

void MAXEvents::OnDisable() {
    for (auto& [hook, id] : _own) hook->RemoveListener(id);
    // Emptied so the next enable starts a fresh list.
    _own.clear();
}

}  // namespace Morrow::MAX
