// Cost of handing out and taking back a pooled car against copying and freeing the template, and of
// Kill when many copies are out (it walks the handed-out list).
#include "engine/World.h"
#include "services/IPoolObject.h"
#include "services/PoolManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class ResetOnSpawn : public Engine::Component, public IPoolObject {
public:
    void OnSpawn() override { ++spawns; }
    void OnDespawn() override {}
    void OnCreated() override {}
    int spawns = 0;
};

// A car-like template: a root with a pool-aware component and a few parts.
const Engine::Template* RegisterCar(Engine::World& world) {
    return world.Templates().Register("Prefabs/Car", [](Engine::GameObject& root) {
        root.AddComponent<ResetOnSpawn>();
        for (const char* part : {"Body", "Seats", "Roof"}) root.World().CreateGameObject(part, &root.GetTransform());
    });
}

struct PoolScene {
    Engine::World world;
    const Engine::Template* car = RegisterCar(world);
    PoolManager* manager = nullptr;
    Engine::GameObject* lot = world.CreateGameObject("Cars");

    explicit PoolScene(int preload) {
        manager = world.CreateGameObject("PoolManager")->AddComponent<PoolManager>();
        manager->preloadPools = {{car, preload}};
        world.Step(1.f / 60.f);
    }
};

void BM_PoolSpawnKill(benchmark::State& state) {
    PoolScene scene(1);
    const Engine::Quaternion facing = Engine::Math::Euler(0.f, 90.f, 0.f);
    for (auto _ : state) {
        Engine::GameObject* o = scene.manager->Spawn(scene.car, {1.f, 0.f, 2.f}, facing, &scene.lot->GetTransform());
        scene.manager->Kill(o);
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_PoolSpawnKill);

// The work the pool saves: a fresh copy placed and destroyed (freed at the end of the frame).
void BM_InstantiateDestroy(benchmark::State& state) {
    PoolScene scene(0);
    const Engine::Quaternion facing = Engine::Math::Euler(0.f, 90.f, 0.f);
    for (auto _ : state) {
        Engine::GameObject* o = scene.world.Instantiate(*scene.car, {1.f, 0.f, 2.f}, facing, &scene.lot->GetTransform());
        scene.world.Destroy(o);
        scene.world.FlushDestroyed();
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_InstantiateDestroy);

// Spawn and kill one more car while `range(0)` are out: the newest is found at the end of the list.
void BM_PoolSpawnKillWithManyOut(benchmark::State& state) {
    const int out = static_cast<int>(state.range(0));
    PoolScene scene(out + 1);
    std::vector<Engine::GameObject*> handedOut;
    for (int i = 0; i < out; ++i) handedOut.push_back(scene.manager->Spawn(scene.car, {}, Engine::Math::Identity()));
    for (auto _ : state) {
        Engine::GameObject* o = scene.manager->Spawn(scene.car, {}, Engine::Math::Identity(), &scene.lot->GetTransform());
        scene.manager->Kill(o);
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_PoolSpawnKillWithManyOut)->Arg(16)->Arg(128)->Arg(1024);

}  // namespace
