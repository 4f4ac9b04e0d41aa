// The game's sounds, made by code at start-up: a short distinct effect for every clip name the sound
// table uses (car_hit, car_engine, car_horn, car_full, jump_1..3, win, lose, tunnel_release,
// button_click) and a gentle looping tune, bgm_main. Clips come out in the mixer's one fixed format
// (44100 Hz, signed 16-bit, stereo interleaved), so they play without conversion.
// Deterministic: the noise has its own fixed seed, never the game's random source.
// Limits: simple oscillators, envelopes and a one-pole filter; no files are read. Standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Synth {

inline constexpr int SampleRate = 44100;
inline constexpr int Channels = 2;

struct Clip {
    std::string Name;
    std::vector<std::int16_t> Samples;  // interleaved left, right
    bool Loopable = false;              // ends where it starts (engine hum, music)
    bool Music = false;                 // played on the music channel

    int Frames() const { return static_cast<int>(Samples.size()) / Channels; }
    float Seconds() const { return static_cast<float>(Frames()) / static_cast<float>(SampleRate); }
};

// Every clip name this module can make, effects first, then music.
const std::vector<std::string>& Names();
// The clip of that name, or none for a name it does not know.
std::optional<Clip> Make(std::string_view name);
// All of them, in the order of Names().
std::vector<Clip> MakeAll();

}  // namespace Engine::Synth
