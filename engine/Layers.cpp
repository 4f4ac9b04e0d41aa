/*
 * Translates between layer names and layer numbers through one fixed table, and builds masks from
 * names.
 */
#include "engine/Layers.h"

namespace Engine::Layers {
namespace {
constexpr const char* kNames[32] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "Touchable",
                                    "LevelProp", "ParkingSlot", "Passenger"};
}

int NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (kNames[i] && name == kNames[i]) return i;
    return -1;
}

const char* LayerToName(int layer) { return layer >= 0 && layer < 32 && kNames[layer] ? kNames[layer] : ""; }

LayerMaskBits GetMask(std::initializer_list<std::string_view> names) {
    LayerMaskBits m = 0;
    // An unknown name becomes -1, for which MaskOf gives 0, so it adds no bit. "UI" and
    // "Touchable" give 32 | 64 = 96.
    for (auto n : names) m |= MaskOf(NameToLayer(n));
    return m;
}

}  // namespace Engine::Layers
