// The single entry point of object pooling: Spawn hands out a copy of a template (a car, a tunnel, an
// effect) at a place, Kill takes it back. One Pool per template, created on demand or filled in
// advance from preloadPools before the first frame of play; start-up waits for IsInitialized.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Template.h"
#include "services/Pool.h"

#include <memory>
#include <unordered_map>
#include <vector>

// A pool the scene asks to fill in advance.
struct PreloadPool {
    const Engine::Template* prefab = nullptr;
    int preloadAmount = 0;
};

class PoolManager : public Engine::Component {
public:
    // The live pool manager: the stored one, else one found in the scene, else a new persistent
    // object "GeneratedPoolManager" carrying one.
    static PoolManager* Instance();

    void Awake() override;
    void Start() override;

    // A copy of `prefab` at the world position and rotation, child of `parent` (null: the scene root),
    // local scale (1, 1, 1), active. Null (with an error line) for a null template.
    Engine::GameObject* Spawn(const Engine::Template* prefab, const Engine::Vector3& position,
                              const Engine::Quaternion& rotation, Engine::Transform* parent = nullptr);
    // Takes `obj` back into the pool that handed it out; an object no pool knows is destroyed.
    // An object that is gone or not active in the hierarchy is left alone (a second Kill is harmless).
    // Callers that keep an object across frames pass Ref::Get(), which is null once it is gone.
    // surpassWarning is accepted for callers that pass it and changes nothing.
    void Kill(Engine::GameObject* obj, bool surpassWarning = false);
    // Registers the pool under its template (replacing an earlier one), gives it a holder object named
    // like the template under the pool manager, and fills it.
    Pool& AddNewPool(std::unique_ptr<Pool> pool);
    bool IsInitialized() const { return isInitialized; }

    // The registered pool of a template, or null.
    Pool* FindPool(const Engine::Template* prefab) const;

    // Set in the scene before the first frame.
    std::vector<PreloadPool> preloadPools;

private:
    void PreloadPools();

    static inline Engine::Ref<PoolManager> instance;
    // Registry in registration order (a replaced pool keeps its place), with an index by template.
    std::vector<std::unique_ptr<Pool>> currentPools;
    std::unordered_map<const Engine::Template*, size_t> _poolIndex;
    bool isInitialized = false;
};
