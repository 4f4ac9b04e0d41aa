// A small effect emitter (exhaust smoke, impact sparks, pulling beam). Play/Stop are what the game
// drives; the renderer simulates and draws the particles from these settings.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

#include <string>

namespace Engine {

class ParticleSystem : public Component {
public:
    std::string Kind = "Smoke";  // look of the particles
    Vector4 Color{1.f, 1.f, 1.f, 0.8f};
    float Rate = 20.f;        // particles per second while playing
    float Lifetime = 0.6f;    // seconds
    float Duration = 0.f;     // 0 = loops until stopped; > 0 = one burst of that length
    bool PlayOnAwake = false;

    void Play() {
        _playing = true;
        ++_playCount;
        _playTime = 0.f;
    }
    void Stop() { _playing = false; }
    bool IsPlaying() const { return _playing; }
    int PlayCount() const { return _playCount; }
    float PlayTime() const { return _playTime; }
    void AdvancePlayTime(float dt) {
        _playTime += dt;
        if (Duration > 0.f && _playTime >= Duration) _playing = false;
    }

    void Awake() override {
        if (PlayOnAwake) Play();
    }

private:
    bool _playing = false;
    int _playCount = 0;
    float _playTime = 0.f;
};

}  // namespace Engine
