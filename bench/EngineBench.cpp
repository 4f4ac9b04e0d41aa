// Frame costs of the engine: idle objects, routines and tweens, and the physics step.
// Each benchmark reports "allocs/frame", the heap allocations one frame makes once the scene runs,
// counted by the replacement of operator new below (this executable only).
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Task.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Out of line, so that the compiler never sees free() meet a pointer from operator new.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Engine;

constexpr float kFrame = 1.f / 60.f;

// Runs the timed loop and reports the allocations per frame.
template <class Body>
void RunFrames(benchmark::State& state, Body&& frame) {
    // Warm-up: everything the scene set up has started (delays of up to 0.1 s are over).
    for (int i = 0; i < 10; ++i) frame();
    const long before = g_allocations.load();
    for (auto _ : state) frame();
    const long made = g_allocations.load() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}

void WorldStepIdleObjects(benchmark::State& state) {
    World world;
    for (int i = 0; i < 10000; ++i) world.CreateGameObject("Idle");
    RunFrames(state, [&] { world.Step(kFrame); });
}
BENCHMARK(WorldStepIdleObjects)->Unit(benchmark::kMicrosecond);

Task<> EveryFrame() {
    for (;;) {
        const bool cancelled = co_await NextFrame();
        (void)cancelled;
    }
}

void StartTasks(int count) {
    for (int i = 0; i < count; ++i) EveryFrame().Forget();
}

// Endless yoyo moves on separate objects, as the game's idle animations run.
void StartMoves(World& world, int count) {
    for (int i = 0; i < count; ++i) {
        Transform& t = world.CreateGameObject("Tweened")->GetTransform();
        Tweens::LocalMove(t, {1.f, 0.f, static_cast<float>(i)}, 0.5f + 0.001f * static_cast<float>(i % 100))
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo);
    }
}

// The passenger's breathing: a sequence of one scale, looping back and forth.
void StartBreathing(World& world, int count) {
    for (int i = 0; i < count; ++i) {
        Transform& t = world.CreateGameObject("Passenger")->GetTransform();
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::Scale(t, Vector3{0.95f, 1.05f, 1.f}, 0.75f).SetEase(Ease::InOutSine));
        s.SetLoops(-1, LoopType::Yoyo).SetDelay(0.001f * static_cast<float>(i % 100));
    }
}

void FrameWithTasks(benchmark::State& state) {
    World world;
    StartTasks(static_cast<int>(state.range(0)));
    RunFrames(state, [&] { world.Step(kFrame); });
}
BENCHMARK(FrameWithTasks)->Arg(5000)->Unit(benchmark::kMicrosecond);

void FrameWithTweens(benchmark::State& state) {
    World world;
    StartMoves(world, static_cast<int>(state.range(0)));
    RunFrames(state, [&] { world.Step(kFrame); });
}
BENCHMARK(FrameWithTweens)->Arg(2000)->Unit(benchmark::kMicrosecond);

void FrameWithBreathingSequences(benchmark::State& state) {
    World world;
    StartBreathing(world, static_cast<int>(state.range(0)));
    RunFrames(state, [&] { world.Step(kFrame); });
}
BENCHMARK(FrameWithBreathingSequences)->Arg(2000)->Unit(benchmark::kMicrosecond);

void FrameWithTasksAndTweens(benchmark::State& state) {
    World world;
    StartTasks(5000);
    StartMoves(world, 2000);
    RunFrames(state, [&] { world.Step(kFrame); });
}
BENCHMARK(FrameWithTasksAndTweens)->Unit(benchmark::kMicrosecond);

// 200 boxes on a grid; 10 of them are bodies with trigger colliders (the way cars are built) that
// move every step, sweeping across their neighbours so contacts begin and end.
void PhysicsStepTenMovingOfTwoHundred(benchmark::State& state) {
    World world;
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 200; ++i) {
        GameObject* o = world.CreateGameObject("Box");
        o->GetTransform().SetPosition({static_cast<float>(i % 20) * 2.f, 0.f, static_cast<float>(i / 20) * 2.f});
        BoxCollider* c = o->AddComponent<BoxCollider>();
        c->Size = {1.5f, 1.f, 1.5f};
        if (i % 20 == 0) {
            c->IsTrigger = true;
            bodies.push_back(o->AddComponent<Rigidbody>());
        }
    }
    world.Step(kFrame);
    long step = 0;
    RunFrames(state, [&] {
        const float x = static_cast<float>(step++ % 400) * 0.1f;  // back and forth along the row
        for (Rigidbody* b : bodies) {
            const Vector3 p = b->Position();
            b->MovePosition({x, p.y, p.z});
        }
        world.Physics().Step(0.02f);
    });
}
BENCHMARK(PhysicsStepTenMovingOfTwoHundred)->Unit(benchmark::kMicrosecond);

}  // namespace
