// A short effect handed out by the object pool (the impact of a bump): it plays its particles when it
// is handed out and gives itself back to the pool when they are done.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Task.h"
#include "services/IPoolObject.h"

class PooledEffect : public Engine::Component, public IPoolObject {
public:
    // Seconds the effect stays out before it returns to the pool.
    float Lifetime = 0.5f;

    void Setup(Engine::ParticleSystem* particles, float lifetime) {
        _particles = particles;
        Lifetime = lifetime;
    }

    void OnSpawn() override;
    void OnDespawn() override { ++_generation; }
    void OnCreated() override {}

private:
    Engine::Task<> ReturnLater(int generation);

    Engine::Ref<Engine::ParticleSystem> _particles;
    int _generation = 0;
};
