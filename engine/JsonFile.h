// The one way the game reads a JSON file: the save, the settings, every data asset.
//
// A file is read only when it is a regular file no larger than a limit (a FIFO, a device or a
// directory under the file's name is refused at once, never waited on or read for ever). Parsing
// refuses nesting deeper than a limit before it is built, so no later walk over the value can run
// out of stack, and turns every fault of the text into one message that names the file and the
// member it sits in: "Level3.json: CarDatas[2].Position: number overflow parsing '1e400'". Nothing
// throws. Numbers that no double holds are refused; ranges and types of members are the readers'
// business (JsonShown renders a value for their messages without serialising all of it).
// Main thread or any thread; no state.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

struct JsonLimits {
    std::size_t MaxBytes = std::size_t{16} << 20;  // the data assets are a few kilobytes each
    int MaxDepth = 64;                             // nesting of arrays and objects; the deepest asset has 6
};

// The save may hold a long list of unlocked items.
inline constexpr JsonLimits SaveJsonLimits{std::size_t{64} << 20, 64};

struct JsonFile {
    std::optional<nlohmann::json> Value;  // the parsed text; empty on failure
    std::string File;                     // the file as named in messages
    std::string Error;                    // why, without the file: "CarDatas[2]: nesting deeper than 64 levels"
    bool NotFound = false;                // no file at all under that name
    explicit operator bool() const { return Value.has_value(); }
    // "file: why", the form every log line and message box uses.
    std::string Text() const { return File + ": " + Error; }
};

// Reads and parses the file at `path`.
JsonFile ReadJsonFile(const std::filesystem::path& path, const JsonLimits& limits = {});
// Parses text that is already in memory under the same limits; `file` names it in the message.
JsonFile ParseJson(std::string_view text, const std::string& file, const JsonLimits& limits = {});

// A rendering of `value` for a message, at most `maxChars` characters ("[1,2,3,4,5,6,7,8,9,1..."),
// built from no more of the value than it shows.
std::string JsonShown(const nlohmann::json& value, std::size_t maxChars = 40);

// For readers that report a bad member by throwing std::runtime_error("field: why"): `value` as a
// float within [lo, hi], or the throw ("Car.Speed: expected a number from 0 to 200, got 1e+30").
float RequireNumber(const nlohmann::json& value, const std::string& field, double lo, double hi);

// True when no array or object in `text` lies more than `maxDepth` levels deep (strings skipped).
bool JsonNestingWithin(std::string_view text, int maxDepth);

// Untrusted text in memory (a server's answer): the parsed value, or a discarded value when the text
// is malformed or nests deeper than `maxDepth` (writing such a value out again would recurse once per
// level). Never throws.
template <class J = nlohmann::json>
J ParseUntrusted(std::string_view text, int maxDepth = 64) {
    if (!JsonNestingWithin(text, maxDepth)) return J(J::value_t::discarded);
    return J::parse(text, nullptr, false);
}

// A message of the parser or of another library, cut to a length a log line can carry.
std::string ShortMessage(std::string_view text, std::size_t maxChars = 240);

}  // namespace Engine
