// Where the service wrappers report what they do, for tools that trace a run: "service" (a
// service's start-up phases), "loading" (the loading bar), "analytics" (an event queued or
// acknowledged). Nothing is reported while no sink is set.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace Morrow {

class ServiceTrace {
public:
    using Sink = std::function<void(const std::string& type, const nlohmann::ordered_json& fields)>;
    static void SetSink(Sink sink) { _sink = std::move(sink); }
    static bool Enabled() { return static_cast<bool>(_sink); }
    static void Emit(const std::string& type, const nlohmann::ordered_json& fields) {
        if (_sink) _sink(type, fields);
    }
    static void Service(const std::string& name, const std::string& phase) {
        if (_sink) _sink("service", {{"name", name}, {"phase", phase}});
    }

private:
    static inline Sink _sink;
};

}  // namespace Morrow
