/*
 * Keeps a list of the enabled cameras and converts between screen pixels, world space and clip
 * space. The point conversions and the matrices read the same transform, lens and pixel size, so
 * set these before turning a press into a ray.
 */
#include "engine/Render/Camera.h"

#include "engine/GameObject.h"
#include "engine/World.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {
namespace {
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

void Camera::OnEnable() { Cameras().push_back(this); }
// Must undo OnEnable, or Main() could return a pointer to a destroyed camera.
void Camera::OnDisable() { std::erase(Cameras(), this); }

Camera* Camera::Main() {
    for (Camera* c : Cameras())
        if (c->GetGameObject().CompareTag("MainCamera")) return c;
    return Cameras().empty() ? nullptr : Cameras().front();
}

Geometry::Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    const float tanHalf = std::tan(FieldOfView * 0.5f * Deg2Rad);
    const float nx = PixelWidth > 0.f ? screen.x / PixelWidth * 2.f - 1.f : 0.f;
    const float ny = PixelHeight > 0.f ? screen.y / PixelHeight * 2.f - 1.f : 0.f;
    const Vector3 local{nx * tanHalf * Aspect(), ny * tanHalf, 1.f};
    const Transform& t = GetTransform();
    Geometry::Ray ray;
    ray.Direction = glm::normalize(t.Rotation() * local);
    // NearClip is a depth along forward; dividing by the cosine between ray and forward gives the
    // distance along the ray, so it starts on the near plane.
    ray.Origin = t.Position() + ray.Direction * (NearClip / glm::dot(glm::normalize(local), Vec3::Forward));
    return ray;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Transform& t = GetTransform();
    const Vector3 c = glm::inverse(t.Rotation()) * (world - t.Position());
    const float tanHalf = std::tan(FieldOfView * 0.5f * Deg2Rad);
    // A point level with the camera has no projection; x and y become 0 instead of a division by
    // nearly zero.
    if (std::abs(c.z) < 1e-6f) return {0.f, 0.f, c.z};
    const float nx = c.x / (c.z * tanHalf * Aspect());
    const float ny = c.y / (c.z * tanHalf);
    return {(nx + 1.f) * 0.5f * PixelWidth, (ny + 1.f) * 0.5f * PixelHeight, c.z};
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    glm::mat4 inv = glm::mat4_cast(glm::inverse(t.Rotation()));
    inv = inv * glm::translate(glm::mat4(1.f), -t.Position());
    return inv;
}

glm::mat4 Camera::ProjectionMatrix() const {
    // Camera space looks along +z; OpenGL's clip space looks along -z, so flip z before projecting.
    const glm::mat4 flip = glm::scale(glm::mat4(1.f), Vector3{1.f, 1.f, -1.f});
    return glm::perspective(FieldOfView * Deg2Rad, Aspect(), NearClip, FarClip) * flip;
}

}  // namespace Engine
