// Arbitrary bytes as the game configuration. The loader must never fault, and a configuration it
// accepts must answer every question the board asks of it.
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
    static const bool quiet = (Engine::Log::SetStderrEnabled(false), true);
    (void)quiet;
    const Engine::JsonFile json =
        Engine::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), "GameConfig.json");
    if (!json) return 0;
    std::shared_ptr<GameConfig> config;
    try {
        // Materials are looked up among the shipped ones.
        config = GameConfig::FromJson(*json.Value, "GameConfig.json");
    } catch (const AssetJson::DataAssetError&) {
        return 0;
    }
    for (int colours = -1; colours <= 11; ++colours) {
        for (const std::size_t i : config->PaletteCandidates(colours))
            if (i >= config->ComboColorDatas.size()) std::abort();
        if (!config->ComboColorDatas.empty()) (void)config->GetRandomColorTypes(colours);
    }
    for (const CarType type : {CarType::Slot4, CarType::Slot6, CarType::Slot10, static_cast<CarType>(7)}) {
        (void)config->GetCarSize(type);
        (void)config->GetCarPrefabPath(type);
        for (int c = 0; c < 11; ++c) (void)config->GetMaterial(type, static_cast<ColorType>(c));
    }
    return 0;
}
