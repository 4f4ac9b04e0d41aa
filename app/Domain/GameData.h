// The player's saved record and its text form in the save file.
//
// The save file is one JSON object indented by two spaces, members in the order of GameData's
// fields, floats always with a decimal point in their shortest form that reads back to the same
// float ("250.0", "0.1"), resourceType as its integer. Reading keeps every member it can use:
// a missing member takes the value of a new record (Gold 0, Time the moment of loading); a member of the wrong kind or outside SaveLimits is reported as a problem and takes
// that same value; members it does not know are ignored. Both are listed, so that the model can
// keep the file aside before a rewrite drops them.
#pragma once

#include "app/Core/Observable.h"

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Game::Domain {

enum class ResourceType : int { Gold = 0, Point = 1, Sort = 2, Shuffle = 3, Helicopter = 4, Hint = 5 };

// A counted amount: gold, points or a power-up stock. Whole numbers in practice, kept as float.
class Resource : public Core::Observable {
public:
    explicit Resource(const ResourceType type) : resourceType(type) {}

    float Value = 0.f;
    ResourceType resourceType;
};

// One reward tier of the current challenge.
struct RewardClaim {
    bool IsComplete = false;  // the tier has been reached
    bool IsClaim = false;     // its reward has been collected
};

// Progress in the challenge sequence.
class ChallengeModel : public Core::Observable {
public:
    int Id = 0;         // running number of the current challenge
    int IdReward = -1;  // tier bookkeeping of the current challenge; -1 at its start
    float Value = 0.f;  // vehicles counted towards the next tier; may be negative
    std::vector<RewardClaim> RewardClaims;
};

using SaveClock = std::chrono::system_clock;

// The saved record. Field order is the member order of the save file.
struct GameData {
    // A new record made now; its Time is the local date and time of `createdAt`.
    GameData();
    explicit GameData(SaveClock::time_point createdAt);

    int Level = 0;  // levels completed; the level being played is Level + 1
    bool PopupContinue4 = false;
    std::string Time;  // day of the last daily reset, local "2026-12-23T01:35:12"
    ChallengeModel Challenge;
    Resource Gold{ResourceType::Gold};
    Resource Point{ResourceType::Point};
    Resource Sort{ResourceType::Sort};
    Resource Shuffle{ResourceType::Shuffle};
    Resource Helicopter{ResourceType::Helicopter};
    bool IsSoundOn = true;
    bool IsMusicOn = true;
    bool IsVibrateOn = true;
    std::vector<int> ItemUnlocks;  // in order of unlocking, no duplicates
    // Store transactions whose rewards this record holds, in order of granting, no duplicates.
    // Optional in the file: a save written before purchases existed reads as none.
    std::vector<std::string> Transactions;
    // Hints owned, beside the power-up stocks; optional in the file (older saves read as none).
    Resource Hint{ResourceType::Hint};
    // The last level (counted from 1) whose first loss gave its free hint; optional, 0 when absent.
    int HintLevel = 0;
};

// What a save may hold: everything the model can write. Negative amounts are legal (the model
// never clamps), so amounts may take any finite float; counters any int the model can reach.
namespace SaveLimits {
inline constexpr int MaxLevel = std::numeric_limits<int>::max();        // Level in [0, MaxLevel]
inline constexpr int MaxChallengeId = std::numeric_limits<int>::max();  // Challenge.Id in [0, MaxChallengeId]
inline constexpr int MaxIdReward = std::numeric_limits<int>::max();     // Challenge.IdReward in [-1, MaxIdReward]
// A transaction id: 1 to 80 letters, digits, '-' or '_'.
inline constexpr std::size_t MaxTransactionIdLength = 80;
// How many problems of one save are listed one by one; the rest are counted in one more line.
inline constexpr std::size_t ListedProblems = 20;
}  // namespace SaveLimits

// Local date and time as "2026-12-23T01:35:12", whatever the device's locale.
std::string FormatSaveTime(SaveClock::time_point time);
// Reads FormatSaveTime's form, or a date alone ("2026-12-23", midnight), of the years 1970 to 2200,
// and the forms older saves were written in by the device's own date conversion: fractions of a
// second ("2026-12-23T01:35:12.345"), a space for the T, month first with AM/PM
// ("12/20/2026 8:05:03 AM"), day first with dots, dashes or slashes ("20.12.2026 08:05:03"),
// year first with slashes or dots ("2026/12/20 8:05:03"), with or without seconds. A slashed
// date with both numbers 12 or below is taken month first with AM/PM, day first without. None
// for anything else.
std::optional<SaveClock::time_point> ParseSaveTime(std::string_view text);
// True for FormatSaveTime's own form or its date alone, which a save keeps as it is.
bool IsSaveTimeForm(std::string_view text);

// A float as the save writes it: shortest round-trip digits, always with a decimal point.
std::string SaveFloatText(float value);

struct GameSaveParse {
    enum class Outcome {
        Record,  // Data holds the record; Problems lists each member that could not be used
        Null,    // the text is the JSON literal null: no record
        Error,   // not JSON, or not an object; Error says why
    };
    Outcome Result = Outcome::Error;
    GameData Data;
    std::string Error;
    std::vector<std::string> Problems;  // e.g. member "Level" is -5, below 0; using 0
    // Members the save holds that the model does not write ("Levxl", "Gold.Valeu"), and members
    // the model writes that the save lacks ("Level"), each as its path; reading ignores the first
    // and gives the second its new-record value, but either loses something when the file is
    // rewritten. At most SaveLimits::ListedProblems of each; MoreMembers counts the rest.
    std::vector<std::string> UnknownMembers;
    std::vector<std::string> MissingMembers;
    std::size_t MoreMembers = 0;
    // The record as read differs from what the file says in some member.
    bool Mismatch() const { return !Problems.empty() || !UnknownMembers.empty() || !MissingMembers.empty(); }
};

// Reads a save's text. `now` is the time of loading, used for a missing or unusable Time.
GameSaveParse ParseGameSave(std::string_view text, SaveClock::time_point now);
// The save file's text for a record. For a record within SaveLimits, reading it back gives the
// same record and no problems. A non-finite float is written as 0.0 so the file stays JSON.
std::string WriteGameSave(const GameData& data);

}  // namespace Game::Domain
