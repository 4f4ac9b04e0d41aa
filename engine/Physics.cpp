/*
 * Keeps the lists of enabled colliders and bodies, finds which boxes begin to touch and answers
 * spatial queries. Components enter and leave the lists through OnEnable and OnDisable. A step
 * applies pending poses, caches the world boxes, compares the touching pairs with those of the
 * step before, and last calls OnTriggerEnter for the new ones. Queries read the live transforms,
 * so they see a pending body move only after the next step. The step's working lists are shared
 * members, so a callback must not start another step.
 */
#include "engine/Physics.h"

#include "engine/GameObject.h"
#include "engine/World.h"

#include <algorithm>

namespace Engine {

// ------------------------------------------------------------------ components

Geometry::Obb BoxCollider::WorldBox() const {
    const Transform& t = GetTransform();
    const Vector3 s = t.LossyScale();
    Geometry::Obb box;
    box.Center = t.TransformPoint(Center);
    box.Rotation = t.Rotation();
    // A mirrored object has a negative scale, but half extents must not be negative: Size (1, 2,
    // 1) under scale (2, -1, 1) gives (1, 1, 0.5).
    box.HalfExtents = glm::abs(Size * s) * 0.5f;
    return box;
}

Rigidbody* BoxCollider::AttachedRigidbody() const { return GetGameObject().GetComponentInParent<Rigidbody>(); }

void BoxCollider::OnEnable() { GetWorld().Physics().Register(this); }
void BoxCollider::OnDisable() { GetWorld().Physics().Unregister(this); }

Vector3 Rigidbody::Position() const { return GetTransform().Position(); }
void Rigidbody::OnEnable() { GetWorld().Physics().RegisterBody(this); }
void Rigidbody::OnDisable() {
    GetWorld().Physics().UnregisterBody(this);
    // A body enabled again later must not jump to a pose asked for before it was disabled.
    _pendingPosition.reset();
    _pendingRotation.reset();
}

// ------------------------------------------------------------------ registry

void Physics::Register(BoxCollider* collider) {
    // Keep creation order: contacts and equal-distance hits are decided by it.
    auto it = std::lower_bound(_colliders.begin(), _colliders.end(), collider,
                               [](const BoxCollider* a, const BoxCollider* b) { return a->InstanceId() < b->InstanceId(); });
    // Ids are unique, so a collider already listed is exactly where lower_bound points, and
    // registering it twice changes nothing.
    if (it != _colliders.end() && *it == collider) return;
    _colliders.insert(it, collider);
}

void Physics::Unregister(BoxCollider* collider) {
    auto it = std::find(_colliders.begin(), _colliders.end(), collider);
    if (it != _colliders.end()) _colliders.erase(it);
    const std::uint64_t id = collider->InstanceId();
    // Forgetting its contacts makes a collider that is enabled again while still touching count as
    // a new contact. erase_if keeps the rest in order, which the binary search in Step needs.
    std::erase_if(_contacts, [id](const auto& p) { return p.first == id || p.second == id; });
    // A step walking its cached colliders must not deliver to one that left during a callback.
    for (auto& k : _scratchColliders)
        if (k.C == collider) k.C = nullptr;
}

void Physics::RegisterBody(Rigidbody* body) {
    if (std::find(_bodies.begin(), _bodies.end(), body) == _bodies.end()) _bodies.push_back(body);
}

void Physics::UnregisterBody(Rigidbody* body) { std::erase(_bodies, body); }

bool Physics::Accepts(const BoxCollider* c, LayerMaskBits mask, QueryTriggers triggers) {
    if (!(mask & Layers::MaskOf(c->GetGameObject().Layer()))) return false;
    if (c->IsTrigger && triggers == QueryTriggers::Ignore) return false;
    return true;
}

// ------------------------------------------------------------------ step

void Physics::Step(float /*dt*/) {
    // 1. Bodies take the poses they were moved to.
    for (Rigidbody* b : _bodies) {
        if (!b->IsActiveAndEnabled()) continue;
        Transform& t = b->GetTransform();
        if (b->_pendingPosition) t.SetPosition(*b->_pendingPosition);
        if (b->_pendingRotation) t.SetRotation(*b->_pendingRotation);
        // A move is applied once; of several MovePosition calls between two steps the last one
        // wins.
        b->_pendingPosition.reset();
        b->_pendingRotation.reset();
    }

    // 2. Contacts. Only pairs with a body can begin touching, so test each body's colliders against all.
    // The scratch lists are members so a steady board allocates nothing per step.
    auto& all = _scratchColliders;
    all.clear();
    for (BoxCollider* c : _colliders) {
        CachedCollider k{c, c->WorldBox(), {}, c->AttachedRigidbody()};
        k.Bounds = Geometry::BoundsOf(k.Box);
        all.push_back(k);
    }
    auto& now = _scratchContacts;
    now.clear();
    auto& began = _scratchBegan;
    began.clear();
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].Body) continue;
        for (size_t j = 0; j < all.size(); ++j) {
            if (i == j) continue;
            const CachedCollider& a = all[i];
            const CachedCollider& b = all[j];
            if (b.Body == a.Body) continue;
            // A collider without a body is never the outer one, so it has to be tested even when
            // its index is below i.
            if (b.Body && j < i) continue;  // pair of two bodies: seen from the lower index
            if (!a.C->IsTrigger && !b.C->IsTrigger) continue;
            if (!a.Bounds.Overlaps(b.Bounds) || !Geometry::Overlap(a.Box, b.Box)) continue;
            const std::uint64_t ia = a.C->InstanceId(), ib = b.C->InstanceId();
            // The lower id goes first so that a pair has a single key, comparable with the one
            // stored by the last step.
            now.push_back(ia < ib ? std::make_pair(ia, ib) : std::make_pair(ib, ia));
            if (!std::binary_search(_contacts.begin(), _contacts.end(), now.back()))
                began.emplace_back(std::min(i, j), std::max(i, j));
        }
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    // Swapped before the callbacks, so an Unregister inside one edits the current contacts. Pairs
    // that ended are no longer listed and may begin again.
    _contacts.swap(now);
    // Restores creation order: with bodies at 1 and 2, the loop can find (1, 3) before (0, 2), yet
    // (0, 2) must be delivered first.
    std::sort(began.begin(), began.end());
    began.erase(std::unique(began.begin(), began.end()), began.end());

    // 3. Trigger-enter callbacks. Colliders may be disabled or destroyed by earlier callbacks.
    auto deliver = [](GameObject& target, BoxCollider& other) {
        const auto comps = target.GetComponents<Component>();
        // The handles are taken before the first call: a component destroyed by an earlier
        // callback is skipped, and one added meanwhile is not called.
        std::vector<Ref<Component>> refs(comps.begin(), comps.end());
        for (auto& r : refs)
            if (Component* c = r.Get(); c && c->IsActiveAndEnabled()) c->OnTriggerEnter(other);
    };
    for (const auto& [i, j] : began) {
        // Unregister cleared C and the stored contact, so a collider enabled again while still
        // touching has the pair reported by the next step.
        if (!all[i].C || !all[j].C) continue;
        Ref<BoxCollider> a = all[i].C, b = all[j].C;
        if (!a || !b || !a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()) continue;
        Ref<GameObject> ga = &a->GetGameObject(), gb = &b->GetGameObject();
        Rigidbody* ra = all[i].Body;
        Rigidbody* rb = all[j].Body;
        if (ga) deliver(*ga, *b);
        // A body on another object than the collider's is told as well; the comparison keeps an
        // object holding both from being called twice. Earlier callbacks may have destroyed either
        // collider, hence the repeated tests.
        if (ra && a && b && &ra->GetGameObject() != ga.Get()) deliver(ra->GetGameObject(), *b);
        if (gb && a && b) deliver(*gb, *a);
        if (rb && a && b && &rb->GetGameObject() != gb.Get()) deliver(rb->GetGameObject(), *a);
    }
}

// ------------------------------------------------------------------ queries

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      LayerMaskBits mask, QueryTriggers triggers) const {
    const float len = glm::length(direction);
    if (len < 1e-12f) return false;
    // Unit length makes maxDistance and the hit distance world lengths, however long the given
    // direction is.
    const Geometry::Ray ray{origin, direction / len};
    bool found = false;
    for (BoxCollider* c : _colliders) {
        if (!Accepts(c, mask, triggers)) continue;
        Geometry::Hit h;
        // The strict comparison leaves a tie with the collider created first. hit stays untouched
        // when nothing is found.
        if (Geometry::Raycast(ray, c->WorldBox(), maxDistance, h) && (!found || h.Distance < hit.Distance)) {
            found = true;
            hit = {c, h.Point, h.Normal, h.Distance};
        }
    }
    return found;
}

bool Physics::BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                      const Quaternion& orientation, float maxDistance, LayerMaskBits mask,
                      QueryTriggers triggers) const {
    const float len = glm::length(direction);
    if (len < 1e-12f) return false;
    const Vector3 dir = direction / len;
    const Geometry::Obb moving{center, orientation, halfExtents};
    const Geometry::Aabb swept = Geometry::SweptBounds(moving, dir, maxDistance);
    bool found = false;
    for (BoxCollider* c : _colliders) {
        if (!Accepts(c, mask, triggers)) continue;
        const Geometry::Obb box = c->WorldBox();
        // swept covers the whole path, so a box outside it is dropped before the costlier exact
        // sweep.
        if (!swept.Overlaps(Geometry::BoundsOf(box))) continue;
        Geometry::Hit h;
        if (Geometry::Sweep(moving, dir, maxDistance, box, h) && (!found || h.Distance < hit.Distance)) {
            found = true;
            hit = {c, h.Point, h.Normal, h.Distance};
        }
    }
    return found;
}

std::vector<BoxCollider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                              const Quaternion& orientation, LayerMaskBits mask,
                                              QueryTriggers triggers) const {
    std::vector<BoxCollider*> out;
    const Geometry::Obb query{center, orientation, halfExtents};
    const Geometry::Aabb qb = Geometry::BoundsOf(query);
    for (BoxCollider* c : _colliders) {
        if (!Accepts(c, mask, triggers)) continue;
        const Geometry::Obb box = c->WorldBox();
        // The registry is in creation order, so the result is too.
        if (qb.Overlaps(Geometry::BoundsOf(box)) && Geometry::Overlap(query, box)) out.push_back(c);
    }
    return out;
}

}  // namespace Engine
