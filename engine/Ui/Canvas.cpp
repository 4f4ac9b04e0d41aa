/*
 * Turns a window size, or a point and scale for a world canvas, into the position and scale of the
 * root Transform, then refreshes the rectangles below it. SetScreenSize and PlaceInWorld store
 * their input first and then call ApplyScreen, which writes the Transform. Scale, inset and size
 * are worked out afresh on every call, so ApplyScreen compares them with the values it last
 * applied to skip needless layouts.
 */
#include "engine/Ui/Canvas.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/Ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Canvas::Awake() {
    RectTransform& r = Rect();
    // The root rectangle is the whole window; its pivot is the window's centre.
    r._pivot = {0.5f, 0.5f};
    ApplyScreen();
}

void Canvas::OnDestroy() {
    // The rectangle may die first or have been claimed by another canvas, so the link is cleared
    // only while it still points here.
    if (_rect && !_rect->IsDestroyed() && _rect->_canvasOwner == this) _rect->_canvasOwner = nullptr;
}

RectTransform& Canvas::Rect() {
    if (!_rect) {
        _rect = GetComponent<RectTransform>();
        if (!_rect) _rect = GetGameObject().AddComponent<RectTransform>();
        _rect->_canvasOwner = this;
    }
    return *_rect;
}

void Canvas::SetScreenSize(float width, float height) {
    // At least one pixel each way keeps the ratios positive, which log2 and the division in Size
    // need.
    _screen = {std::max(width, 1.f), std::max(height, 1.f)};
    ApplyScreen();
}

float Canvas::ScaleFactor() const {
    if (IsWorldSpace()) return _worldScale > 0.f ? _worldScale : 1.f;
    const float rw = _screen.x / std::max(ReferenceResolution.x, 1.f);
    const float rh = _screen.y / std::max(ReferenceResolution.y, 1.f);
    switch (Mode) {
        case ScaleMode::MatchWidthOrHeight: {
            const float m = std::clamp(Match, 0.f, 1.f);
            // Blending logarithms makes halving and doubling cancel out: ratios 0.5 and 2 with
            // Match 0.5 give 1, where a plain average would give 1.25.
            return std::exp2(std::log2(rw) * (1.f - m) + std::log2(rh) * m);
        }
        case ScaleMode::Expand: return std::min(rw, rh);
        case ScaleMode::Shrink: return std::max(rw, rh);
        case ScaleMode::ConstantPixelSize: return ConstantScale > 0.f ? ConstantScale : 1.f;
    }
    return 1.f;
}

float Canvas::BottomInset() const {
    if (IsWorldSpace() || IgnoreScreenInset || !IsRootCanvas()) return 0.f;
    // Never more than half the window: the layout keeps room to stand in.
    return std::min(GetWorld().ScreenBottomInset(), _screen.y * 0.5f);
}

Vector2 Canvas::Size() const {
    if (IsWorldSpace()) return ReferenceResolution;
    return Vector2{_screen.x, _screen.y - BottomInset()} / ScaleFactor();
}

void Canvas::PlaceInWorld(const Vector2& screenPoint, float pixelsPerUnit, float depth, bool visible) {
    _worldVisible = visible;
    _worldDepth = depth;
    // A hidden canvas keeps its last point and scale, so hiding it costs no layout.
    if (!visible) return;
    _worldPoint = screenPoint;
    _worldScale = std::max(pixelsPerUnit, 1e-4f);
    ApplyScreen();
}

bool Canvas::IsRootCanvas() const {
    for (const Transform* t = GetTransform().Parent(); t; t = t->Parent())
        if (t->GetGameObject().GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::SortingCanvas() {
    if (IsRootCanvas() || OverrideSorting) return this;
    for (Transform* t = GetTransform().Parent(); t; t = t->Parent())
        if (Canvas* c = t->GetGameObject().GetComponent<Canvas>()) return c->SortingCanvas();
    return this;
}

void Canvas::ApplyScreen() {
    RectTransform& r = Rect();
    if (!IsRootCanvas()) return;  // laid out by the parent canvas
    const float scale = ScaleFactor();
    const float inset = BottomInset();
    // The centre of the area above the inset: a 1080 x 1920 window with an inset of 120 gives
    // (540, 1020).
    const Vector2 centre = IsWorldSpace() ? _worldPoint : Vector2{_screen.x * 0.5f, inset + (_screen.y - inset) * 0.5f};
    const Vector2 placed = IsWorldSpace() ? _worldPoint : _screen;
    // The applied scale starts at 0, which ScaleFactor does not return, so the first call gets
    // through.
    if (scale == _appliedScale && placed == _appliedScreen && inset == _appliedInset) return;
    _appliedScale = scale;
    _appliedScreen = placed;
    _appliedInset = inset;
    Transform& t = GetTransform();
    const float z = t.Position().z;
    t.SetPosition({centre.x, centre.y, z});
    t.SetLocalScale({scale, scale, scale});
    // Every child's anchors now refer to a different rectangle.
    for (Transform* child : t.Children())
        if (RectTransform* c = child->GetGameObject().GetComponent<RectTransform>()) c->RefreshTree();
    (void)r;
}

}  // namespace Engine
