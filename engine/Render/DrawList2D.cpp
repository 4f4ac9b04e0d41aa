/*
 * Holds the one image registry, built on first use.
 */
#include "engine/Render/DrawList2D.h"

namespace Engine {
ImageRegistry& ImageRegistry::Shared() {
    static ImageRegistry registry;
    return registry;
}
}  // namespace Engine
