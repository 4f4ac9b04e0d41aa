// The one game configuration: templates of cars, passengers, tunnels and backgrounds, the body
// material of every car size and colour, the colour palettes a level may be painted with, and the
// economy numbers. A data asset at "GameConfig" (resources/GameConfig.json), read-only while the game
// runs; everyone who loads it shares the same object.
//
// File format (member names are the field names; enumerations are stored as their integer values;
// templates are registry paths; materials are names of "Materials/<Name>" assets; sizes are [x, y, z]
// in world units, x across, y up, z along the driving direction; a member left out takes the value
// of a new configuration):
//   {"HasUnlockItems": true, "LevelShowInter": 5, "LevelShowBanner": 5, "GoldDefault": 0, "PricePowerUp": 900, "PriceHint": 300,
//    "CustomerPrefab": "Prefabs/Customer",
//    "CarPrefabDatas": [{"CarType": 0, "Prefab": "Prefabs/Cars/Car4", "Size": [1.6, 1.2, 2.6],
//                        "ColorTypeDatas": [{"ColorType": 0, "Material": "Car4_Red"}]}],
//    "TunnelPrefab": "Prefabs/Tunnel",
//    "InGameBackgroundDict": [{"Key": 0, "Value": "Prefabs/Backgrounds/Background1"}],
//    "ComboColorDatas": [{"ColorTypes": [0, 2, 3]}],
//    "LevelLoopStart": 5}
#pragma once

#include "board/BoardTypes.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Resources.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Template;
}

// The body material of one colour of one car size.
struct ColorTypeData {
    ::ColorType ColorType = ::ColorType::Red;
    std::string MaterialName;                          // as stored: "Car4_Red"
    std::shared_ptr<const Engine::Material> Material;  // resolved when the configuration loads
};

struct CarPrefabData {
    ::CarType CarType = ::CarType::Slot4;
    std::string Prefab;                      // template path, "Prefabs/Cars/Car4"
    Engine::Vector3 Size{0.f, 0.f, 0.f};     // full extent of the body: x across, y up, z along the drive
    std::vector<ColorTypeData> ColorTypeDatas;
};

// One palette: colours that may be used together in a level.
struct ComboColorData {
    std::vector<::ColorType> ColorTypes;
};

// Background template path per background type, in stored order.
class InGameBackgroundDict : public OrderedDictionary<InGameBackgoundType, std::string> {
public:
    using OrderedDictionary::OrderedDictionary;
};

struct GameConfig {
    bool HasUnlockItems = true;     // levels with ItemRewards show item progress instead of the plain reward
    float LevelShowInter = 5.f;     // interstitials only once the zero-based level index exceeds this - 1
    float LevelShowBanner = 5.f;    // the banner only once the zero-based level index exceeds this - 1
    float GoldDefault = 0.f;        // gold of a new save
    float PricePowerUp = 900.f;     // gold price of one power-up
    float PriceHint = 300.f;        // gold price of one hint
    std::string CustomerPrefab;     // template path of one passenger
    std::vector<CarPrefabData> CarPrefabDatas;
    std::string TunnelPrefab;       // template path of a tunnel
    ::InGameBackgroundDict InGameBackgroundDict;
    std::vector<ComboColorData> ComboColorDatas;
    // First level number replayed once the player has passed the last shipped level.
    int LevelLoopStart = 1;
    // Set only on a stand-in (StandIn): why the real configuration could not be loaded.
    std::string LoadFailure;

    // The asset "GameConfig", loaded once and shared. nullptr with `error` filled when it is missing or
    // refused (written to the log when `error` is null, so a failure is never silent).
    static std::shared_ptr<const GameConfig> Load(Engine::LoadError* error = nullptr);
    // A default configuration standing in for one that could not be loaded; `failure` says why
    // (".../GameConfig.json: PricePowerUp: ..."), so that whatever cannot be built without the real
    // one names the configuration, not itself.
    static std::shared_ptr<const GameConfig> StandIn(const std::string& failure);
    // Reads a configuration from its JSON and resolves its materials; throws AssetJson::DataAssetError
    // listing every problem ("CarPrefabDatas[1].ColorTypeDatas[3].Material: ...").
    static std::shared_ptr<GameConfig> FromJson(const nlohmann::json& json, const std::string& file);
    // Every reason the configuration cannot serve the game, each as "Record.Field: why".
    std::vector<std::string> Validate() const;

    // The first CarPrefabDatas entry of this type, or nullptr.
    const CarPrefabData* FindCarPrefabData(CarType carType) const;
    // Body material of the first entry of this type, its first entry of this colour; nullptr when either is missing.
    std::shared_ptr<const Engine::Material> GetMaterial(CarType carType, ColorType colorType) const;
    // Template path of the first entry of this type; empty when there is none.
    std::string_view GetCarPrefabPath(CarType carType) const;
    // The registered template of the first entry of this type; nullptr when there is no entry, no world
    // or the path is not registered.
    const Engine::Template* GetCarPrefab(CarType carType) const;
    // Size of the first entry of this type; zero when there is none.
    Engine::Vector3 GetCarSize(CarType carType) const;
    // Throws std::out_of_range("key not found") when the type has no entry; nullptr when its path is
    // not registered.
    const Engine::Template* GetInGameBackgroundPrefab(InGameBackgoundType backgoundType) const;
    const Engine::Template* GetCustomerPrefab() const;
    const Engine::Template* GetTunnelPrefab() const;

    // Indices of the palettes the draw for `colorNumber` colours chooses among, in list order: those
    // with exactly that many colours, else the smallest of those with more, else the smallest.
    std::vector<std::size_t> PaletteCandidates(int colorNumber) const;
    // One of PaletteCandidates, drawn with the shared random source; the palette itself, so a caller
    // that shuffles it copies it first. Throws std::out_of_range when there is no palette at all.
    const std::vector<ColorType>& GetRandomColorTypes(int colorNumber) const;
};
