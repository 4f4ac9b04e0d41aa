#include "vehicles/PooledEffect.h"

#include "services/PoolManager.h"

void PooledEffect::OnSpawn() {
    if (Engine::ParticleSystem* particles = _particles.Get()) particles->Play();
    ReturnLater(_generation).Forget();
}

Engine::Task<> PooledEffect::ReturnLater(int generation) {
    co_await Engine::Delay(Lifetime);
    // Taken back early (the next level's set-up): this hand-out is over already.
    if (generation != _generation) co_return;
    if (Engine::ParticleSystem* particles = _particles.Get()) particles->Stop();
    PoolManager::Instance()->Kill(&GetGameObject(), false);
}
