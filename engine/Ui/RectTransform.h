// The rectangle of a user-interface object: anchors in the parent's rectangle, a pivot, an anchored
// position and a size delta, as the common engines define them.
//
//   size            = (AnchorMax - AnchorMin) * parentSize + SizeDelta
//   pivot (local)   = parentRectMin + lerp(AnchorMin, AnchorMax, Pivot) * parentSize + AnchoredPosition
// All values are canvas units (the reference resolution's pixels). The rectangle lives on the engine's
// object tree: the object's Transform keeps the pivot as its local position (x, y), so moves, scale
// tweens and world positions work on UI objects as on any other object, and the canvas's root transform
// maps canvas units to window pixels. When code or a tween moves the Transform, the move is read back
// into the anchored position the next time the rectangle is used; when the parent's size changes, the
// Transform is moved so the anchored position holds.
//
// Limits: rotation of UI objects is ignored (quads are axis-aligned); the z of the local position is
// left alone. A parent without a RectTransform counts as a zero-size rectangle at its origin.
// Depends on Component, GameObject, Transform; Canvas for the root rectangle.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Render/DrawList2D.h"

namespace Engine {

class Canvas;

class RectTransform : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    Vector2 AnchorMin() const { return _anchorMin; }
    Vector2 AnchorMax() const { return _anchorMax; }
    Vector2 Pivot() const { return _pivot; }
    Vector2 SizeDelta() const { return _sizeDelta; }
    Vector2 AnchoredPosition() const;

    void SetAnchorMin(const Vector2& v);
    void SetAnchorMax(const Vector2& v);
    void SetAnchors(const Vector2& min, const Vector2& max);
    void SetPivot(const Vector2& v);
    void SetSizeDelta(const Vector2& v);
    void SetAnchoredPosition(const Vector2& v);
    // Anchors to the parent's full area with no margin: the rectangle fills its parent.
    void Stretch();
    // Sets the size along one axis, keeping the anchors (the size delta takes the difference).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // Size in canvas units.
    Vector2 Size() const;
    // The rectangle in its own units, relative to the pivot.
    Rect LocalRect() const;
    // Window pixels, bottom-left origin, with the object's and its parents' scales applied.
    Rect ScreenRect() const;
    bool ContainsScreenPoint(const Vector2& p) const { return ScreenRect().Contains(p); }

    RectTransform* ParentRect() const;
    Vector2 ParentSize() const;
    // The root canvas this rectangle belongs to, or null.
    Canvas* GetCanvas() const;

    // Re-reads an outside move of the Transform and writes the layout back (this object only).
    void Refresh();
    // Refresh of this object and every descendant rectangle, parents first.
    void RefreshTree();

    void Awake() override { Refresh(); }

private:
    friend class Canvas;
    friend class UiSystem;
    void SyncFromTransform();
    void ApplyToTransform();
    // Refreshes the chain of ancestors from the top so this rectangle's Transform is current.
    void RefreshChain();
    // Screen rect from the current Transform, without refreshing.
    Rect ScreenRectNoRefresh() const;

    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _sizeDelta{100.f, 100.f};
    Vector2 _anchoredPosition{0.f, 0.f};
    // Last local (x, y) this rectangle wrote into the Transform; a difference is an outside move.
    Vector2 _written{0.f, 0.f};
    bool _hasWritten = false;
    // Set by a root canvas on its own object: the canvas owns size, position and scale.
    Canvas* _canvasOwner = nullptr;
};

// Anchors `element` (any component on a rectangle) at one point of its parent and places it there;
// returns it for chaining.
template <class T>
T* Place(T* element, const Vector2& anchor, const Vector2& position) {
    RectTransform* rect = element->GetGameObject().template GetComponent<RectTransform>();
    rect->SetAnchors(anchor, anchor);
    rect->SetAnchoredPosition(position);
    return element;
}

}  // namespace Engine
