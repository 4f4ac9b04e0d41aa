// Base of the UI kit's tweeners: a factor runs from 0 to 1 (forward) or from 1 to 0 (reverse) over
// Duration seconds, eased by Method, and the subclass applies the value it stands for (a position, a
// rectangle's size). A tweener is enabled while it plays and disables itself at the end, so idle
// tweeners cost nothing per frame; toggles play them forward and back (ToggleTween).
//
// Restart(duration) starts again from the beginning, forward; with a duration of 0 or less the end
// value is applied at once and the tweener is left disabled. Play(forward) continues from the current
// factor in the given direction. Sample(factor) applies a factor without playing.
// Time: scaled game time unless IgnoreTimeScale. Depends on Component, Ease, Time, UiEvent.
#pragma once

#include "engine/Component.h"
#include "engine/Ease.h"
#include "engine/Ui/UiEvent.h"

namespace Pemmel::UI {

class UITweener : public Engine::Component {
public:
    UITweener() { SetTicks(Engine::TickUpdate); }

    float Duration = 1.f;
    Engine::Ease Method = Engine::Ease::Linear;
    bool IgnoreTimeScale = false;
    // After the last value of a play has been applied.
    Engine::UiEvent<> OnFinished;

    // Linear progress 0..1.
    float Factor() const { return _factor; }
    bool IsForward() const { return _forward; }

    void Restart(float duration);
    void Play(bool forward);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    // Moves to the start of the current direction and applies it.
    void ResetToBeginning();
    // Applies the eased value of a linear factor.
    void Sample(float factor, bool isFinished);

    void Update() override;

protected:
    // The eased factor (Back curves may leave 0..1).
    virtual void OnUpdate(float factor, bool isFinished) = 0;

private:
    void Finish();

    float _factor = 0.f;
    bool _forward = true;
};

}  // namespace Pemmel::UI
