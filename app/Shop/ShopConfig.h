// What each pack of the shop is, read from the resource "ShopConfig":
//   {"_productIAP": [{"Key": "Small_Coins_Pack", "Value": {"Price": 0.99, "Title": "Small Coins",
//      "Description": "...", "Rewards": [{"Icon": "icon_gold", "RewardTye": 0, "Value": 500}]}}, ...]}
// Price is the list price shown in the configuration only; what the player pays is the store's
// price. A file with a mistake is refused whole, naming the member (an unknown pack, no title, no
// reward, a reward kind other than 0-3 or a value outside 1..1,000,000). Depends on Resources.
#pragma once

#include "app/Domain/ChallengeData.h"
#include "app/Shop/IAPTypes.h"
#include "engine/Resources.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct IAPData {
    float Price = 0.f;
    std::string Title;
    std::string Description;
    std::vector<Game::Domain::RewardData> Rewards;
};

struct ShopConfig {
    static constexpr const char* ResourcePath = "ShopConfig";
    std::map<ProductKeyType, IAPData> _productIAP;

    const IAPData* Get(ProductKeyType key) const {
        const auto it = _productIAP.find(key);
        return it == _productIAP.end() ? nullptr : &it->second;
    }
    static std::shared_ptr<const ShopConfig> Load(Engine::LoadError* error = nullptr);
    static std::shared_ptr<ShopConfig> FromJson(const nlohmann::json& json, const std::string& file);
};
