/*
 * Turns the player's save record into JSON text and back. ParseGameSave starts from a new-game
 * record and lets a Reader overwrite each member whose stored value is usable; whatever it refuses
 * goes into a problem list, so a damaged member costs its own value and not the whole save.
 * WriteGameSave lays out the text by hand in a fixed member order. Times and floats pass through
 * their own text helpers, chosen so that an amount written by SaveFloatText reads back as the same
 * float.
 */
#include "app/Domain/GameData.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <unordered_set>

using nlohmann::json;

namespace Game::Domain {

GameData::GameData() : GameData(SaveClock::now()) {}

// The start time is held as text, in the same form the save file uses.
GameData::GameData(const SaveClock::time_point createdAt) : Time(FormatSaveTime(createdAt)) {}

// ------------------------------------------------------------------------------------ time text

std::string FormatSaveTime(const SaveClock::time_point time) {
    const std::time_t seconds = SaveClock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // The text is local time with no zone, and ParseSaveTime reads it as local time again. The
    // count returned by strftime leaves out the terminating zero.
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, n);
}

namespace {

// Reads exactly `digits` decimal digits at `pos`.
bool ReadDigits(const std::string_view text, const size_t pos, const size_t digits, int& out) {
    // The length check comes before any character is read. `out` is written only after every digit
    // has passed, so a failed read leaves it as it was.
    if (pos + digits > text.size()) return false;
    int value = 0;
    for (size_t i = pos; i < pos + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

int DaysInMonth(const int year, const int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // `month` must already lie in 1 to 12, since it indexes the table; ParseSaveTime tests the
    // month before it calls this. February 2000 gets 29 days because 400 divides the year, while
    // February 2100 gets 28.
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::optional<SaveClock::time_point> ParseSaveTime(const std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Only two lengths are accepted: 10 for a bare date such as 2024-05-17, and 19 when a time
    // such as T08:30:00 follows. A fraction of a second or a zone suffix changes the length and is
    // refused. The check also keeps the fixed positions indexed below within the text.
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (!ReadDigits(text, 0, 4, year) || text[4] != '-' || !ReadDigits(text, 5, 2, month) || text[7] != '-' ||
        !ReadDigits(text, 8, 2, day))
        return std::nullopt;
    if (text.size() == 19 && (text[10] != 'T' || !ReadDigits(text, 11, 2, hour) || text[13] != ':' ||
                              !ReadDigits(text, 14, 2, minute) || text[16] != ':' || !ReadDigits(text, 17, 2, second)))
        return std::nullopt;
    // The clock counts nanoseconds from 1970 and ends in 2262; no save is older than the clock.
    if (year < 1970 || year > 2200 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    // std::tm counts years from 1900 and months from zero, hence the two subtractions below. For a
    // bare date the hour, minute and second are still 0, which means local midnight.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // whatever daylight saving said on that day
    return SaveClock::from_time_t(std::mktime(&local));
}

// ------------------------------------------------------------------------------------ floats

std::string SaveFloatText(const float value) {
    // JSON has no spelling for NaN or infinity, so such a value is written as zero to keep the
    // file parseable.
    if (!std::isfinite(value)) return "0.0";
    char buffer[64];
    const float magnitude = std::fabs(value);
    // Plain digits in the range people read as amounts, exponent form for the far ends.
    const bool plain = magnitude == 0.f || (magnitude >= 1e-5f && magnitude < 1e15f);
    // Without a precision argument, to_chars gives the shortest digits that read back as the same
    // float, so 0.1f becomes 0.1 and not a long tail of digits. Plain form stops below 1e15, which
    // keeps the text well inside the buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   plain ? std::chars_format::fixed : std::chars_format::scientific)
                         .ptr;
    std::string text(buffer, end);
    // A decimal point is added where the digits lack one, so the number still reads as a float: 5
    // becomes 5.0. In exponent form it has to go before the e, so 1e+20 becomes 1.0e+20.
    if (text.find('.') == std::string::npos) {
        const size_t exponent = text.find('e');
        text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
    }
    return text;
}

namespace {

// Reads the text as a double, as the JSON parser does for a fractional number, so that FloatOf can
// compare the two exactly. The input comes from SaveFloatText and is always a well-formed number.
double ParsedDouble(const std::string& text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The float whose save text reads as `stored`. Narrowing the double alone can land on the
// neighbour when the text sits next to the midpoint of two floats, so the neighbours are checked.
float FloatOf(const double stored) {
    // The caller has already bounded the number by a float limit, so the narrowing cannot
    // overflow.
    const float nearest = static_cast<float>(stored);
    // The comparison goes through the text because a widened float rarely equals the stored
    // double. For a stored 0.1, the float 0.1f widens to a slightly different number, but its save
    // text is 0.1, which reads as exactly the stored double.
    for (const float candidate : {nearest, std::nextafter(nearest, -INFINITY), std::nextafter(nearest, INFINITY)})
        if (ParsedDouble(SaveFloatText(candidate)) == stored) return candidate;
    // A number with more digits than a float's text ever has, such as 0.123456789012, matches no
    // candidate and is simply rounded to the nearest float.
    return nearest;
}

// ------------------------------------------------------------------------------------ reading

std::string KindOf(const json& value) {
    // The phrases fit into messages of the form "is a string, not an object". The contents of
    // strings, arrays and objects are left out, which keeps the message short however large the
    // value is.
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        case json::value_t::binary: return "binary data";
        case json::value_t::discarded: return "nothing";
        // Only the signed, unsigned and floating number kinds are left for this case.
        default: return "the number " + value.dump();
    }
}

// The value as a whole number, if it is one; an integral float such as 3.0 counts as whole.
std::optional<double> WholeNumber(const json& value) {
    // The unsigned test must come first, because is_number_integer is also true for unsigned
    // values; reading one above the signed 64-bit maximum as signed would turn it negative. A
    // double holds every int exactly, so callers can compare the result with int limits without
    // rounding trouble.
    if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && number == std::trunc(number)) return number;
    }
    return std::nullopt;
}

// Reads the members of one object of the save, collecting what it cannot use.
class Reader {
public:
    // Keeps a reference, so the problem list must outlive the reader. In the read methods `name`
    // is the JSON key and `path` the full name used in messages. `out` comes in holding the
    // fallback: an absent or unusable member leaves it untouched, and its current value is what
    // the message quotes.
    explicit Reader(std::vector<std::string>& problems) : _problems(problems) {}

    void Problem(const std::string& member, const std::string& what, const std::string& fallback) {
        _problems.push_back(fmt::format("member \"{}\" {}; using {}", member, what, fallback));
    }
    // For list entries that are left out altogether, where no fallback value takes their place.
    void Dropped(const std::string& member, const std::string& what) {
        _problems.push_back(fmt::format("member \"{}\" {}; dropped", member, what));
    }
    void WrongKind(const std::string& member, const json& value, const char* expected, const std::string& fallback) {
        Problem(member, fmt::format("is {}, not {}", KindOf(value), expected), fallback);
    }

    // The member's value, or null when absent (absence is no problem).
    static const json* Member(const json& object, const char* name) {
        // The returned pointer refers into the parsed document and is valid only as long as that
        // document lives unchanged.
        const auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    }

    void Bool(const json& object, const char* name, const std::string& path, bool& out) {
        const json* value = Member(object, name);
        if (!value) return;
        if (value->is_boolean()) {
            out = value->get<bool>();
        } else {
            WrongKind(path, *value, "true or false", out ? "true" : "false");
        }
    }

    // A whole number in [lo, hi].
    void Int(const json& object, const char* name, const std::string& path, int& out, const int lo, const int hi) {
        const json* value = Member(object, name);
        if (!value) return;
        const std::string fallback = std::to_string(out);
        // The range is tested on the double, before any conversion to int. A stored 3000000000 is
        // therefore reported as out of range instead of overflowing, while 3.0 passes as 3.
        const std::optional<double> number = WholeNumber(*value);
        if (!number) {
            WrongKind(path, *value, "a whole number", fallback);
        } else if (*number < lo) {
            Problem(path, fmt::format("is {}, below {}", value->dump(), lo), fallback);
        } else if (*number > hi) {
            Problem(path, fmt::format("is {}, above {}", value->dump(), hi), fallback);
        } else {
            out = static_cast<int>(*number);
        }
    }

    // A finite number within [-limit, limit].
    void Float(const json& object, const char* name, const std::string& path, float& out, const float limit) {
        const json* value = Member(object, name);
        if (!value) return;
        const std::string fallback = SaveFloatText(out);
        if (value->is_string()) {
            // Some writers spell the special values as text.
            const auto text = value->get<std::string>();
            // Any other string falls through to the number check below and is reported there as
            // being of the wrong kind.
            if (text == "NaN" || text == "Infinity" || text == "-Infinity") {
                Problem(path, fmt::format("is {}, not a finite number", text), fallback);
                return;
            }
        }
        if (!value->is_number()) {
            WrongKind(path, *value, "a number", fallback);
            return;
        }
        const double number = value->get<double>();
        if (!std::isfinite(number)) {
            Problem(path, "is not a finite number", fallback);
        } else if (std::fabs(number) > limit) {
            Problem(path, fmt::format("is {}, outside [-{:g}, {:g}]", value->dump(), limit, limit), fallback);
        } else {
            // A plain cast could land one float away from the value that was saved, and the amount
            // would then change its text on the next write.
            out = FloatOf(number);
        }
    }

    // The member as an object, or null (reported) when it is of another kind.
    const json* Object(const json& object, const char* name, const std::string& path) {
        const json* value = Member(object, name);
        // Null is returned both for an absent member and for one of the wrong kind; callers skip
        // the member either way, and only the second case is reported.
        if (!value || value->is_object()) return value;
        // For a string stored under Gold the log reads: member "Gold" is a string, not an object;
        // using the new-game value.
        WrongKind(path, *value, "an object", "the new-game value");
        return nullptr;
    }
    const json* Array(const json& object, const char* name, const std::string& path) {
        const json* value = Member(object, name);
        if (!value || value->is_array()) return value;
        WrongKind(path, *value, "an array", "an empty list");
        return nullptr;
    }

    void ReadResource(const json& root, const char* name, Resource& resource) {
        const std::string path = name;
        const json* object = Object(root, name, path);
        if (!object) return;
        Float(*object, "Value", path + ".Value", resource.Value, SaveLimits::MaxAmount);
        // The kind belongs to the member; a file that says otherwise would mislead the counters.
        const json* kind = Member(*object, "resourceType");
        const int expected = static_cast<int>(resource.resourceType);
        // An empty optional compares unequal to any number, so a kind that is not a whole number
        // is reported here too. The stored kind is only checked, never copied into the resource.
        if (kind && WholeNumber(*kind) != static_cast<double>(expected)) {
            Problem(path + ".resourceType", fmt::format("is {}, but this member holds type {}", KindOf(*kind), expected),
                    std::to_string(expected));
        }
    }

    void ReadChallenge(const json& root, ChallengeModel& challenge) {
        const json* object = Object(root, "Challenge", "Challenge");
        if (!object) return;
        Int(*object, "Id", "Challenge.Id", challenge.Id, 0, SaveLimits::MaxChallengeId);
        Int(*object, "IdReward", "Challenge.IdReward", challenge.IdReward, -1, SaveLimits::MaxIdReward);
        Float(*object, "Value", "Challenge.Value", challenge.Value, SaveLimits::MaxAmount);
        const json* claims = Array(*object, "RewardClaims", "Challenge.RewardClaims");
        if (!claims) return;
        for (size_t i = 0; i < claims->size(); ++i) {
            // A damaged tier stays in its place as an unreached one, so later tiers keep their index.
            RewardClaim& claim = challenge.RewardClaims.emplace_back();
            const std::string path = fmt::format("Challenge.RewardClaims[{}]", i);
            const json& entry = (*claims)[i];
            if (!entry.is_object()) {
                WrongKind(path, entry, "an object", "an unreached tier");
                continue;
            }
            // The two flags are read independently: if one is damaged, the other still takes its
            // stored value.
            Bool(entry, "IsComplete", path + ".IsComplete", claim.IsComplete);
            Bool(entry, "IsClaim", path + ".IsClaim", claim.IsClaim);
        }
    }

    void ReadItemUnlocks(const json& root, std::vector<int>& unlocks) {
        const json* items = Array(root, "ItemUnlocks", "ItemUnlocks");
        if (!items) return;
        std::unordered_set<int> seen;
        for (size_t i = 0; i < items->size(); ++i) {
            const json& entry = (*items)[i];
            const std::string path = fmt::format("ItemUnlocks[{}]", i);
            const std::optional<double> number = WholeNumber(entry);
            // The limits are compared as doubles, which represent both ends of the int range
            // exactly, so the cast below is made only for values that fit.
            const bool isId = number && *number >= std::numeric_limits<int>::min() &&
                              *number <= std::numeric_limits<int>::max();
            // The 0 is a placeholder for an unusable entry. It never reaches the list or the set
            // of seen ids, because the first branch below handles that case.
            const int id = isId ? static_cast<int>(*number) : 0;
            if (!isId) {
                Dropped(path, fmt::format("is {}, not an item id", KindOf(entry)));
            } else if (!seen.insert(id).second) {
                Dropped(path, fmt::format("repeats item {}", id));
            } else {
                unlocks.push_back(id);
            }
        }
    }

private:
    std::vector<std::string>& _problems;
};

// ------------------------------------------------------------------------------------ writing

const char* BoolText(const bool value) { return value ? "true" : "false"; }

// The block always ends in a comma, so another member must follow it in the object. Doubled braces
// in the format string are fmt's escape for literal ones.
void WriteResource(std::string& out, const char* name, const Resource& resource) {
    out += fmt::format("  \"{}\": {{\n    \"Value\": {},\n    \"resourceType\": {}\n  }},\n", name,
                       SaveFloatText(resource.Value), static_cast<int>(resource.resourceType));
}

}  // namespace

GameSaveParse ParseGameSave(const std::string_view text, const SaveClock::time_point now) {
    GameSaveParse result;
    json root;
    try {
        // The parser requires the whole text to be one JSON value, so a truncated file or one with
        // extra text after the value fails here. No member is salvaged in that case; the caller
        // gets the parser's message.
        root = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        result.Error = e.what();
        return result;
    }
    // The bare word null is valid JSON, so it has an outcome of its own and sets no error text.
    if (root.is_null()) {
        result.Result = GameSaveParse::Outcome::Null;
        return result;
    }
    if (!root.is_object()) {
        result.Error = fmt::format("the save holds {}, not an object", KindOf(root));
        return result;
    }
    // From here on a bad member no longer fails the parse; it only adds an entry to Problems.
    result.Result = GameSaveParse::Outcome::Record;
    GameData& data = result.Data;
    // This has to happen before the first read, because the values set here are the fallbacks for
    // every member that turns out absent or unusable. The time of loading stands in for a missing
    // Time.
    data = GameData(now);
    Reader reader(result.Problems);
    reader.Int(root, "Level", "Level", data.Level, 0, SaveLimits::MaxLevel);
    reader.Bool(root, "PopupContinue4", "PopupContinue4", data.PopupContinue4);
    if (const json* time = Reader::Member(root, "Time")) {
        if (!time->is_string()) {
            reader.WrongKind("Time", *time, "a date and time", "the time of loading");
        } else if (!ParseSaveTime(time->get<std::string>())) {
            // A damaged file may hold any amount of text here; the log gets its start.
            std::string shown = time->dump(-1, ' ', false, json::error_handler_t::replace);
            // The first 45 bytes plus three dots make 48, the longest text shown.
            if (shown.size() > 48) shown = shown.substr(0, 45) + "...";
            reader.Problem("Time", fmt::format("is {}, not a date and time", shown), "the time of loading");
        } else {
            // The text is kept as found and not reformatted, so a bare date stays a bare date when
            // the record is written again.
            data.Time = time->get<std::string>();
        }
    }
    reader.ReadChallenge(root, data.Challenge);
    reader.ReadResource(root, "Gold", data.Gold);
    reader.ReadResource(root, "Point", data.Point);
    reader.ReadResource(root, "Sort", data.Sort);
    reader.ReadResource(root, "Shuffle", data.Shuffle);
    reader.ReadResource(root, "Helicopter", data.Helicopter);
    reader.Bool(root, "IsSoundOn", "IsSoundOn", data.IsSoundOn);
    reader.Bool(root, "IsMusicOn", "IsMusicOn", data.IsMusicOn);
    reader.Bool(root, "IsVibrateOn", "IsVibrateOn", data.IsVibrateOn);
    reader.ReadItemUnlocks(root, data.ItemUnlocks);
    return result;
}

std::string WriteGameSave(const GameData& data) {
    std::string out;
    // A rough size estimate that saves regrowing the string; longer output still fits, as the
    // string grows on demand.
    out.reserve(640 + 8 * data.ItemUnlocks.size() + 64 * data.Challenge.RewardClaims.size());
    out += "{\n";
    out += fmt::format("  \"Level\": {},\n", data.Level);
    out += fmt::format("  \"PopupContinue4\": {},\n", BoolText(data.PopupContinue4));
    // Going through json adds the quotes and escapes. With the replace handler, invalid UTF-8
    // becomes a replacement character where the default handler would throw and stop the save.
    out += fmt::format("  \"Time\": {},\n", json(data.Time).dump(-1, ' ', false, json::error_handler_t::replace));
    const ChallengeModel& challenge = data.Challenge;
    out += fmt::format("  \"Challenge\": {{\n    \"Id\": {},\n    \"IdReward\": {},\n    \"Value\": {},\n",
                       challenge.Id, challenge.IdReward, SaveFloatText(challenge.Value));
    // An empty list is written on one line as a closed pair of brackets.
    if (challenge.RewardClaims.empty()) {
        out += "    \"RewardClaims\": []\n";
    } else {
        out += "    \"RewardClaims\": [\n";
        for (size_t i = 0; i < challenge.RewardClaims.size(); ++i) {
            const RewardClaim& claim = challenge.RewardClaims[i];
            // JSON allows no comma after the last element, so each entry but the final one gets
            // it.
            out += fmt::format("      {{\n        \"IsComplete\": {},\n        \"IsClaim\": {}\n      }}{}\n",
                               BoolText(claim.IsComplete), BoolText(claim.IsClaim),
                               i + 1 < challenge.RewardClaims.size() ? "," : "");
        }
        out += "    ]\n";
    }
    out += "  },\n";
    WriteResource(out, "Gold", data.Gold);
    WriteResource(out, "Point", data.Point);
    WriteResource(out, "Sort", data.Sort);
    WriteResource(out, "Shuffle", data.Shuffle);
    WriteResource(out, "Helicopter", data.Helicopter);
    out += fmt::format("  \"IsSoundOn\": {},\n", BoolText(data.IsSoundOn));
    out += fmt::format("  \"IsMusicOn\": {},\n", BoolText(data.IsMusicOn));
    out += fmt::format("  \"IsVibrateOn\": {},\n", BoolText(data.IsVibrateOn));
    // This is the last member of the object, so neither form ends in a comma.
    if (data.ItemUnlocks.empty()) {
        out += "  \"ItemUnlocks\": []\n";
    } else {
        out += "  \"ItemUnlocks\": [\n";
        for (size_t i = 0; i < data.ItemUnlocks.size(); ++i)
            out += fmt::format("    {}{}\n", data.ItemUnlocks[i], i + 1 < data.ItemUnlocks.size() ? "," : "");
        out += "  ]\n";
    }
    out += "}";
    return out;
}

}  // namespace Game::Domain
