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
//
// World space (Space = WorldSpace): labels and buttons that belong to things on the board (a tunnel's
// count, the passenger count, the helicopter's button). The canvas object stays a root of the UI, but
// it stands where WorldTarget's position plus WorldOffset is seen by the main camera, always facing the
// camera: its rectangle is ReferenceResolution canvas units, centred on that point, and one canvas unit
// is WorldUnitsPerCanvasUnit world units, so the label grows and shrinks with the board; never below
// MinPixelsPerCanvasUnit, so it stays readable in a small window. It is not drawn while its target is
// inactive (a pooled tunnel) or behind the camera, and it goes away when its target is destroyed.
// World canvases are drawn before every screen canvas (they lie on the board), by sorting order,
// then far ones first.
// Limits: the canvas object should be a root (or sit under unscaled parents).
// Depends on RectTransform, Component, Transform; the main Camera for world space.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Engine {

class RectTransform;

class Canvas : public Component {
public:
    enum class ScaleMode { MatchWidthOrHeight, Expand, Shrink, ConstantPixelSize };
    enum class RenderSpace { Screen, World };

    int SortingOrder = 0;
    bool OverrideSorting = false;  // nested canvases only
    Vector2 ReferenceResolution{1080.f, 1920.f};
    ScaleMode Mode = ScaleMode::Expand;
    float Match = 0.5f;         // MatchWidthOrHeight: 0 width, 1 height
    float ConstantScale = 1.f;  // ConstantPixelSize
    // A root screen canvas lays itself out above the band the world keeps free at the bottom of the
    // window (World::ScreenBottomInset, where an anchored banner stands), keeping its scale; canvases
    // that cover the whole window whatever stands there (full-screen adverts, the banner itself) set this.
    bool IgnoreScreenInset = false;

    // World space (see above).
    RenderSpace Space = RenderSpace::Screen;
    Ref<GameObject> WorldTarget;
    Vector3 WorldOffset{0.f, 0.f, 0.f};
    float WorldUnitsPerCanvasUnit = 0.01f;
    float MinPixelsPerCanvasUnit = 0.f;
    bool IsWorldSpace() const { return Space == RenderSpace::World; }
    // Where the last layout put a world canvas; false while it is not shown.
    bool WorldVisible() const { return _worldVisible; }
    float WorldDepth() const { return _worldDepth; }
    // Places a world canvas: its centre at `screenPoint` (pixels), `pixelsPerUnit` window pixels per
    // canvas unit, `depth` along the camera's view. Called by the UI system's layout.
    void PlaceInWorld(const Vector2& screenPoint, float pixelsPerUnit, float depth, bool visible);

    // Window size in pixels; relays out the tree when the scale or size changes.
    void SetScreenSize(float width, float height);
    Vector2 ScreenSize() const { return _screen; }
    // Window pixels kept free under this canvas (0 unless the world keeps a band free).
    float BottomInset() const;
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
    Vector2 _worldPoint{0.f, 0.f};
    float _worldScale = 1.f;
    float _worldDepth = 0.f;
    bool _worldVisible = false;
    float _appliedScale = 0.f;
    Vector2 _appliedScreen{0.f, 0.f};
    float _appliedInset = 0.f;
    RectTransform* _rect = nullptr;
};

}  // namespace Engine
