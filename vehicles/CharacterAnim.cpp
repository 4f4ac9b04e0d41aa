/*
 * Runs an endless squash tween on the component's own transform and lends the same tween to other
 * callers through the static Breathe, where whoever receives the handle must kill it to stop the
 * motion.
 */
#include "vehicles/CharacterAnim.h"

#include "engine/Random.h"
#include "engine/Transform.h"

void CharacterAnim::Start() {
    if (_audtoPlay) StartIdleAnimation();
}

Engine::Tween CharacterAnim::Breathe(Engine::Transform& target) {
    Engine::Random& random = Engine::Random::Shared();
    const float duration = random.Range(0.5f, 1.f);
    const float delay = random.Range(0.f, 0.1f);
    Engine::Sequence breathing = Engine::Tweens::NewSequence();
    breathing.Append(
        Engine::Tweens::Scale(target, Engine::Vector3{0.95f, 1.05f, 1.f}, duration).SetEase(Engine::Ease::InOutSine));
    breathing.SetLoops(-1, Engine::LoopType::Yoyo);
    breathing.SetDelay(delay);
    breathing.SetAmbient();  // a board left alone stops breathing until the next touch
    return breathing;
}

void CharacterAnim::StartIdleAnimation() {
    // Assigning below drops the old handle, so a tween still running is killed first; otherwise
    // two would drive one scale.
    if (idleTween.IsActive()) idleTween.Kill();
    idleTween = Breathe(GetTransform());
}

void CharacterAnim::StopIdleAnimation() {
    if (idleTween.IsActive()) idleTween.Kill();
    idleTween = Engine::Tween();
}
