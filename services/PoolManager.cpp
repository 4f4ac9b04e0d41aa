/*
 * Routes spawn and return requests to one pool per template, keyed by the template's address.
 * Spawn looks the pool up and registers an empty one when there is none; Kill asks the registered
 * pools in turn which of them handed the object out. Start fills the preload pools and sets
 * isInitialized only after the last of them.
 */
#include "services/PoolManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <utility>

PoolManager* PoolManager::Instance() {
    if (PoolManager* stored = instance.Get()) return stored;
    Engine::World& world = Engine::World::Current();
    if (PoolManager* found = world.FindObjectOfType<PoolManager>()) {
        instance = found;
        return found;
    }
    Engine::GameObject* const go = world.CreateGameObject("GeneratedPoolManager");
    world.DontDestroyOnLoad(go);
    PoolManager* const created = go->AddComponent<PoolManager>();
    // Stored here too: while a scene or template is being built, Awake runs only once that build ends.
    instance = created;
    return created;
}

void PoolManager::Awake() {
    // Unconditional, so the manager that wakes last is the one Instance() returns from then on.
    instance = this;
    isInitialized = false;
}

void PoolManager::Start() {
    PreloadPools();
    isInitialized = true;
}

void PoolManager::PreloadPools() {
    for (const PreloadPool& entry : preloadPools) {
        // An entry left without a template in the scene must not keep start-up waiting forever.
        if (!entry.prefab) {
            Engine::Log::Warning("PoolManager: a preload entry has no template; skipped");
            continue;
        }
        AddNewPool(std::make_unique<Pool>(entry.prefab, entry.preloadAmount));
    }
}

Pool* PoolManager::FindPool(const Engine::Template* prefab) const {
    const auto it = _poolIndex.find(prefab);
    // Stored positions stay valid because the registry only appends or replaces in place; nothing
    // is erased.
    return it == _poolIndex.end() ? nullptr : currentPools[it->second].get();
}

Pool& PoolManager::AddNewPool(std::unique_ptr<Pool> pool) {
    // Taken before the moves below: they empty the pointer, but the Pool itself stays at the same
    // address.
    Pool& added = *pool;
    // A replaced pool is dropped from the registry only; its holder and copies stay in the scene.
    if (const auto it = _poolIndex.find(added.prefab); it != _poolIndex.end()) {
        currentPools[it->second] = std::move(pool);
    } else {
        // The size before push_back is the slot the new pool is about to take.
        _poolIndex.emplace(added.prefab, currentPools.size());
        currentPools.push_back(std::move(pool));
    }
    const std::string holderName = added.prefab ? added.prefab->Name() : std::string("None");
    Engine::GameObject* const holder =
        GetWorld().CreateGameObject(holderName, &Instance()->GetGameObject().GetTransform());
    // The holder must be set before InitPool, which parks its copies under it.
    added.SetTransform(&holder->GetTransform());
    added.InitPool();
    return added;
}

Engine::GameObject* PoolManager::Spawn(const Engine::Template* prefab, const Engine::Vector3& position,
                                       const Engine::Quaternion& rotation, Engine::Transform* parent) {
    if (!instance) instance = this;
    if (!prefab) {
        Engine::Log::Error("PoolManager: Spawn called without a template");
        return nullptr;
    }
    Pool* pool = FindPool(prefab);
    if (!pool) pool = &AddNewPool(std::make_unique<Pool>(prefab, 0));  // an on-demand pool starts empty
    // The zero scale stands for (1, 1, 1); the two false flags make position and rotation world
    // values, and true hands the copy out active.
    return pool->Spawn(position, rotation, Engine::Vec3::Zero, parent, false, false, true);
}

void PoolManager::Kill(Engine::GameObject* obj, bool surpassWarning) {
    (void)surpassWarning;
    // Runs ahead of the early return, so even a call with null clears destroyed copies from the
    // pools' lists.
    for (const auto& pool : currentPools) pool->ForgetDestroyed();
    if (!obj || obj->IsDestroyed() || !obj->ActiveInHierarchy()) return;
    for (const auto& pool : currentPools) {
        if (pool->IsResponsibleForObject(obj)) {
            pool->Kill(obj);
            return;
        }
    }
    obj->World().Destroy(obj);
}
