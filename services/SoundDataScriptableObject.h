// The clip table of the sound service: which clip an effect or music identifier plays. A data asset at
// "SoundData" (resources/SoundData.json), for example:
//   {"SoundFXItems": [
//      {"SoundFXID": 3, "AudioClip": "car_horn"},
//      {"SoundFXID": 5, "IsMultipleSound": true, "IsSequenceSound": true, "AudioClips": ["jump_1", "jump_2"]}],
//    "SoundMusicItems": [{"SoundMusicID": 1, "AudioClip": "bgm_main"}]}
// Identifiers are stored as their integer values; clips are names the audio backend knows.
// An effect entry is single (AudioClip), multiple (one of AudioClips at random) or a sequence
// (AudioClips in order while the effect is repeated within a second of its previous play).
// When an identifier has several entries the last one counts. Main thread only.
#pragma once

#include "engine/Resources.h"
#include "services/SoundIds.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SoundFXDataItem {
    ::SoundFXID SoundFXID = ::SoundFXID::NONE;
    bool IsMultipleSound = false;
    std::string AudioClip;                // single entry; empty = not set
    std::vector<std::string> AudioClips;  // multiple entry; at least one clip
    bool IsSequenceSound = false;         // multiple entry played in order instead of at random
};

struct SoundMusicDataItem {
    ::SoundMusicID SoundMusicID = ::SoundMusicID::NONE;
    std::string AudioClip;  // empty = not set
};

// Run-time state of one sequence effect.
struct SequenceSoundData {
    float LastTime = 0.f;          // game time in seconds of the last play
    int CurrentSequenceIndex = 0;  // index of the clip last played
};

class SoundDataScriptableObject {
public:
    // Plays closer together than this (seconds, inclusive) climb a sequence.
    static constexpr float SequenceWindow = 1.f;

    std::vector<SoundFXDataItem> SoundFXItems;
    std::vector<SoundMusicDataItem> SoundMusicItems;

    // Forgets every sequence (a new manager starts each sequence at its first clip).
    void Init() { _soundFXSequenceTime.clear(); }

    // The clip to play now (game time of the current world), or empty after writing the error line
    // "SoundFXID: <member> not found in SoundDataScriptableObject". Advances a sequence's record.
    std::string GetSoundFXAudioClip(SoundFXID soundId);
    // The same at game time `now` (seconds).
    std::string GetSoundFXAudioClip(SoundFXID soundId, float now);
    // The music clip, or empty after the matching "SoundMusicID: ..." error line.
    std::string GetSoundMusicAudioClip(SoundMusicID soundId) const;

    // Reads the asset at `path`. A fresh copy each call: the sequence records belong to the copy.
    // Null when it is missing or malformed; `error` (or, without one, the error log) says why.
    static std::shared_ptr<SoundDataScriptableObject> Load(std::string_view path = "SoundData",
                                                           Engine::LoadError* error = nullptr);
    // Throws std::runtime_error naming every bad field ("SoundFXItems[2].AudioClips: ...").
    static std::shared_ptr<SoundDataScriptableObject> FromJson(const nlohmann::json& json, const std::string& file);

private:
    std::map<SoundFXID, SequenceSoundData> _soundFXSequenceTime;
};
