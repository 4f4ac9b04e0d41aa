// A pressable control: a press and a release over the same button is a click, which calls the OnClick
// listeners (bound in code: RemoveAllListeners, then AddListener). Releasing outside cancels; a button
// that is not interactable (or under a CanvasGroup that is not) takes the press from the board but
// does not click. Buttons shrink slightly while pressed (PressedScale).
//
// A listener may destroy the button, its screen or the whole popup: the click has finished with the
// button before listeners run, and listeners bound with an owner are skipped once the owner is gone.
// Depends on Selectable, UiEvent.
#pragma once

#include "engine/Ui/Selectable.h"
#include "engine/Ui/UiEvent.h"

namespace Engine {

class Button : public Selectable {
public:
    Button() { PressedScale = 0.94f; }

    UiEvent<> OnClick;

    // Clicks the button as a player would (nothing happens when it is not interactable); for tools.
    void Click();

    void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace Engine
