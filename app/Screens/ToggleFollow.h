// A marker that slides to its toggle when the toggle turns on (the highlight under the selected tab).
// With a Delay the slide waits that many seconds of real time and happens only if the toggle is still
// on then, so quickly tapping through tabs leaves the marker under the last one; the delay belongs to
// the toggle and is dropped when the toggle is switched off as an object.
// Depends on Toggle, TweenPosition, PemmelUtils.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ui/Toggle.h"

namespace Pemmel::UI {

class ToggleFollow : public Engine::Component {
public:
    static constexpr float SlideSeconds = 0.15f;

    Engine::Ref<Engine::GameObject> Follower;
    float Delay = 0.f;
    // The toggle it listens to; the toggle on the same object when not set before it wakes.
    Engine::Ref<Engine::Toggle> Source;

    void Awake() override;
    void OnValueChanged(bool isOn);

private:
    void SlideIfOn();
    void Slide();
};

}  // namespace Pemmel::UI
