// One pool of reusable copies of one object template (a car, a tunnel, an effect).
// A copy is either parked (inactive, under the pool's holder object, on the stack) or handed out
// (listed in activeInstances, wherever the caller put it). The pool grows on demand, never shrinks.
#pragma once

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Template.h"
#include "engine/Transform.h"

#include <vector>

class Pool {
public:
    enum class PoolEvent { Spawn = 0, Despawn = 1, Create = 2 };

    explicit Pool(const Engine::Template* prefab, int initialPoolsize = 10);

    // Fills the stack with initialPoolsize parked copies (named like the engine's copies, no count suffix).
    void InitPool();
    // Hands out a copy: the most recently parked one, or a new one named "<copy name><count>".
    // A zero scale means (1, 1, 1).
    Engine::GameObject* Spawn(const Engine::Vector3& position, const Engine::Quaternion& rotation,
                              const Engine::Vector3& scale, Engine::Transform* parent, bool useLocalPosition,
                              bool useLocalRotation, bool isActive);
    // Parks a handed-out copy; anything this pool did not hand out is destroyed.
    void Kill(Engine::GameObject* obj);
    bool IsResponsibleForObject(const Engine::GameObject* obj) const;
    // Drops handed-out copies that were destroyed instead of given back (a car destroyed with its
    // scene, say): they are no longer out. Every hand-out and return does it first.
    void ForgetDestroyed();
    static void SetActiveSafe(Engine::GameObject* obj, bool value);
    // Tells every IPoolObject component on the instance and its active descendants, in hierarchy order.
    static void InvokeEvent(Engine::GameObject* instance, PoolEvent ev);

    const Engine::Template* Prefab() const { return prefab; }
    // The holder object under which parked copies live (null until the pool manager gives it one).
    Engine::Transform* Transform() const;
    void SetTransform(Engine::Transform* holder);

    const Engine::Template* prefab;
    int initialPoolsize;
    std::vector<Engine::Ref<Engine::GameObject>> pooledInstances;  // a stack: back() is the top
    std::vector<Engine::Ref<Engine::GameObject>> activeInstances;  // in hand-out order
    int count = 0;  // copies made on demand, for their names

private:
    Engine::GameObject* CreateCopy() const;
    void Park(Engine::GameObject* obj) const;

    Engine::Ref<Engine::GameObject> _holder;
};
