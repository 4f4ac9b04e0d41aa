// The analytics service, behind an interface a real SDK could implement. Events carry string or
// double parameters in order.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Platform {

using AnalyticsValue = std::variant<std::string, double>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

class IAnalyticsClient {
public:
    virtual ~IAnalyticsClient() = default;
    virtual bool IsAvailable() const = 0;
    virtual void LogEvent(const std::string& name, const AnalyticsParams& params) = 0;
};

}  // namespace Platform
