// The ad-mediation wrapper's hooks for scene designers: thirteen parameterless events, bound in the
// scene or in code. While enabled, the component listens on its display, display-failed and hidden
// hooks with three handlers that are extension points and do nothing.
#pragma once

#include "engine/Component.h"

#include <functional>
#include <vector>

namespace Morrow::MAX {

class Hook {
public:
    int AddListener(std::function<void()> f) {
        _listeners.push_back({++_next, std::move(f)});
        return _next;
    }
    void RemoveListener(int id) {
        std::erase_if(_listeners, [id](const auto& l) { return l.first == id; });
    }
    void Invoke() const {
        const auto copy = _listeners;
        for (const auto& [id, f] : copy)
            if (f) f();
    }

private:
    std::vector<std::pair<int, std::function<void()>>> _listeners;
    int _next = 0;
};

class MAXEvents : public Engine::Component {
public:
    Hook interstitialOnLoad, interstitialOnLoadFailed, interstitialOnDisplay, interstitialOnDisplayFailed,
        interstitialOnClick, interstitialOnHidden;
    Hook rewardedOnLoad, rewardedOnLoadFailed, rewardedOnDisplay, rewardedOnDisplayFailed, rewardedOnClick,
        rewardedOnHidden, rewardedOnReward;

    void OnEnable() override;
    void OnDisable() override;
    void OnShowAds() {}
    void OnShowAdsFailed() {}
    void OnHideAds() {}

private:
    std::vector<std::pair<Hook*, int>> _own;
};

}  // namespace Morrow::MAX
