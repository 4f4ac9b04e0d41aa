// Remote configuration: in-app defaults (the resource "remote_config_defaults"), values fetched
// from the backend with an ETag and a 6-hour cache kept in the data directory, and activation: a
// fetched set becomes the values the game reads only once it is stored and activated, and the
// success of a fetch is announced after that. A value is read as a RemoteConfigValue of its own:
// every read returns a fresh copy, and no reader throws.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Morrow::Firebase {

enum class RemoteConfigFetchFailReason { Error = 0, Throttled = 1, Pending = 2 };
// Where a value came from.
enum class ValueSource { Static = 0, Default = 1, Remote = 2 };

class RemoteConfigValue {
public:
    std::vector<std::uint8_t> Data;
    ValueSource Source = ValueSource::Static;

    std::string StringValue() const { return std::string(Data.begin(), Data.end()); }
    void SetStringValue(const std::string& text) { Data.assign(text.begin(), text.end()); }
    // The text as a number in the invariant form ("3.5"); 0 when it is not one.
    double DoubleValue() const;
    // The text as a whole number ("42"); 0 when it is not one ("3.5" gives 0).
    long long IntegerValue() const;
    // True for 1, true, t, yes, y, on; false for 0, false, f, no, n, off and the empty text (any
    // case); nothing for other text.
    std::optional<bool> TryBooleanValue() const;
    // TryBooleanValue, with false for text that is not a boolean (logged once per read).
    bool BooleanValue() const;
    // Data = the four little-endian bytes of the number.
    void SetNumber(int number);
};

class RemoteConfig {
public:
    static constexpr const char* DefaultsResource = "remote_config_defaults";
    static constexpr const char* CacheFileName = "remote-config.json";
    static constexpr double CacheSeconds = 6 * 3600.0;

    // Offline: the backend could not be reached at all (an Error to observers).
    enum class Outcome { Success, Throttled, Error, Pending, Offline };

    // Loads the defaults resource (a missing or malformed one is logged and leaves no defaults).
    void LoadDefaults();
    void SetDefault(const std::string& key, const std::string& value);
    // Reads the cache file (its values become the active ones); a bad file is logged and ignored.
    void LoadCache(const std::filesystem::path& file);

    // Fetches unless the cache is younger than CacheSeconds, stores and activates what came, then
    // calls `done` on the main thread. `nowSeconds` is wall-clock time (seconds since the epoch).
    void Fetch(double nowSeconds, int timeoutMs, std::function<void(Outcome)> done);

    RemoteConfigValue Get(const std::string& key) const;
    bool HasActiveValues() const { return !_active.empty(); }
    const std::string& ETag() const { return _etag; }
    double FetchedAt() const { return _fetchedAt; }

private:
    bool Store(const nlohmann::ordered_json& values, const std::string& etag, double at);
    std::map<std::string, std::string> _defaults;
    std::map<std::string, std::string> _active;
    std::string _etag;
    double _fetchedAt = 0.0;
    std::filesystem::path _cacheFile;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Morrow::Firebase
