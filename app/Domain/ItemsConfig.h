// The collection's items and pages.
//   ItemsConfig       (resource "ItemsConfig"): {"_itemDict": [{"Key": 0, "Value": {"Icon": "item_0"}}, ...]}
//   CollectionConfig  (resource "CollectionConfig"): {"_collectionDict": [{"Key": 0, "Value":
//                     {"backgroud": "collection_bg_0", "Slots": 6}}, ...]} with pages numbered
//                     from 0 without gaps; every page has the same number of slots, and slot j of
//                     page p holds item j + Slots x p.
// A file with a mistake is refused whole with every problem named. Depends on Resources.
#pragma once

#include "engine/Resources.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

namespace Game::Domain {

struct ItemData {
    std::string Icon;
};

class ItemsConfig {
public:
    static constexpr const char* ResourcePath = "ItemsConfig";
    static std::shared_ptr<const ItemsConfig> Load(Engine::LoadError* error = nullptr);
    static std::shared_ptr<ItemsConfig> FromJson(const nlohmann::json& json, const std::string& file);
    // The entry, or null for an id the collection does not know.
    const ItemData* GetItemData(int id) const;

    std::map<int, ItemData> _itemDict;
};

struct CollectionData {
    std::string backgroud;  // the page's picture
    int Slots = 6;          // items on the page
};

class CollectionConfig {
public:
    static constexpr const char* ResourcePath = "CollectionConfig";
    static std::shared_ptr<const CollectionConfig> Load(Engine::LoadError* error = nullptr);
    static std::shared_ptr<CollectionConfig> FromJson(const nlohmann::json& json, const std::string& file);
    const CollectionData* GetCollectionData(int id) const;
    int PageCount() const { return static_cast<int>(_collectionDict.size()); }
    int SlotsPerPage() const { return _collectionDict.empty() ? 0 : _collectionDict.begin()->second.Slots; }
    // The page holding item `id`, or -1 beyond the last page.
    int PageOf(int id) const;

    std::map<int, CollectionData> _collectionDict;
};

}  // namespace Game::Domain
