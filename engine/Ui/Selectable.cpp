/*
 * Turns pointer calls into a held flag and an inside flag, and derives the control's state, tint
 * and drawn scale from them. The state is not stored: it is worked out on request from those
 * flags, the control's own switch and the canvas groups above. Changes to the flags by press, drag
 * and release go through SetPressVisual, which starts a scale animation when the target changes
 * and then reapplies the tint.
 */
#include "engine/Ui/Selectable.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/Ui/CanvasGroup.h"

#include <algorithm>

namespace Engine {

void Selectable::Awake() {
    if (!TargetGraphic) TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    // A control hidden while held must not come back pressed.
    _held = false;
    _inside = false;
    // Equal ends make VisualScale return 1 at once, with no spring back left to play when the
    // control returns.
    _scaleFrom = _scaleTo = 1.f;
}

void Selectable::SetInteractable(bool interactable) {
    if (_interactable == interactable) return;
    _interactable = interactable;
    if (!interactable) SetPressVisual(false, false);
    ApplyTint();
}

bool Selectable::IsInteractable() const {
    if (!_interactable) return false;
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        bool ignoreParents = false;
        // Every enabled group on this object is checked before IgnoreParentGroups can end the
        // walk, so a blocking group still counts beside one that ignores its parents.
        for (const CanvasGroup* g : t->GetGameObject().GetComponents<CanvasGroup>()) {
            if (!g->Enabled()) continue;
            if (!g->Interactable) return false;
            ignoreParents = ignoreParents || g->IgnoreParentGroups;
        }
        if (ignoreParents) break;
    }
    return true;
}

Selectable::State Selectable::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    return IsHeldInside() ? State::Pressed : State::Normal;
}

void Selectable::ApplyTint() {
    Graphic* target = TargetGraphic.Get();
    if (!target) return;
    switch (CurrentState()) {
        case State::Normal: target->SetStateTint(Colors.Normal, false); break;
        case State::Pressed: target->SetStateTint(Colors.Pressed, false); break;
        case State::Disabled: target->SetStateTint(Colors.Disabled, Colors.DesaturateDisabled); break;
    }
}

double Selectable::Now() const { return GetWorld().Clock().UnscaledTime; }

float Selectable::VisualScale() const {
    if (_scaleFrom == _scaleTo) return _scaleTo;
    // The lower bound keeps a zero animation time from dividing by zero.
    const float duration = std::max(PressAnimationSeconds, 1e-4f);
    const float t = std::clamp(static_cast<float>(Now() - _scaleChangedAt) / duration, 0.f, 1.f);
    // Halfway through, t = 0.5 gives 0.75, so a shrink from 1 to 0.9 is already drawn at 0.925.
    const float eased = 1.f - (1.f - t) * (1.f - t);  // out-quad: the answer is visible at once
    return _scaleFrom + (_scaleTo - _scaleFrom) * eased;
}

void Selectable::SetPressVisual(bool held, bool inside) {
    _held = held;
    _inside = inside;
    const float target = (held && inside && IsInteractable()) ? PressedScale : 1.f;
    // Repeated drags with an unchanged target must not restart the animation.
    if (target != _scaleTo) {
        // Read before the target and start time change, so a release in mid-shrink springs back
        // from the scale now drawn instead of jumping.
        _scaleFrom = VisualScale();
        _scaleTo = target;
        _scaleChangedAt = Now();
    }
    ApplyTint();
}

void Selectable::OnPointerDown(const PointerEventData& e) {
    if (!IsInteractable()) return;
    SetPressVisual(true, e.Inside);
}

void Selectable::OnPointerDrag(const PointerEventData& e) {
    // A press refused while the control was not interactable left _held false, so its drags show
    // no press feedback.
    if (_held) SetPressVisual(true, e.Inside);
}

void Selectable::OnPointerUp(const PointerEventData& /*e*/) { SetPressVisual(false, false); }

}  // namespace Engine
