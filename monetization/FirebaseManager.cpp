/*
 * Brings the game's online services up in a fixed order and routes its analytics events. Init
 * posts a check that opens the analytics queue; CompleteCheck then tells failure or starts
 * SetUpServices, which readies crash reports and sign-in, waits for the remote fetch if that is
 * enabled, and then tells success. Actions asked for too early wait in _queuedActions under a key.
 * Outcomes reach the callback lists first and then the observers found in the world. The analytics
 * functions share one process-wide AnalyticsState and look the manager up through Instance().
 */
#include "monetization/FirebaseManager.h"

#include "engine/Async/MainThreadQueue.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Settings.h"
#include "engine/Storage.h"
#include "engine/World.h"
#include "engine/JsonFile.h"
#include "monetization/CrashReporter.h"
#include "monetization/ServiceTrace.h"
#include "platform/HttpTransport.h"
#include "platform/ServiceSession.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <fstream>
#include <map>
#include <stdexcept>

namespace Morrow::Firebase {
namespace {
// Kept outside the manager, so events can be observed, captured and held before one exists and
// after it is gone.
struct AnalyticsState {
    std::shared_ptr<Platform::IAnalyticsClient> Client;
    std::function<void(const std::string&, const Platform::AnalyticsParams&)> Observer;
    bool DebugLog = true;
    // While HoldEvents runs, the events it logs are collected here instead of being sent.
    std::vector<AnalyticsQueue::Event>* Capture = nullptr;
    // Held events without a queue to keep them (a client of a tool or test, or no queue open).
    std::map<std::string, std::vector<AnalyticsQueue::Event>> Held;
};
// A function-local static is built on first use, so code that logs during static initialisation
// already finds it ready.
AnalyticsState& State() {
    static AnalyticsState state;
    return state;
}
void Debug(const std::string& line) {
    if (State().DebugLog) Engine::Log::Info(line);
}
std::string Percent(float v) { return Engine::NumberText::General(v); }
// The name becomes part of the event name: 1 gives "powerup_sort". A number outside 0 to 2 gives
// "powerup_unknown", so the event is still logged.
const char* PowerupName(int type) {
    switch (type) {
        case 0: return "shuffle";
        case 1: return "sort";
        case 2: return "helicopter";
    }
    return "unknown";
}
// Taken from the system clock, so it needs no world, but it can jump when the device's time is
// changed.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
// Without a current world the time is 0, so callers need no check of their own.
double Unscaled() {
    Engine::World* w = Engine::World::CurrentOrNull();
    return w ? w->Clock().UnscaledTime : 0.0;
}
// Searches the current world on each call, so observers do not register or unregister. Without a
// world nobody is told.
template <class T, class F>
void ForEachObserver(F&& f) {
    Engine::World* w = Engine::World::CurrentOrNull();
    if (!w) return;
    for (T* o : w->FindObjectsOfType<T>()) f(*o);
}
template <class... A>
void Raise(const std::vector<std::function<void(A...)>>& list, A... args) {
    const auto copy = list;  // a callback may add or remove callbacks
    for (const auto& f : copy)
        if (f) f(args...);
}
}  // namespace

// ------------------------------------------------------------------ life cycle

void FirebaseManager::Awake() {
    Singleton<FirebaseManager>::Awake();
    // When another manager already holds the instance, this one stops here and reads neither
    // defaults nor cache.
    if (Instance() != this) return;
    _remoteConfig.LoadDefaults();
    // The values fetched in an earlier run are the game's from its first frame: start-up reads them.
    _remoteConfig.LoadCache(Engine::Storage::DataDirectory() / RemoteConfig::CacheFileName);
    // Tells the first FetchRemoteValues that the cache has just been read, so that it is not read
    // a second time.
    _cacheRead = true;
}

void FirebaseManager::Update() {
    // Unscaled time keeps the queue's timing independent of the game's time scale, so a paused
    // game does not hold it up.
    if (_queue) _queue->Pump(Unscaled());
}

void FirebaseManager::OnDestroy() {
    *_alive = false;
    Singleton<FirebaseManager>::OnDestroy();
}

void FirebaseManager::Shutdown(double seconds) {
    if (_queue) _queue->Flush(seconds);
}

void FirebaseManager::Init() {
    // Only a successful check is final. After a failure the status is not Available and _checking
    // is false again, so calling Init once more starts a new attempt.
    if (_status == DependencyStatus::Available) return;
    if (_checking) return;  // one check at a time: a second Init while one is pending starts nothing
    _checking = true;
    _isInitInProcess = true;
    ServiceTrace::Service("firebase", "checking");
    DebugLog("Init: checking dependencies");
    // The check runs off the call, as the client's own would: its outcome arrives next frame.
    Engine::MainThreadQueue::Shared().Post([alive = std::weak_ptr<bool>(_alive), self = Engine::Ref<FirebaseManager>(this)] {
        // The posted job can outlive the manager, so both the life token and the reference are
        // tested before m is used.
        if (alive.expired() || !self) return;
        FirebaseManager* m = self.Get();
        DependencyStatus status = DependencyStatus::Available;
        if (!m->_queue) {
            AnalyticsQueue::Options options;
            options.RequestTimeoutMs = m->RequestTimeoutMs;
            auto queue = AnalyticsQueue::Create(options);
            std::string error;
            // The queue stays in a local variable until it has opened. If opening fails, it is
            // dropped with this scope, and the next check creates another.
            if (queue->Open(Engine::Storage::DataDirectory() / AnalyticsQueue::FileName, error)) {
                queue->OnQueued = [](std::int64_t seq, const std::string& name) {
                    ServiceTrace::Emit("analytics", {{"phase", "queued"}, {"seq", seq}, {"name", name}});
                };
                queue->OnAcknowledged = [](const std::vector<std::int64_t>& seqs) {
                    ServiceTrace::Emit("analytics", {{"phase", "acknowledged"}, {"seqs", seqs}});
                };
                // The session signs in as the queue's install; a refused install id is replaced by
                // a new one, which crash reports then carry too.
                std::weak_ptr<AnalyticsQueue> weak = queue;
                // Both callbacks hold the queue weakly. Once Reset has dropped it they return an
                // empty id, instead of keeping the old queue alive while its files are being
                // deleted.
                Platform::ServiceSession::Shared().SetInstall(
                    [weak] {
                        auto q = weak.lock();
                        return q ? q->InstallId() : std::string();
                    },
                    [weak] {
                        auto q = weak.lock();
                        if (!q) return std::string();
                        const std::string id = q->RenewInstallId();
                        CrashReporter::Shared().SetInstallId(id);
                        return id;
                    });
                // Handed over last, so a queue seen in _queue by the rest of the class is open and
                // has its trace callbacks and its install id provider in place.
                m->_queue = std::move(queue);
            } else {
                Engine::Log::Error("Firebase | analytics cannot start: " + error);
                status = DependencyStatus::UnavailableOther;
            }
        }
        m->CompleteCheck(status);
    });
}

void FirebaseManager::CompleteCheck(DependencyStatus status) {
    // The pending flag goes first, so start-up goes on whatever the outcome.
    _isInitInProcess = false;
    _checking = false;
    // The status has to be stored before either branch runs: RaiseInitFail prints it, and Init
    // looks at it to decide whether a new check may start.
    _status = status;
    ServiceTrace::Service("firebase", status == DependencyStatus::Available ? "available" : "unavailable");
    if (status == DependencyStatus::Available) {
        // Nothing waits for this task. The status is therefore Available from here on, while the
        // success callbacks run later, at the end of SetUpServices.
        SetUpServices().Forget();
    } else {
        RaiseInitFail();
    }
}

// The one place where this coroutine suspends is the wait for the fetch in step 4. With remote
// configuration switched off it goes from step 1 to step 5 without a pause.
Engine::Task<> FirebaseManager::SetUpServices() {
    // 1. analytics: collection on, the device's id as the user id, sessions ending after 30 idle
    // minutes; the queue sends what earlier sessions left at once.
    if (_queue) {
        _queue->SetUserId(DeviceUniqueIdentifier());
        // The timeout is given in seconds: 30 × 60 = 1800.
        _queue->SetSessionTimeout(30.0 * 60.0);
        _queue->SendSoon();
    }
    // 2. crash reporting.
    CrashReporter& crashes = CrashReporter::Shared();
    // Must come before the handler and SendPending: without a directory and an install id the
    // reporter writes nothing, and without a directory it finds nothing to send.
    crashes.Configure(Engine::Storage::DataDirectory() / "crash-reports", _queue ? _queue->InstallId() : "unknown");
    crashes.SetUserId(DeviceUniqueIdentifier());
    crashes.InstallTerminateHandler();
    if (Engine::World* w = Engine::World::CurrentOrNull()) {
        // Errors of routines nobody awaits end here. The exception is rethrown to read its text,
        // and one that is not a std::exception is reported as "unknown error". The game goes on,
        // so the report is marked non-fatal.
        w->Tasks().SetUnobservedErrorHandler([](std::exception_ptr e) {
            std::string message = "unknown error";
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                message = ex.what();
            } catch (...) {
            }
            Engine::Log::Error("A routine ended with an error: " + message);
            CrashReporter::Shared().RecordException(message, false);
        });
    }
    // Sends what earlier sessions left, including fatal reports, which the terminate handler
    // writes but does not send.
    crashes.SendPending();
    ServiceTrace::Service("crash_reports", "ready");
    // 3. sign-in.
    _authReady = FirebaseAuthentication;
    // 4. remote configuration: fetched, stored and activated before success is told.
    if (FirebaseRemoteconfig) {
        _isFetchRemoteConfigFinish = false;
        // Cleared before the fetch starts because its callback sets it. Clearing it afterwards
        // could wipe out an outcome that arrived at once, and the wait below would then not end.
        _fetchDone = false;
        FetchRemoteValues();
        const Engine::Ref<FirebaseManager> self(this);
        auto fetched = [self] { return !self || self->_fetchDone; };
        co_await Engine::WaitUntil(fetched);
    }
    // 5. done.
    RaiseInitSuccess();
}

void FirebaseManager::FetchRemoteValues() {
    ServiceTrace::Service("remote_config", "fetching");
    // The exchange reads the flag and clears it in one step: the first fetch after Awake skips the
    // cache file, and each later one reads it again before fetching.
    if (!std::exchange(_cacheRead, false))
        _remoteConfig.LoadCache(Engine::Storage::DataDirectory() / RemoteConfig::CacheFileName);
    _remoteConfig.Fetch(WallSeconds(), RequestTimeoutMs,
                        [alive = std::weak_ptr<bool>(_alive), self = Engine::Ref<FirebaseManager>(this)](RemoteConfig::Outcome o) {
                            if (alive.expired() || !self) return;
                            FirebaseManager* m = self.Get();
                            // Offline is told to listeners as Error. The two differ only in
                            // _isFetchRemoteConfigFinish below, which stays false when offline and
                            // becomes true for a failed fetch.
                            switch (o) {
                                case RemoteConfig::Outcome::Success: m->RaiseFetchSuccess(); break;
                                case RemoteConfig::Outcome::Throttled: m->RaiseFetchFail(RemoteConfigFetchFailReason::Throttled); break;
                                case RemoteConfig::Outcome::Pending: m->RaiseFetchFail(RemoteConfigFetchFailReason::Pending); break;
                                case RemoteConfig::Outcome::Error: m->RaiseFetchFail(RemoteConfigFetchFailReason::Error); break;
                                case RemoteConfig::Outcome::Offline: m->RaiseFetchFail(RemoteConfigFetchFailReason::Error); break;
                            }
                            // Offline, no fetch took place: the values stay cached or default, and
                            // the fetch is not counted as finished. Set-up goes on either way.
                            m->_isFetchRemoteConfigFinish = o != RemoteConfig::Outcome::Offline;
                            // Set after the Raise functions have run, so SetUpServices wakes only
                            // once listeners have heard the outcome of the fetch. Init success
                            // therefore comes after the fetch callbacks.
                            m->_fetchDone = true;
                        });
}

void FirebaseManager::OnInitSuccess() {
    // At the end of this frame the queued actions have run with the success callbacks.
    Engine::MainThreadQueue::Shared().Post([alive = std::weak_ptr<bool>(_alive), self = Engine::Ref<FirebaseManager>(this)] {
        if (!alive.expired() && self) self->_queuedActions.clear();
    });
}

void FirebaseManager::RaiseInitSuccess() {
    ServiceTrace::Service("firebase", "ready");
    DebugLog("Init success");
    // Works on a copy because an action may itself add to the list, which would invalidate the
    // loop. The actions run in the order they were queued, before the success callbacks and the
    // observers.
    const auto queued = _queuedActions;
    for (const auto& [key, action] : queued)
        if (action) action();
    Raise(OnInitSuccessCallbacks);
    ForEachObserver<Observe::IFirebaseInitalEvent>([](Observe::IFirebaseInitalEvent& o) { o.OnInitSuccess(); });
}

void FirebaseManager::RaiseInitFail() {
    DebugLogError("Init failed: dependency status " + std::to_string(static_cast<int>(_status)));
    Raise(OnInitFailCallbacks);
    ForEachObserver<Observe::IFirebaseInitalEvent>([](Observe::IFirebaseInitalEvent& o) { o.OnInitFail(); });
}

void FirebaseManager::RaiseFetchSuccess() {
    ServiceTrace::Service("remote_config", "activated");
    Raise(OnFetchValuesSuccessCallbacks);
    ForEachObserver<Observe::IFirebaseRemoteConfigEvent>([](Observe::IFirebaseRemoteConfigEvent& o) { o.OnFetchValuesSuccess(); });
}

void FirebaseManager::RaiseFetchFail(RemoteConfigFetchFailReason reason) {
    // The array is indexed by the enum value, so its order has to follow
    // RemoteConfigFetchFailReason; a new reason needs a name here too.
    static const char* names[] = {"error", "throttled", "pending"};
    ServiceTrace::Service("remote_config", names[static_cast<int>(reason)]);
    Raise(OnFetchValuesFailCallbacks, reason);
    ForEachObserver<Observe::IFirebaseRemoteConfigEvent>(
        [reason](Observe::IFirebaseRemoteConfigEvent& o) { o.OnFetchValuesFail(reason); });
}

void FirebaseManager::RaiseLoginSuccess() {
    ServiceTrace::Service("sign_in", "signed_in");
    Raise(OnLoginSuccessCallbacks);
    ForEachObserver<Observe::IFirebaseAuthEvent>([](Observe::IFirebaseAuthEvent& o) { o.OnLoginSuccess(); });
}

void FirebaseManager::RaiseLoginFail(FirebaseLoginFailReason reason) {
    ServiceTrace::Service("sign_in", "failed");
    Raise(OnLoginFailCallbacks, reason);
    ForEachObserver<Observe::IFirebaseAuthEvent>([reason](Observe::IFirebaseAuthEvent& o) { o.OnLoginFail(reason); });
}

// Runs the action at once when initialisation has succeeded. Otherwise it is kept for
// RaiseInitSuccess, and Init is called to get there.
void FirebaseManager::CheckInitAndExecute(const std::string& key, std::function<void()> action) {
    if (IsInitSuccess()) {
        if (action) action();
        return;
    }
    bool queued = false;
    // A key is queued once and the first action stays: two calls of LoginByAnonymous before
    // start-up is done lead to one sign-in request, not two.
    for (const auto& [k, a] : _queuedActions) queued = queued || k == key;
    if (!queued) _queuedActions.emplace_back(key, std::move(action));
    // Does nothing while a check is pending, and starts a new one after a failed check, so a
    // waiting action also serves as a retry.
    Init();
}

// ------------------------------------------------------------------ sign-in

void FirebaseManager::SignIn(const std::string& path, const std::string& token) {
    // Sign-in needs step 3 of SetUpServices to have run with FirebaseAuthentication on, and the
    // queue for its install id. Failing that, the caller hears of the failure within this call.
    if (!_authReady || !_queue) {
        RaiseLoginFail(FirebaseLoginFailReason::Faulted);
        return;
    }
    Platform::HttpRequest request;
    request.Method = "POST";
    request.Path = path;
    request.TimeoutMs = RequestTimeoutMs;
    nlohmann::json body{{"install_id", _queue->InstallId()}};
    // The anonymous route passes an empty token, and the key is then left out of the body
    // altogether.
    if (!token.empty()) body["token"] = token;
    request.Body = body.dump();
    Platform::Services::Send(std::move(request), [alive = std::weak_ptr<bool>(_alive),
                                                  self = Engine::Ref<FirebaseManager>(this)](const Platform::HttpResult& r) {
        if (alive.expired() || !self) return;
        const auto& j = r.JsonBody();
        // A reply counts only with status 200 and a user_id that is a string of 1 to 128 bytes.
        // The type is tested before get<std::string>(), which would throw on a number, for
        // instance.
        const bool ok = r.Status == 200 && j.is_object() && j.contains("user_id") && j["user_id"].is_string() &&
                        !j["user_id"].get<std::string>().empty() && j["user_id"].get<std::string>().size() <= 128;
        if (!ok) {
            self->RaiseLoginFail(FirebaseLoginFailReason::Faulted);
            return;
        }
        // Stored before the callbacks run, so that they already see the signed-in user.
        self->_user = j["user_id"].get<std::string>();
        self->RaiseLoginSuccess();
    });
}

void FirebaseManager::LoginByAnonymous() {
    // The action may wait in the queue for a long time, so it holds a Ref and does nothing if the
    // manager has gone by then.
    CheckInitAndExecute("LoginByAnonymous", [self = Engine::Ref<FirebaseManager>(this)] {
        if (self) self->SignIn("/v1/auth/anonymous", "");
    });
}

void FirebaseManager::LoginByFacebook(const std::string& accessToken) {
    // An empty token is refused at once with its own reason; it is neither queued nor sent, and it
    // does not start initialisation.
    if (accessToken.empty()) {
        RaiseLoginFail(FirebaseLoginFailReason::AccessTokenNULL);
        return;
    }
    CheckInitAndExecute("LoginByFacebook", [self = Engine::Ref<FirebaseManager>(this), accessToken] {
        if (self) self->SignIn("/v1/auth/token", accessToken);
    });
}

// Only forgets the user id kept here; no request goes to the backend.
void FirebaseManager::Logout() { _user.clear(); }

// ------------------------------------------------------------------ crash reports

void FirebaseManager::SetUserIdCrashlytic(const std::string& id) { CrashReporter::Shared().SetUserId(id); }
void FirebaseManager::WriteCustomLog(const std::string& log) { CrashReporter::Shared().WriteCustomLog(log); }
void FirebaseManager::SetCustomKey(const std::string& key, const std::string& value) {
    CrashReporter::Shared().SetCustomKey(key, value);
}

#ifndef NDEBUG
// Exists in debug builds only. Left uncaught, the exception reaches the terminate handler and so
// tries out the fatal report path.
void FirebaseManager::ThrowUncaughtException() {
    throw std::logic_error("Uncaught exception created from UI.");
}

// The non-fatal counterpart: the exception is caught here and its report is written and sent while
// the game runs on.
void FirebaseManager::LogCaughtException() {
    try {
        throw std::logic_error("This exception should be caught");
    } catch (const std::exception& e) {
        CrashReporter::Shared().RecordException(e.what(), false);
    }
}
#endif

// ------------------------------------------------------------------ remote configuration

RemoteConfigValue FirebaseManager::GetRemoteConfigValue(const std::string& key) const { return _remoteConfig.Get(key); }

// Gives a remote value that is usable as it stands, or the fallback: a missing manager, an empty
// value, text that is no number and a number outside low to high all end in the fallback.
double FirebaseManager::GetRemoteNumber(const std::string& key, const double fallback, const double low, const double high) {
    FirebaseManager* m = Instance();
    if (!m) return fallback;
    const std::string text = m->GetRemoteConfigValue(key).StringValue();
    if (text.empty()) return fallback;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: with a range of 0 to 10, "2.5" is taken, while "2.5s"
    // leaves a rest, " 2.5" fails at the blank and "11" is out of range. from_chars also reads
    // "inf" and "nan", which isfinite rejects. The limits themselves are allowed.
    if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) && value >= low && value <= high)
        return value;
    static std::set<std::string> told;
    // insert tells whether the pair of key and text is new, so a value read every frame warns
    // once, yet a different bad value for the same key warns again.
    if (told.insert(key + "=" + text).second)
        Engine::Log::Warning("Remote configuration: " + key + ": expected a number from " + Engine::NumberText::General(low) +
                             " to " + Engine::NumberText::General(high) + ", got '" + text.substr(0, 40) + "'; using " +
                             Engine::NumberText::General(fallback));
    return fallback;
}

// The value is set at once, so a read right after this call can count on it being stored; the
// listeners hear of it later, from the main-thread queue.
void FirebaseManager::SetRemoteConfigValue(const std::string& key, const std::string& value) {
    _remoteConfig.SetDefault(key, value);
    Engine::MainThreadQueue::Shared().Post([alive = std::weak_ptr<bool>(_alive), self = Engine::Ref<FirebaseManager>(this), key] {
        if (alive.expired() || !self) return;
        // Copied for the same reason as in Raise: a callback may change the list while it is being
        // walked.
        const auto callbacks = self->OnSetValueSuccessCallbacks;
        for (const auto& f : callbacks)
            if (f) f(key);
        ForEachObserver<Observe::IFirebaseRemoteConfigEvent>(
            [&key](Observe::IFirebaseRemoteConfigEvent& o) { o.OnSetValueSuccess(key); });
    });
}

// ------------------------------------------------------------------ ids and debug lines

void FirebaseManager::DebugLog(const std::string& log) const {
    if (isDebug) Engine::Log::Info("<Color=#FFA600>Firebase | " + log + "</Color>");
}

void FirebaseManager::DebugLogError(const std::string& log) const {
    if (isDebug) Engine::Log::Error("Firebase | " + log);
}

// A stored DeviceID wins over everything else, so the id stays the same even if the machine's id
// changes. This function does not store what it works out; UserID does.
std::string FirebaseManager::DeviceUniqueIdentifier() {
    if (Engine::Settings::HasKey("DeviceID")) return Engine::Settings::GetString("DeviceID");
    // The machine's id, hashed so the raw value never leaves the device; a fresh id without one.
    std::ifstream in("/etc/machine-id");
    std::string machine;
    if (in && std::getline(in, machine) && !machine.empty()) {
        std::uint64_t h = 1469598103934665603ull;
        // Each byte is mixed in by XOR and a multiplication that wraps at 64 bits. Changing the
        // prefix or either constant would give every device without a stored DeviceID a different
        // id.
        for (unsigned char c : "corvane:" + machine) {
            h ^= c;
            h *= 1099511628211ull;
        }
        // 16 hexadecimal digits, padded with zeros, and the terminator make 17.
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
        return out;
    }
    return NewGuid();
}

std::string FirebaseManager::UserID() {
    // Each half is created once and then read back from the settings, so the result,
    // "<IdGuid>_<DeviceID>", stays the same for as long as the settings are kept.
    if (!Engine::Settings::HasKey("IdGuid")) Engine::Settings::SetString("IdGuid", NewGuid());
    if (!Engine::Settings::HasKey("DeviceID")) Engine::Settings::SetString("DeviceID", DeviceUniqueIdentifier());
    return Engine::Settings::GetString("IdGuid") + "_" + Engine::Settings::GetString("DeviceID");
}

// ------------------------------------------------------------------ analytics

void FirebaseManager::SetClient(std::shared_ptr<Platform::IAnalyticsClient> client) { State().Client = std::move(client); }
void FirebaseManager::SetObserver(std::function<void(const std::string&, const Platform::AnalyticsParams&)> observer) {
    State().Observer = std::move(observer);
}
void FirebaseManager::SetDebugLog(bool enabled) { State().DebugLog = enabled; }

void FirebaseManager::LogEvent(const std::string& name, const Platform::AnalyticsParams& params) {
    auto& s = State();
    // Captured events stop here: neither the observer nor the client sees them until they are
    // released.
    if (s.Capture) {
        s.Capture->push_back({name, params});
        return;
    }
    if (s.Observer) s.Observer(name, params);
    // A client set through SetClient takes the place of the queue, so an event goes to one of the
    // two and not to both.
    if (s.Client) {
        s.Client->LogEvent(name, params);
        return;
    }
    // Queued durably whatever the state of the service: it is sent once the backend answers.
    if (FirebaseManager* m = Instance(); m && m->_queue) m->_queue->Enqueue(name, params);
}

// Runs log and keeps the events it produces under the key instead of sending them. ReleaseEvents
// sends them later and DiscardEvents forgets them. The result is false only if the queue reports
// that it could not hold them.
bool FirebaseManager::HoldEvents(const std::string& key, const std::function<void()>& log) {
    auto& s = State();
    std::vector<AnalyticsQueue::Event> events;
    s.Capture = &events;
    // Capture points at a local vector, so it has to be cleared on the way out even when log
    // throws. Otherwise the next LogEvent would write into a vector that no longer exists.
    try {
        log();
    } catch (...) {
        s.Capture = nullptr;
        throw;
    }
    s.Capture = nullptr;
    FirebaseManager* m = Instance();
    // An open queue is preferred when no client is set. In all other cases the events go into the
    // in-memory map, which ends with the process.
    if (!s.Client && m && m->_queue && m->_queue->IsOpen()) return m->_queue->Hold(key, events);
    s.Held.emplace(key, std::move(events));  // a key already held keeps its first events
    return true;
}

// Looks in both places, since events may have been held in memory before the queue was open and in
// the queue afterwards. An unknown key does nothing.
void FirebaseManager::ReleaseEvents(const std::string& key) {
    auto& s = State();
    if (FirebaseManager* m = Instance(); m && m->_queue) {
        // Queued already by the release itself: the observer hears of them now.
        for (const AnalyticsQueue::Event& e : m->_queue->Release(key))
            if (s.Observer) s.Observer(e.Name, e.Params);
    }
    const auto held = s.Held.find(key);
    if (held == s.Held.end()) return;
    // Taken out and erased before any event is logged, so an observer that releases the same key
    // again finds nothing and no event goes out twice. LogEvent tells the observer itself, unlike
    // the queue's release above.
    const std::vector<AnalyticsQueue::Event> events = std::move(held->second);
    s.Held.erase(held);
    for (const AnalyticsQueue::Event& e : events) LogEvent(e.Name, e.Params);
}

void FirebaseManager::DiscardEvents(const std::string& key) {
    // Cleared in both places for the same reason as in ReleaseEvents; leaving one out could let a
    // discarded event return with a later release.
    if (FirebaseManager* m = Instance(); m && m->_queue) m->_queue->Discard(key);
    State().Held.erase(key);
}

std::vector<std::string> FirebaseManager::HeldEventKeys() {
    std::vector<std::string> keys;
    if (FirebaseManager* m = Instance(); m && m->_queue) keys = m->_queue->HeldKeys();
    // Adds only keys the queue did not list: with "a" and "b" in the queue and "b" and "c" in
    // memory the result is "a", "b", "c".
    for (const auto& [key, events] : State().Held)
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    return keys;
}

void FirebaseManager::LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) {
    LogEvent(name, Platform::AnalyticsParams{{parameterName, value}});
}

void FirebaseManager::LogEvent(const std::string& name, const std::string& parameterName, double value) {
    // The value is passed on as a double, so the parameter stays a number instead of becoming text
    // as in the overload above.
    LogEvent(name, Platform::AnalyticsParams{{parameterName, value}});
}

void FirebaseManager::SetUserProperty(const std::string& name, const std::string& value) {
    // User properties travel as an event of their own, so they reach the backend in order.
    LogEvent("user_property", Platform::AnalyticsParams{{"name", name}, {"value", value}});
}

// Starts analytics over with an empty queue. Events not yet sent and those held in the queue are
// lost, while the events held in memory stay.
void FirebaseManager::Reset() {
    if (!_queue) return;
    // The manager lets go of the queue before its files are removed, and the check that Init posts
    // then finds _queue empty and opens a new one.
    _queue.reset();
    std::error_code ec;
    const auto file = Engine::Storage::DataDirectory() / AnalyticsQueue::FileName;
    // SQLite keeps "-wal" and "-shm" files beside a database; left behind, they would not belong
    // to the new one. A file that does not exist is no error for remove.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix, ec);
    // Without this the status would still be Available and Init would return at once, leaving the
    // game without a queue.
    _status = DependencyStatus::UnavailableDisabled;
    Init();
}

void FirebaseManager::EventStartLevel(const std::string& level, const std::string& gameId) {
    LogEvent("start_level", {{"level", level}, {"game_id", gameId}});
    // The debug line is printed when the call is made, even if HoldEvents is capturing the event.
    // Releasing it later logs the event without printing the line again. The other Event functions
    // do the same.
    Debug("[ETracking]EventStartLevel: " + level + ", " + gameId);
}

void FirebaseManager::EventFinishLevel(const std::string& level, const std::string& gameId, const std::string& result) {
    LogEvent("finish_level", {{"level", level}, {"game_id", gameId}, {"result", result}});
    Debug("[ETracking]EventFinishLevel: " + level + ", " + gameId + ", " + result);
}

void FirebaseManager::EventPowerup(int resourceType, const std::string& level, const std::string& gameId,
                                   float percentCustomerRemain, const std::string& type) {
    // The name is worked out once so that the event and its debug line agree; for type 0 they read
    // "powerup_shuffle" and "EventPowerup_shuffle".
    const std::string name = PowerupName(resourceType);
    LogEvent("powerup_" + name, {{"level", level},
                                 {"game_id", gameId},
                                 {"percent_customer_left", Percent(percentCustomerRemain)},
                                 {"type", type}});
    Debug("[ETracking]EventPowerup_" + name + ": " + level + ", " + gameId);
}

void FirebaseManager::EventUseHint(const std::string& level, const std::string& gameId, const std::string& source) {
    LogEvent("use_hint", {{"level", level}, {"game_id", gameId}, {"source", source}});
    Debug("[ETracking]EventUseHint: " + level + ", " + gameId + ", " + source);
}

void FirebaseManager::EventUnlockSlot(const std::string& level, const std::string& gameId, float percentCustomerRemain) {
    LogEvent("powerup_unlock_slot",
             {{"level", level}, {"game_id", gameId}, {"percent_customer_left", Percent(percentCustomerRemain)}});
    Debug("[ETracking]EventUnlockSlot: " + level + ", " + gameId + ", " + Percent(percentCustomerRemain));
}

void FirebaseManager::EventContinueAfterLose(const std::string& level, const std::string& gameId,
                                             float percentCustomerRemain, bool slotUnlock, const std::string& type) {
    // Sent as the words "True" and "False", not as a JSON boolean, and the debug line shows the
    // same text.
    const std::string unlock = slotUnlock ? "True" : "False";
    LogEvent("continue_after_lose", {{"level", level},
                                     {"game_id", gameId},
                                     {"percent_customer_left", Percent(percentCustomerRemain)},
                                     {"slot_unlock", unlock},
                                     {"type", type}});
    Debug("[ETracking]EventContinueAfterLose: " + level + ", " + gameId + ", " + Percent(percentCustomerRemain) + ", " +
          unlock + ", " + type);
}

void FirebaseManager::EventSeeAd(const std::string& level, const std::string& gameId, const std::string& place,
                                 const std::string& type) {
    LogEvent("see_ad", {{"level", level}, {"game_id", gameId}, {"place", place}, {"type", type}});
    Debug("[ETracking]EventSeeAd: " + level + ", " + gameId + ", " + place + ", " + type);
}

void FirebaseManager::EventRestore(const std::string& level, const std::string& gameId, const std::string& place,
                                   const std::string& packId, const std::string& productId) {
    // The key is spelled "pack_Id" here and in EventIAP. Whatever reads the events sees that exact
    // spelling, so the two have to change together.
    LogEvent("restore",
             {{"level", level}, {"game_id", gameId}, {"place", place}, {"pack_Id", packId}, {"product_id", productId}});
    Debug("[ETracking]EventRestore: " + level + ", " + gameId + ", " + place + ", " + packId + ", " + productId);
}

void FirebaseManager::EventIAP(const std::string& level, const std::string& gameId, const std::string& place,
                               const std::string& packId, const std::string& price) {
    LogEvent("iap", {{"level", level}, {"game_id", gameId}, {"place", place}, {"pack_Id", packId}, {"price", price}});
    Debug("[ETracking]EventIAP: " + level + ", " + gameId + ", " + place + ", " + packId + ", " + price);
}

}  // namespace Morrow::Firebase
