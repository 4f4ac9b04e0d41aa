// A perspective camera looking along its transform's forward (+z), with screen points in pixels and
// their origin at the bottom left. The renderer builds its matrices from the same numbers, so a ray
// through a press lands on what the player sees.
#pragma once

#include "engine/Component.h"
#include "engine/Geometry.h"
#include "engine/Math.h"

namespace Engine {

class Camera : public Component {
public:
    float FieldOfView = 40.f;  // vertical, degrees
    float NearClip = 1.f;  // far enough that the flat layers of the lot do not fight in the depth buffer
    float FarClip = 500.f;
    Vector4 BackgroundColor{0.55f, 0.78f, 0.92f, 1.f};
    // Size of the surface the camera draws to, in pixels; the window or the headless runner sets it.
    float PixelWidth = 540.f;
    float PixelHeight = 960.f;

    float Aspect() const { return PixelHeight > 0.f ? PixelWidth / PixelHeight : 1.f; }
    Geometry::Ray ScreenPointToRay(const Vector2& screen) const;
    // x, y in pixels (bottom left origin), z = distance along the view direction.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    glm::mat4 ViewMatrix() const;        // world to camera space, +z forward
    glm::mat4 ProjectionMatrix() const;  // camera space (+z forward) to clip space (OpenGL conventions)

    void OnEnable() override;
    void OnDisable() override;

    // The first enabled camera tagged "MainCamera", else the first enabled camera.
    static Camera* Main();
};

}  // namespace Engine
