// Lays out, draws and hit-tests every active canvas of a world.
//
// Layout: the window size goes to every root canvas, then each tree is refreshed from the top (aspect
// fitters first, then the rectangle), so outside moves of Transforms are read back and parents'
// new sizes reach their children in the same frame.
// Render: canvases in sorting order (ties: creation order), each tree depth first in child order, so
// later siblings are drawn over earlier ones; each active Graphic emits its quads into the DrawList2D
// (glyph quads included), with canvas-group alpha, the tint of the control that targets it and the
// pressed-scale of the controls above it applied.
// Raycast: the reverse of the draw order — topmost canvas first, then the last drawn graphic first;
// only graphics with RaycastTarget under canvas groups that block raycasts count; a graphic is hit
// inside its laid-out rectangle (the pressed-scale animation does not move hit areas).
//
// The game calls SetScreenSize each frame and Render in the render phase; the event system raycasts
// in the input phase. Limits: no clipping masks; quads are axis-aligned. Depends on World, Canvas,
// RectTransform, Graphic, Selectable, CanvasGroup, AspectFitter.
#pragma once

#include "engine/Math.h"
#include "engine/Render/DrawList2D.h"

#include <optional>
#include <vector>

namespace Engine {

class World;
class GameObject;
class Canvas;
class Graphic;
class Selectable;

struct UiRaycastHit {
    Graphic* Target = nullptr;
    Canvas* Layer = nullptr;  // the canvas that orders it
    Rect ScreenRect;
};

class UiSystem {
public:
    explicit UiSystem(World& world) : _world(&world) {}

    // The window size in pixels, passed to every root canvas from now on.
    void SetScreenSize(float width, float height);
    Vector2 ScreenSize() const { return _screen; }

    void Layout();
    void Render(DrawList2D& out);
    // Every graphic under the point, topmost first.
    std::vector<UiRaycastHit> RaycastAll(const Vector2& screenPoint);
    std::optional<UiRaycastHit> Raycast(const Vector2& screenPoint);
    // Every active graphic in the order it is drawn, bottom first.
    std::vector<Graphic*> GraphicsInDrawOrder();
    // The canvases that order whole layers (roots and overriding nested ones), bottom first.
    std::vector<Canvas*> LayersInDrawOrder() const;

private:
    struct Item {
        Graphic* Target;
        Rect Hit;
        Rect Draw;
        Vector2 PixelsPerUnit;
        float Alpha;
        bool Blocks;
    };
    struct Affine {  // uniform scale about a point then offset: x -> K x + O
        float K = 1.f;
        Vector2 O{0.f, 0.f};
    };
    struct WalkState {
        float Alpha = 1.f;
        bool Blocks = true;
        Affine Visual;
    };
    void LayoutTree(GameObject& object);
    void Collect(Canvas& layer, std::vector<Item>& items, std::vector<Selectable*>& selectables) const;
    void Walk(GameObject& object, const Canvas& layer, WalkState state, std::vector<Item>& items,
              std::vector<Selectable*>& selectables) const;

    World* _world;
    Vector2 _screen{0.f, 0.f};
    bool _hasScreen = false;
};

}  // namespace Engine
