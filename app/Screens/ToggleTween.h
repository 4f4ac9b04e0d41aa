// Plays a set of UI tweeners forward when its toggle turns on and in reverse when it turns off (a tab
// that grows while selected). Tweeners that are gone are skipped.
// Depends on Toggle, UITweener.
#pragma once

#include "app/Screens/UITweener.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ui/Toggle.h"

#include <vector>

namespace Pemmel::UI {

class ToggleTween : public Engine::Component {
public:
    std::vector<Engine::Ref<UITweener>> Tweeners;
    // The toggle it listens to; the toggle on the same object when not set before it wakes.
    Engine::Ref<Engine::Toggle> Source;

    void Awake() override;
    void OnValueChanged(bool isOn);
};

}  // namespace Pemmel::UI
