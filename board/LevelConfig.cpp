/*
 * Reads the board's JSON assets, checks level data and finds the file for a level. A reader writes
 * its target only when the value is sound and otherwise adds to a shared Problems list, so one
 * pass can report many mistakes. LevelConfig::FromJson runs the readers, then Validate() if they
 * found nothing, and throws if there is a problem; unknown members and unknown car types only
 * cause warnings. FindLevelPath chooses which asset to load, falling back to replayed levels past
 * the end. The last two functions compare a level with the board's slots and with the
 * configuration's palettes.
 */
#include "board/LevelConfig.h"

#include "board/GameConfig.h"
#include "board/StringUtil.h"
#include "engine/Log.h"
#include "engine/Math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

// ------------------------------------------------------------------ reading the board's assets

namespace AssetJson {
namespace {
std::string JoinProblems(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& p : problems) {
        if (!text.empty()) text += "; ";
        text += p;
    }
    return text;
}
}  // namespace

// The base class is initialised before the member, so the text for what() is joined while the list
// is still intact, and only then is the list moved.
DataAssetError::DataAssetError(std::vector<std::string> problems)
    : std::runtime_error(JoinProblems(problems)), _problems(std::move(problems)) {}

// Problems past the first Listed ones are only counted, which bounds the message for a badly
// broken file. An empty field stands for the root of the file, and its reason is stored without a
// leading colon.
void Problems::Add(const std::string& field, const std::string& why) {
    if (_list.size() >= Listed) {
        ++_more;
        return;
    }
    _list.push_back(field.empty() ? why : field + ": " + why);
}

std::vector<std::string> Problems::List() const {
    std::vector<std::string> list = _list;
    // With three problems past the limit, the list ends in "and 3 more problems", so the result
    // can be one entry longer than Listed.
    if (_more > 0) list.push_back("and " + std::to_string(_more) + " more problems");
    return list;
}

// Once Listed names are stored, the next one adds the single entry "more members". The size is
// then Listed + 1, neither branch applies and further names are dropped.
void Problems::Unknown(const std::string& field) {
    if (_unknown.size() < Listed) {
        _unknown.push_back(Engine::ShortMessage(field, 120));
    } else if (_unknown.size() == Listed) {
        _unknown.push_back("more members");
    }
}

// Unknown members are kept in a separate list and never cause a throw.
void Problems::ThrowIfAny() const {
    if (!_list.empty()) throw DataAssetError(List());
}

// Join("CarDatas[2]", "Position") gives "CarDatas[2].Position"; at the root the name stands alone,
// without a leading dot.
std::string Join(const std::string& prefix, std::string_view name) {
    return prefix.empty() ? std::string(name) : prefix + "." + std::string(name);
}

std::string Shown(const nlohmann::json& value) { return Engine::JsonShown(value, 40); }

// The key must be a number from end to end. "12" gives 12; "12a" is refused because parsing stops
// early, " 12" and "+12" because std::from_chars skips neither spaces nor a plus sign, and
// "3000000000" because it does not fit 32 bits.
std::optional<std::int32_t> ObjectKey(const std::string& key) {
    std::int32_t number = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
    if (ec != std::errc() || end != key.data() + key.size() || key.empty()) return std::nullopt;
    return number;
}

// When this returns false the problem is already recorded, so the caller just stops. That leaves
// one complaint for the record instead of one for each of its members.
bool ExpectObject(Problems& problems, const nlohmann::json& value, const std::string& field) {
    if (value.is_object()) return true;
    problems.Add(field, "expected an object, got " + Shown(value));
    return false;
}

// Names are compared exactly, so a difference in case counts as unknown. The list of known names
// must be kept in step with the Member calls after it: a member that is read but not listed would
// load and still be warned about.
void NoteUnknown(Problems& problems, const nlohmann::json& object, const std::string& field,
                 std::initializer_list<std::string_view> known) {
    for (const auto& [name, value] : object.items())
        if (std::find(known.begin(), known.end(), name) == known.end()) problems.Unknown(Join(field, name));
}

// Strict on purpose of type: the numbers 0 and 1 are not taken for false and true.
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, bool& out) {
    if (!value.is_boolean()) {
        problems.Add(field, "expected true or false, got " + Shown(value));
        return;
    }
    out = value.get<bool>();
}

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, std::int32_t& out) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // is_number_integer is also true for unsigned values, so the unsigned test has to come first.
    // Read as std::int64_t, 18446744073709551615 would turn into -1 and pass the range check
    // below.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) {
            problems.Add(field, "the integer " + Shown(value) + " is out of range");
            return;
        }
        out = static_cast<std::int32_t>(value.get<std::uint64_t>());
        return;
    }
    if (value.is_number_integer()) {
        const std::int64_t v = value.get<std::int64_t>();
        if (v < lo || v > hi) {
            problems.Add(field, "the integer " + Shown(value) + " is out of range");
            return;
        }
        out = static_cast<std::int32_t>(v);
        return;
    }
    // Some writers give every number a fraction: 4.0 is the integer 4.
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // Only a whole value counts as an integer. 4.5 falls through to the complaint at the end,
        // while 3e9 is whole and is reported as out of range.
        if (std::isfinite(v) && v == std::trunc(v)) {
            // The range is tested before the cast, because converting a double that does not fit
            // the integer type is undefined behaviour.
            if (v < lo || v > hi) {
                problems.Add(field, "the integer " + Shown(value) + " is out of range");
                return;
            }
            out = static_cast<std::int32_t>(v);
            return;
        }
    }
    problems.Add(field, "expected an integer, got " + Shown(value));
}

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, float& out) {
    if (!value.is_number()) {
        problems.Add(field, "expected a number, got " + Shown(value));
        return;
    }
    // Read as double first, so that a number too large for a float, such as 1e39, can be
    // recognised and reported before it is narrowed. Digits beyond the precision of a float are
    // rounded without a complaint.
    const double v = value.get<double>();
    if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) {
        problems.Add(field, "the number " + Shown(value) + " is out of range");
        return;
    }
    out = static_cast<float>(v);
}

// A number is not turned into text: "5" in quotes is accepted, a bare 5 is refused.
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, std::string& out) {
    if (!value.is_string()) {
        problems.Add(field, "expected text, got " + Shown(value));
        return;
    }
    out = value.get<std::string>();
}

// Records of a level, found by the list readers of the header.
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, CarData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"CarType", "ColorType", "Position", "Rotation"});
    Member(problems, value, "CarType", field, out.CarType);
    Member(problems, value, "ColorType", field, out.ColorType);
    // Position and Rotation remain text in the record. Whether they hold three usable numbers is
    // checked later, by CheckVectorText during Validate.
    Member(problems, value, "Position", field, out.Position);
    Member(problems, value, "Rotation", field, out.Rotation);
}

// A car inside a tunnel has no Position or Rotation of its own; if a file gives one, it is noted
// as an unknown member.
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, TunnelData::TunnelCar& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"CarType", "ColorType"});
    Member(problems, value, "CarType", field, out.CarType);
    Member(problems, value, "ColorType", field, out.ColorType);
}

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, TunnelData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"TunnelCars", "Position", "Rotation"});
    Member(problems, value, "TunnelCars", field, out.TunnelCars);
    Member(problems, value, "Position", field, out.Position);
    Member(problems, value, "Rotation", field, out.Rotation);
}

}  // namespace AssetJson

// ------------------------------------------------------------------ level data

ColorType ColorMappingCustomerOderIndex::GetColorType(int customerIndex) {
    // A number that names no colour becomes red, so callers get a defined colour for any input.
    const auto colorType = static_cast<ColorType>(customerIndex);
    return IsDefined(colorType) ? colorType : ColorType::Red;
}

// Counts the passengers of each colour number, with the keys in order of first appearance: [2, 0,
// 2, 5] gives 2 twice, 0 once and 5 once.
OrderedDictionary<std::int32_t, std::int32_t> LevelConfig::GetCustomerMapping() const {
    OrderedDictionary<std::int32_t, std::int32_t> counts;
    for (const std::int32_t value : CustomerOrder) {
        if (std::int32_t* count = counts.Find(value)) {
            ++*count;
        } else {
            counts.Add(value, 1);
        }
    }
    return counts;
}

namespace {

// Text of three numbers within `limit` ("(x, y, z)"), each as StringUtil reads it.
void CheckVectorText(AssetJson::Problems& problems, const std::string& field, const std::string& text, const float limit,
                     const char* unit) {
    Engine::Vector3 v;
    try {
        // GetRotation reads exactly what GetPosition reads, so one check covers both.
        v = StringUtil::GetPosition(text);
    } catch (const StringUtil::FormatError& e) {
        // Turning the exception into a listed problem lets the remaining records still be checked.
        problems.Add(field, e.what());
        return;
    }
    // Stops at the first axis beyond the limit, so one vector adds at most one problem. A
    // coordinate equal to the limit passes.
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(v[axis]) > limit) {
            problems.Add(field, std::string("xyz").substr(static_cast<std::size_t>(axis), 1) + " is " +
                                    Engine::NumberText::General(v[axis]) + ", beyond " +
                                    Engine::NumberText::General(limit) + " " + unit);
            return;
        }
    }
}

void CheckColor(AssetJson::Problems& problems, const std::string& record, ColorType colorType) {
    if (!IsDefined(colorType))
        problems.Add(record + ".ColorType", "unknown colour " + std::to_string(static_cast<std::int32_t>(colorType)));
}

// Only the keys are checked; the numbers stored under them are not looked at.
void CheckColorKeys(AssetJson::Problems& problems, const std::string& field, const ColorMappingCustomerOderIndex& dict) {
    for (std::size_t i = 0; i < dict.Count(); ++i) {
        const ColorType key = dict.Entries()[i].Key;
        if (!IsDefined(key))
            problems.Add(field + "[" + std::to_string(i) + "].Key",
                         "unknown colour " + std::to_string(static_cast<std::int32_t>(key)));
    }
}

// The limit itself is allowed; the first count refused is limit + 1.
void CheckCount(AssetJson::Problems& problems, const std::string& field, const std::size_t count,
                const std::size_t limit, const char* what) {
    if (count > limit)
        problems.Add(field, std::to_string(count) + " " + what + ", more than the " + std::to_string(limit) +
                                " a level may hold");
}

// The negated test also refuses NaN, while 0 and MaxGold themselves pass.
void CheckGold(AssetJson::Problems& problems, const std::string& field, const float value) {
    if (!(value >= 0.f && value <= LevelLimits::MaxGold))
        problems.Add(field, Engine::NumberText::General(value) + " gold is outside 0 to " +
                                Engine::NumberText::General(LevelLimits::MaxGold));
}

// Listing every entry of a huge list would bury the one line that matters.
constexpr std::size_t kListedPerList = 20;

}  // namespace

// Single values and list sizes are checked first, and the passes over the records run only if
// those are in order. Unknown car types are not reported here because they do not stop a level
// from loading; UndefinedCars lists them.
std::vector<std::string> LevelConfig::Validate() const {
    using namespace LevelLimits;
    AssetJson::Problems problems;
    if (!IsDefined(BackgoundType))
        problems.Add("BackgoundType", "unknown background " + std::to_string(static_cast<std::int32_t>(BackgoundType)));
    if (!IsDefined(Difficulty))
        problems.Add("Difficulty", "unknown difficulty " + std::to_string(static_cast<std::int32_t>(Difficulty)));
    CheckGold(problems, "GoldRevive", GoldRevive);
    CheckGold(problems, "GoldReward", GoldReward);
    CheckCount(problems, "ItemRewards", ItemRewards.size(), MaxItemRewards, "items");
    CheckCount(problems, "CarDatas", CarDatas.size(), MaxLotCars, "cars");
    CheckCount(problems, "TunnelDatas", TunnelDatas.size(), MaxTunnels, "tunnels");
    CheckCount(problems, "CustomerOrder", CustomerOrder.size(), MaxPassengers, "passengers");
    // Beyond a limit the records themselves are not looked at: the level is refused anyway.
    if (!problems.Empty()) return problems.List();

    for (std::size_t i = 0; i < CarDatas.size(); ++i) {
        const CarData& car = CarDatas[i];
        const std::string record = "CarDatas[" + std::to_string(i) + "]";
        CheckColor(problems, record, car.ColorType);
        CheckVectorText(problems, record + ".Position", car.Position, MaxCoordinate, "world units");
        CheckVectorText(problems, record + ".Rotation", car.Rotation, MaxAngle, "degrees");
    }
    for (std::size_t i = 0; i < TunnelDatas.size(); ++i) {
        const TunnelData& tunnel = TunnelDatas[i];
        const std::string record = "TunnelDatas[" + std::to_string(i) + "]";
        // The size checks above covered only the lists at the top level, so each tunnel's own list
        // is measured here. The loop that follows stops at MaxTunnelCars, which keeps an oversized
        // list from being walked to its end.
        CheckCount(problems, record + ".TunnelCars", tunnel.TunnelCars.size(), MaxTunnelCars, "cars");
        for (std::size_t j = 0; j < tunnel.TunnelCars.size() && j < MaxTunnelCars; ++j)
            CheckColor(problems, record + ".TunnelCars[" + std::to_string(j) + "]", tunnel.TunnelCars[j].ColorType);
        CheckVectorText(problems, record + ".Position", tunnel.Position, MaxCoordinate, "world units");
        CheckVectorText(problems, record + ".Rotation", tunnel.Rotation, MaxAngle, "degrees");
    }
    CheckColorKeys(problems, "CustomerColorCounting", CustomerColorCounting);
    CheckColorKeys(problems, "ColorMapping", ColorMapping);
    // A passenger of no colour could never board; the board's colours are the ten of ColorType.
    std::size_t noColour = 0;
    // The counter runs on past the listing limit: with 25 bad entries the first 20 are added one
    // by one, and the line after the loop speaks of "5 more entries".
    for (std::size_t i = 0; i < CustomerOrder.size(); ++i) {
        if (IsDefined(static_cast<ColorType>(CustomerOrder[i]))) continue;
        if (++noColour <= kListedPerList)
            problems.Add("CustomerOrder[" + std::to_string(i) + "]",
                         std::to_string(CustomerOrder[i]) + " is not a colour (0 to 9)");
    }
    if (noColour > kListedPerList)
        problems.Add("CustomerOrder", std::to_string(noColour - kListedPerList) + " more entries are not a colour");
    // With nobody waiting the level would be won before the first tap.
    if (CustomerOrder.empty()) problems.Add("CustomerOrder", "the passenger line is empty");
    return problems.List();
}

// Returns one line for each car of unknown type, with no limit of its own. FromJson calls it after
// Validate has bounded the lists, so the output stays bounded too.
std::vector<std::string> LevelConfig::UndefinedCars() const {
    std::vector<std::string> cars;
    const auto check = [&cars](const std::string& record, const CarType carType) {
        if (!IsDefined(carType))
            cars.push_back(record + ".CarType: unknown car type " + std::to_string(static_cast<std::int32_t>(carType)));
    };
    for (std::size_t i = 0; i < CarDatas.size(); ++i) check("CarDatas[" + std::to_string(i) + "]", CarDatas[i].CarType);
    for (std::size_t i = 0; i < TunnelDatas.size(); ++i)
        for (std::size_t j = 0; j < TunnelDatas[i].TunnelCars.size(); ++j)
            check("TunnelDatas[" + std::to_string(i) + "].TunnelCars[" + std::to_string(j) + "]",
                  TunnelDatas[i].TunnelCars[j].CarType);
    return cars;
}

std::shared_ptr<LevelConfig> LevelConfig::FromJson(const nlohmann::json& json, const std::string& file) {
    using namespace AssetJson;
    Problems problems;
    auto level = std::make_shared<LevelConfig>();
    if (!ExpectObject(problems, json, "")) throw DataAssetError(problems.List());
    NoteUnknown(problems, json, "",
                {"Level", "BackgoundType", "Difficulty", "GoldRevive", "GoldReward", "ItemRewards",
                 "UnlockedParkingSlot", "CarDatas", "TunnelDatas", "CustomerColorCounting", "CustomerOrder",
                 "ColorMapping", "_spreadSheetId", "_sheetGId", "_headerRow", "_dataStartRow", "_primaryKeyColumn"});
    Member(problems, json, "Level", "", level->Level);
    Member(problems, json, "BackgoundType", "", level->BackgoundType);
    Member(problems, json, "Difficulty", "", level->Difficulty);
    Member(problems, json, "GoldRevive", "", level->GoldRevive);
    Member(problems, json, "GoldReward", "", level->GoldReward);
    Member(problems, json, "ItemRewards", "", level->ItemRewards);
    // Validate does not judge this number, because its upper bound depends on the board;
    // CheckLevelAgainstSlots does that.
    Member(problems, json, "UnlockedParkingSlot", "", level->UnlockedParkingSlot);
    Member(problems, json, "CarDatas", "", level->CarDatas);
    Member(problems, json, "TunnelDatas", "", level->TunnelDatas);
    Member(problems, json, "CustomerColorCounting", "", level->CustomerColorCounting);
    Member(problems, json, "CustomerOrder", "", level->CustomerOrder);
    Member(problems, json, "ColorMapping", "", level->ColorMapping);
    // The members with a leading underscore are read and kept, but Validate does not examine them.
    // Naming them as known above keeps files that carry them free of warnings.
    Member(problems, json, "_spreadSheetId", "", level->_spreadSheetId);
    Member(problems, json, "_sheetGId", "", level->_sheetGId);
    Member(problems, json, "_headerRow", "", level->_headerRow);
    Member(problems, json, "_dataStartRow", "", level->_dataStartRow);
    Member(problems, json, "_primaryKeyColumn", "", level->_primaryKeyColumn);
    // A member of the wrong type keeps its default, which would only add misleading complaints.
    if (problems.Empty()) problems.Append(level->Validate());
    // Thrown before the warnings are written, so a refused level is reported by its problems
    // alone.
    problems.ThrowIfAny();
    // Probably a misspelt member: the level still loads, but its author should hear of it.
    for (const std::string& member : problems.UnknownMembers())
        Engine::Log::Warning(file + ": " + member + ": unknown member ignored");
    for (const std::string& car : level->UndefinedCars()) Engine::Log::Warning(file + ": " + car + "; the car is skipped");
    return level;
}

// Reads a given file directly, without the resource loader, and reports through the list instead
// of throwing. On success the list is empty; when nullptr is returned it holds at least one line.
std::shared_ptr<LevelConfig> LevelConfig::ReadFile(const std::filesystem::path& file, std::vector<std::string>& problems) {
    problems.clear();
    const Engine::JsonFile json = Engine::ReadJsonFile(file);
    if (!json) {
        problems.push_back(json.Error);
        return nullptr;
    }
    try {
        return FromJson(*json.Value, file.string());
    } catch (const AssetJson::DataAssetError& e) {
        // This handler must stand before the general one. DataAssetError is a std::runtime_error,
        // so the other would catch it too and leave one joined text instead of separate entries.
        problems = e.Problems();
    } catch (const std::exception& e) {
        problems.push_back(Engine::ShortMessage(e.what()));
    }
    return nullptr;
}

std::shared_ptr<const LevelConfig> LevelConfig::Load(std::string_view path, Engine::LoadError* error) {
    Engine::LoadError local;
    auto level = Engine::Resources::Load<LevelConfig>(path, &LevelConfig::FromJson, error ? error : &local);
    // A caller that passes an error object has to report the failure itself; only without one is
    // it logged here.
    if (!level && !error) Engine::Log::Error("LevelConfig: " + local.Text());
    return level;
}

// ------------------------------------------------------------------ finding a level

namespace {
std::string LevelPath(long long number) { return "LevelConfig/Level" + std::to_string(number); }
}  // namespace

// The index is widened before 1 is added, so even the largest int does not overflow. Index 0 gives
// "LevelConfig/Level1".
std::string LevelConfig::PathForLevelIndex(int levelIndex) { return LevelPath(static_cast<long long>(levelIndex) + 1); }

// Counts the unbroken run that starts at Level1: with files 1, 2, 3 and 5 the answer is 3, because
// the gap ends the run.
int LevelConfig::CountShippedLevels() {
    // One look at the folder instead of a probe per level: a shipped game holds hundreds of them.
    const std::filesystem::path folder = Engine::Resources::PathOf("LevelConfig/Level1").parent_path();
    // A directory is listed in no particular order, so the numbers are gathered first and the run
    // is counted afterwards.
    std::set<long long> numbers;
    std::error_code ec;
    // The std::error_code overloads do not throw on a file system error. If the folder is missing,
    // the loop does not run and the count is 0.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) continue;  // anything else is a level file, sound or not
        const std::string name = it->path().filename().string();
        constexpr std::string_view prefix = "Level", suffix = ".json";
        // Refusing names no longer than prefix and suffix together rules out "Level.json", which
        // has no digits, and keeps the unsigned subtraction below from wrapping.
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        const std::string_view digits =
            std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        long long number = 0;
        const auto [ptr, err] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // "Level01" is not what the path "LevelConfig/Level1" finds, so it does not count as level 1.
        if (err != std::errc() || ptr != digits.data() + digits.size() || std::to_string(number) != digits) continue;
        // "Level0.json" or "Level-1.json" also gets this far, but has no effect, since the count
        // below starts at 1.
        numbers.insert(number);
    }
    int count = 0;
    while (count < std::numeric_limits<int>::max() && numbers.count(count + 1)) ++count;
    return count;
}

// Tries the level's own file, then the one before it, and only then a replay; the flag in the
// result is true only for a replay. With ten levels shipped, index 10 finds no Level11 and gets
// Level10.
LevelPathChoice LevelConfig::FindLevelPath(int levelIndex, int loopStart) {
    // A damaged save must still lead somewhere playable.
    const long long index = std::max(levelIndex, 0);
    if (std::string path = LevelPath(index + 1); Engine::Resources::Exists(path)) return {path, false};
    if (std::string path = LevelPath(index); Engine::Resources::Exists(path)) return {path, false};
    const long long shipped = CountShippedLevels();
    // With no levels, std::clamp below would get an upper bound under its lower one, which is
    // undefined, and the modulus would be 0.
    if (shipped == 0) return {};
    // Here index >= shipped: every index below it found its own level above.
    const long long start = std::clamp<long long>(loopStart, 1, shipped);
    // The remainder walks from start to the last level and begins again. With 10 levels and a
    // start of 5 the cycle has 6 levels: index 15 gives 5 + 5 % 6, Level10, and index 16 gives 5 +
    // 6 % 6, Level5. A loopStart of 99 is clamped to 10, so the cycle is Level10 alone.
    return {LevelPath(start + (index - shipped) % (shipped - start + 1)), true};
}

// ------------------------------------------------------------------ level against the configuration

std::vector<std::string> CheckLevelAgainstSlots(const LevelConfig& level, const int slotCount) {
    // Kept apart from Validate because the number of slots comes from the board and not from the
    // level file. Any value from 1 to slotCount passes.
    AssetJson::Problems problems;
    if (level.UnlockedParkingSlot < 1)
        problems.Add("UnlockedParkingSlot", std::to_string(level.UnlockedParkingSlot) +
                                                " opens no slot, so no car can ever park");
    if (level.UnlockedParkingSlot > slotCount)
        problems.Add("UnlockedParkingSlot", std::to_string(level.UnlockedParkingSlot) + " but the board has " +
                                                std::to_string(slotCount) + " slots");
    return problems.List();
}

// Checks each palette the random draw could return, so the verdict does not depend on which one is
// drawn later.
std::vector<std::string> CheckLevelAgainstConfig(const LevelConfig& level, const GameConfig& config) {
    AssetJson::Problems problems;
    // Without palettes there would be no candidates, and the loop below would end without a
    // complaint, so this case is reported on its own.
    if (config.ComboColorDatas.empty()) {
        problems.Add("ComboColorDatas", "the game configuration holds no colour palette");
        return problems.List();
    }
    const std::size_t colours = level.ColorMapping.Count();
    for (const std::size_t i : config.PaletteCandidates(static_cast<int>(colours))) {
        // A candidate is too small only when no palette has enough colours. With palettes of 3 and
        // 4 and a level of 5 colours, the candidate is the one with 3, and that shortfall is
        // reported.
        const std::size_t size = config.ComboColorDatas[i].ColorTypes.size();
        if (size < colours)
            problems.Add("ColorMapping", "the level uses " + std::to_string(colours) + " colours but palette ComboColorDatas[" +
                                             std::to_string(i) + "], which the draw may pick, has only " +
                                             std::to_string(size));
    }
    return problems.List();
}
