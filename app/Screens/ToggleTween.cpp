/*
 * Hands each change of a toggle to the listed tweeners as a play direction; the toggle is looked
 * up and subscribed to in Awake.
 */
#include "app/Screens/ToggleTween.h"

namespace Pemmel::UI {

void ToggleTween::Awake() {
    if (!Source) Source = GetComponent<Engine::Toggle>();
    if (Engine::Toggle* toggle = Source.Get()) {
        toggle->OnValueChanged.AddListener(*this, [this](const bool isOn) { OnValueChanged(isOn); });
    }
}

void ToggleTween::OnValueChanged(const bool isOn) {
    for (const Engine::Ref<UITweener>& ref : Tweeners) {
        if (UITweener* tweener = ref.Get()) tweener->Play(isOn);
    }
}

}  // namespace Pemmel::UI
