// The SDL_mixer backend under the dummy audio driver, the synthesised clips, and the silent fallback
// when no audio device (or no haptic device) exists.
#include "engine/Audio/AudioSource.h"
#include "engine/Audio/MixerAudio.h"
#include "engine/Audio/Synth.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/HapticVibrator.h"
#include "support/HeadlessWorld.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace {

using namespace Engine;

// Every clip name the game's sound table asks for.
std::vector<std::string> ClipNamesOfTheSoundTable() {
    std::ifstream in(std::string(CORVANE_RESOURCE_DIR) + "/SoundData.json");
    const nlohmann::json json = nlohmann::json::parse(in);
    std::vector<std::string> names;
    for (const auto& item : json.at("SoundFXItems")) {
        if (item.contains("AudioClip")) names.push_back(item["AudioClip"]);
        for (const auto& c : item.value("AudioClips", nlohmann::json::array())) names.push_back(c);
    }
    for (const auto& item : json.at("SoundMusicItems")) names.push_back(item["AudioClip"]);
    return names;
}

// ---- the clips

class ClipTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ClipTest, EveryClipOfTheSoundTableIsMadeAudibleAndUnclipped) {
    const std::optional<Synth::Clip> clip = Synth::Make(GetParam());
    ASSERT_TRUE(clip.has_value()) << "no sound is made for " << GetParam();
    ASSERT_GT(clip->Frames(), 0);
    EXPECT_EQ(clip->Samples.size() % 2, 0u);
    double sum = 0.0;
    int peak = 0;
    for (const std::int16_t v : clip->Samples) {
        sum += static_cast<double>(v) * v;
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    const double rms = std::sqrt(sum / static_cast<double>(clip->Samples.size()));
    EXPECT_GT(rms, 600.0) << "too quiet to hear";
    EXPECT_LT(peak, 32767) << "clipped";
    if (clip->Music) {
        EXPECT_GT(clip->Seconds(), 4.f);
    } else {
        EXPECT_LT(clip->Seconds(), 2.f) << "an effect should be short";
    }
    if (clip->Loopable) {
        // The join of a loop sounds like any other step of the signal: no click.
        double step = 0.0;
        for (size_t i = 2; i < clip->Samples.size(); i += 2) step = std::max(step, std::abs(double(clip->Samples[i]) - clip->Samples[i - 2]));
        const double join = std::abs(double(clip->Samples.front()) - clip->Samples[clip->Samples.size() - 2]);
        EXPECT_LE(join, step) << "the loop jumps where it wraps";
    } else {
        EXPECT_EQ(clip->Samples.front(), 0) << "an effect starts on silence";
        EXPECT_EQ(clip->Samples.back(), 0) << "an effect ends on silence";
    }
}

INSTANTIATE_TEST_SUITE_P(Audio, ClipTest, ::testing::ValuesIn(ClipNamesOfTheSoundTable()),
                         [](const auto& c) { return c.param; });

TEST(Synth, ClipsAreDistinctAndTheEngineHumAndMusicLoop) {
    std::set<std::vector<std::int16_t>> seen;
    for (const Synth::Clip& c : Synth::MakeAll()) EXPECT_TRUE(seen.insert(c.Samples).second) << c.Name << " repeats another clip";
    EXPECT_TRUE(Synth::Make("car_engine")->Loopable);
    EXPECT_TRUE(Synth::Make("bgm_main")->Loopable);
    EXPECT_TRUE(Synth::Make("bgm_main")->Music);
    EXPECT_FALSE(Synth::Make("no_such_clip").has_value());
}

// ---- the mixer

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // ctest sets it; a direct run should stay silent too
        ASSERT_TRUE(_audio.Open()) << "the dummy driver always opens";
    }
    AudioSource* NewSource() { return _world.World().CreateGameObject("Sound")->AddComponent<AudioSource>(); }
    // Waits (real time: the device plays in real time) until `done` or a second has passed.
    template <class F>
    bool WaitFor(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }
    TestSupport::HeadlessWorld _world;
    MixerAudio _audio;
};

TEST_F(MixerTest, OpensWithTheFixedFormatAndEnoughChannels) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(format, AUDIO_S16SYS);
    EXPECT_EQ(channels, 2);
    EXPECT_GE(Mix_AllocateChannels(-1), 32);
    for (const std::string& name : ClipNamesOfTheSoundTable()) EXPECT_GT(_audio.ClipSeconds(name), 0.f) << name;
}

TEST_F(MixerTest, AOneShotPlaysOnAFreeChannelAndEndsOrStops) {
    AudioSource* s = NewSource();
    s->PlayOneShot("button_click");
    EXPECT_EQ(_audio.ChannelsOf(*s), 1);
    EXPECT_TRUE(WaitFor([&] { return _audio.ChannelsOf(*s) == 0; })) << "a short click ends by itself";
    s->PlayOneShot("win");
    s->PlayOneShot("car_full");  // two at once from one source, each on its own channel
    EXPECT_EQ(_audio.ChannelsOf(*s), 2);
    s->Stop();
    EXPECT_EQ(_audio.ChannelsOf(*s), 0);
    EXPECT_EQ(_audio.ChannelsPlaying(), 0);
}

TEST_F(MixerTest, ALoopKeepsOneChannelUntilStoppedOrItsSourceIsGone) {
    AudioSource* engine = NewSource();
    engine->Clip = "car_engine";
    engine->Loop = true;
    engine->Play();
    engine->Play();  // a second start replaces the first, on the same channel
    EXPECT_EQ(_audio.ChannelsOf(*engine), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(_audio.ClipSeconds("car_engine") * 1000.f) + 150));
    _audio.Update();
    EXPECT_EQ(_audio.ChannelsOf(*engine), 1) << "the hum stopped after one pass";
    engine->Stop();
    EXPECT_EQ(_audio.ChannelsPlaying(), 0);

    // A car destroyed while its engine runs must not hum for ever.
    engine->Play();
    _world.World().Destroy(&engine->GetGameObject());
    _world.Frame();
    _audio.Update();
    EXPECT_EQ(_audio.ChannelsPlaying(), 0);
}

TEST_F(MixerTest, VolumeChangesReachTheChannelsOfTheSource) {
    AudioSource* loop = NewSource();
    loop->Clip = "car_engine";
    loop->Loop = true;
    loop->Play();
    AudioSource* shots = NewSource();
    shots->PlayOneShot("lose", 0.5f);  // half of the source's volume
    int loopChannel = -1, shotChannel = -1;
    for (int ch = 0; ch < MixerAudio::MixChannels; ++ch)
        if (Mix_Playing(ch)) (Mix_Volume(ch, -1) == MIX_MAX_VOLUME ? loopChannel : shotChannel) = ch;
    ASSERT_GE(loopChannel, 0);
    ASSERT_GE(shotChannel, 0);
    EXPECT_EQ(_audio.ChannelVolume(shotChannel), MIX_MAX_VOLUME / 2);
    loop->SetVolume(0.f);  // the sound setting switched off
    shots->SetVolume(0.5f);
    EXPECT_EQ(_audio.ChannelVolume(loopChannel), 0);
    EXPECT_EQ(_audio.ChannelVolume(shotChannel), MIX_MAX_VOLUME / 4);
    // With the sound off a one-shot takes no channel, and the clip still counts as playing for the game.
    const int before = _audio.ChannelsPlaying();
    loop->PlayOneShot("car_horn");
    EXPECT_EQ(_audio.ChannelsPlaying(), before);
    EXPECT_TRUE(loop->IsPlaying());
}

TEST_F(MixerTest, MusicHasItsOwnChannelThatEffectsNeverTake) {
    AudioSource* music = NewSource();
    music->Clip = "bgm_main";
    music->Loop = true;
    music->SetVolume(0.f);  // started silent, as with the sound setting off...
    music->Play();
    ASSERT_TRUE(Mix_Playing(MixerAudio::MusicChannel));
    music->SetVolume(1.f);  // ...and heard as soon as it is switched on
    EXPECT_EQ(_audio.ChannelVolume(MixerAudio::MusicChannel), MIX_MAX_VOLUME);
    // More effects than channels: the oldest effects give way, the music plays on.
    AudioSource* effects = NewSource();
    for (int i = 0; i < 2 * MixerAudio::MixChannels; ++i) effects->PlayOneShot("win");
    EXPECT_EQ(_audio.ChannelsOf(*effects), MixerAudio::MixChannels - 1);
    EXPECT_EQ(_audio.ChannelsOf(*music), 1);
    EXPECT_TRUE(Mix_Playing(MixerAudio::MusicChannel));
}

// The music is decoded as it plays: what the device is sent holds the tune while the music channel is
// up, at the channel's volume, and nothing once it is switched off.
TEST_F(MixerTest, TheMusicIsHeardThroughItsChannelAtItsVolume) {
    struct Heard {
        std::atomic<double> Energy{0.0};
        std::atomic<long> Samples{0};
    };
    static Heard heard;
    const auto reset = [] {
        heard.Energy = 0.0;
        heard.Samples = 0;
    };
    Mix_SetPostMix(
        [](void*, Uint8* stream, int length) {
            const auto* s = reinterpret_cast<const std::int16_t*>(stream);
            double sum = 0.0;
            for (int i = 0; i < length / 2; ++i) sum += static_cast<double>(s[i]) * s[i];
            heard.Energy = heard.Energy + sum;
            heard.Samples = heard.Samples + length / 2;
        },
        nullptr);
    const auto rms = [] { return heard.Samples > 0 ? std::sqrt(heard.Energy / static_cast<double>(heard.Samples)) : 0.0; };
    AudioSource* music = NewSource();
    music->Clip = "bgm_main";
    music->Loop = true;
    music->Play();
    reset();
    ASSERT_TRUE(WaitFor([&] { return heard.Samples > 44100; }));
    const double full = rms();
    EXPECT_GT(full, 500.0) << "the tune is in the mix";
    music->SetVolume(0.5f);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reset();
    ASSERT_TRUE(WaitFor([&] { return heard.Samples > 44100; }));
    EXPECT_LT(rms(), 0.75 * full) << "the channel's volume applies to the decoded tune";
    EXPECT_GT(rms(), 0.2 * full);
    music->Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reset();
    ASSERT_TRUE(WaitFor([&] { return heard.Samples > 22050; }));
    EXPECT_EQ(rms(), 0.0) << "stopped music is silent";
    Mix_SetPostMix(nullptr, nullptr);
}

// ---- no devices

TEST(NoDevice, WithoutAudioOrHapticDevicesTheGameStaysQuietWithoutErrors) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no_such_audio_driver", SDL_HINT_OVERRIDE);
    LogCapture log;
    TestSupport::HeadlessWorld world;
    {
        MixerAudio audio;
        EXPECT_FALSE(audio.Open());
        EXPECT_FALSE(audio.IsOpen());
        auto* s = world.World().CreateGameObject("Sound")->AddComponent<AudioSource>();
        s->PlayOneShot("car_hit");
        EXPECT_TRUE(s->IsPlaying()) << "the game's view of a sound does not depend on a device";
        s->Clip = "car_engine";
        s->Loop = true;
        s->Play();
        s->SetVolume(0.3f);
        s->Stop();
        audio.Update();
        EXPECT_EQ(audio.ChannelsPlaying(), 0);
    }
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, nullptr, SDL_HINT_OVERRIDE);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);

    Platform::HapticVibrator vibrator;  // no rumble device on a test machine
    vibrator.Vibrate(20);

    int lines = 0;
    for (const auto& line : log.Lines()) {
        EXPECT_NE(line.Level, LogLevel::Error) << line.Text;
        lines += line.Text.find("Audio:") != std::string::npos;
    }
    EXPECT_EQ(lines, 1) << "the missing device is told once";
}

}  // namespace
