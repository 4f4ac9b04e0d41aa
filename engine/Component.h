// A behaviour attached to a game object, with the common lifecycle:
//   Awake     once, when the object is first active after creation (after a template copy is complete)
//   OnEnable  each time the component becomes active and enabled
//   Start     once, before its first Update or FixedUpdate
//   Update / FixedUpdate / LateUpdate   only for components that opt in with SetTicks()
//   OnDisable each time it stops being active and enabled (deactivation, disable, destroy)
//   OnDestroy at the end of the frame in which it (or its object) was destroyed
// Idle components cost nothing per frame: only opted-in ones sit in the world's update lists.
#pragma once

#include "engine/Object.h"

#include <cstdint>

namespace Engine {

class GameObject;
class Transform;
class World;
class BoxCollider;

enum TickFlags : std::uint8_t {
    TickNone = 0,
    TickUpdate = 1 << 0,
    TickFixedUpdate = 1 << 1,
    TickLateUpdate = 1 << 2,
};

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& GetGameObject() const { return *_gameObject; }
    Transform& GetTransform() const;
    World& GetWorld() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Another collider started touching a trigger collider of this object (or this object's trigger
    // touched it). Sent to every active component of both objects.
    virtual void OnTriggerEnter(BoxCollider& /*other*/) {}

protected:
    Component() = default;
    // Opt in to per-frame callbacks. Call from the constructor or Awake.
    void SetTicks(std::uint8_t flags);

private:
    friend class GameObject;
    friend class World;
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledState = false;  // OnEnable has run and OnDisable has not
    bool _started = false;
    bool _startQueued = false;
    std::uint8_t _ticks = TickNone;
    int _tickSlot[3] = {-1, -1, -1};
};

}  // namespace Engine

// Component::GetComponent is defined with GameObject; every user of a component gets it.
#include "engine/GameObject.h"
