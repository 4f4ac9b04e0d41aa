/*
 * Reads three JSON assets, the challenges, the items and the collection pages, into lookup tables.
 * Load hands a resource path and FromJson to the resource loader; FromJson collects the mistakes
 * it finds in one Problems object, so they are reported together, and throws before a config can
 * be returned. The Read overloads fill one record each from JSON, and ReadDictionary turns a list
 * of keyed entries into a map that the checks then walk. The lookups afterwards rely on those
 * checks, for example on pages being numbered without gaps and having equal slot counts.
 */
#include "app/Domain/ChallengeConfig.h"
#include "app/Domain/ItemsConfig.h"

#include "board/BoardTypes.h"
#include "board/LevelConfig.h"
#include "engine/Log.h"
#include "engine/Math.h"

#include <cmath>

namespace AssetJson {

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, Game::Domain::RewardData& out) {
    if (!ExpectObject(problems, value, field)) return;
    // Names are matched as spelled here. The list has to grow with the Member calls below, or a
    // member that is read would also be logged as unknown.
    NoteUnknown(problems, value, field, {"Icon", "RewardTye", "Value"});
    Member(problems, value, "Icon", field, out.Icon);
    Member(problems, value, "RewardTye", field, out.RewardTye);
    Member(problems, value, "Value", field, out.Value);
}

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, Game::Domain::ChallengeData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"IconRequire", "ItemRequireType", "ValueRequire", "Rewards"});
    Member(problems, value, "IconRequire", field, out.IconRequire);
    Member(problems, value, "ItemRequireType", field, out.ItemRequireType);
    Member(problems, value, "ValueRequire", field, out.ValueRequire);
    Member(problems, value, "Rewards", field, out.Rewards);
}

void Read(Problems& problems, const nlohmann::json& value, const std::string& field, Game::Domain::ItemData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"Icon"});
    Member(problems, value, "Icon", field, out.Icon);
}

void Read(Problems& problems, const nlohmann::json& value, const std::string& field,
          Game::Domain::CollectionData& out) {
    if (!ExpectObject(problems, value, field)) return;
    NoteUnknown(problems, value, field, {"backgroud", "Slots"});
    Member(problems, value, "backgroud", field, out.backgroud);
    Member(problems, value, "Slots", field, out.Slots);
}

}  // namespace AssetJson

namespace Game::Domain {
namespace {

template <class Config>
std::shared_ptr<const Config> LoadAsset(const char* path, Engine::LoadError* error) {
    Engine::LoadError local;
    auto config = Engine::Resources::Load<Config>(path, &Config::FromJson, error ? error : &local);
    // A caller that passed an error object does its own reporting. Otherwise the failure is logged
    // here, except when it is marked as Repeated, which keeps one broken asset from filling the
    // log.
    if (!config && !error && !local.Repeated) Engine::Log::Error(std::string(path) + ": " + local.Text());
    return config;
}

void LogUnknown(const AssetJson::Problems& problems, const std::string& file) {
    for (const std::string& member : problems.UnknownMembers())
        Engine::Log::Warning(file + ": " + member + ": unknown member ignored");
}

// A serialisable dictionary's entries into a map, keys listed once.
template <class K, class V>
void ReadDictionary(AssetJson::Problems& problems, const nlohmann::json& json, const char* name, std::map<K, V, std::less<>>& out) {
    OrderedDictionary<K, V> entries;
    const auto it = json.find(name);
    if (it == json.end()) {
        // A missing dictionary is a problem and not the same as an empty one, so a misspelt root
        // member refuses the file.
        problems.Add(name, "is missing");
        return;
    }
    AssetJson::Read(problems, *it, name, entries);
    // emplace keeps the entry already present, so a key that came twice could not overwrite the
    // first value.
    for (const auto& [key, value] : entries) out.emplace(key, value);
}

}  // namespace

std::shared_ptr<const ChallengeConfig> ChallengeConfig::Load(Engine::LoadError* error) {
    return LoadAsset<ChallengeConfig>(ResourcePath, error);
}

std::shared_ptr<ChallengeConfig> ChallengeConfig::FromJson(const nlohmann::json& json, const std::string& file) {
    using namespace AssetJson;
    Problems problems;
    if (!ExpectObject(problems, json, "")) throw DataAssetError(problems.List());
    NoteUnknown(problems, json, "", {"_challengeDict"});
    auto config = std::make_shared<ChallengeConfig>();
    ReadDictionary(problems, json, "_challengeDict", config->_challengeDict);
    for (const auto& [key, data] : config->_challengeDict) {
        const std::string at = "_challengeDict[" + key + "]";
        // A tier of 0 vehicles or fewer would be reached without playing, over and over.
        if (!(data.ValueRequire > 0.f) || !std::isfinite(data.ValueRequire))
            problems.Add(at + ".ValueRequire", "must be greater than 0, got " + Engine::NumberText::General(data.ValueRequire));
        if (data.Rewards.empty()) problems.Add(at + ".Rewards", "lists no tier");
        if (data.ItemRequireType.empty()) problems.Add(at + ".ItemRequireType", "lists no car type");
        for (std::size_t i = 0; i < data.ItemRequireType.size(); ++i) {
            // The numbers stay plain ints in the record; the cast serves just this check.
            if (!IsDefined(static_cast<CarType>(data.ItemRequireType[i])))
                problems.Add(at + ".ItemRequireType[" + std::to_string(i) + "]",
                             "unknown car type " + std::to_string(data.ItemRequireType[i]));
        }
        for (std::size_t i = 0; i < data.Rewards.size(); ++i) {
            const RewardData& reward = data.Rewards[i];
            const std::string r = at + ".Rewards[" + std::to_string(i) + "]";
            // The valid types run from 0 to 3 without gaps, so two comparisons cover them and 4 is
            // refused. A reward type added after Helicopter needs this upper bound moved.
            if (reward.RewardTye < 0 || reward.RewardTye > static_cast<int>(RewardTye::Helicopter))
                problems.Add(r + ".RewardTye", "unknown reward type " + std::to_string(reward.RewardTye));
            // The negated comparison refuses NaN too, for which >= is false; isfinite then catches
            // infinity. A value of 0 passes here, unlike in ValueRequire.
            if (!(reward.Value >= 0.f) || !std::isfinite(reward.Value))
                problems.Add(r + ".Value", "must be 0 or more, got " + Engine::NumberText::General(reward.Value));
        }
    }
    // Throws before the unknown members are logged, so those warnings appear just for files that
    // are accepted.
    problems.ThrowIfAny();
    LogUnknown(problems, file);
    return config;
}

// The pointer leads into the map of this config, so it is usable as long as the config is alive
// and the entry stays in it; Find hands out a copy instead.
const ChallengeData* ChallengeConfig::GetChallengeDict(const std::string& nameChallenge) const {
    const auto it = _challengeDict.find(nameChallenge);
    return it == _challengeDict.end() ? nullptr : &it->second;
}

std::optional<ChallengeData> ChallengeConfig::Find(const int id) const {
    if (const ChallengeData* data = GetChallengeDict(KeyOf(id))) return *data;
    return std::nullopt;
}

// Probes keys from 0 upward rather than using the map's size. With challenge_0, challenge_1 and
// challenge_3 the result is 2, though Find(3) still succeeds. Map order would not help, since as
// text challenge_10 sorts before challenge_2.
int ChallengeConfig::Count() const {
    int n = 0;
    while (GetChallengeDict(KeyOf(n))) ++n;
    return n;
}

// ---------------------------------------------------------------------------- items and pages

std::shared_ptr<const ItemsConfig> ItemsConfig::Load(Engine::LoadError* error) {
    return LoadAsset<ItemsConfig>(ResourcePath, error);
}

std::shared_ptr<ItemsConfig> ItemsConfig::FromJson(const nlohmann::json& json, const std::string& file) {
    using namespace AssetJson;
    Problems problems;
    if (!ExpectObject(problems, json, "")) throw DataAssetError(problems.List());
    NoteUnknown(problems, json, "", {"_itemDict"});
    auto config = std::make_shared<ItemsConfig>();
    std::map<int, ItemData, std::less<>> items;
    ReadDictionary(problems, json, "_itemDict", items);
    for (const auto& [id, item] : items) {
        if (id < 0) problems.Add("_itemDict[" + std::to_string(id) + "]", "item ids start at 0");
        if (item.Icon.empty()) problems.Add("_itemDict[" + std::to_string(id) + "].Icon", "is empty");
        config->_itemDict.emplace(id, item);
    }
    problems.ThrowIfAny();
    LogUnknown(problems, file);
    return config;
}

const ItemData* ItemsConfig::GetItemData(const int id) const {
    const auto it = _itemDict.find(id);
    return it == _itemDict.end() ? nullptr : &it->second;
}

std::shared_ptr<const CollectionConfig> CollectionConfig::Load(Engine::LoadError* error) {
    return LoadAsset<CollectionConfig>(ResourcePath, error);
}

std::shared_ptr<CollectionConfig> CollectionConfig::FromJson(const nlohmann::json& json, const std::string& file) {
    using namespace AssetJson;
    Problems problems;
    if (!ExpectObject(problems, json, "")) throw DataAssetError(problems.List());
    NoteUnknown(problems, json, "", {"_collectionDict"});
    auto config = std::make_shared<CollectionConfig>();
    std::map<int, CollectionData, std::less<>> pages;
    ReadDictionary(problems, json, "_collectionDict", pages);
    int expected = 0;
    // The map is sorted by id, so comparing with a running counter finds gaps and a wrong start.
    // Pages 0, 2, 3 give two problems, since 2 meets 1 and then 3 meets 2.
    for (const auto& [id, page] : pages) {
        const std::string at = "_collectionDict[" + std::to_string(id) + "]";
        if (id != expected) problems.Add(at, "pages are numbered 0, 1, 2 ... without gaps; expected " + std::to_string(expected));
        ++expected;
        if (page.Slots <= 0) problems.Add(at + ".Slots", "must be greater than 0");
        // PageOf divides by a single slot count, which gives the right page just because unequal
        // pages are refused here.
        if (page.Slots != pages.begin()->second.Slots)
            problems.Add(at + ".Slots", "every page holds as many items as page 0 (" +
                                            std::to_string(pages.begin()->second.Slots) + ")");
        config->_collectionDict.emplace(id, page);
    }
    if (pages.empty()) problems.Add("_collectionDict", "lists no page");
    problems.ThrowIfAny();
    LogUnknown(problems, file);
    return config;
}

const CollectionData* CollectionConfig::GetCollectionData(const int id) const {
    const auto it = _collectionDict.find(id);
    return it == _collectionDict.end() ? nullptr : &it->second;
}

// Items fill the pages in id order: with 9 slots a page, id 20 is on page 20 / 9 = 2. With three
// such pages, id 27 gives 3 and so -1. The guard also keeps the divisor from being zero.
int CollectionConfig::PageOf(const int id) const {
    const int slots = SlotsPerPage();
    if (id < 0 || slots <= 0) return -1;
    const int page = id / slots;
    return page < PageCount() ? page : -1;
}

}  // namespace Game::Domain
