/*
 * Hands out copies of one prefab and takes them back, so that objects are reused rather than made
 * and destroyed each time. InitPool fills pooledInstances with parked, inactive copies; Spawn
 * takes one from the back, or makes one when none is left, places it and moves it to
 * activeInstances; Kill reverses that. Events reach the IPoolObject components in a copy's active
 * branches, so the order of activation and notification decides who hears them.
 */
#include "services/Pool.h"

#include "engine/Component.h"
#include "engine/World.h"
#include "services/IPoolObject.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Parked copies sit at the holder's origin, unrotated and at their own size, so that a later
// hand-out starts from the same pose however the copy was left.
void ResetLocalPose(Engine::Transform& t) {
    t.SetLocalPosition(Engine::Vec3::Zero);
    t.SetLocalScale(Engine::Vec3::One);
    t.SetLocalEulerAngles(Engine::Vec3::Zero);
}

// Target points into the component that Owner tracks, so it may be used only while Owner still
// refers to a live object.
struct Receiver {
    Engine::Ref<Engine::Component> Owner;
    IPoolObject* Target;
};

void CollectReceivers(Engine::GameObject& o, std::vector<Receiver>& out) {
    if (!o.ActiveInHierarchy()) return;  // an inactive branch is skipped with everything below it
    for (const auto& c : o.Components()) {
        if (c->IsDestroyed()) continue;
        if (auto* target = dynamic_cast<IPoolObject*>(c.get())) out.push_back({Engine::Ref<Engine::Component>(c.get()), target});
    }
    for (Engine::Transform* child : o.GetTransform().Children()) CollectReceivers(child->GetGameObject(), out);
}

}  // namespace

Pool::Pool(const Engine::Template* prefab, int initialPoolsize) : prefab(prefab), initialPoolsize(initialPoolsize) {}

Engine::Transform* Pool::Transform() const {
    Engine::GameObject* holder = _holder.Get();
    return holder ? &holder->GetTransform() : nullptr;
}

// Copies already parked under the former holder are not moved.
void Pool::SetTransform(Engine::Transform* holder) {
    _holder = holder ? &holder->GetGameObject() : nullptr;
}

// Dereferences prefab unchecked; InitPool and Spawn test it first.
Engine::GameObject* Pool::CreateCopy() const {
    // Copies are made in the holder's world; a pool not yet given a holder uses the running world.
    Engine::GameObject* holder = _holder.Get();
    Engine::World& world = holder ? holder->World() : Engine::World::Current();
    return world.Instantiate(*prefab);
}

void Pool::Park(Engine::GameObject* obj) const {
    obj->GetTransform().SetParent(Transform(), false);
    ResetLocalPose(obj->GetTransform());
}

void Pool::InitPool() {
    pooledInstances.clear();
    activeInstances.clear();
    if (!prefab) return;
    // A negative size is raised to 0 before the cast, since -1 as size_t would ask for an enormous
    // reservation; the loop then makes nothing.
    pooledInstances.reserve(static_cast<size_t>(std::max(initialPoolsize, 0)));
    for (int i = 0; i < initialPoolsize; ++i) {
        Engine::GameObject* copy = CreateCopy();
        Park(copy);
        // Sent before SetActive(false), because CollectReceivers skips inactive objects.
        InvokeEvent(copy, PoolEvent::Despawn);
        copy->SetActive(false);
        pooledInstances.emplace_back(copy);
    }
}

Engine::GameObject* Pool::Spawn(const Engine::Vector3& position, const Engine::Quaternion& rotation,
                                const Engine::Vector3& scale, Engine::Transform* parent, bool useLocalPosition,
                                bool useLocalRotation, bool isActive) {
    if (!prefab) return nullptr;
    ForgetDestroyed();
    // A parked copy destroyed behind the pool's back (its holder went with an unloaded scene) is
    // dropped rather than handed out.
    while (!pooledInstances.empty() && !pooledInstances.back()) pooledInstances.pop_back();
    if (pooledInstances.empty()) {
        Engine::GameObject* copy = CreateCopy();
        copy->SetName(copy->Name() + std::to_string(count));
        ++count;
        InvokeEvent(copy, PoolEvent::Create);
        pooledInstances.emplace_back(copy);
    }
    Engine::GameObject* const instance = pooledInstances.back().Get();
    // Taken off the list before any activation or OnSpawn code runs, so a nested Spawn cannot hand
    // out the same copy.
    pooledInstances.pop_back();

    Engine::Transform& t = instance->GetTransform();
    // The parent goes first: a world position or rotation set below has to be worked out against
    // the final parent.
    t.SetParent(parent, false);
    if (useLocalPosition) {
        t.SetLocalPosition(position);
    } else {
        t.SetPosition(position);
    }
    if (useLocalRotation) {
        t.SetLocalRotation(rotation);
    } else {
        t.SetRotation(rotation);
    }
    // A scale shorter than about 1e-5 counts as not given: (0, 0, 0) becomes One, while (0.001, 0,
    // 0), with a squared length of 1e-6, is kept.
    const bool zeroScale = glm::dot(scale, scale) < 1e-10f;
    t.SetLocalScale(zeroScale ? Engine::Vec3::One : scale);
    SetActiveSafe(instance, isActive);
    // Listed before OnSpawn, so a handler that kills its own object finds it here and parks it.
    // With isActive false, OnSpawn reaches no component.
    activeInstances.emplace_back(instance);
    InvokeEvent(instance, PoolEvent::Spawn);
    return instance;
}

void Pool::ForgetDestroyed() {
    std::erase_if(activeInstances, [](const Engine::Ref<Engine::GameObject>& r) { return !r.Get(); });
}

void Pool::Kill(Engine::GameObject* obj) {
    ForgetDestroyed();
    if (!obj || obj->IsDestroyed()) return;
    const auto it = std::find_if(activeInstances.begin(), activeInstances.end(),
                                 [obj](const Engine::Ref<Engine::GameObject>& r) { return r.Get() == obj; });
    // An object not currently handed out by this pool is destroyed, which includes a copy that is
    // already parked.
    if (it == activeInstances.end()) {
        obj->World().Destroy(obj);
        return;
    }
    const auto index = it - activeInstances.begin();
    InvokeEvent(obj, PoolEvent::Despawn);
    Park(obj);
    pooledInstances.emplace_back(obj);
    activeInstances.erase(activeInstances.begin() + index);
    SetActiveSafe(obj, false);
}

bool Pool::IsResponsibleForObject(const Engine::GameObject* obj) const {
    // Without this test null would match an entry whose object has been destroyed, as this method
    // does not prune the list.
    if (!obj) return false;
    return std::any_of(activeInstances.begin(), activeInstances.end(),
                       [obj](const Engine::Ref<Engine::GameObject>& r) { return r.Get() == obj; });
}

void Pool::SetActiveSafe(Engine::GameObject* obj, bool value) {
    // Compares the object's own flag, not whether its parents are active.
    if (obj && obj->ActiveSelf() != value) obj->SetActive(value);
}

void Pool::InvokeEvent(Engine::GameObject* instance, PoolEvent ev) {
    if (!instance) return;
    // Collect first, then call: a handler may re-parent, deactivate or destroy parts of the tree.
    std::vector<Receiver> receivers;
    CollectReceivers(*instance, receivers);
    for (const Receiver& r : receivers) {
        if (!r.Owner) continue;  // destroyed by an earlier handler
        switch (ev) {
            case PoolEvent::Spawn: r.Target->OnSpawn(); break;
            case PoolEvent::Despawn: r.Target->OnDespawn(); break;
            case PoolEvent::Create: r.Target->OnCreated(); break;
        }
    }
}
