#include "services/SoundManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/World.h"

const char* SoundFXIDName(SoundFXID id) {
    switch (id) {
        case SoundFXID::NONE: return "NONE";
        case SoundFXID::SOUNDFX_CarHit: return "SOUNDFX_CarHit";
        case SoundFXID::SOUND_FX_CarEngine: return "SOUND_FX_CarEngine";
        case SoundFXID::SOUND_FX_CarHorn: return "SOUND_FX_CarHorn";
        case SoundFXID::SOUND_FX_FULL_CUSTOMER: return "SOUND_FX_FULL_CUSTOMER";
        case SoundFXID::SOUND_FX_CUSTOMER_JUMP_ON_CAR: return "SOUND_FX_CUSTOMER_JUMP_ON_CAR";
        case SoundFXID::SOUND_WIN_POPUP: return "SOUND_WIN_POPUP";
        case SoundFXID::SOUND_LOSE_POPUP: return "SOUND_LOSE_POPUP";
        case SoundFXID::SOUND_FX_Tunnel_SPAWMCAR: return "SOUND_FX_Tunnel_SPAWMCAR";
        case SoundFXID::SOUND_UI_BUTTON_CLICK: return "SOUND_UI_BUTTON_CLICK";
    }
    return "NONE";
}

const char* SoundMusicIDName(SoundMusicID id) { return id == SoundMusicID::BGM_MainPlay ? "BGM_MainPlay" : "NONE"; }

void SoundManager::Awake() {
    Singleton<SoundManager>::Awake();
    LoadClipTable();
    for (int i = 0; i < SoundSourceAmount; ++i) _audioSources.push_back(CreateSoundFXAudioSourceObject());
    _musicSource = GetGameObject().AddComponent<Engine::AudioSource>();
    _musicSource->Loop = true;
    _musicSource->Volume = musicVolume;
}

void SoundManager::LoadClipTable() {
    Engine::LoadError error;
    auto json = Engine::Resources::ReadJson("SoundData", &error);
    if (!json) {
        Engine::Log::Warning("SoundData: " + error.Text());
        return;
    }
    try {
        for (const auto& item : json->value("SoundFXItems", nlohmann::json::array())) {
            SoundFXDataItem d;
            d.SoundFXID = static_cast<SoundFXID>(item.value("SoundFXID", 0));
            d.IsMultipleSound = item.value("IsMultipleSound", false);
            d.AudioClip = item.value("AudioClip", std::string{});
            d.AudioClips = item.value("AudioClips", std::vector<std::string>{});
            d.IsSequenceSound = item.value("IsSequenceSound", false);
            _items.push_back(d);
        }
        for (const auto& item : json->value("SoundMusicItems", nlohmann::json::array()))
            _music[static_cast<SoundMusicID>(item.value("SoundMusicID", 0))] = item.value("AudioClip", std::string{});
    } catch (const std::exception& e) {
        Engine::Log::Error(Engine::Resources::PathOf("SoundData").string() + ": " + e.what());
    }
}

std::string SoundManager::GetSoundFXAudioClip(SoundFXID id) {
    const SoundFXDataItem* item = nullptr;
    for (const auto& i : _items)
        if (i.SoundFXID == id) item = &i;  // a later entry overrides an earlier one
    if (!item || (!item->IsMultipleSound && item->AudioClip.empty())) {
        Engine::Log::Error(std::string("SoundFXID: ") + SoundFXIDName(id) + " not found in SoundDataScriptableObject");
        return {};
    }
    if (!item->IsMultipleSound) return item->AudioClip;
    if (item->AudioClips.empty()) return {};
    return item->AudioClips[static_cast<size_t>(
        Engine::Random::Shared().Range(0, static_cast<int>(item->AudioClips.size())))];
}

Engine::AudioSource* SoundManager::CreateSoundFXAudioSourceObject() {
    auto* source = GetGameObject().AddComponent<Engine::AudioSource>();
    source->Volume = soundVolume;
    return source;
}

Engine::AudioSource* SoundManager::GetSoundFXAudioSource() {
    for (auto* s : _audioSources)
        if (!s->IsPlaying()) return s;
    auto* s = CreateSoundFXAudioSourceObject();
    _audioSources.push_back(s);
    return s;
}

void SoundManager::PlaySoundFX(SoundFXID soundFX) {
    const std::string clip = GetSoundFXAudioClip(soundFX);
    if (clip.empty()) return;
    auto* s = GetSoundFXAudioSource();
    s->SetVolume(soundVolume);
    s->PlayOneShot(clip);
    if (OnEffectPlayed) OnEffectPlayed(soundFX);
}

void SoundManager::PlaySoundFX(SoundFXID soundFX, float volume) {
    const std::string clip = GetSoundFXAudioClip(soundFX);
    if (clip.empty()) return;
    auto* s = GetSoundFXAudioSource();
    s->SetVolume(volume);
    s->PlayOneShot(clip, volume);
    if (OnEffectPlayed) OnEffectPlayed(soundFX);
}

Engine::AudioSource* SoundManager::PlaySoundFXLoop(SoundFXID soundFX) {
    const std::string clip = GetSoundFXAudioClip(soundFX);
    if (clip.empty()) return nullptr;
    auto* s = GetSoundFXAudioSource();
    s->SetVolume(soundVolume);
    s->Clip = clip;
    s->Loop = true;
    s->Play();
    if (OnEffectPlayed) OnEffectPlayed(soundFX);
    return s;
}

void SoundManager::StopSoundFXLoop(Engine::AudioSource* audioSource) {
    if (!audioSource) return;
    audioSource->Stop();
    audioSource->Clip.clear();
    audioSource->Loop = false;
}

void SoundManager::PlayMusic(SoundMusicID music) {
    auto it = _music.find(music);
    if (it == _music.end() || it->second.empty()) {
        Engine::Log::Error(std::string("SoundMusicID: ") + SoundMusicIDName(music) +
                           " not found in SoundDataScriptableObject");
        return;
    }
    _musicSource->Stop();
    _musicSource->Clip = it->second;
    _musicSource->SetVolume(musicVolume);
    _musicSource->Play();
}

void SoundManager::SetSoundVolume(float volume) {
    soundVolume = volume;
    for (auto* s : _audioSources) s->SetVolume(volume);
}

void SoundManager::SetMusicVolume(float volume) {
    musicVolume = volume;
    if (_musicSource) _musicSource->SetVolume(volume);
}
