// The analytics, crash-reporting, sign-in and remote-configuration wrapper, on the game's own
// service backend.
//
// Init() runs the dependency check (the durable analytics queue and the crash reports in the data
// directory must open) and, when it passes, sets the services up in order: analytics, crash
// reporting, sign-in (FirebaseAuthentication), remote configuration (FirebaseRemoteconfig: a
// fetch with the 6-hour cache, activated before OnFetchValuesSuccess), then OnInitSuccess. Start-up
// waits only for IsInitProcessFinished, which turns true as soon as the check has ended.
//
// Analytics: every event of the catalogue (the static Event... operations) is written to the
// durable queue, whatever the state of the service, and sent in batches (AnalyticsQueue). Tools
// and tests may set a client instead (an in-memory sink), or only an observer.
// Outcomes go to the multicast callbacks and to the scene components that implement the observer
// interfaces of FirebaseObserve.h. Nothing is thrown to game code. Main thread only.
#pragma once

#include "engine/Task.h"
#include "monetization/AnalyticsQueue.h"
#include "monetization/FirebaseObserve.h"
#include "monetization/RemoteConfig.h"
#include "platform/AnalyticsClient.h"
#include "services/Singleton.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Morrow::Firebase {

class FirebaseManager : public Singleton<FirebaseManager>, public Observe::IFirebaseInitalEvent,
                        public Observe::IFirebaseRemoteConfigEvent {
public:
    FirebaseManager() {
        IsPersistence = true;
        SetTicks(Engine::TickUpdate);
    }

    // ---- set in the scene
    bool isDebug = false;
    bool FirebaseAuthentication = true;
    bool FirebaseRemoteconfig = true;
    int RequestTimeoutMs = 2500;

    // ---- outcomes (the observer interfaces take the names of the events themselves)
    std::vector<std::function<void()>> OnInitSuccessCallbacks, OnInitFailCallbacks, OnLoginSuccessCallbacks,
        OnFetchValuesSuccessCallbacks;
    std::vector<std::function<void(FirebaseLoginFailReason)>> OnLoginFailCallbacks;
    std::vector<std::function<void(RemoteConfigFetchFailReason)>> OnFetchValuesFailCallbacks;
    std::vector<std::function<void(const std::string&)>> OnSetValueSuccessCallbacks;

    // ---- life cycle
    void Init();
    bool IsInitProcessFinished() const { return !_isInitInProcess; }
    bool IsInitSuccess() const { return _status == DependencyStatus::Available; }
    bool IsFirebaseActive() const { return IsInitSuccess(); }
    bool IsFirebaseRemoteconfigEnable() const { return FirebaseRemoteconfig; }
    bool IsFetchRemoteConfigFinish() const { return _isFetchRemoteConfigFinish; }
    DependencyStatus Status() const { return _status; }
    // Runs `action` now when the services are up; else queues it once under `key` and starts Init.
    void CheckInitAndExecute(const std::string& key, std::function<void()> action);
    // On a normal exit: sends what the analytics queue holds, for at most `seconds`.
    void Shutdown(double seconds = 1.0);

    // ---- sign-in
    void LoginByAnonymous();
    void LoginByFacebook(const std::string& accessToken);
    void Logout();
    bool IgLoggedIn() const { return !_user.empty(); }
    std::string GetUserID() const { return _user; }

    // ---- crash reports
    void SetUserIdCrashlytic(const std::string& id);
    void WriteCustomLog(const std::string& log);
    void SetCustomKey(const std::string& key, const std::string& value);
#ifndef NDEBUG
    // Debug builds only: errors on purpose, to see the crash reports arrive.
    [[noreturn]] void ThrowUncaughtException();
    void LogCaughtException();
#endif

    // ---- remote configuration
    // A copy of the key's active (fetched) or default value; empty text for a missing key.
    RemoteConfigValue GetRemoteConfigValue(const std::string& key) const;
    void SetRemoteConfigValue(const std::string& key, const std::string& value);
    // The key's value as a number within [low, high]; `fallback` without the wrapper, for a missing
    // key, and for text that is not such a number (logged once with the key and the text).
    static double GetRemoteNumber(const std::string& key, double fallback, double low, double high);
    RemoteConfig& Config() { return _remoteConfig; }

    // ---- debug lines
    void SetDebug(bool debug) { isDebug = debug; }
    void DebugLog(const std::string& log) const;
    void DebugLogError(const std::string& log) const;

    // The player's stable id "IdGuid_DeviceID", both kept in the settings.
    static std::string UserID();
    // This device's identifier (kept in the settings as "DeviceID").
    static std::string DeviceUniqueIdentifier();

    // ---- analytics events of the catalogue
    static void EventStartLevel(const std::string& level, const std::string& gameId);
    static void EventFinishLevel(const std::string& level, const std::string& gameId, const std::string& result);
    // resourceType: 0 Shuffle, 1 Sort, 2 Helicopter; type "free", "coin" or "iaa".
    static void EventPowerup(int resourceType, const std::string& level, const std::string& gameId,
                             float percentCustomerRemain, const std::string& type);
    // A hint used on the level; source "free" (the player's own hints), "coin" or "video".
    static void EventUseHint(const std::string& level, const std::string& gameId, const std::string& source);
    static void EventUnlockSlot(const std::string& level, const std::string& gameId, float percentCustomerRemain);
    static void EventContinueAfterLose(const std::string& level, const std::string& gameId,
                                       float percentCustomerRemain, bool slotUnlock, const std::string& type);
    static void EventSeeAd(const std::string& level, const std::string& gameId, const std::string& place,
                           const std::string& type);
    static void EventIAP(const std::string& level, const std::string& gameId, const std::string& place,
                         const std::string& packId, const std::string& price);

    // A restored purchase was granted again (a restoration reports no revenue).
    static void EventRestore(const std::string& level, const std::string& gameId, const std::string& place,
                             const std::string& packId, const std::string& productId);

    static void LogEvent(const std::string& name, const Platform::AnalyticsParams& params = {});
    // Events of a change the game has not saved yet: the events `log` logs are kept under `key` (in
    // the durable queue when it is open) and sent only by ReleaseEvents(key), once the change is
    // saved, or forgotten by DiscardEvents(key). A key already held keeps its first events. So a
    // kill between the two writes is settled at the next start by releasing or discarding what is
    // held, and the events go exactly once.
    static bool HoldEvents(const std::string& key, const std::function<void()>& log);
    static void ReleaseEvents(const std::string& key);
    static void DiscardEvents(const std::string& key);
    static std::vector<std::string> HeldEventKeys();
    static void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value);
    static void LogEvent(const std::string& name, const std::string& parameterName, double value);
    static void SetUserProperty(const std::string& name, const std::string& value);
    // Forgets the events that wait in the queue.
    void Reset();

    static void SetClient(std::shared_ptr<Platform::IAnalyticsClient> client);
    static void SetObserver(std::function<void(const std::string&, const Platform::AnalyticsParams&)> observer);
    static void SetDebugLog(bool enabled);
    AnalyticsQueue* Queue() const { return _queue.get(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // IFirebaseInitalEvent / IFirebaseRemoteConfigEvent of the manager itself.
    void OnInitSuccess() override;
    void OnInitFail() override {}
    void OnFetchValuesSuccess() override {}
    void OnFetchValuesFail(RemoteConfigFetchFailReason) override {}
    void OnSetValueSuccess(const std::string&) override {}

private:
    void CompleteCheck(DependencyStatus status);
    Engine::Task<> SetUpServices();
    void FetchRemoteValues();
    void RaiseInitSuccess();
    void RaiseInitFail();
    void RaiseLoginSuccess();
    void RaiseLoginFail(FirebaseLoginFailReason reason);
    void RaiseFetchSuccess();
    void RaiseFetchFail(RemoteConfigFetchFailReason reason);
    void SignIn(const std::string& path, const std::string& token);

    DependencyStatus _status = DependencyStatus::UnavailableDisabled;
    bool _isInitInProcess = true;
    bool _checking = false;
    bool _authReady = false;
    bool _isFetchRemoteConfigFinish = false;
    bool _fetchDone = false;
    bool _cacheRead = false;  // the cache was read when the wrapper woke (the first fetch need not)
    std::vector<std::pair<std::string, std::function<void()>>> _queuedActions;
    std::string _user;
    std::shared_ptr<AnalyticsQueue> _queue;
    RemoteConfig _remoteConfig;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Morrow::Firebase
