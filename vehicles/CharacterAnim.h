// The passengers' breathing, for any other object that should breathe the same way (decoration).
#pragma once

#include "engine/Component.h"
#include "engine/Tween.h"

class CharacterAnim : public Engine::Component {
public:
    void Start() override;
    void StartIdleAnimation();
    void StopIdleAnimation();

    void SetAutoPlay(bool autoPlay) { _audtoPlay = autoPlay; }

    // The breathing itself: a gentle squash of `target` to (0.95, 1.05, 1) and back, forever, at a
    // random pace of 0.5 to 1 s after a random delay of up to 0.1 s. Passengers breathe with it too.
    static Engine::Tween Breathe(Engine::Transform& target);
    bool IsAnimating() const { return idleTween.IsActive(); }

private:
    bool _audtoPlay = false;  // breathe from the start
    Engine::Tween idleTween;
};
