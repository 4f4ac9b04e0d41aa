// Named layers and layer masks of the game's scenes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace Engine {

using LayerMaskBits = std::uint32_t;

namespace Layers {
inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int UI = 5;
inline constexpr int Touchable = 6;
inline constexpr int LevelProp = 7;
inline constexpr int ParkingSlot = 8;
inline constexpr int Passenger = 9;
inline constexpr LayerMaskBits Everything = 0xFFFFFFFFu;

// -1 for an unknown name.
int NameToLayer(std::string_view name);
const char* LayerToName(int layer);
LayerMaskBits GetMask(std::initializer_list<std::string_view> names);
inline LayerMaskBits MaskOf(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
}  // namespace Layers

}  // namespace Engine
