// The game's one sound service: short effects through a growing pool of effect sources, looping
// effects that callers keep and stop (a car's engine), and the background music.
// Effects are named clips; the clip table comes from the "SoundData" asset.
#pragma once

#include "engine/Audio/AudioSource.h"
#include "services/Singleton.h"
#include "services/SoundIds.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class SoundManager : public Singleton<SoundManager> {
public:
    struct SoundFXDataItem {
        ::SoundFXID SoundFXID = ::SoundFXID::NONE;
        bool IsMultipleSound = false;
        std::string AudioClip;
        std::vector<std::string> AudioClips;
        bool IsSequenceSound = false;
    };

    float soundVolume = 1.f;
    float musicVolume = 1.f;
    int SoundSourceAmount = 5;

    void Awake() override;

    void PlaySoundFX(SoundFXID soundFX);
    void PlaySoundFX(SoundFXID soundFX, float volume);
    Engine::AudioSource* PlaySoundFXLoop(SoundFXID soundFX);
    void StopSoundFXLoop(Engine::AudioSource* audioSource);
    void PlayMusic(SoundMusicID music);
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);

    // Observers of every effect that starts (tools trace them).
    std::function<void(SoundFXID)> OnEffectPlayed;

    const std::vector<Engine::AudioSource*>& Sources() const { return _audioSources; }

private:
    std::string GetSoundFXAudioClip(SoundFXID id);
    Engine::AudioSource* GetSoundFXAudioSource();
    Engine::AudioSource* CreateSoundFXAudioSourceObject();
    void LoadClipTable();

    std::vector<SoundFXDataItem> _items;
    std::map<SoundMusicID, std::string> _music;
    std::vector<Engine::AudioSource*> _audioSources;
    Engine::AudioSource* _musicSource = nullptr;
};
