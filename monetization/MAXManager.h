// The ad-mediation wrapper: keeps one interstitial and one rewarded video loaded (reloading after
// each show or failure) and shows them on request with completion callbacks to the caller.
#pragma once

#include "platform/AdClient.h"
#include "services/Singleton.h"

#include <functional>
#include <memory>

namespace Morrow::MAX {

class MAXManager : public Singleton<MAXManager> {
public:
    bool hasInterstitial = true;
    bool hasRewarded = true;
    float RetryDelaySeconds = 3.f;

    MAXManager() { SetTicks(Engine::TickUpdate); }
    void SetClient(std::shared_ptr<Platform::IAdClient> client);
    Platform::IAdClient* Client() const { return _client.get(); }

    void Start() override;
    void Update() override;

    bool IsRewardedReady() const;
    bool IsInterstitialReady() const;
    void ShowRewardedVideo(std::function<void()> onWatchComplete, std::function<void()> onWatchFail,
                           std::function<void()> onRewardedNotReady);
    void ShowInterstitial(std::function<void()> onFinished);

private:
    void LoadRewarded();
    void LoadInterstitial();
    Platform::AdCallbacks RewardedCallbacks();

    std::shared_ptr<Platform::IAdClient> _client;
    std::function<void()> _onWatchComplete, _onWatchFail;
    bool _isRewarded = false;
    float _retryRewarded = -1.f, _retryInterstitial = -1.f;
};

}  // namespace Morrow::MAX
