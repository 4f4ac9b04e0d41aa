// A named object in a scene: a transform, a tag, a layer, an active flag and a list of components.
// Created and destroyed through the World; kept across frames through Ref<GameObject>.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

class Scene;

class GameObject final : public Object {
public:
    GameObject(Engine::World& world, std::string name);
    ~GameObject() override;

    Engine::World& World() const { return *_world; }
    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    // Exact, case-sensitive match. The view is compared directly with the stored string, so no
    // temporary string is built.
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    Scene* GetScene() const { return _scene; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        // The pointer is read before the move, because owned is null once ownership has passed to
        // AttachComponent.
        T* raw = owned.get();
        AttachComponent(std::move(owned));
        return raw;
    }

    // Linear search in list order through dynamic_cast, so T may also be a base class and the
    // first match wins. Components already marked destroyed can still sit in the list and are
    // skipped. Active state plays no part here.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        // An inactive object ends the search for its whole branch, so its children are not visited
        // either.
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* c : _transform.Children())
            if (T* t = c->GetGameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // A single vector is handed down the recursion of CollectInChildren, so results keep the same
    // parent-first order as GetComponentInChildren.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // The walk starts at this object, not at its parent, and unlike the child searches it does not
    // look at active flags.
    template <class T>
    T* GetComponentInParent() {
        for (Transform* t = &_transform; t; t = t->Parent())
            if (T* c = t->GetGameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    // The raw list, including components already marked destroyed; callers have to test
    // IsDestroyed() themselves.
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class World;
    friend class Transform;
    friend class Component;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !_activeInHierarchy) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* c : _transform.Children()) c->GetGameObject().CollectInChildren<T>(out, includeInactive);
    }

    void AttachComponent(std::unique_ptr<Component> component);
    void OnHierarchyChanged();
    void RefreshActiveInHierarchy();

    Engine::World* _world;
    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    // A new object is active by itself but not yet in the hierarchy, so child searches without
    // includeInactive return nothing for it until that second flag is set.
    bool _activeSelf = true;
    bool _activeInHierarchy = false;  // set once the object is registered
    bool _constructing = false;
    Scene* _scene = nullptr;
    // Declared before _components, so it is destroyed after them and still exists while component
    // destructors run.
    Transform _transform{*this};
    std::vector<std::unique_ptr<Component>> _components;
    size_t _worldIndex = 0;
};

// Defined below the class because the call needs the complete GameObject type.
template <class T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}

}  // namespace Engine
