// The audio backend of the windowed game: SDL_mixer opened with one fixed format (44100 Hz, signed
// 16-bit, stereo, 1024-frame buffers) and 32 channels, channel 0 kept for the music. It makes the
// synthesised clips (Synth.h) and plays what AudioSources ask for: one-shots on free channels (the
// oldest one-shot gives way when all are busy), each loop on a channel kept for its source, volume
// changes applied to the source's channels, the music on its own channel. The music is held as ADPCM
// (Adpcm.h, a quarter of its samples) and decoded as it plays, by an effect on the music channel that
// writes the tune over a short silent chunk looping there, so the channel's volume and fades apply to
// it as to any clip.
// When no audio device opens, Open() logs one line and returns false; the game then runs silent with the
// headless behaviour of AudioSource (no backend installed).
// Limits: one instance at a time (it installs itself as AudioSource's backend); main thread only.
// Depends on SDL2, SDL2_mixer, engine/Audio/AudioSource.h and engine/Audio/Synth.h.
#pragma once

#include "engine/Audio/Adpcm.h"
#include "engine/Object.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct Mix_Chunk;

namespace Engine {

class AudioSource;

class MixerAudio {
public:
    static constexpr int Frequency = 44100;
    static constexpr int OutputChannels = 2;
    static constexpr int ChunkFrames = 1024;
    static constexpr int MixChannels = 32;
    static constexpr int MusicChannel = 0;

    MixerAudio() = default;
    ~MixerAudio();
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Opens the device, makes the clips and installs the backend; false (silent) when no device opens.
    bool Open();
    // Stops everything, removes the backend and closes the device.
    void Close();
    bool IsOpen() const { return _open; }

    // Once a frame: frees the channels of loops whose source was destroyed without stopping them.
    void Update();

    // How long a clip lasts, 0 for an unknown one.
    float ClipSeconds(const std::string& clip) const;
    // Channels this source is sounding on right now.
    int ChannelsOf(const AudioSource& source) const;
    int ChannelsPlaying() const;
    // The mixer volume (0..128) of a channel.
    int ChannelVolume(int channel) const;
    // Milliseconds it took to make every clip when the device opened.
    double SynthesisMilliseconds() const { return _synthesisMs; }

private:
    float Start(AudioSource& source, const std::string& clip, float volume, bool loop);
    void Stop(AudioSource& source);
    void VolumeChanged(AudioSource& source);
    bool Owns(int channel, const AudioSource& source) const;
    void Release(int channel);

    struct LoadedClip {
        std::vector<std::int16_t> Samples;  // the music's: a short silence its decoder writes over
        Adpcm::Stream Compressed;           // the music
        Mix_Chunk* Chunk = nullptr;
        bool Music = false;
        float Seconds = 0.f;
    };
    struct ChannelUse {
        const AudioSource* Source = nullptr;
        std::shared_ptr<LifeToken> Life;  // says when the source is gone; the pointer is never followed then
        float Scale = 1.f;                // this sound's volume relative to its source's volume
        bool Loop = false;
        unsigned long long Order = 0;     // when it started, to find the oldest one-shot
    };

    // The music's decoder, read by the audio thread only while its effect is registered.
    std::unique_ptr<Adpcm::StereoDecoder> _music = std::make_unique<Adpcm::StereoDecoder>();
    bool _open = false;
    std::unordered_map<std::string, LoadedClip> _clips;
    std::vector<ChannelUse> _channels;
    std::unordered_set<std::string> _warnedClips;
    unsigned long long _started = 0;
    double _synthesisMs = 0.0;
};

}  // namespace Engine
