// Settings for a whole branch of the UI tree: popups fade in with Alpha, a hidden or locked panel turns
// off Interactable (its controls grey out and ignore presses) or BlocksRaycasts (presses pass through
// it to what lies below, down to the board).
//
// Groups nest: alphas multiply and a false flag anywhere above wins, unless a group sets
// IgnoreParentGroups, which makes it start afresh. A disabled CanvasGroup component has no effect.
// Plain data read by UiSystem and Selectable. Depends on Component.
#pragma once

#include "engine/Component.h"

namespace Engine {

class CanvasGroup : public Component {
public:
    float Alpha = 1.f;
    bool Interactable = true;
    bool BlocksRaycasts = true;
    bool IgnoreParentGroups = false;
};

}  // namespace Engine
