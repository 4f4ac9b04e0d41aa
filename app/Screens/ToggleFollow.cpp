/*
 * Listens to a toggle and, at once or after a delay, starts a world-space tween that takes the
 * follower to the toggle's position.
 */
#include "app/Screens/ToggleFollow.h"

#include "app/Screens/PemmelUtils.h"
#include "app/Screens/TweenPosition.h"

namespace Pemmel::UI {

void ToggleFollow::Awake() {
    if (!Source) Source = GetComponent<Engine::Toggle>();
    if (Engine::Toggle* toggle = Source.Get()) {
        toggle->OnValueChanged.AddListener(*this, [this](const bool isOn) { OnValueChanged(isOn); });
    }
}

void ToggleFollow::OnValueChanged(const bool isOn) {
    // With a delay isOn is not used: an off event schedules a check too, and SlideIfOn reads the
    // state afresh.
    if (Delay > 0.f) {
        // A Ref instead of this, since the component may be gone when the wait ends.
        const Engine::Ref<ToggleFollow> self(this);
        PemmelUtils::DoAction(Source.Get(), [self] {
            if (ToggleFollow* follow = self.Get()) follow->SlideIfOn();
        }, Delay, true).Forget();
        return;
    }
    if (isOn) Slide();
}

void ToggleFollow::SlideIfOn() {
    const Engine::Toggle* toggle = Source.Get();
    if (toggle && toggle->IsOn()) Slide();
}

void ToggleFollow::Slide() {
    Engine::GameObject* follower = Follower.Get();
    const Engine::Toggle* toggle = Source.Get();
    if (!follower || !toggle) return;
    TweenPosition::Begin(*follower, SlideSeconds, toggle->GetTransform().Position(), true);
}

}  // namespace Pemmel::UI
