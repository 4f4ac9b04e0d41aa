// The UI kit's size tweener: moves a rectangle's width and height from From to To. Each applied size
// is written along both axes keeping the current anchors, and the parent rectangle is laid out again
// at once, so siblings that depend on it follow in the same frame.
// Depends on UITweener, RectTransform.
#pragma once

#include "app/Screens/UITweener.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Engine {
class GameObject;
class RectTransform;
}  // namespace Engine

namespace Pemmel::UI {

class TweenRectTran : public UITweener {
public:
    Engine::Vector2 From{0.f};  // width, height
    Engine::Vector2 To{0.f};

    // Starts (or restarts) the tweener on `go` from its current size to `pos` (width, height); with
    // duration <= 0 the end size is applied in this call. Null when `go` has no rectangle.
    static TweenRectTran* Begin(Engine::GameObject& go, float duration, const Engine::Vector2& pos);
    // The world-space flag means nothing for a size; kept for callers of the position tweener's form.
    static TweenRectTran* Begin(Engine::GameObject& go, float duration, const Engine::Vector2& pos, bool worldSpace);

    Engine::Vector2 Value() const;
    void SetValue(const Engine::Vector2& size);

    void SetStartToCurrentValue() { From = Value(); }
    void SetEndToCurrentValue() { To = Value(); }
    void SetCurrentValueToStart() { SetValue(From); }
    void SetCurrentValueToEnd() { SetValue(To); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    Engine::RectTransform* Rect() const;

    mutable Engine::Ref<Engine::RectTransform> _rect;
};

}  // namespace Pemmel::UI
