// The parameters of one analytics event built at run time, kept in insertion order, with the text
// the debug line shows.
#pragma once

#include "platform/AnalyticsClient.h"

#include <string>
#include <utility>
#include <vector>

namespace Morrow {

struct DataShowDebugParam {
    std::string Key, Value;
};

class DataParameterTracking {
public:
    void AddParam(const std::string& key, const std::string& value) {
        Parameters.emplace_back(key, value);
        dataShowDebugParams.push_back({key, value});
    }
    const Platform::AnalyticsParams& GetParameters() const { return Parameters; }
    // "{[k1: v1], [k2: v2], }"
    std::string GetDataShow() const {
        std::string out = "{";
        for (const auto& p : dataShowDebugParams) out += "[" + p.Key + ": " + p.Value + "], ";
        return out + "}";
    }
    bool Empty() const { return Parameters.empty(); }

    Platform::AnalyticsParams Parameters;
    std::vector<DataShowDebugParam> dataShowDebugParams;
};

}  // namespace Morrow
