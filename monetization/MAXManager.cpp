/*
 * Runs a load, show and reload cycle for two advert formats on top of an ad client. Start requests
 * the first loads, Update drives the client and the retry timers, and the show methods go ahead
 * only when an advert is loaded. When a show ends or fails, the caller's callback runs first and
 * the next load follows.
 */
#include "monetization/MAXManager.h"

#include "engine/Time.h"
#include "platform/LocalAdClient.h"

namespace Morrow::MAX {

void MAXManager::SetClient(std::shared_ptr<Platform::IAdClient> client) { _client = std::move(client); }

void MAXManager::Start() {
    // A client given through SetClient before Start is kept and gets the first loads; otherwise
    // the local one is created.
    if (!_client) _client = std::make_shared<Platform::LocalAdClient>();
    LoadInterstitial();
    LoadRewarded();
}

void MAXManager::Update() {
    if (!_client) return;
    const float dt = Engine::Time::UnscaledDeltaTime();
    _client->Tick(dt);
    // A negative timer means no retry is pending. With a delay of 3 and frames of 0.5 s, the sixth
    // frame leaves exactly 0 and the seventh crosses below it, which triggers one load.
    if (_retryRewarded >= 0.f && (_retryRewarded -= dt) < 0.f) LoadRewarded();
    if (_retryInterstitial >= 0.f && (_retryInterstitial -= dt) < 0.f) LoadInterstitial();
}

bool MAXManager::IsRewardedReady() const {
    return hasRewarded && _client && _client->IsLoaded(Platform::AdFormat::Rewarded);
}

bool MAXManager::IsInterstitialReady() const {
    return hasInterstitial && _client && _client->IsLoaded(Platform::AdFormat::Interstitial);
}

void MAXManager::LoadRewarded() {
    if (!hasRewarded || !_client) return;
    // Cleared before Load, so a failure reported from inside that call can still arm the timer.
    _retryRewarded = -1.f;
    Platform::AdCallbacks cb;
    cb.OnLoadFailed = [this](const std::string&) { _retryRewarded = RetryDelaySeconds; };
    _client->Load(Platform::AdFormat::Rewarded, cb);
}

void MAXManager::LoadInterstitial() {
    if (!hasInterstitial || !_client) return;
    _retryInterstitial = -1.f;
    Platform::AdCallbacks cb;
    cb.OnLoadFailed = [this](const std::string&) { _retryInterstitial = RetryDelaySeconds; };
    _client->Load(Platform::AdFormat::Interstitial, cb);
}

void MAXManager::ShowRewardedVideo(std::function<void()> onWatchComplete, std::function<void()> onWatchFail,
                                   std::function<void()> onRewardedNotReady) {
    if (!IsRewardedReady()) {
        if (onRewardedNotReady) onRewardedNotReady();
        return;
    }
    _isRewarded = false;
    _onWatchComplete = std::move(onWatchComplete);
    _onWatchFail = std::move(onWatchFail);
    Platform::AdCallbacks cb;
    cb.OnReward = [this] { _isRewarded = true; };
    cb.OnHidden = [this] {
        // Moved to locals first, so a callback that starts another show cannot overwrite the
        // function being run. Hiding without an earlier OnReward counts as a failed watch.
        auto complete = std::move(_onWatchComplete);
        auto fail = std::move(_onWatchFail);
        if (_isRewarded) {
            if (complete) complete();
        } else if (fail) {
            fail();
        }
        LoadRewarded();
    };
    cb.OnDisplayFailed = [this](const std::string&) {
        auto fail = std::move(_onWatchFail);
        _onWatchComplete = nullptr;
        if (fail) fail();
        LoadRewarded();
    };
    _client->Show(Platform::AdFormat::Rewarded, cb);
}

void MAXManager::ShowInterstitial(std::function<void()> onFinished) {
    if (!IsInterstitialReady()) {
        if (onFinished) onFinished();
        return;
    }
    Platform::AdCallbacks cb;
    // Both outcomes share this one function, so onFinished runs whether the advert was hidden,
    // failed to display or, above, was not ready.
    auto done = std::make_shared<std::function<void()>>(std::move(onFinished));
    cb.OnHidden = [this, done] {
        if (*done) (*done)();
        LoadInterstitial();
    };
    cb.OnDisplayFailed = [this, done](const std::string&) {
        if (*done) (*done)();
        LoadInterstitial();
    };
    _client->Show(Platform::AdFormat::Interstitial, cb);
}

}  // namespace Morrow::MAX
