#include "services/SoundManager.h"

#include "engine/World.h"

#include <algorithm>

namespace {
float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
}  // namespace

void SoundManager::Awake() {
    Singleton<SoundManager>::Awake();
    if (!soundResource) soundResource = SoundDataScriptableObject::Load();  // logs why when it fails
    for (int i = 0; i < SoundSourceAmount; ++i) _audioSources.emplace_back(CreateSoundFXAudioSourceObject());
    if (!MusicFXSource) {
        // A source the scene gives keeps its own settings; only one made here needs the defaults.
        MusicFXSource = GetGameObject().AddComponent<Engine::AudioSource>();
        SetSourceDefaultSettings(*MusicFXSource, SoundType::SOUND_MUSIC);
    }
    if (soundResource) soundResource->Init();
}

// ---------------------------------------------------------------- the pool
void SoundManager::SetSourceDefaultSettings(Engine::AudioSource& source, SoundType type) {
    const bool music = type == SoundType::SOUND_MUSIC;
    source.Loop = music;
    source.SetVolume(music ? musicVolume : soundVolume);
    source.Clip.clear();
    source.PlayOnAwake = false;
    // Pitch, spatial blend, mute and mixer group have no counterpart here: the engine's sources are
    // always unpitched, two-dimensional, unmuted and mixed on one bus.
}

Engine::GameObject& SoundManager::Container() {
    Engine::GameObject* container = SoundSourceContainer.Get();
    return container ? *container : GetGameObject();
}

Engine::AudioSource* SoundManager::CreateSoundFXAudioSourceObject() {
    auto* source = Container().AddComponent<Engine::AudioSource>();
    SetSourceDefaultSettings(*source, SoundType::SOUND_FX);
    return source;
}

Engine::AudioSource* SoundManager::GetSoundFXAudioSource() {
    for (const auto& ref : _audioSources) {
        Engine::AudioSource* s = ref.Get();  // a source destroyed with a foreign container is skipped
        if (s && !s->IsPlaying()) return s;
    }
    Engine::AudioSource* s = CreateSoundFXAudioSourceObject();
    _audioSources.emplace_back(s);
    return s;
}

// ---------------------------------------------------------------- effects
std::string SoundManager::FXClip(SoundFXID soundFX) {
    if (!soundResource) return {};
    return soundResource->GetSoundFXAudioClip(soundFX);
}

void SoundManager::NotifyPlayed(SoundFXID soundFX) {
    if (OnEffectPlayed) OnEffectPlayed(soundFX);
}

void SoundManager::PlaySoundFX(SoundFXID soundFX) {
    const std::string clip = FXClip(soundFX);
    if (clip.empty()) return;
    Engine::AudioSource* s = GetSoundFXAudioSource();
    s->SetVolume(soundVolume);
    s->PlayOneShot(clip);
    NotifyPlayed(soundFX);
}

void SoundManager::PlaySoundFX(SoundFXID soundFX, float volume) {
    const std::string clip = FXClip(soundFX);
    if (clip.empty()) return;
    Engine::AudioSource* s = GetSoundFXAudioSource();
    s->SetVolume(volume);
    s->PlayOneShot(clip, volume);
    NotifyPlayed(soundFX);
}

Engine::AudioSource* SoundManager::PlaySoundFXLoop(SoundFXID soundFX) {
    const std::string clip = FXClip(soundFX);
    if (clip.empty()) return nullptr;
    Engine::AudioSource* s = GetSoundFXAudioSource();
    s->SetVolume(soundVolume);
    s->Clip = clip;
    s->Loop = true;
    s->Play();
    NotifyPlayed(soundFX);
    return s;
}

void SoundManager::StopSoundFXLoop(Engine::AudioSource* audioSource) {
    if (!audioSource) return;  // the loop never started because its clip was missing
    audioSource->Stop();
    audioSource->Clip.clear();
    audioSource->Loop = false;
}

// ---------------------------------------------------------------- volumes
void SoundManager::SetSoundVolume(float volume) {
    soundVolume = Clamp01(volume);
    for (const auto& ref : _audioSources)
        if (Engine::AudioSource* s = ref.Get()) s->SetVolume(soundVolume);
}

void SoundManager::SetMusicVolume(float volume) {
    musicVolume = Clamp01(volume);
    if (Engine::AudioSource* s = MusicFXSource.Get()) s->SetVolume(musicVolume);
}

bool SoundManager::SoundSettingOn() const { return IsSoundOn ? IsSoundOn() : musicVolume > 0.f; }

// ---------------------------------------------------------------- music
void SoundManager::PlayMusic(SoundMusicID soundMusic) {
    if (!soundResource) return;
    const std::string clip = soundResource->GetSoundMusicAudioClip(soundMusic);
    if (clip.empty()) return;
    if (FadeInFadeOutBGM && SoundSettingOn()) {
        FadeInPlayMusic(clip, FadeOutTime, FadeInTime);
        return;
    }
    Engine::AudioSource* s = MusicFXSource.Get();
    if (!s) return;
    // At the source's current volume: silent when the sound setting is off, the music volume being 0.
    s->Clip = clip;
    s->Play();
}

void SoundManager::PauseMusic() {
    if (Engine::AudioSource* s = MusicFXSource.Get()) s->Stop();
}

void SoundManager::ResumeMusic() {
    if (Engine::AudioSource* s = MusicFXSource.Get()) Fadein(0.5f, s->Clip);
}

void SoundManager::StopMusic() {
    if (Engine::AudioSource* s = MusicFXSource.Get()) s->Stop();
}

void SoundManager::FadeInPlayMusic(const std::string& fadeinAudioClip, float fadeoutTime, float fadeinTime) {
    // Only the fade-out is stopped now; the fade-in of an earlier change runs on until this fade-out ends.
    Fadeout(fadeoutTime, [this, fadeinAudioClip, fadeinTime] { Fadein(fadeinTime, fadeinAudioClip); });
}

void SoundManager::Fadeout(float fadeoutTime, std::function<void()> callback) {
    _fadeOut.Cancel();
    _fadeOut = Engine::CancellationSource();
    FadeoutRoutine(fadeoutTime, std::move(callback)).Forget();
}

void SoundManager::Fadein(float fadeinTime, const std::string& audioClip) {
    _fadeIn.Cancel();
    _fadeIn = Engine::CancellationSource();
    FadeinRoutine(fadeinTime, audioClip).Forget();
}

Engine::Task<> SoundManager::FadeoutRoutine(float fadeoutTime, std::function<void()> callback) {
    Engine::AudioSource* source = MusicFXSource.Get();
    if (!source || !source->IsPlaying() || fadeoutTime <= 0.f) {
        if (callback) callback();
        co_return;
    }
    // One wait object for every step of this fade. Not shared with the other fade: both may be
    // waiting at the same time, and a wait object holds the state of one waiting routine.
    // Steps of at least timeStep, but the fade counts the game time that really passed: a frame is
    // longer than a step, and counting steps would stretch the fade with the frame time.
    Engine::Delay waitTimeStep(timeStep, _fadeOut.Token());
    float t = fadeoutTime;
    double last = Engine::Time::GameTime();
    while (t >= 0.f) {
        const bool stopped = co_await waitTimeStep;
        if (stopped) co_return;
        const double now = Engine::Time::GameTime();
        t -= static_cast<float>(now - last);
        last = now;
        source = MusicFXSource.Get();
        if (!source) co_return;
        source->SetVolume(Clamp01(t / fadeoutTime));
    }
    source->SetVolume(0.f);
    if (callback) callback();
}

Engine::Task<> SoundManager::FadeinRoutine(float fadeinTime, std::string audioClip) {
    Engine::AudioSource* source = MusicFXSource.Get();
    if (!source) co_return;
    source->Clip = audioClip;
    source->SetVolume(0.f);
    source->Play();
    if (fadeinTime <= 0.f) {
        source->SetVolume(1.f);
        co_return;
    }
    Engine::Delay waitTimeStep(timeStep, _fadeIn.Token());
    float t = 0.f;
    double last = Engine::Time::GameTime();
    while (t <= fadeinTime) {
        const bool stopped = co_await waitTimeStep;
        if (stopped) co_return;
        const double now = Engine::Time::GameTime();
        t += static_cast<float>(now - last);
        last = now;
        source = MusicFXSource.Get();
        if (!source) co_return;
        source->SetVolume(Clamp01(t / fadeinTime));
    }
    source->SetVolume(1.f);
}
