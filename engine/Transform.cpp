/*
 * Keeps each transform's local values as the source of truth and derives the world values from
 * them lazily. Setters store a local value and flag the subtree through MarkDirty; world getters
 * call UpdateWorld, which refreshes the ancestors first and then caches its own result. World
 * setters convert their argument into the parent's space and go through the local setters.
 * SetParent relinks the tree between two notifications, one to the world before the parent changes
 * and one to the game object at the end.
 */
#include "engine/Transform.h"

#include "engine/GameObject.h"
#include "engine/World.h"

#include <algorithm>

namespace Engine {

void Transform::MarkDirty() const {
    // The early exit holds because UpdateWorld cleans a parent before its child, so a clean
    // transform never sits below a dirty one.
    if (_dirty) return;  // children of a dirty transform are dirty already
    _dirty = true;
    for (const Transform* c : _children) c->MarkDirty();
}

void Transform::UpdateWorld() const {
    if (!_dirty) return;
    if (_parent) {
        _parent->UpdateWorld();
        _worldRotation = glm::normalize(_parent->_worldRotation * _localRotation);
        _worldScale = _parent->_worldScale * _localScale;
        // Scale, then rotate, then translate: under an unrotated parent at x = 10 with scale 2,
        // local x = 1 lands at 10 + 2 * 1 = 12.
        _worldPosition = _parent->_worldPosition + _parent->_worldRotation * (_parent->_worldScale * _localPosition);
    } else {
        _worldRotation = _localRotation;
        _worldScale = _localScale;
        _worldPosition = _localPosition;
    }
    _dirty = false;
}

Vector3 Transform::Position() const {
    UpdateWorld();
    return _worldPosition;
}

Quaternion Transform::Rotation() const {
    UpdateWorld();
    return _worldRotation;
}

Vector3 Transform::LossyScale() const {
    UpdateWorld();
    return _worldScale;
}

Vector3 Transform::EulerAngles() const { return Math::EulerAngles(Rotation()); }

void Transform::SetPosition(const Vector3& p) {
    if (_parent) {
        SetLocalPosition(_parent->InverseTransformPoint(p));
    } else {
        SetLocalPosition(p);
    }
}

void Transform::SetRotation(const Quaternion& q) {
    if (_parent) {
        // Solves parent * local = q for the local rotation.
        SetLocalRotation(glm::normalize(glm::inverse(_parent->Rotation()) * q));
    } else {
        SetLocalRotation(glm::normalize(q));
    }
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetLocalPosition(const Vector3& p) {
    _localPosition = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    _localRotation = q;
    MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
    _localScale = s;
    MarkDirty();
}

Vector3 Transform::Forward() const { return Rotation() * Vec3::Forward; }
Vector3 Transform::Right() const { return Rotation() * Vec3::Right; }
Vector3 Transform::Up() const { return Rotation() * Vec3::Up; }

Vector3 Transform::TransformPoint(const Vector3& local) const {
    UpdateWorld();
    return _worldPosition + _worldRotation * (_worldScale * local);
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    UpdateWorld();
    Vector3 v = glm::inverse(_worldRotation) * (world - _worldPosition);
    // A zero scale axis has no inverse, so that coordinate becomes 0 instead of infinity or NaN.
    const auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    return {safeDiv(v.x, _worldScale.x), safeDiv(v.y, _worldScale.y), safeDiv(v.z, _worldScale.z)};
}

Vector3 Transform::TransformDirection(const Vector3& local) const { return Rotation() * local; }

glm::mat4 Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    glm::mat4 m = glm::mat4_cast(_worldRotation);
    // GLM matrices are column-major, so scaling the first three columns applies the scale before
    // the rotation.
    m[0] *= _worldScale.x;
    m[1] *= _worldScale.y;
    m[2] *= _worldScale.z;
    m[3] = glm::vec4(_worldPosition, 1.f);
    return m;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    // Refuse cycles: an object cannot become a child of its own descendant.
    for (Transform* p = parent; p; p = p->_parent)
        if (p == this) return;

    Vector3 worldPos{}, worldScale{};
    Quaternion worldRot{};
    // The world pose must be read while the old parent is still linked, since the getters compute
    // through it.
    if (worldPositionStays) {
        worldPos = Position();
        worldRot = Rotation();
        worldScale = LossyScale();
    }
    if (_parent) {
        auto& siblings = _parent->_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    // At this call the transform has left the old sibling list, but Parent() still returns the old
    // parent.
    _gameObject->World().OnParentChanging(*_gameObject, parent);
    _parent = parent;
    if (_parent) _parent->_children.push_back(this);
    // MarkDirty stops at a flag that is already set, so clearing it first forces the walk.
    _dirty = false;
    MarkDirty();

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        if (_parent) {
            const Vector3 ps = _parent->LossyScale();
            const auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
            // World scale 4 under a parent of scale 2 gives local 2; on an axis where the parent's
            // scale is 0, the world scale cannot be kept.
            SetLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)});
        } else {
            SetLocalScale(worldScale);
        }
    }
    _gameObject->OnHierarchyChanged();
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return *t;
}

int Transform::GetSiblingIndex() const {
    if (!_parent) return 0;
    const auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!_parent) return;
    auto& s = _parent->_children;
    s.erase(std::find(s.begin(), s.end(), this));
    // The size is taken after the removal, so with three children an index of 5 becomes 2, the
    // last place.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

// An empty path returns this transform. The first live match at each level is final: if two
// children are named "a" and only the second has "b", "a/b" gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* found = nullptr;
        for (const Transform* c : current->_children)
            if (c->_gameObject->Name() == name && !c->_gameObject->IsDestroyed()) {
                found = c;
                break;
            }
        if (!found) return nullptr;
        current = found;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* p = this; p; p = p->_parent)
        if (p == &ancestor) return true;
    return false;
}

}  // namespace Engine
