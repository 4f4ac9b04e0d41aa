/*
 * Loads the shop's packs from a JSON resource and checks them on the way in. Load hands FromJson
 * to the resource loader as its parser. FromJson fills a new object and throws at the first
 * mistake, so it never returns a half-filled configuration; its messages give the entry's index in
 * the array.
 */
#include "app/Shop/ShopConfig.h"

#include "engine/JsonFile.h"
#include "engine/Log.h"

#include <cmath>
#include <stdexcept>

std::shared_ptr<const ShopConfig> ShopConfig::Load(Engine::LoadError* error) {
    Engine::LoadError local;
    auto config = Engine::Resources::Load<ShopConfig>(ResourcePath, &ShopConfig::FromJson, error ? error : &local);
    // Logged here only if the caller passed no error to fill, and not for a failure marked as
    // repeated: each panel's Init calls Load, so one bad file could otherwise be logged once per
    // panel.
    if (!config && !error && !local.Repeated) Engine::Log::Error("Shop configuration: " + local.Text());
    return config;
}

std::shared_ptr<ShopConfig> ShopConfig::FromJson(const nlohmann::json& json, const std::string&) {
    if (!json.is_object()) throw std::runtime_error("expected an object with _productIAP");
    const auto entries = json.find("_productIAP");
    if (entries == json.end() || !entries->is_array()) throw std::runtime_error("_productIAP: expected an array");
    auto out = std::make_shared<ShopConfig>();
    for (size_t i = 0; i < entries->size(); ++i) {
        const nlohmann::json& e = (*entries)[i];
        const std::string field = "_productIAP[" + std::to_string(i) + "]";
        // Presence is tested before each access because operator[] on a const json must not be
        // given a missing key.
        if (!e.is_object() || !e.contains("Key") || !e["Key"].is_string() || !e.contains("Value") || !e["Value"].is_object())
            throw std::runtime_error(field + ": expected {\"Key\": pack name, \"Value\": {...}}");
        const auto key = ProductKeyOf(e["Key"].get_ref<const std::string&>());
        if (!key) throw std::runtime_error(field + ".Key: " + Engine::JsonShown(e["Key"]) + " is not a pack");
        if (out->_productIAP.count(*key)) throw std::runtime_error(field + ".Key: " + ProductKeyName(*key) + " is listed twice");
        const nlohmann::json& v = e["Value"];
        IAPData data;
        // A missing Price counts as 0; the reward numbers below are passed on as null instead, so
        // they get no default.
        data.Price = Engine::RequireNumber(v.contains("Price") ? v["Price"] : nlohmann::json(0), field + ".Value.Price", 0, 10000);
        if (!v.contains("Title") || !v["Title"].is_string() || v["Title"].get_ref<const std::string&>().empty())
            throw std::runtime_error(field + ".Value.Title: expected the pack's name");
        data.Title = v["Title"].get<std::string>();
        if (v.contains("Description") && v["Description"].is_string()) data.Description = v["Description"].get<std::string>();
        if (!v.contains("Rewards") || !v["Rewards"].is_array() || v["Rewards"].empty())
            throw std::runtime_error(field + ".Value.Rewards: expected at least one reward");
        for (size_t r = 0; r < v["Rewards"].size(); ++r) {
            const nlohmann::json& rj = v["Rewards"][r];
            const std::string rf = field + ".Value.Rewards[" + std::to_string(r) + "]";
            if (!rj.is_object()) throw std::runtime_error(rf + ": expected an object");
            Game::Domain::RewardData reward;
            const float kind = Engine::RequireNumber(rj.contains("RewardTye") ? rj["RewardTye"] : nlohmann::json(nullptr),
                                                     rf + ".RewardTye", 0, 3);
            // The kind becomes an int: 1.5 lies within 0 to 3 but differs from its floor, 1, and
            // is refused rather than cut down.
            if (kind != std::floor(kind)) throw std::runtime_error(rf + ".RewardTye: expected 0 (Gold), 1 (Sort), 2 (Shuffle) or 3 (Helicopter)");
            reward.RewardTye = static_cast<int>(kind);
            reward.Value = Engine::RequireNumber(rj.contains("Value") ? rj["Value"] : nlohmann::json(nullptr), rf + ".Value", 1, 1'000'000);
            if (reward.Value != std::floor(reward.Value)) throw std::runtime_error(rf + ".Value: expected a whole number");
            // An icon that is missing or not a string is no error: it stays empty, and
            // ItemRewardView then keeps its own picture.
            if (rj.contains("Icon") && rj["Icon"].is_string()) reward.Icon = rj["Icon"].get<std::string>();
            data.Rewards.push_back(std::move(reward));
        }
        out->_productIAP.emplace(*key, std::move(data));
    }
    return out;
}
