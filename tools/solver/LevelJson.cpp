/*
 * Turns a level into an ordered JSON tree, prints that tree as text and puts the text on disk.
 * Each public function builds on the one before it, so a change to the tree reaches the printed
 * text and the written file alike.
 */
#include "tools/solver/LevelJson.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

using nlohmann::ordered_json;

namespace {

// 100 rather than 100.0: the shipped files hold whole prices as integers.
ordered_json Number(float v) {
    // 250.0 becomes 250, while 2.5 stays a double. The finite test and the bound of 1e9 keep the
    // cast within the integer's range; a value that is not finite goes on as a double, which the
    // library prints as null.
    if (std::isfinite(v) && std::floor(v) == v && std::abs(v) < 1e9f) return static_cast<std::int64_t>(v);
    return static_cast<double>(v);
}

ordered_json Dictionary(const ColorMappingCustomerOderIndex& dict) {
    // Starting from an explicit array makes an empty dictionary print as [] instead of null.
    ordered_json list = ordered_json::array();
    for (const auto& entry : dict.Entries())
        list.push_back({{"Key", static_cast<std::int32_t>(entry.Key)}, {"Value", entry.Value}});
    return list;
}

}  // namespace

ordered_json LevelToJson(const LevelConfig& level) {
    ordered_json cars = ordered_json::array();
    for (const CarData& car : level.CarDatas)
        cars.push_back({{"CarType", static_cast<std::int32_t>(car.CarType)},
                        {"ColorType", static_cast<std::int32_t>(car.ColorType)},
                        {"Position", car.Position},
                        {"Rotation", car.Rotation}});
    ordered_json tunnels = ordered_json::array();
    for (const TunnelData& tunnel : level.TunnelDatas) {
        ordered_json queue = ordered_json::array();
        for (const TunnelData::TunnelCar& car : tunnel.TunnelCars)
            queue.push_back({{"CarType", static_cast<std::int32_t>(car.CarType)},
                             {"ColorType", static_cast<std::int32_t>(car.ColorType)}});
        tunnels.push_back({{"TunnelCars", queue}, {"Position", tunnel.Position}, {"Rotation", tunnel.Rotation}});
    }
    ordered_json j;
    // ordered_json prints keys in the order they are first assigned, so moving one of these lines
    // moves the field in the file. The key spellings, "BackgoundType" included, are part of the
    // format.
    j["Level"] = level.Level;
    j["BackgoundType"] = static_cast<std::int32_t>(level.BackgoundType);
    j["Difficulty"] = static_cast<std::int32_t>(level.Difficulty);
    j["GoldRevive"] = Number(level.GoldRevive);
    j["GoldReward"] = Number(level.GoldReward);
    j["ItemRewards"] = level.ItemRewards;
    j["UnlockedParkingSlot"] = level.UnlockedParkingSlot;
    j["CarDatas"] = cars;
    j["TunnelDatas"] = tunnels;
    j["CustomerColorCounting"] = Dictionary(level.CustomerColorCounting);
    j["CustomerOrder"] = level.CustomerOrder;
    j["ColorMapping"] = Dictionary(level.ColorMapping);
    j["_spreadSheetId"] = level._spreadSheetId;
    j["_sheetGId"] = level._sheetGId;
    j["_headerRow"] = level._headerRow;
    j["_dataStartRow"] = level._dataStartRow;
    j["_primaryKeyColumn"] = level._primaryKeyColumn;
    return j;
}

std::string LevelToText(const LevelConfig& level) { return LevelToJson(level).dump(2) + "\n"; }

bool WriteLevelFile(const LevelConfig& level, const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // Kept in the target's own directory, so the rename stays within one file system.
    const fs::path temporary = target.string() + ".tmp";
    {
        // The inner block closes the stream, and so flushes it, before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << LevelToText(level);
        if (!out) {
            if (error) *error = path + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    // If the rename fails, the target keeps its earlier content. The removal then reuses ec, and
    // its own outcome is ignored.
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        if (error) *error = path + ": cannot be written";
        return false;
    }
    return true;
}
