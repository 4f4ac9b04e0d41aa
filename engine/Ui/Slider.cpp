/*
 * Keeps a value within a range and shows it by moving the anchors of a fill and a handle, or by
 * setting a filled image's amount. Value changes pass through Set, which clamps, stores, updates
 * the visuals and then notifies if asked. Pointer input takes the opposite path: a window point
 * becomes a fraction of the drag area, loses the grab offset and is set as a normalised value.
 */
#include "engine/Ui/Slider.h"

#include "engine/GameObject.h"
#include "engine/Ui/UiImage.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

bool Horizontal(Slider::Direction d) {
    return d == Slider::Direction::LeftToRight || d == Slider::Direction::RightToLeft;
}
bool Reversed(Slider::Direction d) {
    return d == Slider::Direction::RightToLeft || d == Slider::Direction::TopToBottom;
}

}  // namespace

void Slider::Awake() {
    // Must run before the base Awake, which would otherwise fill an empty target with a Graphic on
    // the slider itself.
    if (!TargetGraphic && HandleRect) TargetGraphic = HandleRect->GetComponent<Graphic>();
    Selectable::Awake();
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    _direction = d;
    UpdateVisuals();
}

void Slider::SetRange(float min, float max) {
    _min = min;
    // A maximum below the minimum collapses the range to the minimum.
    _max = std::max(min, max);
    Set(_value, true);
    // Needed even though Set updates visuals, since Set returns early on an unchanged value: 0.5
    // in 0..1 stays 0.5 in 0..2, but its fraction drops to 0.25.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    Set(_value, true);
}

float Slider::ClampValue(float v) const {
    v = std::clamp(v, _min, _max);
    if (_wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::Set(float value, bool notify) {
    const float v = ClampValue(value);
    // Besides saving work, this ends the recursion when a listener sets the same value again.
    if (v == _value) return;
    _value = v;
    UpdateVisuals();
    if (notify) OnValueChanged.Invoke(v);
}

// An empty range reads as 0, avoiding a division by zero.
float Slider::NormalizedValue() const { return _max > _min ? (_value - _min) / (_max - _min) : 0.f; }

void Slider::SetNormalizedValue(float normalized) {
    SetValue(_min + (_max - _min) * std::clamp(normalized, 0.f, 1.f));
}

void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    const int axis = Horizontal(_direction) ? 0 : 1;
    const bool reversed = Reversed(_direction);
    if (RectTransform* fill = FillRect.Get()) {
        Vector2 min{0.f, 0.f};
        Vector2 max{1.f, 1.f};
        UiImage* image = fill->GetComponent<UiImage>();
        if (image && image->ImageType == UiImage::Type::Filled) {
            // The image does the cutting, so the anchors stay at the full 0..1 area.
            image->SetFillAmount(n);
        } else if (reversed) {
            // At 0.3 a reversed fill spans 0.7 to 1, growing from the far end.
            min[axis] = 1.f - n;
        } else {
            max[axis] = n;
        }
        // SetAnchors refreshes the whole subtree, so it is skipped when nothing changed.
        if (fill->AnchorMin() != min || fill->AnchorMax() != max) fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = HandleRect.Get()) {
        Vector2 min = handle->AnchorMin();
        Vector2 max = handle->AnchorMax();
        const float at = reversed ? 1.f - n : n;
        // Both anchors meet at one point along the bar, so the handle keeps its own length there;
        // the anchors across the bar stay as they were.
        min[axis] = max[axis] = at;
        if (handle->AnchorMin() != min || handle->AnchorMax() != max) handle->SetAnchors(min, max);
    }
}

RectTransform* Slider::DragArea() const {
    // The handle's anchors are fractions of its parent, so measuring the pointer along that same
    // rectangle puts the handle under it.
    if (const RectTransform* h = HandleRect.Get())
        if (RectTransform* p = h->ParentRect()) return p;
    if (const RectTransform* f = FillRect.Get())
        if (RectTransform* p = f->ParentRect()) return p;
    return GetComponent<RectTransform>();
}

float Slider::NormalizedAt(const Vector2& point) const {
    const RectTransform* area = DragArea();
    if (!area) return NormalizedValue();
    const Rect r = area->ScreenRect();
    const bool horizontal = Horizontal(_direction);
    const float length = horizontal ? r.Width : r.Height;
    // Without a usable length the current value is returned, which also avoids dividing by zero.
    if (length <= 0.f) return NormalizedValue();
    float n = horizontal ? (point.x - r.X) / length : (point.y - r.Y) / length;
    // For an area from 100 to 300, a point at 150 gives 0.25, or 0.75 when reversed.
    if (Reversed(_direction)) n = 1.f - n;
    return std::clamp(n, 0.f, 1.f);
}

void Slider::DragTo(const Vector2& point) { SetNormalizedValue(NormalizedAt(point) - _grabOffset); }

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    _grabOffset = 0.f;
    if (const RectTransform* handle = HandleRect.Get(); handle && handle->ContainsScreenPoint(e.Position)) {
        const Rect h = handle->ScreenRect();
        // With the handle's centre at 0.5 and the press at 0.53, the offset is 0.03, and DragTo
        // subtracts it to leave the value at 0.5.
        _grabOffset = NormalizedAt(e.Position) - NormalizedAt({h.X + 0.5f * h.Width, h.Y + 0.5f * h.Height});
    }
    DragTo(e.Position);
}

void Slider::OnPointerDrag(const PointerEventData& e) {
    Selectable::OnPointerDrag(e);
    if (!IsInteractable()) return;
    // Inside is not consulted, so the value keeps following a pointer that has left the bar,
    // clamped at the ends.
    DragTo(e.Position);
}

}  // namespace Engine
