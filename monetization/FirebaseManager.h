// The analytics wrapper: the game's events of the analytics catalogue, each built with its
// parameters in catalogue order and sent while the analytics client reports itself available.
// Events are also handed to an observer (tools trace them) and written as "[ETracking]" lines.
#pragma once

#include "platform/AnalyticsClient.h"

#include <functional>
#include <memory>
#include <string>

namespace Morrow::Firebase {

class FirebaseManager {
public:
    static void EventStartLevel(const std::string& level, const std::string& gameId);
    static void EventFinishLevel(const std::string& level, const std::string& gameId, const std::string& result);
    // resourceType: 0 Shuffle, 1 Sort, 2 Helicopter; type "free", "coin" or "iaa".
    static void EventPowerup(int resourceType, const std::string& level, const std::string& gameId,
                             float percentCustomerRemain, const std::string& type);
    static void EventUnlockSlot(const std::string& level, const std::string& gameId, float percentCustomerRemain);
    static void EventContinueAfterLose(const std::string& level, const std::string& gameId,
                                       float percentCustomerRemain, bool slotUnlock, const std::string& type);
    static void EventSeeAd(const std::string& level, const std::string& gameId, const std::string& place,
                           const std::string& type);
    static void EventIAP(const std::string& level, const std::string& gameId, const std::string& place,
                         const std::string& packId, const std::string& price);

    static void LogEvent(const std::string& name, const Platform::AnalyticsParams& params = {});

    static void SetClient(std::shared_ptr<Platform::IAnalyticsClient> client);
    static void SetObserver(std::function<void(const std::string&, const Platform::AnalyticsParams&)> observer);
    static void SetDebugLog(bool enabled);
};

}  // namespace Morrow::Firebase
