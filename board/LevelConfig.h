// One level of the game: the cars in the lot, the tunnels, the passenger line, the rewards and how
// many parking slots start open. Levels are data assets at "LevelConfig/Level<N>" (N counted from 1),
// i.e. resources/LevelConfig/Level<N>.json, read-only while the game runs.
//
// File format (member names are the field names; enumerations are stored as their integer values;
// integers may be written with a fraction of zero (4.0); dictionaries are arrays of {"Key", "Value"}
// so that their order is kept, or JSON objects {"0": 4}, whose entries are taken by ascending key;
// a member left out takes the value of a new level; a car of an undefined type is skipped with a
// line in the log; anything else that is wrong refuses the file):
//   {"Level": 1, "BackgoundType": 0, "Difficulty": 0, "GoldRevive": 100.0, "GoldReward": 100.0,
//    "ItemRewards": [3], "UnlockedParkingSlot": 4,
//    "CarDatas": [{"CarType": 0, "ColorType": 0, "Position": "(1.50, 0.00, -3.25)", "Rotation": "(0, 90, 0)"}],
//    "TunnelDatas": [{"TunnelCars": [{"CarType": 1, "ColorType": 2}], "Position": "(0, 0, 4)", "Rotation": "(0, 180, 0)"}],
//    "CustomerColorCounting": [{"Key": 0, "Value": 4}],
//    "CustomerOrder": [0, 0, 0, 0, 2, 2, 2, 2, 2, 2],
//    "ColorMapping": [{"Key": 0, "Value": 0}, {"Key": 2, "Value": 1}],
//    "_spreadSheetId": "...", "_sheetGId": "0", "_headerRow": 1, "_dataStartRow": 1, "_primaryKeyColumn": 1}
#pragma once

#include "board/BoardTypes.h"
#include "engine/JsonFile.h"
#include "engine/Resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct GameConfig;

// One parked car of a level. Position and Rotation stay text here: the level manager reads them
// while it builds the board (they are checked when the level loads, so a bad level never half-builds).
struct CarData {
    ::CarType CarType = ::CarType::Slot4;
    // As authored; the level's colour remapping is applied when the car is built.
    ::ColorType ColorType = ::ColorType::Red;
    std::string Position;  // "(x, y, z)", world units
    std::string Rotation;  // "(x, y, z)", Euler degrees

    bool operator==(const CarData&) const = default;
};

// One tunnel of a level and the cars queued inside it.
struct TunnelData {
    struct TunnelCar {
        ::CarType CarType = ::CarType::Slot4;
        ::ColorType ColorType = ::ColorType::Red;  // as authored, remapped when the car comes out

        bool operator==(const TunnelCar&) const = default;
    };

    std::vector<TunnelCar> TunnelCars;  // the first one comes out first
    std::string Position;
    std::string Rotation;

    bool operator==(const TunnelData&) const = default;
};

// Colour -> number, in the order the level lists it. For ColorMapping the keys are the colours the
// level uses and their order decides the remapping; the values are not read by the game.
class ColorMappingCustomerOderIndex : public OrderedDictionary<ColorType, std::int32_t> {
public:
    using OrderedDictionary::OrderedDictionary;

    // The colour of one CustomerOrder entry: the entry itself when it is a colour's value (0 to 9),
    // otherwise Red. The dictionary's entries play no part.
    static ColorType GetColorType(int customerIndex);
};

// Where a level index leads: the asset to load and whether the player has gone past the last level
// and is replaying earlier ones.
struct LevelPathChoice {
    std::string Path;  // "LevelConfig/Level7"; empty when the game ships no level at all
    bool Cycled = false;
};

// What a level may hold for the board to play it: dense levels fit well inside, while a damaged
// or hand-made file with thousands of cars, or cars a kilometre away, is refused with a message.
namespace LevelLimits {
inline constexpr std::size_t MaxLotCars = 48;        // cars standing in the lot
inline constexpr std::size_t MaxTunnels = 8;
inline constexpr std::size_t MaxTunnelCars = 16;     // cars queued in one tunnel
inline constexpr std::size_t MaxPassengers = 2000;   // entries of CustomerOrder
inline constexpr std::size_t MaxItemRewards = 64;
inline constexpr float MaxCoordinate = 1000.f;       // |x|, |y|, |z| of a position, world units
inline constexpr float MaxAngle = 3600.f;            // |angle| of a rotation, degrees
inline constexpr float MaxGold = 1'000'000.f;        // GoldRevive and GoldReward lie in [0, MaxGold]
}  // namespace LevelLimits

struct LevelConfig {
    std::int32_t Level = 0;  // informative only
    InGameBackgoundType BackgoundType = InGameBackgoundType::Background1;
    LevelDifficulty Difficulty = LevelDifficulty::Easy;
    float GoldRevive = 100.f;  // gold price of continuing after a loss
    float GoldReward = 100.f;  // gold paid for winning
    std::vector<std::int32_t> ItemRewards;  // collection items winning unlocks
    std::int32_t UnlockedParkingSlot = 4;   // slots open when the level begins
    std::vector<CarData> CarDatas;          // in build order
    std::vector<TunnelData> TunnelDatas;    // in build order
    ColorMappingCustomerOderIndex CustomerColorCounting;  // authoring data, not read by the game
    std::vector<std::int32_t> CustomerOrder;  // the passenger line from its head, one colour value each
    ColorMappingCustomerOderIndex ColorMapping;
    // Import bookkeeping of the level spreadsheet; not read by the game.
    std::string _spreadSheetId = "1vQpLx7Rk2mNcB9tYhW3sZe8uJf4DgA6oKiT5rXyE0bM";
    std::string _sheetGId = "0";
    std::int32_t _headerRow = 1;
    std::int32_t _dataStartRow = 1;
    std::int32_t _primaryKeyColumn = 1;

    // How many passengers of each CustomerOrder value the line holds, in order of first appearance.
    OrderedDictionary<std::int32_t, std::int32_t> GetCustomerMapping() const;

    // Every reason this level cannot be built, each as "Record.Field: why" (empty when it is sound):
    // undefined enumeration values other than car types, position or rotation text that is not three
    // numbers or beyond LevelLimits, counts beyond LevelLimits, passenger colours that are no colour,
    // prices and rewards outside [0, MaxGold], an empty passenger line.
    std::vector<std::string> Validate() const;
    // The cars of an undefined type, which the board skips: "CarDatas[3].CarType: unknown car type 7".
    std::vector<std::string> UndefinedCars() const;

    // Reads a level from its JSON (`file` names it in messages) and validates it. Throws
    // AssetJson::DataAssetError listing every problem.
    static std::shared_ptr<LevelConfig> FromJson(const nlohmann::json& json, const std::string& file);
    // The level at `path` ("LevelConfig/Level3"), parsed once and shared. nullptr with `error` filled
    // when the file is missing or refused (written to the log when `error` is null); error->Text() reads
    // ".../LevelConfig/Level3.json: CarDatas[2].Position: expected three numbers, got '(1.5,,2)': y is empty".
    static std::shared_ptr<const LevelConfig> Load(std::string_view path, Engine::LoadError* error = nullptr);
    // Reads a level file from anywhere (the level tools, a level given on a command line) the way the
    // game reads its own. nullptr with every problem in `problems`, each "Field: why", when it is
    // missing, malformed or refused.
    static std::shared_ptr<LevelConfig> ReadFile(const std::filesystem::path& file, std::vector<std::string>& problems);

    // "LevelConfig/Level" followed by index + 1: levels are numbered from 1, saved indices from 0.
    static std::string PathForLevelIndex(int levelIndex);
    // The level to play at a zero-based index: the level numbered index + 1, else the one numbered
    // index (the last level is replayed once), else, past the end of the shipped levels 1..L, the
    // levels from `loopStart` to L in turn: level loopStart + ((index - L) mod (L - loopStart + 1)).
    // `loopStart` is clamped to 1..L; a negative index counts as 0.
    static LevelPathChoice FindLevelPath(int levelIndex, int loopStart = 1);
    // L: how many levels ship, counting Level1, Level2, ... up to the first number without a file.
    static int CountShippedLevels();
};

// What the level needs from the game configuration beyond itself: a palette of at least as many
// colours as the level's ColorMapping has keys, for every palette the draw may pick. Each problem
// reads "Record.Field: why"; the caller adds which level it was.
std::vector<std::string> CheckLevelAgainstConfig(const LevelConfig& level, const GameConfig& config);
// What the level needs from the board's scene: at least one open slot and no more than the board has.
std::vector<std::string> CheckLevelAgainstSlots(const LevelConfig& level, int slotCount);

// Reading the board's data assets (levels, the game configuration, the passenger pictures) from JSON,
// collecting every mistake with the field it sits in, so that an author sees all of them at once.
namespace AssetJson {

class DataAssetError : public std::runtime_error {
public:
    explicit DataAssetError(std::vector<std::string> problems);
    const std::vector<std::string>& Problems() const { return _problems; }

private:
    std::vector<std::string> _problems;
};

class Problems {
public:
    // A damaged file may hold a million bad entries; the first of each kind are listed, the rest counted.
    static constexpr std::size_t Listed = 50;

    void Add(const std::string& field, const std::string& why);
    bool Empty() const { return _list.empty(); }
    // The problems listed so far, closed by a count of the rest when there were more.
    std::vector<std::string> List() const;
    std::size_t Count() const { return _list.size() + _more; }
    void Append(const std::vector<std::string>& problems) {
        for (const std::string& p : problems) Add({}, p);
    }
    // Members the asset does not know; the caller writes them to the log (they may be newer fields).
    void Unknown(const std::string& field);
    const std::vector<std::string>& UnknownMembers() const { return _unknown; }
    // Throws DataAssetError when any problem was found.
    void ThrowIfAny() const;

private:
    std::vector<std::string> _list;
    std::size_t _more = 0;
    std::vector<std::string> _unknown;
};

// "prefix.name", or just "name" at the top of the asset.
std::string Join(const std::string& prefix, std::string_view name);
// A short rendering of a JSON value for messages.
std::string Shown(const nlohmann::json& value);

// Each Read leaves `out` as it was when `value` has the wrong type, and records why.
bool ExpectObject(Problems& problems, const nlohmann::json& value, const std::string& field);
// Records every member of `object` not listed in `known`.
void NoteUnknown(Problems& problems, const nlohmann::json& object, const std::string& field,
                 std::initializer_list<std::string_view> known);
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, bool& out);
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, std::int32_t& out);
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, float& out);
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, std::string& out);

template <class E>
    requires std::is_enum_v<E>
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, E& out) {
    std::int32_t number = static_cast<std::int32_t>(out);
    const std::size_t before = problems.Count();
    Read(problems, value, field, number);
    if (problems.Count() == before) out = static_cast<E>(number);
}

template <class T>
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, std::vector<T>& out) {
    if (!value.is_array()) {
        problems.Add(field, "expected a list, got " + Shown(value));
        return;
    }
    std::vector<T> items(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) Read(problems, value[i], field + "[" + std::to_string(i) + "]", items[i]);
    out = std::move(items);
}

// The key of a dictionary written as a JSON object ({"0": 4}): the decimal text of an integer.
std::optional<std::int32_t> ObjectKey(const std::string& key);

template <class K, class V>
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, OrderedDictionary<K, V>& out) {
    if (value.is_object()) {
        // A JSON object keeps no order of its own, so its entries are taken by ascending key.
        std::vector<std::pair<std::int32_t, const nlohmann::json*>> keyed;
        const std::size_t before = problems.Count();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string entryField = field + "." + Engine::ShortMessage(it.key(), 40);
            if (const std::optional<std::int32_t> key = ObjectKey(it.key())) {
                keyed.emplace_back(*key, &it.value());
            } else {
                problems.Add(entryField, "a key must be a whole number");
            }
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        OrderedDictionary<K, V> entries;
        for (const auto& [number, entryValue] : keyed) {
            const std::string entryField = field + "." + std::to_string(number);
            K k{};
            Read(problems, nlohmann::json(number), entryField, k);
            V v{};
            Read(problems, *entryValue, entryField, v);
            if (!entries.Add(k, std::move(v))) problems.Add(entryField, "the key " + std::to_string(number) + " is listed twice");
        }
        if (problems.Count() == before) out = std::move(entries);
        return;
    }
    if (!value.is_array()) {
        problems.Add(field, "expected a list of {\"Key\", \"Value\"} entries, got " + Shown(value));
        return;
    }
    OrderedDictionary<K, V> entries;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string entryField = field + "[" + std::to_string(i) + "]";
        const nlohmann::json& entry = value[i];
        if (!ExpectObject(problems, entry, entryField)) continue;
        NoteUnknown(problems, entry, entryField, {"Key", "Value"});
        const auto key = entry.find("Key");
        if (key == entry.end()) {
            problems.Add(entryField, "has no Key");
            continue;
        }
        const std::size_t before = problems.Count();
        K k{};
        Read(problems, *key, entryField + ".Key", k);
        V v{};
        if (const auto val = entry.find("Value"); val != entry.end()) Read(problems, *val, entryField + ".Value", v);
        if (problems.Count() != before) continue;
        // A dictionary holds each key once; a second entry would silently win or lose.
        if (!entries.Add(k, std::move(v)))
            problems.Add(entryField + ".Key", "the key " + Shown(*key) + " is listed twice");
    }
    out = std::move(entries);
}

// Reads the member `name` of `object` into `out` when it is there; a missing member keeps `out`.
template <class T>
void Member(Problems& problems, const nlohmann::json& object, std::string_view name, const std::string& prefix, T& out) {
    const auto it = object.find(name);
    if (it != object.end()) Read(problems, *it, Join(prefix, name), out);
}

}  // namespace AssetJson
