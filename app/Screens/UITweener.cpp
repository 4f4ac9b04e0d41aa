/*
 * Moves a linear factor by frame time and passes its eased value to OnUpdate. Restart and Play set
 * the direction and enable the component, Update advances it, and Finish applies the exact end
 * value.
 */
#include "app/Screens/UITweener.h"

#include "engine/Time.h"

#include <algorithm>

namespace Pemmel::UI {

void UITweener::Restart(const float duration) {
    Duration = duration;
    _forward = true;
    _factor = 0.f;
    // This path does not invoke OnFinished, while Play with no duration does, through Finish.
    if (duration <= 0.f) {
        _factor = 1.f;
        Sample(1.f, true);
        SetEnabled(false);
        return;
    }
    Sample(0.f, false);
    SetEnabled(true);
}

void UITweener::Play(const bool forward) {
    _forward = forward;
    if (Duration <= 0.f) {
        Finish();
        return;
    }
    SetEnabled(true);
}

void UITweener::ResetToBeginning() {
    _factor = _forward ? 0.f : 1.f;
    Sample(_factor, false);
}

void UITweener::Sample(const float factor, const bool isFinished) {
    OnUpdate(Engine::EaseValue(Method, std::clamp(factor, 0.f, 1.f)), isFinished);
}

void UITweener::Update() {
    const float delta = IgnoreTimeScale ? Engine::Time::UnscaledDeltaTime() : Engine::Time::DeltaTime();
    if (Duration <= 0.f) {
        Finish();
        return;
    }
    // With a Duration of 0.5, a frame of 0.1 seconds moves the factor by 0.2.
    _factor += (_forward ? delta : -delta) / Duration;
    if ((_forward && _factor >= 1.f) || (!_forward && _factor <= 0.f)) {
        Finish();
        return;
    }
    Sample(_factor, false);
}

void UITweener::Finish() {
    _factor = _forward ? 1.f : 0.f;
    Sample(_factor, true);
    // Disabled before the listeners run, so one that calls Play can start the tweener again.
    SetEnabled(false);
    OnFinished.Invoke();
}

}  // namespace Pemmel::UI
