// The player's saved record and its text form in the save file.
//
// The save file is one JSON object indented by two spaces, members in the order of GameData's
// fields, floats always with a decimal point in their shortest form that reads back to the same
// float ("250.0", "0.1"), resourceType as its integer. Reading keeps every member it can use:
// a missing member takes the value of a new record without complaint (Gold 0, Time the moment of
// loading); a member of the wrong kind or outside SaveLimits is reported as a problem and takes
// that same value; members it does not know are ignored.
#pragma once

#include "app/Core/Observable.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Game::Domain {

enum class ResourceType : int { Gold = 0, Point = 1, Sort = 2, Shuffle = 3, Helicopter = 4 };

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
};

// What a save may hold. The bounds are far beyond anything the game reaches and only catch a
// damaged or hand-edited file; a value beyond them is a problem and takes the new-record value.
// Negative amounts are legal (the model never clamps), so amounts are bounded on both sides.
namespace SaveLimits {
inline constexpr int MaxLevel = 1'000'000;        // Level in [0, MaxLevel]
inline constexpr int MaxChallengeId = 1'000'000;  // Challenge.Id in [0, MaxChallengeId]
inline constexpr int MaxIdReward = 1'000'000;     // Challenge.IdReward in [-1, MaxIdReward]
inline constexpr float MaxAmount = 1e9f;          // |resource Value| and |Challenge.Value|, finite
}  // namespace SaveLimits

// Local date and time as "2026-12-23T01:35:12", whatever the device's locale.
std::string FormatSaveTime(SaveClock::time_point time);
// Reads FormatSaveTime's form, or a date alone ("2026-12-23", midnight), of the years 1970 to 2200;
// none for anything else.
std::optional<SaveClock::time_point> ParseSaveTime(std::string_view text);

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
};

// Reads a save's text. `now` is the time of loading, used for a missing or unusable Time.
GameSaveParse ParseGameSave(std::string_view text, SaveClock::time_point now);
// The save file's text for a record. For a record within SaveLimits, reading it back gives the
// same record and no problems. A non-finite float is written as 0.0 so the file stays JSON.
std::string WriteGameSave(const GameData& data);

}  // namespace Game::Domain
