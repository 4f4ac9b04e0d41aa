// A bar with a value between MinValue and MaxValue (0..1 unless set): the loading bar, progress bars,
// volume-style settings. The fill rectangle grows with the value (its anchors follow it; a Filled
// UiImage on it gets the fill amount instead), the optional handle sits at the value.
//
// Dragging: a press on the bar sets the value under the pointer and moves with it; a press on the
// handle keeps the handle's offset under the finger, so grabbing it does not make it jump. The value
// is taken along the rectangle of the handle's parent (or the fill's parent, or the slider's own).
// A display-only bar is simply not interactable. OnValueChanged runs when the value changes through
// SetValue or a drag, never through SetValueWithoutNotify.
// Depends on Selectable, RectTransform, UiImage, UiEvent.
#pragma once

#include "engine/Object.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Selectable.h"
#include "engine/Ui/UiEvent.h"

namespace Engine {

class Slider : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> FillRect;
    Ref<RectTransform> HandleRect;
    UiEvent<float> OnValueChanged;

    Direction GetDirection() const { return _direction; }
    void SetDirection(Direction d);
    float MinValue() const { return _min; }
    float MaxValue() const { return _max; }
    void SetRange(float min, float max);
    bool WholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool whole);

    float Value() const { return _value; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // 0..1 along the range.
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    // Moves the fill and the handle to the value (done on every change; call after binding them).
    void UpdateVisuals();

    void Awake() override;
    void OnEnable() override { UpdateVisuals(); }
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerDrag(const PointerEventData& e) override;

private:
    float ClampValue(float v) const;
    void Set(float value, bool notify);
    RectTransform* DragArea() const;
    // 0..1 along the drag area for a window point.
    float NormalizedAt(const Vector2& point) const;
    void DragTo(const Vector2& point);

    Direction _direction = Direction::LeftToRight;
    float _min = 0.f;
    float _max = 1.f;
    bool _wholeNumbers = false;
    float _value = 0.f;
    float _grabOffset = 0.f;  // normalised offset of the press from the handle's centre
};

}  // namespace Engine
