/*
 * Drives the ad client through initialising, loading, showing and retrying. Init leads to
 * SetUpFormats, which requests the first adverts; from then on the client's callbacks move the
 * state, and a closed or undisplayable advert triggers the next load. Update ticks the client and
 * fires three timers: one retry per format and the grace period for a late reward. Completion
 * callbacks wait in members between Show and the advert's end, and are emptied before they are
 * called, so a callback may ask for another advert.
 */
#include "monetization/MAXManager.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "monetization/ServiceTrace.h"
#include "platform/LocalAdClient.h"

#include <algorithm>
#include <cmath>

namespace Morrow::MAX {

// Call before Init: Init creates a local client when none is set, and as it runs once, a client
// set afterwards is not initialised by it.
void MAXManager::SetClient(std::shared_ptr<Platform::IAdClient> client) { _client = std::move(client); }

void MAXManager::Awake() {
    Singleton<MAXManager>::Awake();
    // A duplicate manager stops here, without components and with its platform still NotSupported.
    if (Instance() != this) return;
    _analytics = GetGameObject().GetComponent<MAXAnalytics>();
    // Either component may be absent, hence the test before each use of _analytics and _events.
    _events = GetGameObject().GetComponent<MAXEvents>();
    _isInitFinished = false;
    _platform = MAXSupportedPlatforms::Android;
}

void MAXManager::Start() {
    // A manager that nobody starts (tools, tests) starts itself on its first frame.
    if (Instance() == this && InitOnStart) Init();
}

// Load retries are timed on this clock; the late-reward grace uses the unscaled one.
double MAXManager::Now() const { return GetWorld().Clock().GameTime; }

MAXConfigData MAXManager::Ids() const {
    // An unlisted platform yields empty ids, which the load and banner methods take as a reason to
    // do nothing.
    auto it = configs.IDs.find(_platform);
    return it == configs.IDs.end() ? MAXConfigData{} : it->second;
}

void MAXManager::Init() {
    if (_isInitStarted) return;
    // Set before the client is called, so a second Init, even one made during initialisation,
    // returns at once.
    _isInitStarted = true;
    if (!_client) _client = std::make_shared<Platform::LocalAdClient>();
    ServiceTrace::Service("ads", "initialising");
    DebugLog("Init");
    // The client is shared and may outlive this manager, so the callback checks that the manager
    // still exists before touching it.
    _client->Initialize([alive = std::weak_ptr<bool>(_alive), self = Engine::Ref<MAXManager>(this)] {
        if (alive.expired() || !self) return;
        self->SetUpFormats();
        self->_isInitFinished = true;
        ServiceTrace::Service("ads", "ready");
    });
}

void MAXManager::SetUpFormats() {
    // A format runs only if both switches are on, and the result is written back: with configs
    // true and the public flag false, configs becomes false, and raising the public flag later
    // doesn't bring the format back.
    configs.hasInterstitial = configs.hasInterstitial && hasInterstitial;
    configs.hasRewarded = configs.hasRewarded && hasRewarded;
    // Ad units are assigned before the loads below, which need them.
    _client->SetAdUnit(Platform::AdFormat::Banner, BannerID());
    _client->SetAdUnit(Platform::AdFormat::Interstitial, InterstitialID());
    _client->SetAdUnit(Platform::AdFormat::Rewarded, RewardedID());
    if (configs.hasInterstitial) LoadInterstitial();
    if (configs.hasRewarded) LoadRewardedVideo();
}

void MAXManager::Update() {
    if (!_client) return;
    _client->Tick(Engine::Time::UnscaledDeltaTime());
    const double now = Now();
    // The tiny margin absorbs floating-point rounding: a retry due at 12.0 also fires at
    // 11.9999999999 instead of a frame later.
    if (_retryInterstitialAt && now + 1e-9 >= *_retryInterstitialAt) {
        // Cleared before loading, so a failure reported during the load can set a new time that
        // survives, and a load that returns early doesn't fire again each frame.
        _retryInterstitialAt.reset();
        LoadInterstitial();
    }
    if (_retryRewardedAt && now + 1e-9 >= *_retryRewardedAt) {
        _retryRewardedAt.reset();
        LoadRewardedVideo();
    }
    // No reward came within the grace, so the video counts as failed. A video closed at 100.0 is
    // settled on the first frame at or after 100.5.
    if (_rewardGraceUntil && GetWorld().Clock().UnscaledTime + 1e-9 >= *_rewardGraceUntil) {
        _rewardGraceUntil.reset();
        FinishRewarded(false);
    }
}

std::optional<double> MAXManager::RetryIn(Platform::AdFormat format) const {
    // Any format other than Interstitial reads the rewarded timer. A retry that is due but not yet
    // handled by Update gives zero or a negative number.
    const auto& at = format == Platform::AdFormat::Interstitial ? _retryInterstitialAt : _retryRewardedAt;
    if (!at) return std::nullopt;
    return *at - Now();
}

// ------------------------------------------------------------------ interstitial

bool MAXManager::IsInterstitialReady() const {
    return configs.hasInterstitial && hasInterstitial && _client && _client->IsLoaded(Platform::AdFormat::Interstitial);
}

Platform::AdCallbacks MAXManager::InterstitialLoadCallbacks() {
    Platform::AdCallbacks cb;
    // Callbacks capture a checked reference, not a bare pointer, because the client can call them
    // after the manager is gone.
    const Engine::Ref<MAXManager> self(this);
    cb.OnLoaded = [self] {
        if (!self) return;
        // A success restarts the back-off: the next failure waits 2 seconds again.
        self->_interstitialRetryAttempt = 0;
        if (self->_events) self->_events->interstitialOnLoad.Invoke();
        if (self->_analytics) self->_analytics->Interstitial_OnLoad();
    };
    cb.OnLoadFailed = [self](const std::string&) {
        if (self) self->OnInterstitialLoadFailed();
    };
    return cb;
}

void MAXManager::OnInterstitialLoadFailed() {
    if (_events) _events->interstitialOnLoadFailed.Invoke();
    if (_analytics) _analytics->Interstitial_OnLoadFail();
    ++_interstitialRetryAttempt;
    // The counter is raised first, so the first failure waits 2 s, the second 4 s, the sixth 64 s;
    // later ones stay at 64 s although the counter keeps growing.
    const double delay = std::pow(2.0, std::min(6, _interstitialRetryAttempt));
    _retryInterstitialAt = Now() + delay;  // one pending retry: a later failure replaces it
    DebugLogError("Interstitial failed to load, retry in " + std::to_string(static_cast<int>(delay)) + " s");
}

void MAXManager::LoadInterstitial() {
    if (!configs.hasInterstitial || !hasInterstitial || !_client || InterstitialID().empty()) return;
    // A load started by other means cancels the pending retry, which would otherwise request the
    // advert a second time.
    _retryInterstitialAt.reset();
    _client->Load(Platform::AdFormat::Interstitial, InterstitialLoadCallbacks());
    if (_analytics) _analytics->Interstitial_Load();
}

void MAXManager::ShowInterstitial(std::function<void()> onFinished) {
    // Both outcomes need the same callback, so the two lambdas share one copy. One request takes
    // one of the two paths, and an empty callback is skipped.
    auto shared = std::make_shared<std::function<void()>>(std::move(onFinished));
    ShowInterstitial([shared] { if (*shared) (*shared)(); }, [shared] { if (*shared) (*shared)(); });
}

// The second callback serves two cases: it is called at once when nothing can be shown, or kept
// and called if the advert fails to display.
void MAXManager::ShowInterstitial(std::function<void()> onWatchAdsComplete, std::function<void()> onInterstitialAdNotReady) {
    if (configs.hasInterstitial && hasInterstitial) {
        _isAdsShown = false;
        if (_analytics) _analytics->Interstitial_Show();
        if (IsInterstitialReady()) {
            // Kept for this advert only: its close (or failed display) calls it and lets it go.
            _onInterstitialSuccess = std::move(onWatchAdsComplete);
            _onInterstitialFailed = std::move(onInterstitialAdNotReady);
            Platform::AdCallbacks cb;
            const Engine::Ref<MAXManager> self(this);
            cb.OnDisplayed = [self] {
                if (!self) return;
                self->_isAdsShown = true;
                if (self->_events) self->_events->interstitialOnDisplay.Invoke();
                if (self->_analytics) self->_analytics->Interstitial_OnDisplay();
            };
            cb.OnDisplayFailed = [self](const std::string&) {
                if (!self) return;
                self->_isAdsShown = false;
                // The replacement is requested before the caller hears of the failure.
                self->LoadInterstitial();
                if (self->_events) self->_events->interstitialOnDisplayFailed.Invoke();
                if (self->_analytics) self->_analytics->Interstitial_OnDisplayFail();
                // Moved to a local and the members cleared first: if the callback shows another
                // advert, its newly stored callbacks are not wiped.
                auto failed = std::move(self->_onInterstitialFailed);
                self->_onInterstitialSuccess = nullptr;
                self->_onInterstitialFailed = nullptr;
                if (failed) failed();
            };
            cb.OnClicked = [self] {
                if (!self) return;
                if (self->_events) self->_events->interstitialOnClick.Invoke();
                if (self->_analytics) self->_analytics->Interstitial_OnClick();
            };
            cb.OnHidden = [self] {
                if (!self) return;
                self->_isAdsShown = false;
                self->LoadInterstitial();
                // Emptied before the call for the same reason as on failure. The caller's
                // completion runs ahead of the hidden hook and its analytics event.
                auto done = std::move(self->_onInterstitialSuccess);
                self->_onInterstitialSuccess = nullptr;
                self->_onInterstitialFailed = nullptr;
                if (done) done();
                if (self->_events) self->_events->interstitialOnHidden.Invoke();
                if (self->_analytics) self->_analytics->Interstitial_OnHidden();
            };
            // Decided per advert at show time: with tracking off, no revenue callback is handed
            // over.
            if (configs.hasTrackRevenue) {
                cb.OnRevenuePaid = [self](const Platform::AdInfo& info) {
                    if (self && self->_analytics) self->_analytics->OnRevenuePaid(info.AdUnitIdentifier, &info);
                };
            }
            // Callbacks are stored before this call, so a client that answers within Show finds
            // them in place.
            _client->Show(Platform::AdFormat::Interstitial, cb);
            if (_analytics) _analytics->Interstitial_ShowReady();
            return;
        }
    }
    // Reached when the format is off or nothing is loaded. The argument is still intact here,
    // since it is moved from only in the ready branch above.
    if (onInterstitialAdNotReady) onInterstitialAdNotReady();
    if (_analytics) _analytics->Interstitial_ShowNotReady();
}

// ------------------------------------------------------------------ rewarded

bool MAXManager::IsRewardedReady() const {
    return configs.hasRewarded && hasRewarded && _client && _client->IsLoaded(Platform::AdFormat::Rewarded);
}

Platform::AdCallbacks MAXManager::RewardedLoadCallbacks() {
    Platform::AdCallbacks cb;
    const Engine::Ref<MAXManager> self(this);
    cb.OnLoaded = [self] {
        if (!self) return;
        // Counted separately from interstitials, so failures of one format don't lengthen the
        // other's wait.
        self->_rewardedRetryAttempt = 0;
        if (self->_events) self->_events->rewardedOnLoad.Invoke();
        if (self->_analytics) self->_analytics->Rewarded_OnLoad();
    };
    cb.OnLoadFailed = [self](const std::string&) {
        if (self) self->OnRewardedLoadFailed();
    };
    return cb;
}

void MAXManager::OnRewardedLoadFailed() {
    if (_events) _events->rewardedOnLoadFailed.Invoke();
    if (_analytics) _analytics->Rewarded_OnLoadFail();
    ++_rewardedRetryAttempt;
    const double delay = std::pow(2.0, std::min(6, _rewardedRetryAttempt));
    // Same steps as for interstitials: 2, 4, 8 seconds and so on up to 64.
    _retryRewardedAt = Now() + delay;
    DebugLogError("Rewarded failed to load, retry in " + std::to_string(static_cast<int>(delay)) + " s");
}

void MAXManager::LoadRewardedVideo() {
    if (!configs.hasRewarded || !hasRewarded || !_client || RewardedID().empty()) return;
    _retryRewardedAt.reset();
    _client->Load(Platform::AdFormat::Rewarded, RewardedLoadCallbacks());
    if (_analytics) _analytics->Rewarded_Load();
}

// The outcome picks the callback: onWatchComplete after a reward, onWatchFail after a failed
// display or a close whose grace ends unrewarded, onRewardedNotReady when nothing can be shown.
void MAXManager::ShowRewardedVideo(std::function<void()> onWatchComplete, std::function<void()> onWatchFail,
                                   std::function<void()> onRewardedNotReady) {
    if (configs.hasRewarded && hasRewarded) {
        _isAdsShown = false;
        if (_analytics) _analytics->Rewarded_Show();
        if (IsRewardedReady()) {
            if (_rewardGraceUntil) {
                // The previous video still waits for a late reward: it is settled now, before this one.
                _rewardGraceUntil.reset();
                FinishRewarded(false);
            }
            // Must follow the settling above, which would otherwise consume the callbacks stored
            // next.
            _isRewarded = false;
            _onRewardedSuccess = std::move(onWatchComplete);
            _onRewardedFailed = std::move(onWatchFail);
            Platform::AdCallbacks cb;
            const Engine::Ref<MAXManager> self(this);
            cb.OnDisplayed = [self] {
                if (!self) return;
                self->_isAdsShown = true;
                if (self->_analytics) self->_analytics->Rewarded_OnDisplay();
                if (self->_events) self->_events->rewardedOnDisplay.Invoke();
            };
            cb.OnDisplayFailed = [self](const std::string&) {
                if (!self) return;
                self->_isAdsShown = false;
                if (self->_analytics) self->_analytics->Rewarded_OnDisplayFail();
                self->LoadRewardedVideo();
                if (self->_events) self->_events->rewardedOnDisplayFailed.Invoke();
                // Comes last, after the reload and the hook, because the caller's code may start
                // another request.
                self->FinishRewarded(false);  // the caller's failure path
            };
            cb.OnClicked = [self] {
                if (!self) return;
                if (self->_events) self->_events->rewardedOnClick.Invoke();
                if (self->_analytics) self->_analytics->Rewarded_OnClick();
            };
            cb.OnReward = [self] {
                if (!self) return;
                // While the video is open this only records the reward; OnRewardedHidden pays it
                // out on close.
                self->_isRewarded = true;
                if (self->_events) self->_events->rewardedOnReward.Invoke();
                if (self->_analytics) self->_analytics->Rewarded_OnReward();
                if (self->_rewardGraceUntil) {
                    // The reward came just after the close: granted now, once.
                    self->_rewardGraceUntil.reset();
                    self->FinishRewarded(true);
                }
            };
            cb.OnHidden = [self] {
                if (self) self->OnRewardedHidden();
            };
            if (configs.hasTrackRevenue) {
                cb.OnRevenuePaid = [self](const Platform::AdInfo& info) {
                    if (self && self->_analytics) self->_analytics->OnRevenuePaid(info.AdUnitIdentifier, &info);
                };
            }
            _client->Show(Platform::AdFormat::Rewarded, cb);
            if (_analytics) _analytics->Rewarded_ShowReady();
            return;
        }
    }
    if (onRewardedNotReady) onRewardedNotReady();
    if (_analytics) _analytics->Rewarded_ShowNotReady();
}

void MAXManager::OnRewardedHidden() {
    _isAdsShown = false;
    // Reward already received: settled at once, without a grace period.
    if (_isRewarded) {
        FinishRewarded(true);
    } else if (_onRewardedSuccess || _onRewardedFailed) {
        // With no callback left there is nothing to wait for. Otherwise a close at 100.0 keeps the
        // flow open until 100.5, and a reward at 100.3 still ends in success.
        _rewardGraceUntil = GetWorld().Clock().UnscaledTime + RewardGraceSeconds;
    }
    if (_events) _events->rewardedOnHidden.Invoke();
    // The next video is requested right at the close, without waiting for the grace to end.
    LoadRewardedVideo();
    if (_analytics) _analytics->Rewarded_OnHidden();
}

void MAXManager::FinishRewarded(bool rewarded) {
    auto success = std::move(_onRewardedSuccess);
    auto failed = std::move(_onRewardedFailed);
    // A moved-from function has an unspecified value, so it is nulled explicitly;
    // IsRewardedFlowRunning tests these members, and a second call finds nothing to run.
    _onRewardedSuccess = nullptr;
    _onRewardedFailed = nullptr;
    _isRewarded = false;
    if (rewarded) {
        if (success) success();
    } else if (failed) {
        failed();
    }
}

// ------------------------------------------------------------------ banner and debug

void MAXManager::ShowBanner() {
    if (configs.hasBanner && _client && !BannerID().empty()) _client->ShowBanner();
}

void MAXManager::HideBanner() {
    // Same conditions as showing: banner switched on, client present and a non-empty id.
    if (configs.hasBanner && _client && !BannerID().empty()) _client->HideBanner();
}

void MAXManager::ShowMediationDebugger() {
    // Logged whatever isDebug says, and usable before Init, since the readiness checks accept a
    // missing client.
    Engine::Log::Info("MAX | mediation: " + std::string(_client ? "client ready" : "no client") + ", interstitial " +
                      (IsInterstitialReady() ? "loaded" : "not loaded") + ", rewarded " +
                      (IsRewardedReady() ? "loaded" : "not loaded"));
}

void MAXManager::DebugLog(const std::string& log) const {
    if (isDebug) Engine::Log::Info("<Color=#19aedf>MAX | " + log + "</Color>");
}

void MAXManager::DebugLogError(const std::string& log) const {
    // Errors also depend on isDebug, so failed loads leave no log line when it is off.
    if (isDebug) Engine::Log::Error("MAX | " + log);
}

}  // namespace Morrow::MAX
