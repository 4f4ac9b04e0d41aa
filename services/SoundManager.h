// The game's one sound service: short effects through a growing pool of effect sources, looping
// effects that callers keep and stop (a car's engine), and one background music track that changes
// with a fade-out and a fade-in. Clips come from the clip table (SoundDataScriptableObject, asset
// "SoundData" unless the scene gives one).
//
// Pool: SoundSourceAmount effect sources are made when the manager wakes; a play takes the first
// source that is not playing and adds a source only when every one is busy. The pool never shrinks;
// a loop keeps its source busy until StopSoundFXLoop.
// Fades: routines on the frame loop stepping the music source's volume every timeStep seconds of game
// time; a new music change stops the fade-out in progress, and the fade-in in progress when its own
// fade-out ends. Fades run only while the player's sound setting is on.
// Main thread only. Depends on the engine's audio sources, tasks and log.
#pragma once

#include "engine/Audio/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "services/Singleton.h"
#include "services/SoundDataScriptableObject.h"
#include "services/SoundIds.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SoundManager : public Singleton<SoundManager> {
public:
    // Step of the fades, seconds of game time.
    static constexpr float timeStep = 0.01f;

    // `resource`: the clip table; none = the asset "SoundData", read when the manager wakes.
    explicit SoundManager(std::shared_ptr<SoundDataScriptableObject> resource = nullptr)
        : soundResource(std::move(resource)) {}

    // ---- configuration (set before the manager wakes, except the volumes)
    std::shared_ptr<SoundDataScriptableObject> soundResource;
    float soundVolume = 1.f;  // every effect source, 0 to 1
    float musicVolume = 1.f;  // the music source, 0 to 1
    Engine::Ref<Engine::GameObject> SoundSourceContainer;  // carries the effect sources; none = this object
    int SoundSourceAmount = 5;
    Engine::Ref<Engine::AudioSource> MusicFXSource;  // none = one is added to this object
    bool FadeInFadeOutBGM = true;
    float FadeOutTime = 0.25f;
    float FadeInTime = 0.5f;
    // The player's sound setting (start-up binds it to the player model). Without one the setting
    // counts as on while the music volume is above 0, which is how the settings apply it.
    std::function<bool()> IsSoundOn;

    // Observer of every effect that starts (tools trace them).
    std::function<void(SoundFXID)> OnEffectPlayed;

    void Awake() override;

    // ---- effects
    void PlaySoundFX(SoundFXID soundFX);
    // The source's volume becomes `volume` and the clip plays with the volume scale `volume` too.
    void PlaySoundFX(SoundFXID soundFX, float volume);
    // The looping source, kept by the caller until StopSoundFXLoop; none when the clip is missing.
    Engine::AudioSource* PlaySoundFXLoop(SoundFXID soundFX);
    // Stops the loop and frees its source; none is ignored.
    void StopSoundFXLoop(Engine::AudioSource* audioSource);

    // ---- music
    void PlayMusic(SoundMusicID soundMusic);
    // The engine's sources cannot pause: pausing stops the track, and resuming fades it in from the start.
    void PauseMusic();
    void ResumeMusic();
    void StopMusic();

    // Clamped to 0..1.
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);

    // Fade-out of the current track, then `fadeinAudioClip` fades in.
    void FadeInPlayMusic(const std::string& fadeinAudioClip, float fadeoutTime, float fadeinTime);
    // Stops a fade-out in progress and starts one: from full volume to 0, then `callback`. At once when
    // no music plays or `fadeoutTime` <= 0.
    void Fadeout(float fadeoutTime, std::function<void()> callback);
    // Stops a fade-in in progress and starts one: `audioClip` from volume 0 to full.
    void Fadein(float fadeinTime, const std::string& audioClip);

    // ---- the pool
    Engine::AudioSource* GetSoundFXAudioSource();
    Engine::AudioSource* CreateSoundFXAudioSourceObject();
    void SetSourceDefaultSettings(Engine::AudioSource& source, SoundType type);
    const std::vector<Engine::Ref<Engine::AudioSource>>& Sources() const { return _audioSources; }

private:
    std::string FXClip(SoundFXID soundFX);
    bool SoundSettingOn() const;
    Engine::GameObject& Container();
    void NotifyPlayed(SoundFXID soundFX);
    Engine::Task<> FadeoutRoutine(float fadeoutTime, std::function<void()> callback);
    Engine::Task<> FadeinRoutine(float fadeinTime, std::string audioClip);

    std::vector<Engine::Ref<Engine::AudioSource>> _audioSources;
    // Cancelling one stops its routine before its next step touches the volume.
    Engine::CancellationSource _fadeOut;
    Engine::CancellationSource _fadeIn;
};
