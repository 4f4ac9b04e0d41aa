/*
 * Interpolates an object's position, reusing the tweener already on the object so that a new move
 * replaces the running one.
 */
#include "app/Screens/TweenPosition.h"

#include "engine/GameObject.h"

namespace Pemmel::UI {

TweenPosition* TweenPosition::Begin(Engine::GameObject& go, const float duration, const Engine::Vector3& pos,
                                    const bool worldSpace) {
    TweenPosition* tween = go.GetComponent<TweenPosition>();
    if (!tween) tween = go.AddComponent<TweenPosition>();
    // Set before Value() is called, because it picks the space in which the start is measured; pos
    // must be in the same space.
    tween->WorldSpace = worldSpace;
    tween->From = tween->Value();
    tween->To = pos;
    tween->Restart(duration);
    return tween;
}

Engine::Vector3 TweenPosition::Value() const {
    return WorldSpace ? GetTransform().Position() : GetTransform().LocalPosition();
}

void TweenPosition::SetValue(const Engine::Vector3& value) {
    if (WorldSpace) {
        GetTransform().SetPosition(value);
    } else {
        GetTransform().SetLocalPosition(value);
    }
}

// A factor of 0.25 gives three quarters of From plus a quarter of To.
void TweenPosition::OnUpdate(const float factor, bool /*isFinished*/) { SetValue(From * (1.f - factor) + To * factor); }

}  // namespace Pemmel::UI
