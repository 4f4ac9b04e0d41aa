/*
 * Direct calls and pointer clicks share one path, which checks state before invoking listeners.
 */
#include "engine/Ui/Button.h"

namespace Engine {

void Button::Click() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    OnClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData& /*e*/) { Click(); }

}  // namespace Engine
