/*
 * Reads the game configuration from JSON, checks it, resolves the car materials and answers
 * lookups by car type, background and number of colours. FromJson gathers problems in one list and
 * throws at two points: after the members and Validate(), and again after the materials, so no
 * material is loaded for a file with bad values. Load hands FromJson to the resource loader.
 * Templates are kept as paths and looked up in the current world on each request, while materials
 * are held by the configuration itself.
 */
#include "board/GameConfig.h"

#include "board/LevelConfig.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Template.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace AssetJson {

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, Engine::Vector3& out) {
    if (!value.is_array() || value.size() != 3) {
        problems.Add(field, "expected [x, y, z], got " + Shown(value));
        return;
    }
    // The components go into a copy, which is stored only if the problem count has not moved. A
    // vector with one bad component therefore leaves the old value whole instead of half replaced.
    Engine::Vector3 v = out;
    const std::size_t before = problems.Count();
    for (int i = 0; i < 3; ++i) Read(problems, value[static_cast<std::size_t>(i)], field + "[" + std::to_string(i) + "]", v[i]);
    if (problems.Count() == before) out = v;
}

// The member "Material" fills MaterialName; the Material pointer stays null until FromJson
// resolves it.
void Read(Problems& problems, const nlohmann::json& value, const std::string& field, ColorTypeData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"ColorType", "Material"});
    Member(problems, value, "ColorType", field, out.ColorType);
    Member(problems, value, "Material", field, out.MaterialName);
}

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, CarPrefabData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"CarType", "Prefab", "Size", "ColorTypeDatas"});
    Member(problems, value, "CarType", field, out.CarType);
    Member(problems, value, "Prefab", field, out.Prefab);
    Member(problems, value, "Size", field, out.Size);
    Member(problems, value, "ColorTypeDatas", field, out.ColorTypeDatas);
}

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, ComboColorData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"ColorTypes"});
    Member(problems, value, "ColorTypes", field, out.ColorTypes);
}

}  // namespace AssetJson

namespace {

// GetCarPrefabPath answers an unknown car type with an empty path, so that case ends here before
// any world is needed.
const Engine::Template* FindTemplate(std::string_view path) {
    if (path.empty()) return nullptr;
    Engine::World* world = Engine::World::CurrentOrNull();
    return world ? world->Templates().Find(std::string(path)) : nullptr;
}

// Prints an enumeration as its stored integer, which also works for a value that has no name.
std::string Number(auto value) { return std::to_string(static_cast<std::int32_t>(value)); }

// A float holds every whole number up to 16,777,216 exactly, so level numbers within this limit
// are not rounded.
constexpr float kMaxLevelNumber = 1'000'000.f;
// Applies to each axis by itself; an extent of exactly 50 still passes.
constexpr float kMaxCarExtent = 50.f;

}  // namespace

std::shared_ptr<const GameConfig> GameConfig::Load(Engine::LoadError* error) {
    Engine::LoadError local;
    auto config = Engine::Resources::Load<GameConfig>("GameConfig", &GameConfig::FromJson, error ? error : &local);
    if (!config && !error) Engine::Log::Error("GameConfig: " + local.Text());
    return config;
}

// Skips Validate and the material pass. The object has no cars, backgrounds or palettes, so car
// lookups find nothing and GetRandomColorTypes throws.
std::shared_ptr<const GameConfig> GameConfig::StandIn(const std::string& failure) {
    auto config = std::make_shared<GameConfig>();
    config->LoadFailure = failure;
    return config;
}

std::shared_ptr<GameConfig> GameConfig::FromJson(const nlohmann::json& json, const std::string& file) {
    using namespace AssetJson;
    Problems problems;
    // A root that is not an object has no members to read, so it is refused at once.
    if (!ExpectObject(problems, json, "")) throw DataAssetError(problems.List());
    auto config = std::make_shared<GameConfig>();
    NoteUnknown(problems, json, "",
                {"HasUnlockItems", "LevelShowInter", "LevelShowBanner", "GoldDefault", "PricePowerUp", "PriceHint", "CustomerPrefab",
                 "CarPrefabDatas", "TunnelPrefab", "InGameBackgroundDict", "ComboColorDatas", "LevelLoopStart"});
    Member(problems, json, "HasUnlockItems", "", config->HasUnlockItems);
    Member(problems, json, "LevelShowInter", "", config->LevelShowInter);
    Member(problems, json, "LevelShowBanner", "", config->LevelShowBanner);
    Member(problems, json, "GoldDefault", "", config->GoldDefault);
    Member(problems, json, "PricePowerUp", "", config->PricePowerUp);
    Member(problems, json, "PriceHint", "", config->PriceHint);
    Member(problems, json, "CustomerPrefab", "", config->CustomerPrefab);
    Member(problems, json, "CarPrefabDatas", "", config->CarPrefabDatas);
    Member(problems, json, "TunnelPrefab", "", config->TunnelPrefab);
    Member(problems, json, "InGameBackgroundDict", "", config->InGameBackgroundDict);
    Member(problems, json, "ComboColorDatas", "", config->ComboColorDatas);
    Member(problems, json, "LevelLoopStart", "", config->LevelLoopStart);
    // Validation needs a clean read: a member that could not be read keeps its default, and
    // complaints about that default would describe a value the file never held.
    if (problems.Empty()) problems.Append(config->Validate());
    problems.ThrowIfAny();

    // Materials are resolved now, so a car is never painted with a material that turns out missing mid-level.
    for (std::size_t i = 0; i < config->CarPrefabDatas.size(); ++i) {
        auto& colors = config->CarPrefabDatas[i].ColorTypeDatas;
        for (std::size_t j = 0; j < colors.size(); ++j) {
            Engine::LoadError materialError;
            // The name is not empty here, because Validate has refused empty names. The pointer is
            // written now, while the object is still private to this call; Load hands it out as
            // const.
            colors[j].Material = Engine::Material::Load(colors[j].MaterialName, &materialError);
            if (!colors[j].Material)
                problems.Add("CarPrefabDatas[" + std::to_string(i) + "].ColorTypeDatas[" + std::to_string(j) + "].Material",
                             materialError.Text());
        }
    }
    // Thrown after the whole table has been tried, so missing materials are reported together and
    // not one per attempt.
    problems.ThrowIfAny();
    for (const std::string& member : problems.UnknownMembers())
        Engine::Log::Warning(file + ": " + member + ": unknown member ignored");
    return config;
}

// Looks only at the object's own fields and returns the problems instead of throwing, so FromJson
// can append them to its own list. It needs neither a world nor resolved materials.
std::vector<std::string> GameConfig::Validate() const {
    AssetJson::Problems problems;
    // Prices and amounts of gold: never negative, never beyond what a player could ever hold.
    for (const auto& [field, value] : {std::pair<const char*, float>{"GoldDefault", GoldDefault},
                                       std::pair<const char*, float>{"PricePowerUp", PricePowerUp},
                                       std::pair<const char*, float>{"PriceHint", PriceHint}})
        if (!(value >= 0.f && value <= LevelLimits::MaxGold))
            problems.Add(field, Engine::NumberText::General(value) + " gold is outside 0 to " +
                                    Engine::NumberText::General(LevelLimits::MaxGold));
    // The range test is negated on purpose: both comparisons are false for NaN, so NaN is refused,
    // whereas "value < 0 or value > limit" would let it through. The gold check above and the Size
    // check below use the same form.
    for (const auto& [field, value] : {std::pair<const char*, float>{"LevelShowInter", LevelShowInter},
                                       std::pair<const char*, float>{"LevelShowBanner", LevelShowBanner}})
        if (!(value >= 0.f && value <= kMaxLevelNumber))
            problems.Add(field, Engine::NumberText::General(value) + " is outside 0 to " +
                                    Engine::NumberText::General(kMaxLevelNumber));
    for (std::size_t i = 0; i < CarPrefabDatas.size(); ++i) {
        const CarPrefabData& car = CarPrefabDatas[i];
        const std::string record = "CarPrefabDatas[" + std::to_string(i) + "]";
        if (!IsDefined(car.CarType)) problems.Add(record + ".CarType", "unknown car type " + Number(car.CarType));
        // The clearance box of a tunnel and the car's own bumps are built from this size.
        if (!(car.Size.x > 0.f && car.Size.y > 0.f && car.Size.z > 0.f))
            problems.Add(record + ".Size", "every extent must be greater than 0");
        else if (car.Size.x > kMaxCarExtent || car.Size.y > kMaxCarExtent || car.Size.z > kMaxCarExtent)
            problems.Add(record + ".Size", "an extent beyond " + Engine::NumberText::General(kMaxCarExtent) +
                                               " world units is larger than the lot");
        for (std::size_t j = 0; j < car.ColorTypeDatas.size(); ++j) {
            const ColorTypeData& color = car.ColorTypeDatas[j];
            const std::string colorRecord = record + ".ColorTypeDatas[" + std::to_string(j) + "]";
            if (!IsDefined(color.ColorType))
                problems.Add(colorRecord + ".ColorType", "unknown colour " + Number(color.ColorType));
            if (color.MaterialName.empty()) problems.Add(colorRecord + ".Material", "names no material");
        }
    }
    // Only the text of the path is checked. Whether a template is registered under it shows at
    // lookup, since that needs a world.
    for (std::size_t i = 0; i < InGameBackgroundDict.Count(); ++i) {
        const auto& entry = InGameBackgroundDict.Entries()[i];
        const std::string record = "InGameBackgroundDict[" + std::to_string(i) + "]";
        if (!IsDefined(entry.Key)) problems.Add(record + ".Key", "unknown background " + Number(entry.Key));
        if (entry.Value.empty()) problems.Add(record + ".Value", "names no template");
    }
    for (std::size_t i = 0; i < ComboColorDatas.size(); ++i) {
        const auto& colors = ComboColorDatas[i].ColorTypes;
        const std::string field = "ComboColorDatas[" + std::to_string(i) + "].ColorTypes";
        // An empty palette would be the fallback for every level whose colour count has no palette.
        if (colors.empty()) problems.Add(field, "the palette is empty");
        // Each entry is compared only with those before it: in [0, 2, 0] the entry at index 2 is
        // reported and the one at index 0 is not. An unknown colour is reported as unknown only,
        // even when repeated.
        for (std::size_t j = 0; j < colors.size(); ++j) {
            const std::string item = field + "[" + std::to_string(j) + "]";
            if (!IsDefined(colors[j])) {
                problems.Add(item, "unknown colour " + Number(colors[j]));
            } else if (std::find(colors.begin(), colors.begin() + static_cast<std::ptrdiff_t>(j), colors[j]) !=
                       colors.begin() + static_cast<std::ptrdiff_t>(j)) {
                // Two authored colours would be painted alike and could no longer be told apart.
                problems.Add(item, ColorTypeName(colors[j]) + " is listed twice");
            }
        }
    }
    // Only the lower bound is checked, because the configuration does not know how many levels are
    // shipped. LevelConfig::FindLevelPath clamps a start that is too high.
    if (LevelLoopStart < 1) problems.Add("LevelLoopStart", "levels are numbered from 1, got " + std::to_string(LevelLoopStart));
    return problems.List();
}

// Searches in list order, so the lookups built on it never reach a later entry of the same type.
// The pointer refers into CarPrefabDatas and must not outlive this configuration.
const CarPrefabData* GameConfig::FindCarPrefabData(CarType carType) const {
    for (const CarPrefabData& data : CarPrefabDatas)
        if (data.CarType == carType) return &data;
    return nullptr;
}

std::shared_ptr<const Engine::Material> GameConfig::GetMaterial(CarType carType, ColorType colorType) const {
    const CarPrefabData* car = FindCarPrefabData(carType);
    if (!car) return nullptr;
    for (const ColorTypeData& color : car->ColorTypeDatas)
        if (color.ColorType == colorType) return color.Material;
    return nullptr;
}

// The view refers to the Prefab string inside this configuration, so it must not outlive it;
// FindTemplate copies it into a string of its own.
std::string_view GameConfig::GetCarPrefabPath(CarType carType) const {
    const CarPrefabData* car = FindCarPrefabData(carType);
    return car ? std::string_view(car->Prefab) : std::string_view();
}

const Engine::Template* GameConfig::GetCarPrefab(CarType carType) const { return FindTemplate(GetCarPrefabPath(carType)); }

// In a loaded configuration zero can only mean a missing type, because Validate demands extents
// above 0.
Engine::Vector3 GameConfig::GetCarSize(CarType carType) const {
    const CarPrefabData* car = FindCarPrefabData(carType);
    return car ? car->Size : Engine::Vec3::Zero;
}

const Engine::Template* GameConfig::GetInGameBackgroundPrefab(InGameBackgoundType backgoundType) const {
    return FindTemplate(InGameBackgroundDict.At(backgoundType));
}

const Engine::Template* GameConfig::GetCustomerPrefab() const { return FindTemplate(CustomerPrefab); }

const Engine::Template* GameConfig::GetTunnelPrefab() const { return FindTemplate(TunnelPrefab); }

// With palettes of 3, 5, 5 and 7 colours, asking for 5 gives indices {1, 2} as exact matches.
// Asking for 4 gives {1, 2} again, as the smallest with enough, and asking for 8 gives {0}, the
// smallest of all.
std::vector<std::size_t> GameConfig::PaletteCandidates(int colorNumber) const {
    std::vector<std::size_t> exact;
    // The sign is tested before the cast, since -1 as std::size_t would be a huge number. A
    // negative count has no exact match and is treated below as needing 0 colours.
    for (std::size_t i = 0; i < ComboColorDatas.size(); ++i)
        if (colorNumber >= 0 && ComboColorDatas[i].ColorTypes.size() == static_cast<std::size_t>(colorNumber))
            exact.push_back(i);
    if (!exact.empty()) return exact;
    // No palette of that size: the smallest of those with enough colours stand in (the palette's extra
    // colours are simply not used). When none has enough, the smallest stand in and the level manager
    // reports the shortfall.
    const std::size_t need = colorNumber > 0 ? static_cast<std::size_t>(colorNumber) : 0;
    std::vector<std::size_t> chosen;
    std::size_t best = 0;
    bool bestFits = false;
    for (std::size_t i = 0; i < ComboColorDatas.size(); ++i) {
        const std::size_t size = ComboColorDatas[i].ColorTypes.size();
        const bool fits = size >= need;
        // A palette takes over when it is the first one seen, when it is the first with enough
        // colours, or when it is smaller than the best of its own kind. The second case ignores
        // size, so a fitting 7 replaces a 3 that was too small.
        if (chosen.empty() || (fits && !bestFits) || (fits == bestFits && size < best)) {
            chosen.assign(1, i);
            best = size;
            bestFits = fits;
        } else if (fits == bestFits && size == best) {
            // Equal sizes share the choice, which leaves the draw something to vary.
            chosen.push_back(i);
        }
    }
    return chosen;
}

// The reference points into ComboColorDatas, so the caller must keep the configuration alive while
// using it.
const std::vector<ColorType>& GameConfig::GetRandomColorTypes(int colorNumber) const {
    const std::vector<std::size_t> candidates = PaletteCandidates(colorNumber);
    // PaletteCandidates returns at least one index whenever a palette exists, so an empty result
    // means there is none.
    if (candidates.empty()) throw std::out_of_range("GetRandomColorTypes: the game configuration holds no colour palette");
    const int pick = Engine::Random::Shared().Range(0, static_cast<int>(candidates.size()));
    // The drawn number is a position among the candidates, not a palette index: with candidates
    // {1, 2}, a pick of 1 selects palette 2.
    return ComboColorDatas[candidates[static_cast<std::size_t>(pick)]].ColorTypes;
}
