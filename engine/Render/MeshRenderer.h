// Draws a mesh of the built-in set (box, rounded box, cylinder, quad ...) with a material.
// Plain data: the renderer reads it; headless runs ignore it.
#pragma once

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Math.h"

#include <memory>
#include <string>

namespace Engine {

class MeshRenderer : public Component {
public:
    std::string Mesh = "Box";  // name of a built-in mesh
    std::shared_ptr<const Material> SharedMaterial;
    Vector3 MeshOffset{0.f};   // local offset of the mesh inside the object
    Vector3 MeshScale{1.f};    // local scale of the mesh inside the object
    bool CastShadow = true;

    void SetMaterial(std::shared_ptr<const Material> material) { SharedMaterial = std::move(material); }
};

}  // namespace Engine
