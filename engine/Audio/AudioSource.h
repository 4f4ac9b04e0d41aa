// A sound source on an object: a clip name, volume, looping and a playing flag. The audio backend
// (SDL_mixer in the windowed game, nothing headless) plays what the sources ask for; headless runs keep
// the same state so game code and tests behave alike.
#pragma once

#include "engine/Component.h"

#include <functional>
#include <string>

namespace Engine {

class AudioSource : public Component {
public:
    std::string Clip;
    float Volume = 1.f;
    bool Loop = false;
    bool PlayOnAwake = false;

    // Plays `clip` once at Volume x volumeScale without changing the source's own clip.
    void PlayOneShot(const std::string& clip, float volumeScale = 1.f);
    void Play();
    void Stop();
    bool IsPlaying() const;

    // Set by the audio backend: starts a clip and reports how long it lasts (seconds, 0 = unknown).
    struct Backend {
        std::function<float(AudioSource&, const std::string& clip, float volume, bool loop)> Start;
        std::function<void(AudioSource&)> Stop;
        std::function<void(AudioSource&)> VolumeChanged;
    };
    static void SetBackend(Backend backend);
    static float ClipLengthFallback;  // headless: how long a one-shot counts as playing

    void SetVolume(float v);

private:
    double _busyUntil = 0.0;  // unscaled time when a one-shot ends
    bool _looping = false;
};

}  // namespace Engine
