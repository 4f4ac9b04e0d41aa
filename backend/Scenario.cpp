/*
 * Turns a scenario's JSON into a Scenario and answers lookups on it. Load reads the file and hands
 * its value to Parse, which starts from the everything-answers defaults and lays the sections it
 * finds over them, so a file needs to name only what differs. The first fault ends the parse with
 * no scenario at all and a text saying what was expected. Lookups for an endpoint or format that
 * was not set fall back to shared constants.
 */
#include "backend/Scenario.h"
#include "engine/JsonFile.h"

#include <algorithm>
#include <array>

namespace Backend {
namespace {

// Returned by reference when a scenario has no entry of its own; static storage keeps that
// reference valid after the lookup has returned.
const EndpointBehaviour kAnswering{};
const AdFormatScenario kFilling{};

// The endpoints a scenario may slow or fail, and the mediation's formats: a name outside them is a
// typing error that would otherwise leave the backend answering as if nothing were set.
constexpr std::array<std::string_view, 11> kEndpointNames{"health", "config",  "auth",    "analytics", "crash", "attribution",
                                                          "ads",    "store",   "consent", "admob",     "content"};
constexpr std::array<std::string_view, 3> kAdFormats{"interstitial", "rewarded", "banner"};

// The match is exact and case-sensitive, so "Ads" is refused where "ads" is known.
template <size_t N>
bool Known(const std::array<std::string_view, N>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The separator goes in only once the text holds something, so the formats read "interstitial,
// rewarded, banner" with no comma at either end.
template <size_t N>
std::string Listed(const std::array<std::string_view, N>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}


// The content section: {"bytes_per_second": N, "not_found": [file], "corrupt": [{"file", "offset"}],
// "cut": [{"file", "after_bytes", "times"}]}.
bool ParseContent(const nlohmann::json& c, ContentScenario& out, std::string& error) {
    if (!c.is_object()) {
        error = "content: expected an object";
        return false;
    }
    // A missing member counts as success and leaves the default in place; only a value of the
    // wrong type fails here.
    if (!ReadMember(c, "bytes_per_second", out.BytesPerSecond, "content", error)) return false;
    if (out.BytesPerSecond < 0) {
        error = "content.bytes_per_second: must be >= 0";
        return false;
    }
    if (auto it = c.find("not_found"); it != c.end()) {
        if (!it->is_array()) {
            error = "content.not_found: expected an array of file names";
            return false;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_string()) {
                error = "content.not_found[" + std::to_string(i) + "]: expected a file name";
                return false;
            }
            out.NotFound.push_back((*it)[i].get<std::string>());
        }
    }
    // Both fault lists have the same shape and differ only in the name of the member holding the
    // byte position, so one reader serves them. A missing list is a success and adds nothing.
    auto faults = [&](const char* key, const char* offsetKey, std::vector<ContentFault>& list) {
        auto it = c.find(key);
        if (it == c.end()) return true;
        const std::string where = std::string("content.") + key;
        if (!it->is_array()) {
            error = where + ": expected an array";
            return false;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& f = (*it)[i];
            // The index counts from 0: the second entry under "cut" is reported as content.cut[1].
            const std::string at = where + "[" + std::to_string(i) + "]";
            ContentFault fault;
            if (!f.is_object() || !f.contains("file") || !f["file"].is_string()) {
                error = at + ".file: expected a file name";
                return false;
            }
            fault.File = f["file"].get<std::string>();
            if (!ReadMember(f, offsetKey, fault.Offset, at, error) || !ReadMember(f, "times", fault.Times, at, error)) return false;
            if (fault.Offset < 0 || fault.Times < 0) {
                error = at + ": " + offsetKey + " and times must be >= 0";
                return false;
            }
            list.push_back(fault);
        }
        return true;
    };
    // The && stops at the first list that fails, so its error text is not overwritten by the
    // second.
    return faults("corrupt", "offset", out.Corrupt) && faults("cut", "after_bytes", out.Cut);
}

}  // namespace

const EndpointBehaviour& Scenario::Behaviour(std::string_view endpoint) const {
    // The map compares with std::less<>, so the string_view is looked up without building a
    // std::string.
    auto it = Endpoints.find(endpoint);
    return it == Endpoints.end() ? kAnswering : it->second;
}

const AdFormatScenario& Scenario::Ad(std::string_view format) const {
    auto it = Ads.find(format);
    return it == Ads.end() ? kFilling : it->second;
}

Scenario Scenario::EverythingAnswers() {
    Scenario s;
    // Values are held as text whatever they look like, "true" and "7" included, just as Parse
    // stores the ones it reads.
    s.ConfigValues = {{"test", "hello"}, {"test_boolean", "true"}, {"test_number", "7"},
                      {"test_json", R"({"test_key":"from the backend"})"}};
    return s;
}

std::optional<Scenario> Scenario::Parse(const nlohmann::json& j, std::string& error) {
    if (!j.is_object()) {
        error = "the scenario is not a JSON object";
        return std::nullopt;
    }
    Scenario s = EverythingAnswers();
    if (!ReadMember(j, "seed", s.Seed, "scenario", error)) return std::nullopt;
    if (auto it = j.find("endpoints"); it != j.end()) {
        if (!it->is_object()) {
            error = "endpoints: expected an object";
            return std::nullopt;
        }
        for (const auto& [name, e] : it->items()) {
            const std::string where = "endpoints." + name;
            if (!Known(kEndpointNames, name)) {
                error = where + ": no such endpoint (" + Listed(kEndpointNames) + ")";
                return std::nullopt;
            }
            if (!e.is_object()) {
                error = where + ": expected an object";
                return std::nullopt;
            }
            // Starts from the struct's defaults for each entry, so an endpoint that sets only
            // latency_ms neither fails nor throttles.
            EndpointBehaviour b;
            if (!ReadMember(e, "latency_ms", b.LatencyMs, where, error) || !ReadMember(e, "failure_rate", b.FailureRate, where, error) ||
                !ReadMember(e, "throttled", b.Throttled, where, error) || !ReadMember(e, "never_answer", b.NeverAnswer, where, error))
                return std::nullopt;
            // Both ends of 0..1 are allowed and mean certainty: ServiceBackend::Draw settles 0 and
            // 1 without using a random number.
            if (b.LatencyMs < 0 || b.FailureRate < 0.0 || b.FailureRate > 1.0) {
                error = where + ": latency_ms must be >= 0 and failure_rate within 0..1";
                return std::nullopt;
            }
            s.Endpoints[name] = b;
        }
    }
    if (auto it = j.find("ads"); it != j.end()) {
        if (!it->is_object()) {
            error = "ads: expected an object";
            return std::nullopt;
        }
        for (const auto& [name, a] : it->items()) {
            const std::string where = "ads." + name;
            if (!Known(kAdFormats, name)) {
                error = where + ": no such format (" + Listed(kAdFormats) + ")";
                return std::nullopt;
            }
            if (!a.is_object()) {
                error = where + ": expected an object";
                return std::nullopt;
            }
            AdFormatScenario f;
            if (!ReadMember(a, "fill_rate", f.FillRate, where, error) ||
                !ReadMember(a, "revenue_micros", f.RevenueMicros, where, error) || !ReadMember(a, "network", f.Network, where, error) ||
                !ReadMember(a, "show_seconds", f.ShowSeconds, where, error) || !ReadMember(a, "outcome", f.Outcome, where, error))
                return std::nullopt;
            // Zero revenue is a valid advert that earns nothing, while a show time of zero is
            // refused.
            if (f.FillRate < 0.0 || f.FillRate > 1.0 || f.RevenueMicros < 0 || f.ShowSeconds <= 0.0) {
                error = where + ": fill_rate must be within 0..1, revenue_micros >= 0 and show_seconds > 0";
                return std::nullopt;
            }
            if (f.Outcome != "complete" && f.Outcome != "display_failed" && f.Outcome != "late_reward") {
                error = where + ".outcome: expected complete, display_failed or late_reward";
                return std::nullopt;
            }
            s.Ads[name] = f;
        }
    }
    if (auto it = j.find("remote_config"); it != j.end()) {
        if (!it->is_object()) {
            error = "remote_config: expected an object";
            return std::nullopt;
        }
        // Reading straight into the scenario does no harm on failure, because the half-filled copy
        // is dropped with the return.
        if (!ReadMember(*it, "outcome", s.ConfigOutcome, "remote_config", error) ||
            !ReadMember(*it, "max_age_seconds", s.ConfigMaxAgeSeconds, "remote_config", error))
            return std::nullopt;
        if (s.ConfigOutcome != "ok" && s.ConfigOutcome != "throttled" && s.ConfigOutcome != "error" &&
            s.ConfigOutcome != "pending") {
            error = "remote_config.outcome: expected ok, throttled, error or pending";
            return std::nullopt;
        }
        if (auto v = it->find("values"); v != it->end()) {
            if (!v->is_object()) {
                error = "remote_config.values: expected an object";
                return std::nullopt;
            }
            // The values given replace the default ones as a whole instead of merging with them: a
            // file that sets only "speed" no longer serves "test".
            s.ConfigValues = nlohmann::ordered_json::object();
            // A string is kept without its JSON quotes and anything else as its JSON text, so 7
            // becomes "7" and [1,2] becomes "[1,2]". The source object is sorted, so the keys
            // arrive in alphabetical order, not in the file's.
            for (const auto& [k, val] : v->items())
                s.ConfigValues[k] = val.is_string() ? val.get<std::string>() : val.dump();
        }
    }
    // This parser and the next are handed the whole document, not one section of it.
    if (!StoreScenario::Parse(j, s.Store, error)) return std::nullopt;
    if (!AdConsentScenario::Parse(j, s.AdConsent, error)) return std::nullopt;
    // No shape is asked of the conversion data: a string goes out literally, which allows text
    // that is not JSON at all, and any other value goes out as its JSON text.
    if (auto it = j.find("attribution"); it != j.end() && it->is_object()) {
        if (auto c = it->find("conversion_data"); c != it->end())
            s.ConversionData = c->is_string() ? c->get<std::string>() : c->dump();
    }
    if (auto it = j.find("content"); it != j.end()) {
        if (!ParseContent(*it, s.Content, error)) return std::nullopt;
    }
    return s;
}

std::optional<Scenario> Scenario::Load(const std::filesystem::path& file, std::string& error) {
    // Read like every file the game reads: a regular file within the size and nesting limits (a FIFO
    // or a device under the name is refused, not waited on), every fault named by its member.
    const Engine::JsonFile read = Engine::ReadJsonFile(file);
    if (!read) {
        error = read.Text();
        return std::nullopt;
    }
    auto s = Parse(*read.Value, error);
    // Parse knows only members, not where the JSON came from, so the file's name is put in front
    // of its message here.
    if (!s) error = file.string() + ": " + error;
    return s;
}

}  // namespace Backend
