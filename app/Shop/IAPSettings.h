// The store items the game sells, read from the resource "IAPSettings":
//   {"storeItems": [{"id": "corvane.coins.small", "productKeyType": "Small_Coins_Pack", "productType": 0,
//                    "store": {...the store's listing, read by the backend...}}, ...]}
// Each item names the store's product id (letters, digits, '.', '-', '_'), its pack and its type
// (0 Consumable, 1 NonConsumable, 2 Subscription); `product` is attached once the store is ready.
// A file with a mistake is refused whole, naming the member; a pack or an id listed twice, or the
// free pack (which has no store product), is a mistake. Depends on Resources.
#pragma once

#include "app/Shop/IAPTypes.h"
#include "engine/Resources.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct IAPItem {
    std::string id;
    ProductKeyType productKeyType = ProductKeyType::Small_Coins_Pack;
    ProductType productType = ProductType::Consumable;
    std::optional<Morrow::IAP::StoreProductInfo> product;
};

struct IAPSettings {
    static constexpr const char* ResourcePath = "IAPSettings";
    std::vector<IAPItem> storeItems;

    static std::shared_ptr<const IAPSettings> Load(Engine::LoadError* error = nullptr);
    // Throws std::runtime_error("storeItems[2].productKeyType: ...") for a file with a mistake.
    static std::shared_ptr<IAPSettings> FromJson(const nlohmann::json& json, const std::string& file);
};
