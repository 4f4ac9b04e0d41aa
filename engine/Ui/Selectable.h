// Base of the controls a player presses (Button, Slider, Toggle): the interactable state, the tint of
// the target graphic per state and the pressed-scale feedback.
//
// States: Disabled when not interactable (its own flag, or a CanvasGroup above with Interactable off),
// Pressed while the pressing pointer is over it, else Normal. The target graphic (by default the first
// Graphic on the same object) is tinted with the state's colour; a disabled control's graphic is also
// turned grey. With PressedScale below 1 the control and everything under it shrink about the pivot
// while pressed and spring back on release; that is drawn, not written into the Transform, so tweens
// on the control's scale are never disturbed. Tints and scales follow the state within the frame.
//
// Limits: no keyboard or gamepad navigation, no hover state. Depends on Component, Graphic,
// PointerHandler, CanvasGroup.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui/Graphic.h"
#include "engine/Ui/PointerHandler.h"

namespace Engine {

struct ColorBlock {
    Vector4 Normal{1.f, 1.f, 1.f, 1.f};
    Vector4 Pressed{0.86f, 0.86f, 0.86f, 1.f};
    Vector4 Disabled{0.82f, 0.82f, 0.82f, 0.9f};
    bool DesaturateDisabled = true;  // disabled controls turn grey, not just darker
};

class Selectable : public Component, public PointerHandler {
public:
    enum class State { Normal, Pressed, Disabled };

    Ref<Graphic> TargetGraphic;
    ColorBlock Colors;
    float PressedScale = 1.f;            // drawn scale while pressed
    float PressAnimationSeconds = 0.08f;  // real time of the shrink and the spring back

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable);
    // Its own flag and every CanvasGroup above it allow interaction.
    bool IsInteractable() const;
    State CurrentState() const;
    // Drawn scale at this moment (1 when idle).
    float VisualScale() const;
    // Writes the state's tint into the target graphic (the UI system does this every frame).
    void ApplyTint();

    void Awake() override;
    void OnDisable() override;

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;

protected:
    // The pointer is held on this control and is over it.
    bool IsHeldInside() const { return _held && _inside; }

private:
    void SetPressVisual(bool held, bool inside);
    double Now() const;

    bool _interactable = true;
    bool _held = false;
    bool _inside = false;
    float _scaleFrom = 1.f;
    float _scaleTo = 1.f;
    double _scaleChangedAt = 0.0;
};

}  // namespace Engine
