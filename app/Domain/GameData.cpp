/*
 * Turns the player's save into JSON text and back. ParseGameSave starts from a new-game GameData
 * and lets a Reader overwrite what the text supplies in usable form, so a damaged member costs its
 * own value and not the whole save; what was refused is listed in GameSaveParse. WriteGameSave
 * builds the text by hand with the same member names, which must stay in step with those the
 * Reader is told to expect. The time and float helpers serve both directions: what FormatSaveTime
 * and SaveFloatText write, ParseSaveTime and FloatOf read back.
 */
#include "app/Domain/GameData.h"

#include "engine/JsonFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <unordered_set>

using nlohmann::json;

namespace Game::Domain {

GameData::GameData() : GameData(SaveClock::now()) {}

// Sets just Time; the other members keep their defaults, which makes this the new-game state that
// ParseGameSave starts from.
GameData::GameData(const SaveClock::time_point createdAt) : Time(FormatSaveTime(createdAt)) {}

// ------------------------------------------------------------------------------------ time text

std::string FormatSaveTime(const SaveClock::time_point time) {
    // Fractions of a second are lost here, and the text carries local time without a zone, so
    // reading it back in another zone gives another moment.
    const std::time_t seconds = SaveClock::to_time_t(time);
    std::tm local{};
    // localtime_r fills the caller's own tm, where localtime would use a buffer shared between
    // threads.
    localtime_r(&seconds, &local);
    char text[64];
    // A four-digit year gives 19 characters, one of the two lengths ParseSaveForm accepts.
    // strftime returns the count without the terminating zero.
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, n);
}

namespace {

// Reads exactly `digits` decimal digits at `pos`.
bool ReadDigits(const std::string_view text, const size_t pos, const size_t digits, int& out) {
    // Text too short for the field is refused before an index could run past the view, which need
    // not end in a terminator.
    if (pos + digits > text.size()) return false;
    int value = 0;
    for (size_t i = pos; i < pos + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    // Written just on success, so a failed read leaves the field as it was.
    out = value;
    return true;
}

// month has to be 1 to 12, as it indexes the table; LocalTime tests that earlier in the same
// condition. The century rule matters within the years accepted there: February has 29 days in
// 2000 but 28 in 2100.
int DaysInMonth(const int year, const int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

namespace {

struct DateTimeFields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// mktime would carry fields that are out of range into the next unit, turning February 30 into a
// day in March, so such dates are refused before it is called.
std::optional<SaveClock::time_point> LocalTime(const DateTimeFields& f) {
    // The clock counts nanoseconds from 1970 and ends in 2262; no save is older than the clock.
    if (f.Year < 1970 || f.Year > 2200 || f.Month < 1 || f.Month > 12 || f.Day < 1 ||
        f.Day > DaysInMonth(f.Year, f.Month) || f.Hour < 0 || f.Hour > 23 || f.Minute < 0 || f.Minute > 59 ||
        f.Second < 0 || f.Second > 59)
        return std::nullopt;
    std::tm local{};
    // tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    local.tm_year = f.Year - 1900;
    local.tm_mon = f.Month - 1;
    local.tm_mday = f.Day;
    local.tm_hour = f.Hour;
    local.tm_min = f.Minute;
    local.tm_sec = f.Second;
    local.tm_isdst = -1;  // whatever daylight saving said on that day
    return SaveClock::from_time_t(std::mktime(&local));
}

// FormatSaveTime's own form, or its date alone.
std::optional<SaveClock::time_point> ParseSaveForm(const std::string_view text) {
    DateTimeFields f;
    // The two lengths guarantee that the fixed positions tested below exist. A date alone leaves
    // hour, minute and second at 0, which is midnight local time.
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (!ReadDigits(text, 0, 4, f.Year) || text[4] != '-' || !ReadDigits(text, 5, 2, f.Month) || text[7] != '-' ||
        !ReadDigits(text, 8, 2, f.Day))
        return std::nullopt;
    if (text.size() == 19 && (text[10] != 'T' || !ReadDigits(text, 11, 2, f.Hour) || text[13] != ':' ||
                              !ReadDigits(text, 14, 2, f.Minute) || text[16] != ':' ||
                              !ReadDigits(text, 17, 2, f.Second)))
        return std::nullopt;
    return LocalTime(f);
}

// Reads 1 to `maxDigits` digits at `pos`, moving `pos` past them.
bool ReadNumber(const std::string_view text, size_t& pos, const size_t maxDigits, int& out, size_t& digits) {
    digits = 0;
    int value = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    // A run longer than maxDigits is refused rather than split, so 20261 is not read as the year
    // 2026 followed by a 1. pos may have moved by then; the callers give up on failure and do not
    // use it again.
    if (digits == 0 || (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')) return false;
    out = value;
    return true;
}

// The forms a device's own date-to-text conversion gave older saves.
std::optional<SaveClock::time_point> ParseLocalForm(const std::string_view text) {
    size_t pos = 0;
    int a = 0, b = 0, c = 0;
    size_t aDigits = 0, bDigits = 0, cDigits = 0;
    if (!ReadNumber(text, pos, 4, a, aDigits) || pos >= text.size()) return std::nullopt;
    const char separator = text[pos];
    if (separator != '-' && separator != '/' && separator != '.') return std::nullopt;
    ++pos;
    if (!ReadNumber(text, pos, 2, b, bDigits) || pos >= text.size() || text[pos] != separator) return std::nullopt;
    ++pos;
    if (!ReadNumber(text, pos, 4, c, cDigits)) return std::nullopt;
    // A four-digit first number decides the order. 2026-1-5 is read year first, and its last
    // number may have two digits at most; 5.1.2026 needs a four-digit year at the end, so 5.1.26
    // is refused.
    const bool yearFirst = aDigits == 4;
    if (yearFirst ? cDigits > 2 : (aDigits > 2 || cDigits != 4)) return std::nullopt;
    if (separator == '.' && pos < text.size() && text[pos] == '.') ++pos;  // "20.12.2026."

    DateTimeFields f;
    bool hasHalfDay = false, afternoon = false;
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) ++pos;
        size_t digits = 0;
        if (!ReadNumber(text, pos, 2, f.Hour, digits) || pos >= text.size() || text[pos] != ':') return std::nullopt;
        ++pos;
        // The hour may have one digit, as in 9:05, but minutes and seconds need two.
        if (!ReadNumber(text, pos, 2, f.Minute, digits) || digits != 2) return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!ReadNumber(text, pos, 2, f.Second, digits) || digits != 2) return std::nullopt;
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                // Fractions of a second: any number of digits, none of them kept.
                ++pos;
                const size_t start = pos;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
                if (pos == start) return std::nullopt;
            }
        }
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos < text.size()) {
            const std::string_view rest = text.substr(pos);
            // Markers match in all capitals or all small letters; mixed case such as Pm ends in
            // the refusal below.
            const auto is = [&rest](const char* upper, const char* lower) { return rest == upper || rest == lower; };
            if (is("AM", "am") || is("A.M.", "a.m.")) {
                hasHalfDay = true;
            } else if (is("PM", "pm") || is("P.M.", "p.m.")) {
                hasHalfDay = afternoon = true;
            } else {
                return std::nullopt;
            }
            // With a marker the hour runs from 1 to 12, and 12 stands for the start of its half:
            // 12 AM becomes 0, 12 PM becomes 12 and 3 PM becomes 15. Without a marker, LocalTime
            // checks the hour against 23.
            if (f.Hour < 1 || f.Hour > 12) return std::nullopt;
            f.Hour = f.Hour % 12 + (afternoon ? 12 : 0);
        }
    }

    if (yearFirst) {
        f.Year = a, f.Month = b, f.Day = c;
    } else if (separator != '/') {
        // With dashes or dots the day comes first: 20.12.2026 is 20 December.
        f.Day = a, f.Month = b, f.Year = c;
    } else {
        // Slashes: month first where the clock has AM and PM, day first elsewhere, unless the
        // numbers say otherwise.
        const bool monthFirst = a > 12 ? false : b > 12 ? true : hasHalfDay;
        // 3/4/2026 5:06 PM is 4 March, while 3/4/2026 17:06 is 3 April. 25/4/2026 and 4/25/2026
        // are both 25 April, as 25 cannot be a month. If both numbers exceed 12, LocalTime refuses
        // the month.
        f.Month = monthFirst ? a : b, f.Day = monthFirst ? b : a, f.Year = c;
    }
    return LocalTime(f);
}

}  // namespace

// Both forms end in LocalTime, so a date off the calendar gains nothing from the second try:
// 2026-02-30 fails as the save form, is read again as a local form and fails there too.
std::optional<SaveClock::time_point> ParseSaveTime(const std::string_view text) {
    if (auto time = ParseSaveForm(text)) return time;
    // Nothing a device writes is longer; a damaged file may hold any amount here.
    if (text.size() > 40) return std::nullopt;
    return ParseLocalForm(text);
}

// Tells whether a text can stay in the save unchanged. A date alone counts too, so Time may hold
// 10 characters as well as 19.
bool IsSaveTimeForm(const std::string_view text) { return ParseSaveForm(text).has_value(); }

// ------------------------------------------------------------------------------------ floats

std::string SaveFloatText(const float value) {
    // JSON has no NaN or infinity, so these become 0.0 and the save stays readable.
    if (!std::isfinite(value)) return "0.0";
    char buffer[64];
    const float magnitude = std::fabs(value);
    // Plain digits in the range people read as amounts, exponent form for the far ends.
    const bool plain = magnitude == 0.f || (magnitude >= 1e-5f && magnitude < 1e15f);
    // to_chars without a precision gives the shortest digits that read back as the same float, and
    // it ignores the locale, so the decimal sign is a point.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   plain ? std::chars_format::fixed : std::chars_format::scientific)
                         .ptr;
    std::string text(buffer, end);
    // Whole amounts get a decimal part: 100 becomes 100.0. In exponent form it goes before the e,
    // so 1e+15 becomes 1.0e+15.
    if (text.find('.') == std::string::npos) {
        const size_t exponent = text.find('e');
        text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
    }
    return text;
}

namespace {

// Parses to double because FloatOf compares the result with the double taken from the JSON; a
// float would hide the difference between two close texts.
double ParsedDouble(const std::string& text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The float whose save text reads as `stored`. Narrowing the double alone can land on the
// neighbour when the text sits next to the midpoint of two floats, so the neighbours are checked.
float FloatOf(const double stored) {
    // The largest float is written with fewer digits than it has and reads back a little above it.
    constexpr double kMax = std::numeric_limits<float>::max();
    // Converting a double outside the range of float is undefined, so values beyond either end are
    // clamped first. NaN does not get here, as Reader::Float refuses it.
    const float nearest = stored > kMax ? std::numeric_limits<float>::max()
                          : stored < -kMax ? -std::numeric_limits<float>::max()
                                           : static_cast<float>(stored);
    // The nearest float is tried first and wins when its text matches. A number typed by hand,
    // such as 0.1234567891, matches none of the three and gets the nearest.
    for (const float candidate : {nearest, std::nextafter(nearest, -INFINITY), std::nextafter(nearest, INFINITY)})
        if (ParsedDouble(SaveFloatText(candidate)) == stored) return candidate;
    return nearest;
}

// ------------------------------------------------------------------------------------ reading

std::string KindOf(const json& value) {
    // Texts, arrays and objects are named by kind without their content, so a message stays short
    // however much a damaged file holds.
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        case json::value_t::binary: return "binary data";
        case json::value_t::discarded: return "nothing";
        default: return "the number " + value.dump();
    }
}

// The value as a whole number, if it is one; an integral float such as 3.0 counts as whole.
std::optional<double> WholeNumber(const json& value) {
    // The unsigned test comes first because nlohmann counts unsigned numbers as integers too, and
    // reading one above the int64 range as signed would give a wrong value. Double is exact for
    // the whole int range, which is what the callers compare with.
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
    // Keeps a reference and writes the messages straight into the result, which therefore has to
    // outlive the reader.
    explicit Reader(GameSaveParse& result) : _result(result) {}

    void Problem(const std::string& member, const std::string& what, const std::string& fallback) {
        Add(fmt::format("member \"{}\" {}; using {}", member, what, fallback));
    }
    void Dropped(const std::string& member, const std::string& what) {
        Add(fmt::format("member \"{}\" {}; dropped", member, what));
    }
    // Closes the list of problems with a count of those not listed.
    void Finish() {
        // This entry goes past the limit on listed problems, since it skips Add. Finish has to run
        // after the last read, or later refusals would be left out of the count.
        if (_moreProblems > 0)
            _result.Problems.push_back(fmt::format("{} more members that could not be used", _moreProblems));
    }

    // Notes the members of `object` that the model does not write and those it writes that are missing.
    void Members(const json& object, const std::string& path, std::initializer_list<const char*> names) {
        // Nested members get the path of their object, as in Gold.Value; at the root the path is
        // empty and the bare name is used.
        const auto pathOf = [&path](std::string_view name) {
            return path.empty() ? std::string(name) : path + "." + std::string(name);
        };
        for (auto it = object.begin(); it != object.end(); ++it) {
            const bool known = std::any_of(names.begin(), names.end(), [&it](const char* n) { return it.key() == n; });
            if (!known) Note(_result.UnknownMembers, pathOf(Engine::ShortMessage(it.key(), 60)));
        }
        for (const char* name : names)
            if (!object.contains(name)) Note(_result.MissingMembers, pathOf(name));
    }
    void WrongKind(const std::string& member, const json& value, const char* expected, const std::string& fallback) {
        Problem(member, fmt::format("is {}, not {}", KindOf(value), expected), fallback);
    }

    // The member's value, or null when absent (absence is no problem).
    static const json* Member(const json& object, const char* name) {
        // The pointer leads into the parsed document and is valid while that lives; ParseGameSave
        // keeps root to its end.
        const auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    }

    void Bool(const json& object, const char* name, const std::string& path, bool& out) {
        const json* value = Member(object, name);
        if (!value) return;
        if (value->is_boolean()) {
            out = value->get<bool>();
        } else {
            // out still holds its earlier value here, so the message names what stays in force.
            // Int and Float take their fallback text from out in the same way.
            WrongKind(path, *value, "true or false", out ? "true" : "false");
        }
    }

    // A whole number in [lo, hi].
    void Int(const json& object, const char* name, const std::string& path, int& out, const int lo, const int hi) {
        const json* value = Member(object, name);
        if (!value) return;
        const std::string fallback = std::to_string(out);
        const std::optional<double> number = WholeNumber(*value);
        if (!number) {
            WrongKind(path, *value, "a whole number", fallback);
        } else if (*number < lo) {
            Problem(path, fmt::format("is {}, below {}", value->dump(), lo), fallback);
        } else if (*number > hi) {
            Problem(path, fmt::format("is {}, above {}", value->dump(), hi), fallback);
        } else {
            // The range tests above have to come first, as casting a double that does not fit an
            // int is undefined.
            out = static_cast<int>(*number);
        }
    }

    // A finite number that reads as a float.
    void Float(const json& object, const char* name, const std::string& path, float& out) {
        const json* value = Member(object, name);
        if (!value) return;
        const std::string fallback = SaveFloatText(out);
        if (value->is_string()) {
            // Some writers spell the special values as text.
            const auto text = value->get<std::string>();
            if (text == "NaN" || text == "Infinity" || text == "-Infinity") {
                Problem(path, fmt::format("is {}, not a finite number", text), fallback);
                return;
            }
        }
        if (!value->is_number()) {
            WrongKind(path, *value, "a number", fallback);
            return;
        }
        // Up to half a step beyond the largest float still rounds to it.
        constexpr double kFloatEdge = std::numeric_limits<float>::max() + 0x1p103;
        // The edge is 2^128 - 2^103, halfway between the largest float and 2^128. That tie rounds
        // away from the float range, hence >= in the test below.
        const double number = value->get<double>();
        if (!std::isfinite(number)) {
            Problem(path, "is not a finite number", fallback);
        } else if (std::fabs(number) >= kFloatEdge) {
            Problem(path, fmt::format("is {}, too large for an amount", value->dump()), fallback);
        } else {
            out = FloatOf(number);
        }
    }

    // The member as an object, or null (reported) when it is of another kind.
    const json* Object(const json& object, const char* name, const std::string& path) {
        const json* value = Member(object, name);
        // Null means one of two things: absent, which is not reported, or of the wrong kind, which
        // is. The callers treat both alike and keep what they had.
        if (!value || value->is_object()) return value;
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
        Members(*object, path, {"Value", "resourceType"});
        Float(*object, "Value", path + ".Value", resource.Value);
        // The kind belongs to the member; a file that says otherwise would mislead the counters.
        const json* kind = Member(*object, "resourceType");
        const int expected = static_cast<int>(resource.resourceType);
        // An empty optional is unequal to a number, so a kind given as text is reported as well.
        // resource.resourceType is not changed, and the Value read above is kept despite the
        // mismatch.
        if (kind && WholeNumber(*kind) != static_cast<double>(expected)) {
            Problem(path + ".resourceType", fmt::format("is {}, but this member holds type {}", KindOf(*kind), expected),
                    std::to_string(expected));
        }
    }

    void ReadChallenge(const json& root, ChallengeModel& challenge) {
        const json* object = Object(root, "Challenge", "Challenge");
        if (!object) return;
        Members(*object, "Challenge", {"Id", "IdReward", "Value", "RewardClaims"});
        Int(*object, "Id", "Challenge.Id", challenge.Id, 0, SaveLimits::MaxChallengeId);
        Int(*object, "IdReward", "Challenge.IdReward", challenge.IdReward, -1, SaveLimits::MaxIdReward);
        Float(*object, "Value", "Challenge.Value", challenge.Value);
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
            Members(entry, path, {"IsComplete", "IsClaim"});
            Bool(entry, "IsComplete", path + ".IsComplete", claim.IsComplete);
            Bool(entry, "IsClaim", path + ".IsClaim", claim.IsClaim);
        }
    }

    void ReadItemUnlocks(const json& root, std::vector<int>& unlocks) {
        const json* items = Array(root, "ItemUnlocks", "ItemUnlocks");
        if (!items) return;
        std::unordered_set<int> seen;
        // Repeats are counted, not listed: a damaged list may repeat one id millions of times.
        std::size_t repeats = 0, firstRepeat = 0;
        int repeatedId = 0;
        for (size_t i = 0; i < items->size(); ++i) {
            const json& entry = (*items)[i];
            const std::optional<double> number = WholeNumber(entry);
            // The range is tested on the double, before the cast. 3.5 and 3000000000 are both
            // dropped, while a negative id that fits an int is kept.
            const bool isId = number && *number >= std::numeric_limits<int>::min() &&
                              *number <= std::numeric_limits<int>::max();
            const int id = isId ? static_cast<int>(*number) : 0;
            if (!isId) {
                Dropped(fmt::format("ItemUnlocks[{}]", i), fmt::format("is {}, not an item id", KindOf(entry)));
            } else if (!seen.insert(id).second) {
                // Just the first repeat is remembered: [5, 7, 5, 5] unlocks 5 and 7, counts two
                // repeats and names index 2 with item 5.
                if (repeats++ == 0) firstRepeat = i, repeatedId = id;
            } else {
                unlocks.push_back(id);
            }
        }
        if (repeats == 1) {
            Dropped(fmt::format("ItemUnlocks[{}]", firstRepeat), fmt::format("repeats item {}", repeatedId));
        } else if (repeats > 1) {
            Add(fmt::format("member \"ItemUnlocks\" repeats an earlier id {} times, first at ItemUnlocks[{}] (item {}); "
                            "the repeats are dropped",
                            repeats, firstRepeat, repeatedId));
        }
    }

    void ReadTransactions(const json& root, std::vector<std::string>& ids) {
        const json* list = Array(root, "Transactions", "Transactions");
        if (!list) return;
        std::unordered_set<std::string> seen;
        std::size_t repeats = 0;
        for (size_t i = 0; i < list->size(); ++i) {
            const json& entry = (*list)[i];
            const std::string* id = entry.is_string() ? &entry.get_ref<const std::string&>() : nullptr;
            // The null test has to come first, as the others dereference id. Letters are compared
            // by range and not with isalnum, so the result does not depend on the locale.
            const bool valid = id && !id->empty() && id->size() <= SaveLimits::MaxTransactionIdLength &&
                               std::all_of(id->begin(), id->end(), [](char c) {
                                   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                          c == '-' || c == '_';
                               });
            if (!valid) {
                Dropped(fmt::format("Transactions[{}]", i),
                        fmt::format("is {}, not a transaction id", entry.is_string() ? Engine::JsonShown(entry, 48) : KindOf(entry)));
            } else if (!seen.insert(*id).second) {
                ++repeats;
            } else {
                ids.push_back(*id);
            }
        }
        // Repeats share one message whatever their number, so they cannot use up the list of
        // problems.
        if (repeats > 0) Add(fmt::format("member \"Transactions\" repeats an earlier id {} times; the repeats are dropped", repeats));
    }

private:
    void Add(std::string problem) {
        if (_result.Problems.size() < SaveLimits::ListedProblems) {
            _result.Problems.push_back(std::move(problem));
        } else {
            // Beyond the limit problems are counted and not stored, which bounds the list for a
            // badly damaged save; Finish reports the count.
            ++_moreProblems;
        }
    }
    void Note(std::vector<std::string>& members, std::string path) {
        if (members.size() < SaveLimits::ListedProblems) {
            members.push_back(std::move(path));
        } else {
            // Unknown and missing members have a list each, with the limit applied to each, but
            // the overflow of both goes into this one count.
            ++_result.MoreMembers;
        }
    }

    GameSaveParse& _result;
    std::size_t _moreProblems = 0;
};

// ------------------------------------------------------------------------------------ writing

const char* BoolText(const bool value) { return value ? "true" : "false"; }

// The text ends with a comma, so another member has to follow it in the object.
void WriteResource(std::string& out, const char* name, const Resource& resource) {
    out += fmt::format("  \"{}\": {{\n    \"Value\": {},\n    \"resourceType\": {}\n  }},\n", name,
                       SaveFloatText(resource.Value), static_cast<int>(resource.resourceType));
}

}  // namespace

GameSaveParse ParseGameSave(const std::string_view text, const SaveClock::time_point now) {
    GameSaveParse result;
    Engine::JsonFile parsed = Engine::ParseJson(text, "the save", Engine::SaveJsonLimits);
    // A text that does not parse is reported through Error, with Result still at its initial
    // value.
    if (!parsed) {
        result.Error = parsed.Error;
        return result;
    }
    const json root = std::move(*parsed.Value);
    // A save holding just null parses well but has no members, so it gets an outcome of its own
    // and no error text.
    if (root.is_null()) {
        result.Result = GameSaveParse::Outcome::Null;
        return result;
    }
    if (!root.is_object()) {
        result.Error = fmt::format("the save holds {}, not an object", KindOf(root));
        return result;
    }
    result.Result = GameSaveParse::Outcome::Record;
    GameData& data = result.Data;
    // Has to come before the reads: they leave a member alone when it is absent or unusable, so
    // what stands here is what remains. Time starts as now, the time of loading that the messages
    // below speak of.
    data = GameData(now);
    Reader reader(result);
    // These are the names WriteGameSave writes. A member added there and not here would be noted
    // as unknown in the game's own saves.
    reader.Members(root, "",
                   {"Level", "PopupContinue4", "Time", "Challenge", "Gold", "Point", "Sort", "Shuffle", "Helicopter",
                    "IsSoundOn", "IsMusicOn", "IsVibrateOn", "ItemUnlocks", "Transactions", "Hint", "HintLevel"});
    // Saves older than purchases have no Transactions, older than hints no Hint: that is no loss, so
    // they are not missing members.
    for (const char* optional : {"Transactions", "Hint", "HintLevel"}) std::erase(result.MissingMembers, std::string(optional));
    reader.Int(root, "Level", "Level", data.Level, 0, SaveLimits::MaxLevel);
    reader.Bool(root, "PopupContinue4", "PopupContinue4", data.PopupContinue4);
    if (const json* time = Reader::Member(root, "Time")) {
        if (!time->is_string()) {
            reader.WrongKind("Time", *time, "a date and time", "the time of loading");
        } else if (const auto parsedTime = ParseSaveTime(time->get_ref<const std::string&>()); !parsedTime) {
            // A damaged file may hold any amount of text here; the log gets its start.
            reader.Problem("Time", fmt::format("is {}, not a date and time", Engine::JsonShown(*time, 48)),
                           "the time of loading");
        } else if (IsSaveTimeForm(time->get_ref<const std::string&>())) {
            // Kept as written, so a date alone is not given a time of day by loading and saving
            // again.
            data.Time = time->get<std::string>();
        } else {
            // An older save's local form: the same moment in the form the game writes now.
            data.Time = FormatSaveTime(*parsedTime);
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
    reader.ReadTransactions(root, data.Transactions);
    reader.ReadResource(root, "Hint", data.Hint);
    reader.Int(root, "HintLevel", "HintLevel", data.HintLevel, 0, SaveLimits::MaxLevel);
    reader.Finish();
    return result;
}

std::string WriteGameSave(const GameData& data) {
    std::string out;
    // An estimate that saves regrowing the string; a longer text still fits, as appending grows
    // it.
    out.reserve(660 + 8 * data.ItemUnlocks.size() + 64 * data.Challenge.RewardClaims.size() + 40 * data.Transactions.size());
    out += "{\n";
    out += fmt::format("  \"Level\": {},\n", data.Level);
    out += fmt::format("  \"PopupContinue4\": {},\n", BoolText(data.PopupContinue4));
    // dump adds the quotes and escapes. With the replace handler, bytes that are not UTF-8 become
    // the replacement character, where the default handler would throw and no text would be
    // returned.
    out += fmt::format("  \"Time\": {},\n", json(data.Time).dump(-1, ' ', false, json::error_handler_t::replace));
    const ChallengeModel& challenge = data.Challenge;
    out += fmt::format("  \"Challenge\": {{\n    \"Id\": {},\n    \"IdReward\": {},\n    \"Value\": {},\n",
                       challenge.Id, challenge.IdReward, SaveFloatText(challenge.Value));
    if (challenge.RewardClaims.empty()) {
        out += "    \"RewardClaims\": []\n";
    } else {
        out += "    \"RewardClaims\": [\n";
        for (size_t i = 0; i < challenge.RewardClaims.size(); ++i) {
            const RewardClaim& claim = challenge.RewardClaims[i];
            // JSON allows no comma after the last element, so one is added just while another
            // claim follows. The item and transaction lists below do the same.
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
    if (data.ItemUnlocks.empty()) {
        out += "  \"ItemUnlocks\": [],\n";
    } else {
        out += "  \"ItemUnlocks\": [\n";
        for (size_t i = 0; i < data.ItemUnlocks.size(); ++i)
            out += fmt::format("    {}{}\n", data.ItemUnlocks[i], i + 1 < data.ItemUnlocks.size() ? "," : "");
        out += "  ],\n";
    }
    if (data.Transactions.empty()) {
        out += "  \"Transactions\": [],\n";
    } else {
        out += "  \"Transactions\": [\n";
        for (size_t i = 0; i < data.Transactions.size(); ++i)
            out += fmt::format("    {}{}\n", json(data.Transactions[i]).dump(-1, ' ', false, json::error_handler_t::replace),
                               i + 1 < data.Transactions.size() ? "," : "");
        out += "  ],\n";
    }
    WriteResource(out, "Hint", data.Hint);
    // Has to stay the last member, as it is written without a comma while the WriteResource call
    // before it ends with one. A new member belongs above it.
    out += fmt::format("  \"HintLevel\": {}\n", data.HintLevel);
    out += "}";
    return out;
}

}  // namespace Game::Domain
