#include "engine/Audio/MixerAudio.h"

#include "engine/Audio/AudioSource.h"
#include "engine/Audio/Synth.h"
#include "engine/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Engine {
namespace {
int MixVolume(float volume) { return std::clamp(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME); }

// The music channel's effect (audio thread): the tune, decoded over the silent chunk playing there,
// before the mixer applies the channel's volume. The mixer's format is fixed: 16-bit stereo.
void DecodeMusic(int, void* stream, int length, void* decoder) {
    static_cast<Adpcm::StereoDecoder*>(decoder)->Decode(static_cast<std::int16_t*>(stream),
                                                        static_cast<std::size_t>(length) / (2 * sizeof(std::int16_t)));
}
}  // namespace

MixerAudio::~MixerAudio() { Close(); }

bool MixerAudio::Open() {
    if (_open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("Audio: no audio device (") + SDL_GetError() + "); the game runs silent");
        return false;
    }
    // allowed_changes = 0: SDL converts to the device, so the clips are made once in this one format.
    if (Mix_OpenAudioDevice(Frequency, AUDIO_S16SYS, OutputChannels, ChunkFrames, nullptr, 0) != 0) {
        Log::Info(std::string("Audio: no audio device (") + Mix_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(MixChannels);
    Mix_ReserveChannels(1);  // channel 0: music, never handed out to effects
    _channels.assign(MixChannels, {});

    const auto begin = std::chrono::steady_clock::now();
    for (Synth::Clip& c : Synth::MakeAll()) {
        LoadedClip& l = _clips[c.Name];
        l.Music = c.Music;
        l.Seconds = static_cast<float>(c.Samples.size() / Synth::Channels) / static_cast<float>(Synth::SampleRate);
        if (c.Music) {
            l.Compressed = Adpcm::EncodeStereoLoop(c.Samples);
            l.Samples.assign(static_cast<std::size_t>(ChunkFrames) * OutputChannels, 0);
        } else {
            l.Samples = std::move(c.Samples);
        }
        // The chunk borrows the samples (no copy); they live in _clips until Close.
        l.Chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(l.Samples.data()),
                                    static_cast<Uint32>(l.Samples.size() * sizeof(std::int16_t)));
    }
    _synthesisMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    _open = true;

    AudioSource::Backend backend;
    backend.Start = [this](AudioSource& s, const std::string& clip, float volume, bool loop) {
        return Start(s, clip, volume, loop);
    };
    backend.Stop = [this](AudioSource& s) { Stop(s); };
    backend.VolumeChanged = [this](AudioSource& s) { VolumeChanged(s); };
    AudioSource::SetBackend(std::move(backend));
    Log::Info("Audio: " + std::to_string(Frequency) + " Hz, " + std::to_string(MixChannels) + " channels, " +
              std::to_string(_clips.size()) + " clips made in " + std::to_string(static_cast<int>(_synthesisMs)) + " ms");
    return true;
}

void MixerAudio::Close() {
    if (!_open) return;
    AudioSource::SetBackend({});
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : _clips) Mix_FreeChunk(clip.Chunk);  // frees the chunk, not the borrowed samples
    _clips.clear();
    _channels.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _open = false;
}

// Compares the address without following it. The life token tells a destroyed source from a new
// one that happens to get the same address. Needs the channel table, so it may run only while
// open.
bool MixerAudio::Owns(int channel, const AudioSource& source) const {
    const ChannelUse& u = _channels[static_cast<size_t>(channel)];
    return u.Source == &source && u.Life && !u.Life->Destroyed;
}

void MixerAudio::Release(int channel) {
    Mix_HaltChannel(channel);
    _channels[static_cast<size_t>(channel)] = {};
}

float MixerAudio::ClipSeconds(const std::string& clip) const {
    auto it = _clips.find(clip);
    return it == _clips.end() ? 0.f : it->second.Seconds;
}

float MixerAudio::Start(AudioSource& source, const std::string& clip, float volume, bool loop) {
    auto it = _clips.find(clip);
    if (it == _clips.end()) {
        if (!clip.empty() && _warnedClips.insert(clip).second) Log::Warning("Audio: no clip named \"" + clip + "\"");
        return 0.f;
    }
    const LoadedClip& c = it->second;
    int channel = -1;
    if (c.Music) {
        channel = MusicChannel;
        Release(channel);
    } else if (loop) {
        // A source keeps one loop channel: starting its loop again replaces what it played there.
        for (int ch = 0; ch < MixChannels; ++ch)
            if (_channels[static_cast<size_t>(ch)].Loop && Owns(ch, source)) {
                Release(ch);
                channel = ch;
                break;
            }
    } else if (volume <= 0.f) {
        return c.Seconds;  // nobody would hear it: keep the channels for sounds that can be heard
    }
    if (channel < 0) {
        channel = Mix_PlayChannel(-1, c.Chunk, loop ? -1 : 0);
        if (channel < 0) {
            // Every effect channel is busy: the oldest one-shot gives way (loops are kept).
            int oldest = -1;
            for (int ch = 1; ch < MixChannels; ++ch) {
                const ChannelUse& u = _channels[static_cast<size_t>(ch)];
                if (!u.Loop && (oldest < 0 || u.Order < _channels[static_cast<size_t>(oldest)].Order)) oldest = ch;
            }
            if (oldest < 0) return c.Seconds;
            Release(oldest);
            channel = Mix_PlayChannel(oldest, c.Chunk, loop ? -1 : 0);
        }
    } else {
        // The music's decoder starts again from the top; its channel is halted, so no effect reads it.
        if (c.Music) *_music = Adpcm::StereoDecoder(&c.Compressed);
        channel = Mix_PlayChannel(channel, c.Chunk, loop || c.Music ? -1 : 0);
        // Halting the channel removes the effect again.
        if (channel >= 0 && c.Music) Mix_RegisterEffect(channel, DecodeMusic, nullptr, _music.get());
    }
    if (channel < 0) return c.Seconds;
    Mix_Volume(channel, MixVolume(volume));
    ChannelUse& u = _channels[static_cast<size_t>(channel)];
    u.Source = &source;
    u.Life = source.Life();
    u.Loop = loop || c.Music;
    u.Scale = source.Volume > 1e-6f ? volume / source.Volume : 1.f;
    u.Order = ++_started;
    return c.Seconds;
}

void MixerAudio::Stop(AudioSource& source) {
    for (int ch = 0; ch < MixChannels; ++ch)
        if (Owns(ch, source)) Release(ch);
}

void MixerAudio::VolumeChanged(AudioSource& source) {
    for (int ch = 0; ch < MixChannels; ++ch)
        if (Owns(ch, source)) Mix_Volume(ch, MixVolume(source.Volume * _channels[static_cast<size_t>(ch)].Scale));
}

void MixerAudio::Update() {
    if (!_open) return;
    for (int ch = 0; ch < MixChannels; ++ch) {
        ChannelUse& u = _channels[static_cast<size_t>(ch)];
        if (!u.Life) continue;
        // Tested first because a loop of a destroyed source would never end by itself; a finished
        // sound only needs its record cleared.
        if (u.Life->Destroyed) Release(ch);
        else if (!Mix_Playing(ch)) u = {};
    }
}

int MixerAudio::ChannelsOf(const AudioSource& source) const {
    if (!_open) return 0;
    int n = 0;
    // A finished sound keeps its record until the next Update, so the mixer is asked too.
    for (int ch = 0; ch < MixChannels; ++ch)
        if (Owns(ch, source) && Mix_Playing(ch)) ++n;
    return n;
}

int MixerAudio::ChannelsPlaying() const { return _open ? Mix_Playing(-1) : 0; }

// Passing -1 as the volume reads it without changing it.
int MixerAudio::ChannelVolume(int channel) const { return _open ? Mix_Volume(channel, -1) : 0; }

}  // namespace Engine
