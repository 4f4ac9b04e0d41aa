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
    bool IsAnimating() const { return idleTween.IsActive(); }

private:
    bool _audtoPlay = false;  // breathe from the start
    Engine::Tween idleTween;
};
