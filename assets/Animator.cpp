/*
 * Turns a named clip of the controller into one tween sequence on the object's transform and keeps
 * that sequence so it can be killed. SetController and Play both go through Stop before anything
 * new starts, so at most one sequence is held.
 */
#include "assets/Animator.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace Morrow::Addressables {

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    Stop();
    RuntimeAnimatorController = std::move(controller);
    if (!DefaultClip.empty()) Play(DefaultClip);
}

bool Animator::Play(const std::string& clip) {
    const AnimationClip* c = RuntimeAnimatorController ? RuntimeAnimatorController->Find(clip) : nullptr;
    // An unknown clip returns before Stop, so whatever is playing goes on undisturbed.
    if (!c) return false;
    Stop();
    Engine::Transform& t = GetGameObject().GetTransform();
    _sequence = Engine::Tweens::NewSequence();
    for (const AnimationStep& step : c->Steps) {
        Engine::Tween tween = step.Target == AnimationStep::Property::Position ? Engine::Tweens::LocalMove(t, step.To, step.Duration)
                              : step.Target == AnimationStep::Property::Rotation
                                  ? Engine::Tweens::LocalRotate(t, step.To, step.Duration)
                                  : Engine::Tweens::Scale(t, step.To, step.Duration);
        tween.SetEase(step.Curve);
        _sequence.Append(tween);
    }
    _sequence.SetLoops(c->Loops, c->Yoyo ? Engine::LoopType::Yoyo : Engine::LoopType::Restart);
    _sequence.SetTarget(Engine::Ref<Engine::Object>(&GetGameObject()));
    // Set after Stop, which clears it. A clip that ends by itself keeps its name here until the
    // next Stop.
    _playing = clip;
    return true;
}

void Animator::Stop() {
    if (_sequence.IsActive()) _sequence.Kill();
    _sequence = {};
    _playing.clear();
}

}  // namespace Morrow::Addressables
