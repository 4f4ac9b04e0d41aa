// How the service backend behaves: per endpoint latency, failure rate, throttling and never
// answering; the fill rate, revenue and outcome of each ad format; the remote-configuration values
// and outcome; the attribution conversion data. Read from a JSON file (docs/SERVICES.md); the
// default scenario is "everything answers" at once.
#pragma once

#include "backend/StoreScenario.h"
#include "backend/AdConsentScenario.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <cstdint>

namespace Backend {

// Reads the member `key` of a scenario object into `out` when it is there; false with
// "where.key: wrong type" in `error` when it cannot be read as a T.
template <class T>
bool ReadMember(const nlohmann::json& obj, const char* key, T& out, const std::string& where, std::string& error) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    try {
        out = it->template get<T>();
        return true;
    } catch (const std::exception&) {
        error = where + "." + key + ": wrong type";
        return false;
    }
}

struct EndpointBehaviour {
    int LatencyMs = 0;         // the answer comes this late
    double FailureRate = 0.0;  // share of requests answered 503
    bool Throttled = false;    // every request answered 429
    bool NeverAnswer = false;  // the request is held until the client gives up
};

struct AdFormatScenario {
    double FillRate = 1.0;
    long long RevenueMicros = 1500;  // per impression, millionths of a dollar
    std::string Network = "Corvane Test Network";
    double ShowSeconds = 5.0;        // the test advert's countdown
    // "complete" (rewarded: the reward comes before the close), "display_failed",
    // "late_reward" (the reward comes just after the close).
    std::string Outcome = "complete";
};

// ---- content delivery: how the static content files are served (backend/ContentService).
struct ContentFault {
    std::string File;        // "catalog.json", a bundle's name, or "*" for every bundle
    std::int64_t Offset = 0;      // corrupt: the byte of the file that is flipped; cut: bytes sent before the cut
    int Times = 0;           // cut: how many answers are cut (0: every one)
};

struct ContentScenario {
    std::int64_t BytesPerSecond = 0;       // 0: as fast as the connection goes
    std::vector<std::string> NotFound;     // answered 404 ("*": every bundle)
    std::vector<ContentFault> Corrupt;     // one byte flipped on the way out (the file stays good)
    std::vector<ContentFault> Cut;         // the body ends early and the connection closes
};

struct Scenario {
    // Endpoint names: "health", "config", "auth", "analytics", "crash", "attribution", "ads".
    std::map<std::string, EndpointBehaviour, std::less<>> Endpoints;
    std::map<std::string, AdFormatScenario, std::less<>> Ads;  // "interstitial", "rewarded", "banner"
    // Remote configuration: "ok", "throttled", "error" or "pending".
    std::string ConfigOutcome = "ok";
    nlohmann::ordered_json ConfigValues = nlohmann::ordered_json::object();  // key -> text
    int ConfigMaxAgeSeconds = 6 * 3600;
    // The conversion data as sent (may be anything: clients must not trust it).
    std::string ConversionData = R"({"media_source":"organic","campaign":"none"})";
    unsigned Seed = 1;
    StoreScenario Store;  // how purchases are answered
    // Consent region and the app-open and banner fills ("consent", "admob").
    AdConsentScenario AdConsent;
    ContentScenario Content;

    const EndpointBehaviour& Behaviour(std::string_view endpoint) const;
    const AdFormatScenario& Ad(std::string_view format) const;

    // Everything answers at once, every advert fills.
    static Scenario EverythingAnswers();
    // Parses a scenario; on failure `error` names the field.
    static std::optional<Scenario> Parse(const nlohmann::json& j, std::string& error);
    static std::optional<Scenario> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace Backend
