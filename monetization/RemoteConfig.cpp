/*
 * Answers configuration lookups from two maps of text, remote values before defaults, and converts
 * the text to numbers or booleans only when asked. LoadCache restores the last stored answer along
 * with its etag and fetch time, so it belongs before the first Fetch, which relies on them to skip
 * or shorten a request. A good answer replaces the remote map as a whole; a failed one leaves it
 * as it was.
 */
#include "monetization/RemoteConfig.h"

#include "engine/Async/MainThreadQueue.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Storage.h"
#include "platform/HttpTransport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Morrow::Firebase {
namespace {

std::string Trimmed(std::string s) {
    // The character is taken as unsigned because isspace is undefined for negative values.
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
    // The reverse search ends just past the last non-space character. An all-blank string is
    // already empty by now, and nothing more is erased.
    s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
    return s;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string ValueText(const nlohmann::json& v) {
    // Strings are returned bare, since dump would put quotes around them. A number 5 becomes "5",
    // and an object becomes compact JSON text.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    return v.dump();
}

}  // namespace

double RemoteConfigValue::DoubleValue() const {
    const std::string t = Trimmed(StringValue());
    double v = 0.0;
    const char* end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, v);
    // The whole text must be a finite number: "1.5" gives 1.5, while "1.5x", "inf", blank or
    // out-of-range text gives 0.
    if (ec != std::errc() || p != end || !std::isfinite(v)) return 0.0;
    return v;
}

long long RemoteConfigValue::IntegerValue() const {
    std::string t = Trimmed(StringValue());
    // from_chars accepts a minus but no plus, so a leading plus is removed: "+42" reads as 42.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    long long v = 0;
    const char* end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, v);
    // "12.5" stops at the dot and gives 0, not 12; a value too large for long long also gives 0.
    if (ec != std::errc() || p != end) return 0;
    return v;
}

// Case is ignored but spaces are not trimmed. Empty text counts as false, and unknown words give
// no value, which lets callers tell "false" from "not a boolean".
std::optional<bool> RemoteConfigValue::TryBooleanValue() const {
    const std::string t = Lower(StringValue());
    if (t == "1" || t == "true" || t == "t" || t == "yes" || t == "y" || t == "on") return true;
    if (t.empty() || t == "0" || t == "false" || t == "f" || t == "no" || t == "n" || t == "off") return false;
    return std::nullopt;
}

bool RemoteConfigValue::BooleanValue() const {
    if (auto b = TryBooleanValue()) return *b;
    Engine::Log::Warning("ConfigValue '" + StringValue() + "' is not a boolean value");
    return false;
}

void RemoteConfigValue::SetNumber(int number) {
    // Stored as four bytes, lowest first: 258 becomes 2, 1, 0, 0. The unsigned conversion keeps
    // the shifts well defined for negative numbers.
    const auto u = static_cast<std::uint32_t>(number);
    Data = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 24)};
}

void RemoteConfig::LoadDefaults() {
    Engine::LoadError error;
    auto j = Engine::Resources::ReadJson(DefaultsResource, &error);
    if (!j) {
        Engine::Log::Warning("Remote configuration defaults not loaded: " + error.Text());
        return;
    }
    if (!j->is_object()) {
        Engine::Log::Warning(Engine::Resources::PathOf(DefaultsResource).string() + ": expected a JSON object");
        return;
    }
    // Merged key by key: the file overwrites defaults of the same name and leaves others, and the
    // failure returns above change none.
    for (const auto& [k, v] : j->items()) _defaults[k] = ValueText(v);
}

void RemoteConfig::SetDefault(const std::string& key, const std::string& value) { _defaults[key] = value; }

void RemoteConfig::LoadCache(const std::filesystem::path& file) {
    // Remembered even if the file is missing or unreadable, so the next successful fetch can write
    // it.
    _cacheFile = file;
    const Engine::Storage::ReadResult r = Engine::Storage::ReadFile(file);
    if (r.NotFound) return;
    // Read like every file of the game: nesting and numbers within limits, never an exception.
    Engine::JsonFile parsed = Engine::ParseJson(r.Bytes, file.string());
    const nlohmann::json j = parsed ? std::move(*parsed.Value) : nlohmann::json(nlohmann::json::value_t::discarded);
    // is_object is tested before any member access, so a discarded parse never reaches the
    // lookups.
    const bool ok = r.Ok() && j.is_object() && j.contains("values") && j["values"].is_object() &&
                    j.value("fetched_at", nlohmann::json()).is_number() && j.value("etag", nlohmann::json()).is_string();
    if (!ok) {
        // The reason names the member when the text itself is at fault; the next fetch writes a new cache.
        const std::string why = !r.Ok() ? r.Error : !parsed ? parsed.Error : "expected values, etag and fetched_at";
        Engine::Log::Warning(file.string() + ": not a remote configuration cache (" + why + "); ignored");
        return;
    }
    // Cleared only after the checks pass; a bad cache leaves the active values alone.
    _active.clear();
    for (const auto& [k, v] : j["values"].items()) _active[k] = ValueText(v);
    _etag = j["etag"].get<std::string>();
    _fetchedAt = j["fetched_at"].get<double>();
}

bool RemoteConfig::Store(const nlohmann::ordered_json& values, const std::string& etag, double at) {
    // Without a cache file there is nothing to write, and that counts as success.
    if (_cacheFile.empty()) return true;
    const nlohmann::ordered_json file{{"etag", etag}, {"fetched_at", at}, {"values", values}};
    const auto written = Engine::Storage::WriteFileAtomically(_cacheFile, file.dump(2));
    if (!written) Engine::Log::Warning(_cacheFile.string() + ": remote configuration not cached: " + written.Error);
    return written.Ok();
}

void RemoteConfig::Fetch(double nowSeconds, int timeoutMs, std::function<void(Outcome)> done) {
    // The last test covers a clock that was set back: a fetch time in the future doesn't count as
    // fresh. At exactly CacheSeconds of age the values are fetched again.
    if (_fetchedAt > 0.0 && nowSeconds - _fetchedAt < CacheSeconds && nowSeconds >= _fetchedAt) {
        // Cached less than six hours ago: not fetched again.
        // The answer still comes a frame later, as a fetch's would.
        Engine::MainThreadQueue::Shared().Post([alive = std::weak_ptr<bool>(_alive), done] {
            if (!alive.expired()) done(Outcome::Success);
        });
        return;
    }
    Platform::HttpRequest request;
    request.Path = "/v1/config";
    request.TimeoutMs = timeoutMs;
    // A 304 answer brings no values, so the etag is sent only when there are active values to
    // keep.
    if (!_etag.empty() && HasActiveValues()) request.Headers["If-None-Match"] = _etag;
    std::weak_ptr<bool> alive = _alive;
    Platform::Services::Send(std::move(request), [this, alive, nowSeconds, done](const Platform::HttpResult& r) {
        // Checked before any member is touched. If the object is gone, done is not called.
        if (alive.expired()) return;
        if (r.Unreachable) return done(Outcome::Offline);
        if (r.Status == 429) return done(Outcome::Throttled);
        if (r.Status == 202) return done(Outcome::Pending);
        if (r.Status == 304) {
            // Unchanged on the server: the values stay, but the new time is written to the cache
            // too, so the fresh period also holds after a restart.
            _fetchedAt = nowSeconds;
            nlohmann::ordered_json values = nlohmann::ordered_json::object();
            for (const auto& [k, v] : _active) values[k] = v;
            Store(values, _etag, nowSeconds);
            return done(Outcome::Success);
        }
        if (r.Status != 200) return done(Outcome::Error);
        const auto j = Engine::ParseUntrusted<nlohmann::ordered_json>(r.Body);
        if (j.is_discarded() || !j.is_object() || !j.contains("values") || !j["values"].is_object()) {
            Engine::Log::Warning("Firebase | remote configuration answer is not a values object; ignored");
            return done(Outcome::Error);
        }
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (const auto& [k, v] : j["values"].items())
            if (k.size() <= 256) values[k] = ValueText(v).substr(0, 64 * 1024);
        const std::string etag = r.Header("etag");
        // Stored first, then activated, then announced.
        Store(values, etag, nowSeconds);
        // Full replacement: a key absent from the new answer falls back to its default.
        _active.clear();
        for (const auto& [k, v] : values.items()) _active[k] = v.get<std::string>();
        _etag = etag;
        _fetchedAt = nowSeconds;
        done(Outcome::Success);
    });
}

RemoteConfigValue RemoteConfig::Get(const std::string& key) const {
    RemoteConfigValue v;
    // Presence decides, not content: an empty remote value still hides the default. A key in
    // neither map returns the value object as constructed.
    if (auto it = _active.find(key); it != _active.end()) {
        v.SetStringValue(it->second);
        v.Source = ValueSource::Remote;
    } else if (auto d = _defaults.find(key); d != _defaults.end()) {
        v.SetStringValue(d->second);
        v.Source = ValueSource::Default;
    }
    return v;
}

}  // namespace Morrow::Firebase
