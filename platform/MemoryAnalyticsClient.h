// An analytics client that keeps the events in memory and sends nothing: headless tools use it, so
// a run writes no data folder and reaches no backend.
#pragma once

#include "platform/AnalyticsClient.h"

#include <string>
#include <utility>
#include <vector>

namespace Platform {

class MemoryAnalyticsClient : public IAnalyticsClient {
public:
    bool IsAvailable() const override { return true; }
    void LogEvent(const std::string& name, const AnalyticsParams& params) override { Events.emplace_back(name, params); }
    std::vector<std::pair<std::string, AnalyticsParams>> Events;
};

}  // namespace Platform
