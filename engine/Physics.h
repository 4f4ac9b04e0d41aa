// Box collision of the game. Every collider is an oriented box (BoxCollider); a Rigidbody moves its
// object at the next physics step (MovePosition / MoveRotation).
//
// Each physics step: pending body moves are applied, then trigger-enter contacts are computed. A pair
// is in contact when both colliders are enabled and active, at least one is a trigger and at least one
// belongs to a body; a contact is reported once, on the step it begins, to every active component of
// both objects (and of the bodies' objects), pairs sorted by collider creation order so the order is
// stable. Colliders on the same body never touch each other.
//
// Queries: Raycast (nearest hit within its length), BoxCast (first hit along its path, ignoring
// colliders that overlap the box where it starts) and OverlapBox (every collider touching the box).
// All three take a layer mask and whether triggers count.
#pragma once

#include "engine/Component.h"
#include "engine/Geometry.h"
#include "engine/Layers.h"
#include "engine/Math.h"

#include <optional>
#include <utility>
#include <vector>

namespace Engine {

class Rigidbody;

enum class QueryTriggers { Ignore, Collide };

class BoxCollider : public Component {
public:
    Vector3 Center{0.f};
    Vector3 Size{1.f};
    bool IsTrigger = false;

    Geometry::Obb WorldBox() const;
    Rigidbody* AttachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
};
using Collider = BoxCollider;

class Rigidbody : public Component {
public:
    bool IsKinematic = true;

    // Moves the object at the next physics step.
    void MovePosition(const Vector3& position) { _pendingPosition = position; }
    void MoveRotation(const Quaternion& rotation) { _pendingRotation = rotation; }
    Vector3 Position() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics;
    std::optional<Vector3> _pendingPosition;
    std::optional<Quaternion> _pendingRotation;
};

struct RaycastHit {
    BoxCollider* Collider = nullptr;
    Vector3 Point{0.f};
    Vector3 Normal{0.f};
    float Distance = 0.f;
};

class Physics {
public:
    void Register(BoxCollider* collider);
    void Unregister(BoxCollider* collider);
    void RegisterBody(Rigidbody* body);
    void UnregisterBody(Rigidbody* body);

    // One physics step: body moves, then trigger-enter contacts.
    void Step(float dt);

    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                 LayerMaskBits mask = Layers::Everything, QueryTriggers triggers = QueryTriggers::Collide) const;
    bool BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                 const Quaternion& orientation, float maxDistance, LayerMaskBits mask = Layers::Everything,
                 QueryTriggers triggers = QueryTriggers::Collide) const;
    std::vector<BoxCollider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                         const Quaternion& orientation, LayerMaskBits mask = Layers::Everything,
                                         QueryTriggers triggers = QueryTriggers::Collide) const;

    size_t ColliderCount() const { return _colliders.size(); }

private:
    static bool Accepts(const BoxCollider* c, LayerMaskBits mask, QueryTriggers triggers);
    struct CachedCollider {
        BoxCollider* C;
        Geometry::Obb Box;
        Geometry::Aabb Bounds;
        Rigidbody* Body;
    };
    using Pair = std::pair<std::uint64_t, std::uint64_t>;
    std::vector<BoxCollider*> _colliders;  // in creation order
    std::vector<Rigidbody*> _bodies;
    std::vector<Pair> _contacts;  // instance ids of touching pairs, sorted
    std::vector<CachedCollider> _scratchColliders;
    std::vector<Pair> _scratchContacts;
    std::vector<std::pair<size_t, size_t>> _scratchBegan;
};

}  // namespace Engine
