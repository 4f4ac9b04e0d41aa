/*
 * Interpolates a rectangle's size, reusing the object's tweener and reaching the rectangle through
 * a cached reference.
 */
#include "app/Screens/TweenRectTran.h"

#include "engine/GameObject.h"
#include "engine/Ui/RectTransform.h"

namespace Pemmel::UI {

TweenRectTran* TweenRectTran::Begin(Engine::GameObject& go, const float duration, const Engine::Vector2& pos) {
    // Tested before anything is added, so an object without a rectangle is left unchanged.
    if (!go.GetComponent<Engine::RectTransform>()) return nullptr;
    TweenRectTran* tween = go.GetComponent<TweenRectTran>();
    if (!tween) tween = go.AddComponent<TweenRectTran>();
    // Reading the size now lets a restart in mid-tween go on from the size on screen.
    tween->From = tween->Value();
    tween->To = pos;
    tween->Restart(duration);
    return tween;
}

TweenRectTran* TweenRectTran::Begin(Engine::GameObject& go, const float duration, const Engine::Vector2& pos,
                                    bool /*worldSpace*/) {
    return Begin(go, duration, pos);
}

Engine::RectTransform* TweenRectTran::Rect() const {
    // Looked up on first use, and again if the cached reference has become empty.
    if (!_rect) _rect = GetComponent<Engine::RectTransform>();
    return _rect.Get();
}

Engine::Vector2 TweenRectTran::Value() const {
    const Engine::RectTransform* rect = Rect();
    return rect ? rect->Size() : Engine::Vector2{0.f};
}

void TweenRectTran::SetValue(const Engine::Vector2& size) {
    Engine::RectTransform* rect = Rect();
    if (!rect) return;
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, size.x);
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, size.y);
    if (Engine::RectTransform* parent = rect->ParentRect()) parent->RefreshTree();
}

// From 200 by 100 to 300 by 50, a factor of 0.5 gives 250 by 75.
void TweenRectTran::OnUpdate(const float factor, bool /*isFinished*/) { SetValue(From * (1.f - factor) + To * factor); }

}  // namespace Pemmel::UI
