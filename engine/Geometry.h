// Exact geometry of oriented boxes, the only collider shape of the game.
// Oriented-box overlap by separating axes, ray against box (slab test in the box frame), and a linear
// box sweep (separating axes with velocity) that reports the first contact along the path and does not
// report boxes overlapping at its start. Touching faces count as overlapping.
// Pure functions on glm; no engine dependencies.
#pragma once

#include "engine/Math.h"

namespace Engine::Geometry {

struct Obb {
    Vector3 Center{0.f};
    Quaternion Rotation{1.f, 0.f, 0.f, 0.f};
    Vector3 HalfExtents{0.5f};
};

struct Aabb {
    Vector3 Min{0.f};
    Vector3 Max{0.f};
    // With the same small slop as the box tests, so a pre-check never rejects a touching pair.
    bool Overlaps(const Aabb& o) const {
        constexpr float kSlop = 1e-5f;
        return Min.x <= o.Max.x + kSlop && Max.x >= o.Min.x - kSlop && Min.y <= o.Max.y + kSlop &&
               Max.y >= o.Min.y - kSlop && Min.z <= o.Max.z + kSlop && Max.z >= o.Min.z - kSlop;
    }
};

struct Ray {
    Vector3 Origin{0.f};
    Vector3 Direction{0.f, 0.f, 1.f};  // unit length
};

struct Hit {
    float Distance = 0.f;  // along the ray or sweep direction
    Vector3 Point{0.f};    // a point of first contact
    Vector3 Normal{0.f};   // surface normal of the hit box at the contact, pointing against the motion
};

Aabb BoundsOf(const Obb& box);
// The enclosing bounds of a box swept from its place along `direction` for `distance`.
Aabb SweptBounds(const Obb& box, const Vector3& direction, float distance);

bool Overlap(const Obb& a, const Obb& b);

// Nearest entry of the ray into the box within maxDistance. A ray starting inside the box hits at 0.
bool Raycast(const Ray& ray, const Obb& box, float maxDistance, Hit& hit);

// First contact of `moving`, translated along unit `direction` up to maxDistance, with `target`.
// Returns false when the boxes already overlap at the start or never meet within maxDistance.
bool Sweep(const Obb& moving, const Vector3& direction, float maxDistance, const Obb& target, Hit& hit);

}  // namespace Engine::Geometry
