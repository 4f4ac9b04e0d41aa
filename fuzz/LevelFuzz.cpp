// Arbitrary bytes as a level file, read the way the game reads one. Whatever the loader accepts must
// be a level the board can be asked about without a fault: its checks against the board and the
// configuration run, and every position and rotation it let through parses.
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "board/StringUtil.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
    static const bool quiet = (Engine::Log::SetStderrEnabled(false), true);
    (void)quiet;
    static const GameConfig config = [] {
        GameConfig c;
        c.ComboColorDatas = {{{ColorType::Red, ColorType::Blue}},
                             {{ColorType::Green, ColorType::Yellow, ColorType::Pink}}};
        return c;
    }();
    const Engine::JsonFile json =
        Engine::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), "Level.json");
    if (!json) return 0;
    std::shared_ptr<LevelConfig> level;
    try {
        level = LevelConfig::FromJson(*json.Value, "Level.json");
    } catch (const AssetJson::DataAssetError&) {
        return 0;
    }
    (void)CheckLevelAgainstConfig(*level, config);
    (void)CheckLevelAgainstSlots(*level, 7);
    (void)level->UndefinedCars();
    (void)level->GetCustomerMapping();
    // The loader promised these: a position it let through must place a car.
    try {
        for (const CarData& car : level->CarDatas) {
            (void)StringUtil::GetPosition(car.Position);
            (void)StringUtil::GetRotation(car.Rotation);
        }
        for (const TunnelData& tunnel : level->TunnelDatas) {
            (void)StringUtil::GetPosition(tunnel.Position);
            (void)StringUtil::GetRotation(tunnel.Rotation);
        }
    } catch (const StringUtil::FormatError&) {
        std::abort();
    }
    if (level->CarDatas.size() > LevelLimits::MaxLotCars || level->CustomerOrder.size() > LevelLimits::MaxPassengers)
        std::abort();
    return 0;
}
