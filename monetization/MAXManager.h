// The ad-mediation wrapper: initialises the mediation client once, keeps one interstitial and one
// rewarded advert loaded, retrying a failed load after 2^min(6, n) seconds of game time (one
// pending retry per format), shows them on request and turns the client's callbacks into the
// caller's completion callbacks, reporting every step to MAXAnalytics and MAXEvents on the same
// object (when present).
//
// Callbacks are kept only for the advert they were shown for: a request with nothing loaded calls
// its not-ready callback and keeps nothing; a failed display calls the caller's failure callback;
// a rewarded video's reward that arrives just after its close (within RewardGraceSeconds) is still
// granted, once. Main thread only.
#pragma once

#include "monetization/MAXAnalytics.h"
#include "monetization/MAXEvents.h"
#include "platform/AdClient.h"
#include "services/Singleton.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Morrow::MAX {

enum class MAXSupportedPlatforms { Android = 0, iOS = 1, NotSupported = 2 };

struct MAXConfigData {
    std::string bannerID, interstitialID, rewardedID;
};

struct MAXConfigs {
    std::string sdkKey;
    bool hasBanner = true;
    bool hasInterstitial = true;
    bool hasRewarded = true;
    bool hasTrackRevenue = true;
    std::map<MAXSupportedPlatforms, MAXConfigData> IDs{
        {MAXSupportedPlatforms::Android, {"corvane-banner", "corvane-inter", "corvane-rewarded"}}};
};

class MAXManager : public Singleton<MAXManager> {
public:
    static constexpr float RewardGraceSeconds = 0.5f;

    bool isDebug = false;
    MAXConfigs configs;
    bool hasInterstitial = true;  // kept in step with configs (older call sites set these)
    bool hasRewarded = true;
    // Starts on its first frame unless start-up starts it in its turn (the game's scene clears this).
    bool InitOnStart = true;

    MAXManager() {
        IsPersistence = true;
        SetTicks(Engine::TickUpdate);
    }
    void SetClient(std::shared_ptr<Platform::IAdClient> client);
    Platform::IAdClient* Client() const { return _client.get(); }

    void Awake() override;
    void Start() override;
    void Update() override;

    void Init();
    bool IsInitFinished() const { return _isInitFinished; }

    bool IsInterstitialReady() const;
    void ShowInterstitial(std::function<void()> onWatchAdsComplete, std::function<void()> onInterstitialAdNotReady);
    // The older form: `onFinished` runs whether or not an advert could be shown.
    void ShowInterstitial(std::function<void()> onFinished);
    void LoadInterstitial();

    bool IsRewardedReady() const;
    void ShowRewardedVideo(std::function<void()> onWatchComplete, std::function<void()> onWatchFail,
                           std::function<void()> onRewardedNotReady);
    void LoadRewardedVideo();

    void ShowBanner();
    void HideBanner();
    bool IsAdsShown() const { return _isAdsShown; }
    // A rewarded video was asked for and has not settled yet (on screen, or waiting for a late reward).
    bool IsRewardedFlowRunning() const {
        return static_cast<bool>(_onRewardedSuccess) || static_cast<bool>(_onRewardedFailed) || _rewardGraceUntil.has_value();
    }
    void ShowMediationDebugger();
    void SetDebug(bool debug) { isDebug = debug; }
    void DebugLog(const std::string& log) const;
    void DebugLogError(const std::string& log) const;

    std::string BannerID() const { return Ids().bannerID; }
    std::string InterstitialID() const { return Ids().interstitialID; }
    std::string RewardedID() const { return Ids().rewardedID; }

    // Seconds of game time until the pending retry of a format, if one is scheduled (tests).
    std::optional<double> RetryIn(Platform::AdFormat format) const;
    int RetryAttempt(Platform::AdFormat format) const {
        return format == Platform::AdFormat::Interstitial ? _interstitialRetryAttempt : _rewardedRetryAttempt;
    }

private:
    MAXConfigData Ids() const;
    void SetUpFormats();
    Platform::AdCallbacks InterstitialLoadCallbacks();
    Platform::AdCallbacks RewardedLoadCallbacks();
    void OnInterstitialLoadFailed();
    void OnRewardedLoadFailed();
    void OnRewardedHidden();
    void FinishRewarded(bool rewarded);
    double Now() const;

    std::shared_ptr<Platform::IAdClient> _client;
    MAXSupportedPlatforms _platform = MAXSupportedPlatforms::NotSupported;
    Engine::Ref<MAXAnalytics> _analytics;
    Engine::Ref<MAXEvents> _events;
    std::function<void()> _onInterstitialSuccess, _onInterstitialFailed;
    int _interstitialRetryAttempt = 0;
    std::function<void()> _onRewardedSuccess, _onRewardedFailed;
    int _rewardedRetryAttempt = 0;
    bool _isRewarded = false;
    bool _isAdsShown = false;
    bool _isInitStarted = false, _isInitFinished = false;
    std::optional<double> _retryInterstitialAt, _retryRewardedAt;
    std::optional<double> _rewardGraceUntil;  // a closed video waits this long for a late reward
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Morrow::MAX
