/*
 * Keeps one JSON object of settings in memory and mirrors it to disk. Getters and setters all
 * reach it through Loaded, which reads the file when its path differs from the one last read;
 * setters then change the object and call Write. Load filters what it reads down to strings, ints
 * and floats, and backs up a damaged original before replacing it. The state is shared and
 * unlocked.
 */
#include "engine/Settings.h"

#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Storage.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace fs = std::filesystem;
using nlohmann::json;

namespace Engine {
namespace {

struct SettingsState {
    fs::path File;  // where Values came from; empty until first use
    json Values = json::object();
    // The file could neither be used nor kept aside: it is left alone and nothing is written.
    bool LeaveFileAlone = false;
};

// The device's settings, read once per data directory.
SettingsState& State() {
    static SettingsState state;
    return state;
}

// Floats are kept as the double of their shortest text, so the file reads "0.1", not
// "0.10000000149011612".
double StoredFloat(const float value) {
    const std::string text = NumberText::ShortestRoundTrip(value);
    double stored = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), stored);
    return stored;
}

// The float that StoredFloat turned into `stored`. A plain narrowing can land on the neighbour
// when the stored double sits exactly between two floats, so the neighbours are checked too.
float FloatOf(const double stored) {
    const float nearest = static_cast<float>(stored);
    for (const float candidate : {nearest, std::nextafter(nearest, -INFINITY), std::nextafter(nearest, INFINITY)})
        if (StoredFloat(candidate) == stored) return candidate;
    // Reached when the number has more digits than a float's shortest text, as a hand-edited file
    // may hold.
    return nearest;
}

// The unsigned test comes first because the JSON library also calls unsigned values integers, and
// a huge one would wrap when read as signed. 3000000000 is refused, being above 2147483647.
bool FitsInt(const json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::numeric_limits<int>::max();
    if (!value.is_number_integer()) return false;
    const auto v = value.get<std::int64_t>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Whole numbers such as 3 are not floats here and pass FitsInt instead. 1e39 is refused, as it is
// beyond the largest float.
bool FitsFloat(const json& value) {
    if (!value.is_number_float()) return false;
    const double v = value.get<double>();
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

// Meant for values that failed the checks in Load, so any number arriving here is out of range.
std::string Describe(const json& value) {
    if (value.is_number()) return JsonShown(value) + " (out of range)";
    return value.type_name();
}

// False can also mean that the new file is in place but its directory could not be synced.
bool Write(const SettingsState& state) {
    if (state.LeaveFileAlone) return false;
    // The replace handler swaps invalid UTF-8 for a replacement character; by default dump would
    // throw on it.
    const std::string text = state.Values.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    if (const auto result = Storage::WriteFileAtomically(state.File, text); !result) {
        Log::Error("Settings: " + result.Error);
        return false;
    }
    return true;
}

void Load(SettingsState& state, const fs::path& file) {
    // Recorded before reading, so a file that fails to load is not read and logged again on every
    // access.
    state.File = file;
    state.Values = json::object();
    state.LeaveFileAlone = false;
    const Storage::ReadResult read = Storage::ReadFile(file, JsonLimits{}.MaxBytes);
    // A missing file is a normal first start: nothing is logged, and no file is made until
    // something is stored.
    if (read.NotFound) return;
    // Clears partly written files left behind when an earlier atomic write was interrupted.
    Storage::RemoveStaleTemporaryFiles(file);

    bool damaged = false;
    if (!read.Ok()) {
        Log::Error(fmt::format("Settings: {}; starting with no settings", read.Error));
        damaged = true;
    } else {
        Engine::JsonFile parsedFile = ParseJson(read.Bytes, file.string());
        json parsed;
        if (!parsedFile) {
            Log::Error(fmt::format("Settings file \"{}\" cannot be used ({}); starting with no settings", file.string(),
                                   parsedFile.Error));
            damaged = true;
        } else {
            parsed = std::move(*parsedFile.Value);
        }
        if (!damaged && !parsed.is_object()) {
            Log::Error(fmt::format("Settings file \"{}\" holds {}, not an object; starting with no settings",
                                   file.string(), parsed.type_name()));
            damaged = true;
        }
        if (!damaged) {
            // A damaged file may hold any number of bad keys; the log names the first few.
            constexpr std::size_t kNamedKeys = 10;
            std::size_t dropped = 0;
            for (auto& [key, value] : parsed.items()) {
                // Booleans, nulls, arrays, nested objects and out-of-range numbers fail all three
                // tests. With 13 such keys, ten are named and one last line reports 3 more.
                if (value.is_string() || FitsInt(value) || FitsFloat(value)) {
                    state.Values[key] = std::move(value);
                } else if (++dropped <= kNamedKeys) {
                    Log::Warning(fmt::format("Settings file \"{}\": key \"{}\" holds {}, not a string, int or "
                                             "float; dropped",
                                             file.string(), ShortMessage(key, 60), Describe(value)));
                }
            }
            if (dropped > kNamedKeys)
                Log::Warning(fmt::format("Settings file \"{}\": {} more keys of other kinds dropped", file.string(),
                                         dropped - kNamedKeys));
            // A single dropped key is enough to call for a backup, since the rewrite would lose it
            // for good.
            damaged = dropped > 0;
        }
    }
    if (!damaged) return;
    // Keep the player's original before the file is rewritten with what could be read.
    if (const Storage::BackupResult backup = Storage::BackupFile(file)) {
        Log::Warning(fmt::format("Settings: the original of \"{}\" was kept as \"{}\"", file.string(),
                                 backup.Path.string()));
    } else {
        Log::Error("Settings: cannot keep the original (" + backup.Error + "); the file is left as it is and " +
                   "changed settings last until the game closes");
        // Setters still change the values in memory, but Write now refuses, so the only copy of
        // the original is not overwritten.
        state.LeaveFileAlone = true;
        return;
    }
    Write(state);
}

// Set by KeepInMemory: no file is read or written, and the data directory is never asked for.
bool& InMemory() {
    static bool inMemory = false;
    return inMemory;
}

SettingsState& Loaded() {
    SettingsState& state = State();
    // Must come before FilePath, which asks for the data directory and thereby creates it.
    if (InMemory()) return state;
    // The path is compared on every access; this is how a changed data directory, or the path
    // cleared by Reload, leads to a fresh read.
    if (const fs::path file = Settings::FilePath(); state.File != file) Load(state, file);
    return state;
}

// The pointer leads into the shared object, so use it before the next set, delete or reload.
const json* Find(std::string_view key) {
    const json& values = Loaded().Values;
    const auto it = values.find(std::string(key));
    return it == values.end() ? nullptr : &*it;
}

// The new value stays in memory even when writing it fails; Write logs a failed attempt.
void Set(std::string_view key, json value) {
    SettingsState& state = Loaded();
    state.Values[std::string(key)] = std::move(value);
    Write(state);
}

}  // namespace

fs::path Settings::FilePath() { return Storage::DataDirectory() / "settings.json"; }

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    const json* value = Find(key);
    return value && value->is_string() ? value->get<std::string>() : std::string(defaultValue);
}

void Settings::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

int Settings::GetInt(std::string_view key, const int defaultValue) {
    const json* value = Find(key);
    return value && FitsInt(*value) ? value->get<int>() : defaultValue;
}

void Settings::SetInt(std::string_view key, const int value) { Set(key, value); }

float Settings::GetFloat(std::string_view key, const float defaultValue) {
    const json* value = Find(key);
    // Undoes the widening of SetFloat, so a stored float comes back exactly.
    if (value && FitsFloat(*value)) return FloatOf(value->get<double>());
    // Accepts whole numbers, whether from SetInt or typed by hand. Large ones may round: 16777217
    // becomes 16777216.
    if (value && FitsInt(*value)) return static_cast<float>(value->get<int>());
    return defaultValue;
}

void Settings::SetFloat(std::string_view key, const float value) {
    if (!std::isfinite(value)) {
        Log::Warning(fmt::format("Settings: key \"{}\" cannot hold {}; not stored", key,
                                 NumberText::ShortestRoundTrip(value)));
        return;
    }
    Set(key, StoredFloat(value));
}

bool Settings::HasKey(std::string_view key) { return Find(key) != nullptr; }

void Settings::DeleteKey(std::string_view key) {
    SettingsState& state = Loaded();
    // Deleting an absent key leaves the file unwritten.
    if (state.Values.erase(std::string(key)) > 0) Write(state);
}

bool Settings::Save() { return Write(Loaded()); }

// Only the path is cleared; the next access sees the mismatch and loads. Values that never reached
// the disk are lost then. After KeepInMemory it has no effect, because Loaded returns before
// comparing paths.
void Settings::Reload() { State().File.clear(); }

void Settings::KeepInMemory() {
    InMemory() = true;
    SettingsState& state = State();
    state.File.clear();
    state.Values = json::object();
    // Makes Write return before it touches a file, so Save reports false in this mode.
    state.LeaveFileAlone = true;
}

}  // namespace Engine
