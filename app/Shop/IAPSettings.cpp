/*
 * Reads the list of store items and checks it strictly, so that code using the result can rely on
 * unique ids and unique packs. Load fetches the resource and turns a failure into a null result;
 * FromJson does the checking and throws at the first mistake, so a partly read list is never
 * returned.
 */
#include "app/Shop/IAPSettings.h"

#include "engine/JsonFile.h"
#include "engine/Log.h"

#include <algorithm>
#include <stdexcept>

std::shared_ptr<const IAPSettings> IAPSettings::Load(Engine::LoadError* error) {
    Engine::LoadError local;
    auto settings = Engine::Resources::Load<IAPSettings>(ResourcePath, &IAPSettings::FromJson, error ? error : &local);
    // Logged only when the caller passed no error to fill in, since such a caller reports the
    // failure itself; a failure marked as repeated is not logged again.
    if (!settings && !error && !local.Repeated) Engine::Log::Error("[IAPManager]: " + local.Text());
    return settings;
}

std::shared_ptr<IAPSettings> IAPSettings::FromJson(const nlohmann::json& json, const std::string&) {
    if (!json.is_object()) throw std::runtime_error("expected an object with storeItems");
    const auto items = json.find("storeItems");
    if (items == json.end() || !items->is_array()) throw std::runtime_error("storeItems: expected an array");
    auto out = std::make_shared<IAPSettings>();
    for (size_t i = 0; i < items->size(); ++i) {
        const nlohmann::json& item = (*items)[i];
        // The index counts from zero, so a mistake in the third item is reported as storeItems[2].
        const std::string field = "storeItems[" + std::to_string(i) + "]";
        if (!item.is_object()) throw std::runtime_error(field + ": expected an object");
        IAPItem parsed;
        const auto id = item.find("id");
        // The checks run left to right: presence and string type must come first, because get_ref
        // throws on another type.
        const bool idOk = id != item.end() && id->is_string() && !id->get_ref<const std::string&>().empty() &&
                          id->get_ref<const std::string&>().size() <= 100 &&
                          std::all_of(id->get_ref<const std::string&>().begin(), id->get_ref<const std::string&>().end(), [](char c) {
                              return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                     c == '.' || c == '-' || c == '_';
                          });
        if (!idOk) throw std::runtime_error(field + ".id: expected a store product id");
        parsed.id = id->get<std::string>();
        const auto key = item.find("productKeyType");
        std::optional<ProductKeyType> k;
        if (key != item.end() && key->is_string()) k = ProductKeyOf(key->get_ref<const std::string&>());
        // The pack may be given by name or by number: 2 and Small_Coins_Pack mean the same. An
        // unknown name or a number outside 0 to 8 leaves k empty, and 8 is in range here but
        // refused just below as the free pack.
        if (key != item.end() && key->is_number_integer() && key->get<int>() >= 0 && key->get<int>() < ProductKeyCount)
            k = static_cast<ProductKeyType>(key->get<int>());
        if (!k || *k == ProductKeyType::Watch_Ads_Golds)
            throw std::runtime_error(field + ".productKeyType: expected a store pack (Starter_Pack .. Ultimate_Coins_Pack)");
        parsed.productKeyType = *k;
        const auto type = item.find("productType");
        if (type == item.end() || !type->is_number_integer() || type->get<int>() < 0 || type->get<int>() > 2)
            throw std::runtime_error(field + ".productType: expected 0 (Consumable), 1 (NonConsumable) or 2 (Subscription)");
        parsed.productType = static_cast<ProductType>(type->get<int>());
        // Both must be unique because the listener indexes items by each; a duplicate would
        // replace the earlier entry in its map.
        for (const IAPItem& earlier : out->storeItems) {
            if (earlier.id == parsed.id) throw std::runtime_error(field + ".id: " + parsed.id + " is listed twice");
            if (earlier.productKeyType == parsed.productKeyType)
                throw std::runtime_error(field + ".productKeyType: " + ProductKeyName(*k) + " is listed twice");
        }
        out->storeItems.push_back(std::move(parsed));
    }
    return out;
}
