// The built-in meshes, made by code at start-up: "Box", "RoundedBox" (bevelled edges), "Cylinder"
// (axis y), "Quad" (x-y plane, facing -z, as sprites), "Wheel" (axis x, rounded tyre with a lighter hub),
// "Arrow" (flat chunky arrow pointing +z), "Disc" (x-z plane, facing +y).
// Every mesh fits the unit box -0.5..0.5 so MeshScale is its size in world units. Triangles wind so that
// the standard cross product (b - a) x (c - a) points outwards, like the normals.
// Plain CPU data; the GL renderer uploads it. Depends on engine/Math.h only.
#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct MeshVertex {
    Vector3 Position;
    Vector3 Normal;
    // Per-vertex detail on top of the material colour: rgb to blend towards, a = how much (0 = none).
    // The wheel's hub uses it, so a whole car stays one material per part.
    Vector4 Tint{1.f, 1.f, 1.f, 0.f};
};

struct MeshData {
    std::string Name;
    std::vector<MeshVertex> Vertices;
    std::vector<std::uint32_t> Indices;
    Vector3 BoundsMin{-0.5f};
    Vector3 BoundsMax{0.5f};
};

namespace Meshes {
// Names of every built-in mesh, in a stable order.
const std::vector<std::string>& Names();
// The mesh of that name; an empty mesh (no vertices) for an unknown name.
MeshData Build(std::string_view name);
}  // namespace Meshes

}  // namespace Engine
