/*
 * Converts packs and product types to their names and back through two tables indexed by enum
 * value.
 */
#include "app/Shop/IAPTypes.h"

namespace {
// The order must follow ProductKeyType, since position is the value. A missing name would still
// compile but leave a null pointer, which the lookup below must not compare.
constexpr std::array<const char*, ProductKeyCount> kKeyNames{
    "Starter_Pack",     "Prime_Pack",        "Small_Coins_Pack",    "Mid_Coins_Pack", "Large_Coins_Pack",
    "Super_Coins_Pack", "Luxury_Coins_Pack", "Ultimate_Coins_Pack", "Watch_Ads_Golds"};
constexpr std::array<const char*, 3> kTypeNames{"Consumable", "NonConsumable", "Subscription"};
}  // namespace

const char* ProductKeyName(const ProductKeyType key) {
    const int i = static_cast<int>(key);
    return i >= 0 && i < ProductKeyCount ? kKeyNames[static_cast<size_t>(i)] : "Unknown";
}

std::optional<ProductKeyType> ProductKeyOf(const std::string_view name) {
    // The match is exact, including case; Unknown, the name given for an out-of-range key, finds
    // no pack.
    for (int i = 0; i < ProductKeyCount; ++i)
        if (name == kKeyNames[static_cast<size_t>(i)]) return static_cast<ProductKeyType>(i);
    return std::nullopt;
}

const char* ProductTypeName(const ProductType type) {
    const int i = static_cast<int>(type);
    return i >= 0 && i < 3 ? kTypeNames[static_cast<size_t>(i)] : "Consumable";
}

std::optional<ProductType> ProductTypeOf(const std::string_view name) {
    for (int i = 0; i < 3; ++i)
        if (name == kTypeNames[static_cast<size_t>(i)]) return static_cast<ProductType>(i);
    return std::nullopt;
}
