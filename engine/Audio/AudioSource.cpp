/*
 * Keeps each source's own idea of whether it is playing, a looping flag plus an end time on the
 * unscaled clock, and passes requests to one backend shared by all sources. Each backend function
 * may be empty; the state is then still kept, with one-shots lasting ClipLengthFallback.
 */
#include "engine/Audio/AudioSource.h"

#include "engine/Time.h"
#include "engine/World.h"

namespace Engine {
namespace {
AudioSource::Backend& TheBackend() {
    static AudioSource::Backend backend;
    return backend;
}
double Now() {
    World* w = World::CurrentOrNull();
    return w ? w->Clock().UnscaledTime : 0.0;
}
}  // namespace

float AudioSource::ClipLengthFallback = 0.5f;

void AudioSource::SetBackend(Backend backend) { TheBackend() = std::move(backend); }

void AudioSource::PlayOneShot(const std::string& clip, float volumeScale) {
    float length = ClipLengthFallback;
    if (TheBackend().Start) {
        const float l = TheBackend().Start(*this, clip, Volume * volumeScale, false);
        if (l > 0.f) length = l;
    }
    _busyUntil = Now() + length;
}

void AudioSource::Play() {
    if (Loop) {
        _looping = true;
        if (TheBackend().Start) TheBackend().Start(*this, Clip, Volume, true);
        return;
    }
    PlayOneShot(Clip, 1.f);
}

void AudioSource::Stop() {
    _looping = false;
    _busyUntil = 0.0;
    if (TheBackend().Stop) TheBackend().Stop(*this);
}

bool AudioSource::IsPlaying() const { return _looping || Now() < _busyUntil; }

// Volume is stored before the backend is told, because MixerAudio reads it back from the source.
void AudioSource::SetVolume(float v) {
    Volume = v;
    if (TheBackend().VolumeChanged) TheBackend().VolumeChanged(*this);
}

}  // namespace Engine
