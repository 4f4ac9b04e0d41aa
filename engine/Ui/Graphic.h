// Base of everything a canvas draws (Image, Text): a colour, whether it takes presses, and the step
// that turns its rectangle into quads of the frame's DrawList2D.
//
// The colour a graphic is drawn with is its own Color times the tint of the control that targets it
// (a button greys its graphic while not interactable and darkens it while pressed) times the alpha of
// the canvas groups above it. The tint is kept apart from Color so game code that sets a colour and a
// control that tints it never overwrite each other.
//
// Limits: a graphic draws only on an object with a RectTransform under an active canvas.
// Depends on Component, RectTransform, DrawList2D.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Render/DrawList2D.h"

namespace Engine {

class RectTransform;

// What the UI system knows about one graphic when it draws it.
struct UiDrawContext {
    Rect ScreenRect;          // window pixels, bottom-left origin, every scale applied
    float CanvasScale = 1.f;  // window pixels per canvas unit of the root canvas, without local scales
    Vector2 PixelsPerUnit{1.f, 1.f};  // window pixels per canvas unit of this rectangle, every scale applied
    float Alpha = 1.f;        // product of the canvas-group alphas above the graphic
    Rect Clip;                // zero size: no clipping
};

class Graphic : public Component {
public:
    Vector4 Color{1.f, 1.f, 1.f, 1.f};
    bool RaycastTarget = true;  // takes presses (and keeps them from the board)

    void SetAlpha(float alpha) { Color.w = alpha; }
    RectTransform* GetRectTransform() const;

    // Emits the graphic's quads.
    virtual void Populate(const UiDrawContext& context, DrawList2D& out) = 0;

    // Tint of the control that targets this graphic; desaturate turns its colour grey first.
    void SetStateTint(const Vector4& tint, bool desaturate);
    Vector4 StateTint() const { return _stateTint; }
    // `base` after the state tint and the context's alpha.
    Vector4 DrawColor(const Vector4& base, const UiDrawContext& context) const;

private:
    Vector4 _stateTint{1.f, 1.f, 1.f, 1.f};
    bool _desaturate = false;
};

}  // namespace Engine
