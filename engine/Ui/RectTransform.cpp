/*
 * Turns anchors, pivot, size delta and anchored position into a local position on the object's
 * Transform, and reads moves made there by other code back into the anchored position. Setters
 * sync from the Transform, change their values, then write the layout back; the last written x, y
 * is kept so that a difference reveals an outside move. Sizes are not cached but computed up the
 * parent chain on request. A screen rectangle is taken only after the ancestors are refreshed from
 * the top, because it is built from world position and scale.
 */
#include "engine/Ui/RectTransform.h"

#include "engine/GameObject.h"
#include "engine/Ui/Canvas.h"

#include <vector>

namespace Engine {

namespace {

bool OwnedByRootCanvas(const Canvas* owner) { return owner && owner->IsRootCanvas(); }

}  // namespace

Vector2 RectTransform::AnchoredPosition() const {
    // An outside move of the Transform since the last layout shifts the anchored position with it.
    if (!_hasWritten) return _anchoredPosition;
    const Vector3& local = GetTransform().LocalPosition();
    // With 3 stored, 10 last written and the Transform now at 15, this gives 3 + 5 = 8. Nothing is
    // stored, so the next sync still sees the move.
    return _anchoredPosition + (Vector2{local.x, local.y} - _written);
}

void RectTransform::SetAnchorMin(const Vector2& v) { SetAnchors(v, _anchorMax); }
void RectTransform::SetAnchorMax(const Vector2& v) { SetAnchors(_anchorMin, v); }

void RectTransform::SetAnchors(const Vector2& min, const Vector2& max) {
    SyncFromTransform();
    _anchorMin = min;
    _anchorMax = max;
    RefreshTree();
}

void RectTransform::SetPivot(const Vector2& v) {
    SyncFromTransform();
    _pivot = v;
    RefreshTree();
}

void RectTransform::SetSizeDelta(const Vector2& v) {
    SyncFromTransform();
    _sizeDelta = v;
    RefreshTree();
}

void RectTransform::SetAnchoredPosition(const Vector2& v) {
    SyncFromTransform();
    _anchoredPosition = v;
    // Children sit relative to this pivot: moving it moves them without changing their locals.
    ApplyToTransform();
}

void RectTransform::Stretch() {
    // A pending outside move must be absorbed before the position is zeroed; otherwise the sync
    // inside RefreshTree would add it to the zero and shift the rectangle off its parent.
    SyncFromTransform();
    _anchorMin = {0.f, 0.f};
    _anchorMax = {1.f, 1.f};
    _sizeDelta = {0.f, 0.f};
    _anchoredPosition = {0.f, 0.f};
    RefreshTree();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    SyncFromTransform();
    const int i = axis == Axis::Horizontal ? 0 : 1;
    const Vector2 parent = ParentSize();
    // For a parent 800 wide, anchors 0.25 to 0.75 and a wanted size of 300, the delta is 300 - 800
    // * 0.5 = -100.
    _sizeDelta[i] = size - parent[i] * (_anchorMax[i] - _anchorMin[i]);
    RefreshTree();
}

RectTransform* RectTransform::ParentRect() const {
    const Transform* parent = GetTransform().Parent();
    return parent ? parent->GetGameObject().GetComponent<RectTransform>() : nullptr;
}

Vector2 RectTransform::ParentSize() const {
    const RectTransform* parent = ParentRect();
    return parent ? parent->Size() : Vector2{0.f, 0.f};
}

Vector2 RectTransform::Size() const {
    if (OwnedByRootCanvas(_canvasOwner)) return _canvasOwner->Size();
    // Recurses through the parents until a root canvas supplies its size or no parent rectangle is
    // left, which counts as zero.
    return (_anchorMax - _anchorMin) * ParentSize() + _sizeDelta;
}

Rect RectTransform::LocalRect() const {
    const Vector2 size = Size();
    return Rect{-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

Canvas* RectTransform::GetCanvas() const {
    Canvas* found = nullptr;
    // The walk does not stop at the first canvas: later finds replace earlier ones, so the topmost
    // wins over nested canvases.
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        if (Canvas* c = t->GetGameObject().GetComponent<Canvas>()) found = c;
    return found;
}

void RectTransform::SyncFromTransform() {
    // Before the first write there is no earlier position to compare with, so the Transform's
    // current position is not taken for a move.
    if (!_hasWritten || OwnedByRootCanvas(_canvasOwner)) return;
    const Vector3& local = GetTransform().LocalPosition();
    const Vector2 now{local.x, local.y};
    if (now == _written) return;
    _anchoredPosition += now - _written;
    _written = now;
}

void RectTransform::ApplyToTransform() {
    if (OwnedByRootCanvas(_canvasOwner)) return;  // the canvas places its own root
    const RectTransform* parent = ParentRect();
    Vector2 parentMin{0.f, 0.f};
    Vector2 parentSize{0.f, 0.f};
    if (parent) {
        const Rect r = parent->LocalRect();
        parentMin = {r.X, r.Y};
        parentSize = {r.Width, r.Height};
    }
    // A parent of 800 with pivot 0.5 starts at -400. Anchors 0 and 1 with pivot 0.5 mix to 0.5, so
    // the reference is -400 + 0.5 * 800 = 0, the parent's centre.
    const Vector2 reference = parentMin + glm::mix(_anchorMin, _anchorMax, _pivot) * parentSize;
    const Vector2 local = reference + _anchoredPosition;
    Transform& t = GetTransform();
    const Vector3& current = t.LocalPosition();
    if (current.x != local.x || current.y != local.y) t.SetLocalPosition({local.x, local.y, current.z});
    // Recorded even when the Transform already matched; a stale value would make the next sync
    // count this layout's own write as an outside move.
    _written = local;
    _hasWritten = true;
}

void RectTransform::Refresh() {
    SyncFromTransform();
    ApplyToTransform();
}

void RectTransform::RefreshTree() {
    Refresh();
    // A child without a RectTransform ends the descent, so rectangles below it are not refreshed
    // here.
    for (Transform* child : GetTransform().Children())
        if (RectTransform* r = child->GetGameObject().GetComponent<RectTransform>()) r->RefreshTree();
}

void RectTransform::RefreshChain() {
    std::vector<RectTransform*> chain;
    for (RectTransform* r = this; r; r = r->ParentRect()) chain.push_back(r);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The canvas has to place its root before the rectangles below are read, as their world
        // positions and scales build on it.
        if ((*it)->_canvasOwner) (*it)->_canvasOwner->ApplyScreen();
        (*it)->Refresh();
    }
}

Rect RectTransform::ScreenRectNoRefresh() const {
    const Transform& t = GetTransform();
    const Vector3 pivot = t.Position();
    const Vector3 scale = t.LossyScale();
    const Rect local = LocalRect();
    Rect r{pivot.x + local.X * scale.x, pivot.y + local.Y * scale.y, local.Width * scale.x, local.Height * scale.y};
    // A mirrored scale flips the rectangle; keep it a proper rectangle with a positive size.
    if (r.Width < 0.f) {
        // Pivot at 100, local X -50, width 100 and scale -1 give X 150 and width -100; this turns
        // them into X 50 and width 100.
        r.X += r.Width;
        r.Width = -r.Width;
    }
    if (r.Height < 0.f) {
        r.Y += r.Height;
        r.Height = -r.Height;
    }
    return r;
}

Rect RectTransform::ScreenRect() const {
    // Despite being const, this call can move the Transforms of this object and its ancestors.
    const_cast<RectTransform*>(this)->RefreshChain();
    return ScreenRectNoRefresh();
}

}  // namespace Engine
