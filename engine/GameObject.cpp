/*
 * Keeps each object's effective active state in step with its own flag and its parent's state, and
 * reports changes to the world component by component. SetActive and OnHierarchyChanged both lead
 * to RefreshActiveInHierarchy, which works down the tree. The Component methods here reach the
 * world through their owning object.
 */
#include "engine/GameObject.h"

#include "engine/World.h"

namespace Engine {

GameObject::GameObject(Engine::World& world, std::string name) : _world(&world), _name(std::move(name)) {}

GameObject::~GameObject() { MarkDestroyed(); }

// The owner is set before registration, so the world receives a component whose GetGameObject and
// GetWorld already work. The reference stays valid after the move because only the pointer changes
// hands.
void GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    c._gameObject = this;
    _components.push_back(std::move(component));
    _world->RegisterComponent(c);
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active || IsDestroyed()) return;
    _activeSelf = active;
    RefreshActiveInHierarchy();
}

void GameObject::OnHierarchyChanged() { RefreshActiveInHierarchy(); }

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = _transform.Parent();
    // Reads the parent's cached flag, so a parent must be updated before its children. A child
    // switched off itself stays inactive when its parent wakes, and the early return leaves its
    // subtree alone.
    const bool now = _activeSelf && !IsDestroyed() && (!parent || parent->GetGameObject()._activeInHierarchy);
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    // Components of this object first, then the children in order. Iterate by index: a callback may
    // add components.
    for (size_t i = 0; i < _components.size(); ++i) {
        Component& c = *_components[i];
        if (c.IsDestroyed()) continue;
        if (now) {
            _world->ActivateComponent(c);
        } else {
            _world->DeactivateComponent(c);
        }
    }
    // Loops over a copy, so callbacks that change the child list cannot invalidate the iteration.
    const std::vector<Transform*> children = _transform.Children();
    for (Transform* child : children) child->GetGameObject().RefreshActiveInHierarchy();
}

Transform& Component::GetTransform() const { return _gameObject->GetTransform(); }
World& Component::GetWorld() const { return _gameObject->World(); }

bool Component::IsActiveAndEnabled() const {
    return _enabled && !IsDestroyed() && _gameObject->ActiveInHierarchy();
}

// On an inactive object only the flag changes. The component must already be attached, as a change
// reads its owner.
void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (!_gameObject->ActiveInHierarchy() || IsDestroyed()) return;
    if (enabled) {
        _gameObject->World().ActivateComponent(*this);
    } else {
        _gameObject->World().DeactivateComponent(*this);
    }
}

void Component::SetTicks(std::uint8_t flags) {
    if (_enabledState && _gameObject) {
        // Already running: re-register with the new flags.
        World& w = _gameObject->World();
        // Deactivation runs while the old flags are still stored, activation after the new ones
        // are in place.
        w.DeactivateComponent(*this);
        _ticks = flags;
        w.ActivateComponent(*this);
        return;
    }
    _ticks = flags;
}

}  // namespace Engine
