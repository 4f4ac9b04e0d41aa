/*
 * Turns game happenings into named analytics events with string parameters and passes them along
 * one path. Each Event method builds its parameter list, calls LogEvent, then writes a matching
 * line through Debug. LogEvent hands the event to the observer and, when one is set and available,
 * to the client. Client, observer and log switch sit in one process-wide state that the setters
 * change, so events can be raised before any setter has run.
 */
#include "monetization/FirebaseManager.h"

#include "engine/Log.h"
#include "engine/Math.h"

#include <cctype>

namespace Morrow::Firebase {
namespace {
// Client and Observer may both be empty; LogEvent checks each before use.
struct AnalyticsState {
    std::shared_ptr<Platform::IAnalyticsClient> Client;
    std::function<void(const std::string&, const Platform::AnalyticsParams&)> Observer;
    bool DebugLog = true;
};
// The state is built on the first call, so a setter that runs during static initialisation of
// another source file still finds it constructed.
AnalyticsState& State() {
    static AnalyticsState state;
    return state;
}
void Debug(const std::string& line) {
    if (State().DebugLog) Engine::Log::Info(line);
}
// The number goes out as text, although AnalyticsValue could also hold a double, so receivers get
// a string.
std::string Percent(float v) { return Engine::NumberText::General(v); }
// The result becomes part of the event name: type 1 gives powerup_sort, and a value outside 0 to 2
// gives powerup_unknown instead of failing.
const char* PowerupName(int type) {
    switch (type) {
        case 0: return "shuffle";
        case 1: return "sort";
        case 2: return "helicopter";
    }
    return "unknown";
}
}  // namespace

void FirebaseManager::SetClient(std::shared_ptr<Platform::IAnalyticsClient> client) { State().Client = std::move(client); }
void FirebaseManager::SetObserver(std::function<void(const std::string&, const Platform::AnalyticsParams&)> observer) {
    State().Observer = std::move(observer);
}
void FirebaseManager::SetDebugLog(bool enabled) { State().DebugLog = enabled; }

// The observer is called first and regardless of the client, so it also sees events that are then
// dropped. No debug line is written here, so a direct call leaves none in the log.
void FirebaseManager::LogEvent(const std::string& name, const Platform::AnalyticsParams& params) {
    auto& s = State();
    if (s.Observer) s.Observer(name, params);
    // Dropped silently while the service is not available, as the service itself would.
    if (s.Client && s.Client->IsAvailable()) s.Client->LogEvent(name, params);
}

void FirebaseManager::EventStartLevel(const std::string& level, const std::string& gameId) {
    LogEvent("start_level", {{"level", level}, {"game_id", gameId}});
    Debug("[ETracking]EventStartLevel: " + level + ", " + gameId);
}

void FirebaseManager::EventFinishLevel(const std::string& level, const std::string& gameId, const std::string& result) {
    LogEvent("finish_level", {{"level", level}, {"game_id", gameId}, {"result", result}});
    Debug("[ETracking]EventFinishLevel: " + level + ", " + gameId + ", " + result);
}

void FirebaseManager::EventPowerup(int resourceType, const std::string& level, const std::string& gameId,
                                   float percentCustomerRemain, const std::string& type) {
    const std::string name = PowerupName(resourceType);
    LogEvent("powerup_" + name, {{"level", level},
                                 {"game_id", gameId},
                                 {"percent_customer_left", Percent(percentCustomerRemain)},
                                 {"type", type}});
    Debug("[ETracking]EventPowerup_" + name + ": " + level + ", " + gameId);
}

void FirebaseManager::EventUnlockSlot(const std::string& level, const std::string& gameId, float percentCustomerRemain) {
    // This name is fixed and does not go through PowerupName, though it shares the powerup_
    // prefix.
    LogEvent("powerup_unlock_slot",
             {{"level", level}, {"game_id", gameId}, {"percent_customer_left", Percent(percentCustomerRemain)}});
    Debug("[ETracking]EventUnlockSlot: " + level + ", " + gameId + ", " + Percent(percentCustomerRemain));
}

void FirebaseManager::EventContinueAfterLose(const std::string& level, const std::string& gameId,
                                             float percentCustomerRemain, bool slotUnlock, const std::string& type) {
    // AnalyticsValue holds just strings and doubles, so the flag is sent as the capitalised word
    // True or False.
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

void FirebaseManager::EventIAP(const std::string& level, const std::string& gameId, const std::string& place,
                               const std::string& packId, const std::string& price) {
    // The key pack_Id has a capital I, unlike the other keys, and the client receives it spelled
    // that way.
    LogEvent("iap", {{"level", level}, {"game_id", gameId}, {"place", place}, {"pack_Id", packId}, {"price", price}});
    Debug("[ETracking]EventIAP: " + level + ", " + gameId + ", " + place + ", " + packId + ", " + price);
}

}  // namespace Morrow::Firebase
