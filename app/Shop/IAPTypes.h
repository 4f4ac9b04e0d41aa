// The shop's shared names: the nine packs (eight store products and the free pack paid for with a
// rewarded advert), the store's product types and the reasons a purchase fails.
#pragma once

#include "monetization/IAPStoreClient.h"

#include <array>
#include <optional>
#include <string_view>

enum class ProductKeyType : int {
    Starter_Pack = 0,
    Prime_Pack = 1,
    Small_Coins_Pack = 2,
    Mid_Coins_Pack = 3,
    Large_Coins_Pack = 4,
    Super_Coins_Pack = 5,
    Luxury_Coins_Pack = 6,
    Ultimate_Coins_Pack = 7,
    Watch_Ads_Golds = 8,  // the free pack: no store product, a rewarded advert pays for it
};
inline constexpr int ProductKeyCount = 9;

enum class ProductType : int { Consumable = 0, NonConsumable = 1, Subscription = 2 };

using PurchaseFailureReason = Morrow::IAP::StoreFailure;

// "Small_Coins_Pack".
const char* ProductKeyName(ProductKeyType key);
std::optional<ProductKeyType> ProductKeyOf(std::string_view name);
// "Consumable", "NonConsumable", "Subscription".
const char* ProductTypeName(ProductType type);
std::optional<ProductType> ProductTypeOf(std::string_view name);
