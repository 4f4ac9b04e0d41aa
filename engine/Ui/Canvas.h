// The root of a user-interface tree: maps the layout's canvas units to window pixels and orders whole
// trees by a sorting order (higher is drawn on top and takes presses first).
//
// The layout is written for a reference resolution (1080 x 1920, portrait). The canvas scales it to the
// window, whose size the game passes every frame through SetScreenSize (or UiSystem::SetScreenSize):
//   MatchWidthOrHeight  scale = 2^lerp(log2(w / refW), log2(h / refH), Match); 0 keeps the width,
//                       1 keeps the height, between blends them.
//   Expand (default)    the smaller of the two ratios: the reference area always fits in the window,
//                       which is matching the width on windows taller than 9:16 and the height on
//                       wider ones, so nothing of the 9:16 layout is ever cut off.
//   Shrink              the larger ratio: the reference area covers the window.
//   ConstantPixelSize   scale = ConstantScale, whatever the window.
// The canvas's own object gets (or keeps) a RectTransform the size of the window in canvas units;
// its Transform sits at the window's centre with the scale factor as its scale, so world positions of
// UI objects are window pixels.
//
// A canvas inside another canvas's tree is laid out as an ordinary rectangle of its parent; with
// OverrideSorting it is drawn (and hit) as its own layer with its own SortingOrder.
// Limits: screen-space canvases only; the canvas object should be a root (or sit under unscaled
// parents). Depends on RectTransform, Component, Transform.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace Engine {

class RectTransform;

class Canvas : public Component {
public:
    enum class ScaleMode { MatchWidthOrHeight, Expand, Shrink, ConstantPixelSize };

    int SortingOrder = 0;
    bool OverrideSorting = false;  // nested canvases only
    Vector2 ReferenceResolution{1080.f, 1920.f};
    ScaleMode Mode = ScaleMode::Expand;
    float Match = 0.5f;         // MatchWidthOrHeight: 0 width, 1 height
    float ConstantScale = 1.f;  // ConstantPixelSize

    // Window size in pixels; relays out the tree when the scale or size changes.
    void SetScreenSize(float width, float height);
    Vector2 ScreenSize() const { return _screen; }
    // Window pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas rectangle in canvas units (the window divided by the scale factor).
    Vector2 Size() const;
    // No canvas among the ancestors: this canvas owns its scale and position.
    bool IsRootCanvas() const;
    // The canvas that orders this one: itself when root or overriding, else the nearest one above.
    Canvas* SortingCanvas();
    RectTransform& Rect();

    // Re-applies the window size to the root Transform and rectangle (after a change of Mode, Match,
    // ReferenceResolution or ConstantScale); relays out the tree if anything moved.
    void ApplyScreen();

    void Awake() override;
    void OnDestroy() override;

private:
    Vector2 _screen{540.f, 960.f};
    float _appliedScale = 0.f;
    Vector2 _appliedScreen{0.f, 0.f};
    RectTransform* _rect = nullptr;
};

}  // namespace Engine
