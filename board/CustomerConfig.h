// The passengers' pictures (one per colour, state and facing) and their walking speed. A data asset at
// "CustomerConfig" (resources/CustomerConfig.json), for example:
//   {"CustomerSpeed": 5,
//    "CustomerSpriteDatas": [{"ColorType": 0, "StateSpriteDatas": [
//        {"Key": 0, "Value": {"FacingDirectionDatas": [{"FacingDirection": 0, "Sprite": "Customer_Red_Waiting_Left"}]}}]}]}
// Enumerations are stored as their integer values; StateSpriteDatas is an array of {"Key", "Value"}.
#pragma once

#include "board/BoardTypes.h"
#include "engine/Resources.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

struct FacingDirectionData {
    CustomerFacingDirection FacingDirection = CustomerFacingDirection::Left;
    std::string Sprite;  // picture name, "Customer_Red_Waiting_Left"
};

struct ListFacingDirectionData {
    std::vector<FacingDirectionData> FacingDirectionDatas;
};

class StateSpriteDataDict : public OrderedDictionary<CustomerState, ListFacingDirectionData> {
public:
    using OrderedDictionary::OrderedDictionary;
};

struct CustomerSpriteData {
    ::ColorType ColorType = ::ColorType::Red;
    ::StateSpriteDataDict StateSpriteDatas;
};

struct CustomerConfig {
    std::vector<CustomerSpriteData> CustomerSpriteDatas;
    float CustomerSpeed = 5.f;  // walking speed, world units per second

    // The picture of the first entry of this colour, its list for this state, the first entry of this
    // facing; empty when any of them is missing (the passenger then keeps the picture it has).
    std::string GetSprite(ColorType colorType, CustomerState customerState,
                          CustomerFacingDirection facingDirection) const;

    // The asset "CustomerConfig", loaded once and shared. nullptr with `error` filled when it is missing
    // or refused (written to the log when `error` is null).
    static std::shared_ptr<const CustomerConfig> Load(Engine::LoadError* error = nullptr);
    // Throws AssetJson::DataAssetError listing every problem.
    static std::shared_ptr<CustomerConfig> FromJson(const nlohmann::json& json, const std::string& file);
    // Every reason the asset cannot serve the passengers, each as "Record.Field: why".
    std::vector<std::string> Validate() const;
};
