/*
 * Checks the sound manager's sources, clip table, fades and volume setting without playing any
 * audio. A recording backend stands in for the audio device and lists each start, stop and volume
 * change that the sources request, and the tests read that list as the result. A test makes a
 * manager from a small clip table, triggers sounds, steps a headless world to let game time pass,
 * and compares the recorded calls with what it expects. One-shots end and fades move only while
 * the world is stepped, so the steps between calls matter as much as the calls. The table is also
 * tested alone, including the shipped data and malformed JSON.
 */
#include "engine/Audio/AudioSource.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "services/SoundDataScriptableObject.h"
#include "services/SoundManager.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Engine::AudioSource;

constexpr SoundFXID kHorn = SoundFXID::SOUND_FX_CarHorn;
constexpr SoundFXID kEngine = SoundFXID::SOUND_FX_CarEngine;
constexpr SoundFXID kJump = SoundFXID::SOUND_FX_CUSTOMER_JUMP_ON_CAR;
constexpr SoundFXID kClick = SoundFXID::SOUND_UI_BUTTON_CLICK;
constexpr SoundMusicID kBgm = SoundMusicID::BGM_MainPlay;

// Every request the sources make of the audio backend, in order.
struct BackendCall {
    enum Kind { Start, Stop, Volume };
    Kind What;
    // Used only for telling sources apart by address; the tests never read through it, so an entry
    // may outlast its source.
    const AudioSource* Source;
    std::string Clip;
    float Level;  // Start: the volume asked for; Volume: the source's new volume
    bool Loop;
};

// Installs itself as the backend shared by all audio sources and takes itself out again when
// destroyed. The installed callbacks hold its address, which is why it cannot be copied and only
// one should exist at a time.
class RecordingBackend {
public:
    static constexpr float ClipSeconds = 1.f;  // every one-shot keeps its source busy this long

    RecordingBackend() {
        AudioSource::Backend b;
        b.Start = [this](AudioSource& s, const std::string& clip, float volume, bool loop) {
            // The returned number is the clip's length in seconds, which tells the source how long
            // a one-shot keeps it busy.
            Calls.push_back({BackendCall::Start, &s, clip, volume, loop});
            return ClipSeconds;
        };
        b.Stop = [this](AudioSource& s) { Calls.push_back({BackendCall::Stop, &s, {}, 0.f, false}); };
        b.VolumeChanged = [this](AudioSource& s) { Calls.push_back({BackendCall::Volume, &s, {}, s.Volume, false}); };
        AudioSource::SetBackend(std::move(b));
    }
    // An empty backend replaces the callbacks, since they would otherwise go on pointing at this
    // destroyed object.
    ~RecordingBackend() { AudioSource::SetBackend({}); }
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;

    std::vector<BackendCall> Of(BackendCall::Kind kind) const {
        std::vector<BackendCall> out;
        for (const BackendCall& c : Calls)
            if (c.What == kind) out.push_back(c);
        return out;
    }

    std::vector<BackendCall> Calls;
};

// Horn and engine: single clips; jump: the sequence A, B, C; click: x, y or z at random; one music track.
std::shared_ptr<SoundDataScriptableObject> Table() {
    auto t = std::make_shared<SoundDataScriptableObject>();
    // The fields are the id, whether the entry has several clips, the single clip, the list of
    // clips, and whether that list is played in order instead of at random.
    t->SoundFXItems = {
        {kHorn, false, "horn", {}, false},
        {kEngine, false, "engine", {}, false},
        {kJump, true, "", {"A", "B", "C"}, true},
        {kClick, true, "", {"x", "y", "z"}, false},
    };
    t->SoundMusicItems = {{kBgm, "theme"}};
    return t;
}

class SoundManagerTest : public ::testing::Test {
protected:
    // May be called several times in one test, once per case. Each call adds another manager to
    // the same world and empties the recorded calls, so a case sees only what happened after its
    // own manager was made.
    SoundManager& Make(std::shared_ptr<SoundDataScriptableObject> table = Table()) {
        auto* sound = hw.World().CreateGameObject("SoundManager")->AddComponent<SoundManager>(std::move(table));
        sound->OnEffectPlayed = [this](SoundFXID id) { played.push_back(id); };
        backend.Calls.clear();  // the defaults given to new sources are not what a test looks at
        return *sound;
    }
    // Game time moves on in frames of `frame` seconds (multiples of 0.25 keep the clock exact).
    void Advance(double seconds, float frame = 0.25f) {
        // Rounding guards against a division that lands just under a whole number: 1.5 s in frames
        // of 1/60 s comes out slightly below 90, and cutting it off would lose a frame.
        const long frames = std::lround(seconds / frame);
        for (long i = 0; i < frames; ++i) hw.World().Step(frame);
    }
    // Starts and volume changes of the music source, from call `from` on.
    std::vector<BackendCall> Music(const SoundManager& sound, std::size_t from = 0) const {
        std::vector<BackendCall> out;
        // Passes on each call of the music source, Stop included; Split below skips those. `from`
        // is an index into Calls, so it is valid only while Calls has not been cleared since it
        // was taken.
        for (std::size_t i = from; i < backend.Calls.size(); ++i)
            if (backend.Calls[i].Source == sound.MusicFXSource.Get()) out.push_back(backend.Calls[i]);
        return out;
    }

    TestSupport::HeadlessWorld hw;
    // Has to be declared after hw. Members are destroyed in reverse order, so the callbacks are
    // removed before the world and its sources go, and nothing can call a recorder that no longer
    // exists.
    RecordingBackend backend;
    Engine::LogCapture log;
    std::vector<SoundFXID> played;
};

// ---------------------------------------------------------------- the pool

TEST_F(SoundManagerTest, PoolGrowsOnlyWhenEverySourceIsBusyAndNeverShrinks) {
    SoundManager& sound = Make();
    ASSERT_EQ(sound.Sources().size(), 5u);

    // No time passes between these plays, so each horn keeps its source busy and the next has to
    // take another one.
    for (int i = 0; i < 5; ++i) sound.PlaySoundFX(kHorn);
    EXPECT_EQ(sound.Sources().size(), 5u) << "five effects in one frame fit the five first sources";
    sound.PlaySoundFX(kHorn);
    ASSERT_EQ(sound.Sources().size(), 6u);
    const auto starts = backend.Of(BackendCall::Start);
    ASSERT_EQ(starts.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(starts[i].Source, sound.Sources()[i].Get()) << "play " << i;

    // Two clip lengths leave a full second to spare, so the result does not depend on the exact
    // frame in which a one-shot ends.
    Advance(2 * RecordingBackend::ClipSeconds);  // every one-shot has ended
    backend.Calls.clear();
    for (int i = 0; i < 6; ++i) sound.PlaySoundFX(kHorn);
    EXPECT_EQ(sound.Sources().size(), 6u) << "free sources are reused before a new one is made";
    EXPECT_EQ(backend.Of(BackendCall::Start).front().Source, sound.Sources()[0].Get()) << "first free in list order";
    // A one-shot hands its clip to the backend directly. The source's own Clip and Loop fields
    // belong to looping sounds, as the loop test below shows.
    EXPECT_TRUE(sound.Sources()[0]->Clip.empty()) << "a one-shot leaves the source's own clip alone";

    Advance(10);
    EXPECT_EQ(sound.Sources().size(), 6u);
}

TEST_F(SoundManagerTest, LoopKeepsItsSourceBusyUntilStopped) {
    SoundManager& sound = Make();
    AudioSource* engine = sound.PlaySoundFXLoop(kEngine);
    ASSERT_EQ(engine, sound.Sources()[0].Get());
    const BackendCall start = backend.Of(BackendCall::Start).back();
    EXPECT_EQ(start.Clip, "engine");
    EXPECT_TRUE(start.Loop);

    Advance(10);  // far longer than any one-shot
    sound.PlaySoundFX(kHorn);
    EXPECT_EQ(backend.Of(BackendCall::Start).back().Source, sound.Sources()[1].Get()) << "the loop's source is busy";

    // Loops on every source: the next one-shot needs a new source; stopping them shrinks nothing.
    std::vector<AudioSource*> loops{engine};
    // The first loop holds source 0 and the horn, just started, holds source 1. These three loops
    // take sources 2 to 4, so the one after them needs a sixth.
    for (int i = 0; i < 3; ++i) loops.push_back(sound.PlaySoundFXLoop(kEngine));
    sound.PlaySoundFXLoop(kEngine);  // the horn still holds source 1: every source is busy
    ASSERT_EQ(sound.Sources().size(), 6u);

    backend.Calls.clear();
    sound.StopSoundFXLoop(engine);
    ASSERT_EQ(backend.Of(BackendCall::Stop).size(), 1u);
    EXPECT_EQ(backend.Of(BackendCall::Stop)[0].Source, engine);
    EXPECT_FALSE(engine->IsPlaying());
    // Clip and Loop are reset along with the stop, so nothing of the loop is left when the source
    // is handed to the next effect.
    EXPECT_TRUE(engine->Clip.empty());
    EXPECT_FALSE(engine->Loop);

    sound.PlaySoundFX(kHorn);
    const BackendCall reuse = backend.Of(BackendCall::Start).back();
    // The horn on source 1 is still sounding, as no time has passed, so source 0 is the first free
    // one in the list.
    EXPECT_EQ(reuse.Source, engine) << "a stopped loop's source is free again";
    EXPECT_FALSE(reuse.Loop);
    EXPECT_EQ(sound.Sources().size(), 6u);
}

TEST_F(SoundManagerTest, StoppingNoLoopDoesNothing) {
    SoundManager& sound = Make();
    AudioSource* engine = sound.PlaySoundFXLoop(kEngine);
    backend.Calls.clear();

    // Null is what PlaySoundFXLoop returns when it finds no clip, so a caller may pass its result
    // back without checking it. Loops started by others must go on.
    sound.StopSoundFXLoop(nullptr);
    EXPECT_TRUE(backend.Calls.empty());
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(sound.Sources().size(), 5u);
}

// ---------------------------------------------------------------- the clip table

TEST_F(SoundManagerTest, MissingClipLogsTheExactLineAndPlaysNothing) {
    // Edit changes the table before the manager is made, Act asks for the sound, and Line is the
    // one log line that must result.
    struct Case {
        const char* Name;
        std::function<void(SoundDataScriptableObject&)> Edit;
        std::function<void(SoundManager&)> Act;
        std::string Line;
    };
    const std::string kMusicNotFound = "SoundMusicID: BGM_MainPlay not found in SoundDataScriptableObject";
    // Builds the action for the common case: given an id, it returns a function that plays that id
    // on whichever manager it receives.
    const auto play = [](SoundFXID id) { return [id](SoundManager& s) { s.PlaySoundFX(id); }; };
    const std::vector<Case> cases = {
        {"effect without entry", [](SoundDataScriptableObject&) {}, play(SoundFXID::SOUND_WIN_POPUP),
         "SoundFXID: SOUND_WIN_POPUP not found in SoundDataScriptableObject"},
        {"single entry without clip",
         [](SoundDataScriptableObject& t) {
             // Entries are pushed at the end of the list because the last entry for an id decides.
             // An empty clip there counts as missing and does not fall back to an earlier entry.
             t.SoundFXItems.push_back({SoundFXID::SOUND_LOSE_POPUP, false, "", {}, false});
         },
         play(SoundFXID::SOUND_LOSE_POPUP), "SoundFXID: SOUND_LOSE_POPUP not found in SoundDataScriptableObject"},
        {"later entry without clip hides an earlier clip",
         [](SoundDataScriptableObject& t) { t.SoundFXItems.push_back({kHorn, false, "", {}, false}); }, play(kHorn),
         "SoundFXID: SOUND_FX_CarHorn not found in SoundDataScriptableObject"},
        {"effect with a volume", [](SoundDataScriptableObject&) {},
         [](SoundManager& s) { s.PlaySoundFX(SoundFXID::SOUNDFX_CarHit, 0.5f); },
         "SoundFXID: SOUNDFX_CarHit not found in SoundDataScriptableObject"},
        {"loop: none to keep, none to stop", [](SoundDataScriptableObject&) {},
         [](SoundManager& s) {
             AudioSource* loop = s.PlaySoundFXLoop(SoundFXID::SOUND_FX_FULL_CUSTOMER);
             EXPECT_EQ(loop, nullptr);
             s.StopSoundFXLoop(loop);  // what a car does when its engine never started
         },
         "SoundFXID: SOUND_FX_FULL_CUSTOMER not found in SoundDataScriptableObject"},
        {"music without entry", [](SoundDataScriptableObject& t) { t.SoundMusicItems.clear(); },
         [](SoundManager& s) { s.PlayMusic(kBgm); }, kMusicNotFound},
        {"music whose last entry has no clip",
         [](SoundDataScriptableObject& t) { t.SoundMusicItems.push_back({kBgm, ""}); },
         [](SoundManager& s) { s.PlayMusic(kBgm); }, kMusicNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto table = Table();
        c.Edit(*table);
        SoundManager& sound = Make(table);
        played.clear();
        // Cleared after the manager is made, so the count of one below covers only the action and
        // the time after it.
        log.Clear();

        c.Act(sound);
        // Time passes before the checks so that a late start, say at the end of a fade, or a
        // repeated error line would also be caught.
        Advance(1);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].Level, Engine::LogLevel::Error);
        EXPECT_EQ(log.Lines()[0].Text, c.Line);
        EXPECT_TRUE(backend.Of(BackendCall::Start).empty());
        EXPECT_TRUE(played.empty()) << "no effect is reported as played";
        for (const auto& source : sound.Sources()) EXPECT_FALSE(source->IsPlaying());
    }
}

TEST_F(SoundManagerTest, LastEntryWins) {
    struct Case {
        const char* Name;
        std::function<void(SoundDataScriptableObject&)> Edit;
        std::function<void(SoundManager&)> Act;
        std::string Clip;
    };
    // The flag for several clips decides which field is read: the entry with both "horn" and
    // {"horn3"} plays "horn3", and the single entry over the jump sequence plays "hop".
    const std::vector<Case> cases = {
        {"single over single",
         [](SoundDataScriptableObject& t) { t.SoundFXItems.push_back({kHorn, false, "horn2", {}, false}); },
         [](SoundManager& s) { s.PlaySoundFX(kHorn); }, "horn2"},
        {"multiple over single",
         [](SoundDataScriptableObject& t) { t.SoundFXItems.push_back({kHorn, true, "horn", {"horn3"}, false}); },
         [](SoundManager& s) { s.PlaySoundFX(kHorn); }, "horn3"},
        {"single over multiple",
         [](SoundDataScriptableObject& t) { t.SoundFXItems.push_back({kJump, false, "hop", {}, false}); },
         [](SoundManager& s) { s.PlaySoundFX(kJump); }, "hop"},
        {"music",
         [](SoundDataScriptableObject& t) { t.SoundMusicItems.push_back({kBgm, "theme2"}); },
         [](SoundManager& s) {
             // With fading off the track starts within the call itself, so the check below can
             // look for it without stepping the world.
             s.FadeInFadeOutBGM = false;
             s.PlayMusic(kBgm);
         },
         "theme2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto table = Table();
        c.Edit(*table);
        SoundManager& sound = Make(table);
        c.Act(sound);
        const auto starts = backend.Of(BackendCall::Start);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].Clip, c.Clip);
    }
}

// The pause is measured from the previous play and not from the first. In the first case the gaps
// are 0.5, 0.75, 0.75 and 2 seconds: the clips climb from A to B to C, stay on C as the last, and
// go back to A after the long gap.
TEST_F(SoundManagerTest, SequenceClimbsWhileRepeatedWithinASecondAndRestartsAfterAPause) {
    struct Case {
        const char* Name;
        std::vector<double> Times;  // seconds after the first play
        std::string Clips;
    };
    const std::vector<Case> cases = {
        // 1.25 is more than a second after the first play but not after the previous one.
        {"climbs, stays on the last, starts again", {0, 0.5, 1.25, 2.0, 4.0}, "ABCCA"},
        {"exactly one second still climbs", {0, 1.0}, "AB"},
        {"just over a second starts again", {0, 1.25}, "AA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SoundManager& sound = Make();
        double now = 0;
        for (double t : c.Times) {
            // Times are counted from the first play, so only the difference is stepped. They are
            // multiples of the 0.25 s frame, which binary floats hold exactly, so the case of
            // exactly one second really tests the limit.
            Advance(t - now);
            now = t;
            sound.PlaySoundFX(kJump);
        }
        std::string clips;
        for (const BackendCall& s : backend.Of(BackendCall::Start)) clips += s.Clip;
        EXPECT_EQ(clips, c.Clips);
    }
}

TEST_F(SoundManagerTest, ANewManagerStartsEverySequenceAgain) {
    auto table = Table();
    Make(table).PlaySoundFX(kJump);
    Advance(0.25);
    // The position in the sequence is kept in the shared table and not in the manager. A quarter
    // of a second is well inside the window, so without a reset by the new manager this play would
    // give "B".
    SoundManager& next = Make(table);  // same asset, within the window of the first play
    next.PlaySoundFX(kJump);
    // Making the second manager cleared the recorded calls, so the single start is its own and not
    // the first manager's.
    ASSERT_EQ(backend.Of(BackendCall::Start).size(), 1u);
    EXPECT_EQ(backend.Of(BackendCall::Start)[0].Clip, "A");
}

TEST(SoundDataTest, RandomEntryDrawsEveryOneOfItsClipsAndNothingElse) {
    auto table = Table();
    // The generator is shared, so a fixed seed makes the draws the same on each run, whatever ran
    // before. With 200 draws from three clips, missing one would be extremely unlikely for other
    // seeds too.
    Engine::Random::Shared().Seed(7);
    std::set<std::string> drawn;
    for (int i = 0; i < 200; ++i) drawn.insert(table->GetSoundFXAudioClip(kClick, 0.f));
    EXPECT_EQ(drawn, (std::set<std::string>{"x", "y", "z"}));
}

TEST(SoundDataTest, ShippedTableHasAClipForEverySoundTheGamePlays) {
    Engine::LogCapture log;
    Engine::LoadError error;
    auto table = SoundDataScriptableObject::Load("SoundData", &error);
    ASSERT_NE(table, nullptr) << error.Text();
    // Walks the ids from 1 up to the button click, so it relies on the values having no gaps. An
    // id placed after the button click would not be checked here.
    for (int id = 1; id <= static_cast<int>(SoundFXID::SOUND_UI_BUTTON_CLICK); ++id) {
        const auto soundId = static_cast<SoundFXID>(id);
        EXPECT_FALSE(table->GetSoundFXAudioClip(soundId, 0.f).empty()) << SoundFXIDName(soundId);
    }
    EXPECT_FALSE(table->GetSoundMusicAudioClip(kBgm).empty());
    // Passengers boarding one after another climb through the jumps.
    table->Init();
    // The second argument is the time of the play in seconds. Init has just reset the sequence,
    // which the loop above may have moved on, and 0.3 s later is inside the one-second window, so
    // the second jump follows.
    EXPECT_EQ(table->GetSoundFXAudioClip(kJump, 0.f), "jump_1");
    EXPECT_EQ(table->GetSoundFXAudioClip(kJump, 0.3f), "jump_2");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SoundDataTest, MalformedTableNamesEveryBadField) {
    // Each entry is wrong in its own way: an id that is not accepted, several clips announced but
    // no list, a number among the clips, and text where an object belongs. The music entry lacks
    // its id and has a number for a clip.
    const auto json = nlohmann::json::parse(R"({
        "SoundFXItems": [
            {"SoundFXID": 42, "AudioClip": "x"},
            {"SoundFXID": 5, "IsMultipleSound": true},
            {"SoundFXID": 3, "AudioClips": ["a", 7]},
            "horn"
        ],
        "SoundMusicItems": [{"AudioClip": 1}]
    })");
    try {
        SoundDataScriptableObject::FromJson(json, "SoundData.json");
        FAIL() << "a malformed table was accepted";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        // All the paths must be in one message, so the loader has to go on after the first bad
        // field and collect the rest before it throws.
        for (const char* field : {"SoundFXItems[0].SoundFXID", "SoundFXItems[1].AudioClips",
                                  "SoundFXItems[2].AudioClips[1]", "SoundFXItems[3]", "SoundMusicItems[0].SoundMusicID",
                                  "SoundMusicItems[0].AudioClip"})
            EXPECT_NE(text.find(field), std::string::npos) << field << " in: " << text;
    }
}

// ---------------------------------------------------------------- music and fades

// Checks a run of music volume changes: each step moves by at most `maxStep` in one direction
// (`sign` +1 rising, -1 falling) and the run ends at `end`.
void ExpectSteppedFade(const std::vector<float>& levels, int sign, float maxStep, float end) {
    // An ASSERT in a helper only leaves the helper, which is enough to protect the call to back()
    // at the end; the calling test carries on.
    ASSERT_FALSE(levels.empty());
    for (std::size_t i = 1; i < levels.size(); ++i) {
        // Multiplying by the sign turns a falling step into a positive one, so the same two checks
        // serve both directions: from 0.9 to 0.8 with sign -1 gives +0.1. The first level has no
        // predecessor, so a jump into it is not noticed here.
        const float step = (levels[i] - levels[i - 1]) * static_cast<float>(sign);
        EXPECT_GE(step, -1e-6f) << "turned back at step " << i;
        EXPECT_LE(step, maxStep) << "jumped at step " << i;
    }
    EXPECT_FLOAT_EQ(levels.back(), end);
}

// The music source's volumes before and after its (re)start, and how many starts there were.
struct MusicRun {
    std::vector<float> Before, After;
    int Starts = 0;
    // Stays at -1 when no start was recorded, a level that no real start can have, since volumes
    // are clamped to 0 to 1.
    float StartLevel = -1.f;
};
MusicRun Split(const std::vector<BackendCall>& calls) {
    MusicRun run;
    for (const BackendCall& c : calls) {
        if (c.What == BackendCall::Start) {
            ++run.Starts;
            run.StartLevel = c.Level;
            // Dropping what was collected so far leaves in After only the volumes that follow the
            // last start. With two starts, the volumes between them end up in neither list.
            run.After.clear();
        } else if (c.What == BackendCall::Volume) {
            (run.Starts ? run.After : run.Before).push_back(c.Level);
        }
    }
    return run;
}

constexpr float kFrame = 0.01f;
// The largest change one fade step may make. A fade covers the range from 0 to 1, so a step of
// timeStep seconds covers timeStep / 0.25 of it on the way out and timeStep / 0.5 on the way in; a
// step of 0.01 s would give 0.04 and 0.02. The small extra allows for rounding.
constexpr float kOutStep = SoundManager::timeStep / 0.25f + 1e-4f;
constexpr float kInStep = SoundManager::timeStep / 0.5f + 1e-4f;

TEST_F(SoundManagerTest, MusicWithNothingPlayingSkipsTheFadeOutAndFadesInOverHalfASecond) {
    SoundManager& sound = Make();
    sound.PlayMusic(kBgm);
    // Read before any frame is stepped, so the start must have happened inside PlayMusic.
    const auto first = Music(sound);
    ASSERT_FALSE(first.empty());
    const BackendCall& start = first.back();
    ASSERT_EQ(start.What, BackendCall::Start) << "no fade-out before the track starts";
    EXPECT_EQ(start.Clip, "theme");
    EXPECT_TRUE(start.Loop);
    EXPECT_EQ(start.Level, 0.f);

    // The two checks bracket the half second: at 0.45 s the volume must still be below full, and
    // by 0.75 s the fade must have ended at 1.
    Advance(0.45, kFrame);
    EXPECT_LT(sound.MusicFXSource->Volume, 1.f) << "the fade-in lasts half a second";
    Advance(0.3, kFrame);
    const MusicRun run = Split(Music(sound));
    EXPECT_EQ(run.Starts, 1);
    ExpectSteppedFade(run.After, +1, kInStep, 1.f);
}

// The parameter is the length of a frame in seconds.
class FadeAtFrameRate : public SoundManagerTest, public ::testing::WithParamInterface<float> {};

// A fade lasts as long as it says whatever the frame rate: its steps count the game time that passed.
TEST_P(FadeAtFrameRate, LastsAsLongAsItSays) {
    const float frame = GetParam();
    SoundManager& sound = Make();
    sound.PlayMusic(kBgm);
    // Gives the first track time to finish its own fade-in, so the next change starts from full
    // volume and has something to fade out.
    Advance(1.5, frame);
    // Steps the world until the music volume reaches the level and returns the game time that
    // took. The volume is checked before stepping, so a level already reached gives 0. A fade that
    // never gets there returns the limit of 3 s and fails the comparison instead of hanging the
    // test.
    const auto seconds = [&](float level) {
        double t = 0.0;
        const double limit = 3.0;
        for (; t < limit; t += frame) {
            if (std::abs(sound.MusicFXSource->Volume - level) < 1e-6f) return t;
            hw.World().Step(frame);
        }
        return limit;
    };
    sound.PlayMusic(kBgm);  // fade out over 0.25 s, then in over 0.5 s
    const double out = seconds(0.f);
    // Time is counted in whole frames here, so the measured length can be off by up to one frame.
    // The small extra covers rounding in the sum.
    EXPECT_NEAR(out, sound.FadeOutTime, frame + 1e-3) << "fade-out";
    // One frame passes between the two measurements and is counted in neither, so the fade-in is
    // timed from the frame after the volume reached zero.
    hw.World().Step(frame);
    const double in = seconds(1.f);
    EXPECT_NEAR(in, sound.FadeInTime, frame + 1e-3) << "fade-in";
}

// None of these frame lengths divides both fades evenly at each rate: at 1/30 s the quarter second
// takes 7.5 frames, so a fade that counted frames rather than time would come out wrong.
INSTANTIATE_TEST_SUITE_P(Services, FadeAtFrameRate, ::testing::Values(1.f / 60.f, 1.f / 30.f, 0.01f));

TEST_F(SoundManagerTest, MusicChangeFadesOutThenStartsTheTrackAndFadesIn) {
    SoundManager& sound = Make();
    sound.PlayMusic(kBgm);
    Advance(1, kFrame);
    // Marks where the second change begins, so the first track's start and fade-in stay out of the
    // run that is checked.
    const std::size_t from = backend.Calls.size();

    sound.PlayMusic(kBgm);
    Advance(1.5, kFrame);
    const MusicRun run = Split(Music(sound, from));
    EXPECT_EQ(run.Starts, 1);
    EXPECT_EQ(run.StartLevel, 0.f);
    EXPECT_GT(run.Before.front(), 0.9f) << "the fade-out starts from full volume";
    ExpectSteppedFade(run.Before, -1, kOutStep, 0.f);
    ExpectSteppedFade(run.After, +1, kInStep, 1.f);
}

TEST_F(SoundManagerTest, SecondChangeStopsTheRunningFades) {
    struct Case {
        const char* Name;
        bool PlayingBefore;  // music at full volume before the first change
        int FramesBetween;   // frames between the two changes
    };
    // With frames of 0.01 s, 8 frames are 0.08 s into a fade-out of 0.25 s, and 10 frames are 0.1
    // s into a fade-in of 0.5 s. Both second changes therefore come in the middle of a fade.
    const std::vector<Case> cases = {
        {"during the fade-out", true, 8},   // the first fade-out never reaches its fade-in
        {"during the fade-in", false, 10},  // the first fade-in gives way when the second fade-out ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SoundManager& sound = Make();
        if (c.PlayingBefore) {
            sound.PlayMusic(kBgm);
            Advance(1, kFrame);
        }
        const std::size_t from = backend.Calls.size();
        sound.PlayMusic(kBgm);
        Advance(c.FramesBetween * static_cast<double>(kFrame), kFrame);
        const std::size_t second = backend.Calls.size();
        sound.PlayMusic(kBgm);
        Advance(2, kFrame);

        const MusicRun all = Split(Music(sound, from));
        // With music already playing, the first change is stopped while still fading out, and only
        // the second starts its track. With nothing playing, the first change starts at once and
        // the second starts again after its fade-out, which makes two.
        EXPECT_EQ(all.Starts, c.PlayingBefore ? 1 : 2) << "a stopped fade-out never starts its track";
        ExpectSteppedFade(all.After, +1, kInStep, 1.f);  // one fade-in alone after the last start
        // Only the first case falls steadily. In the other, the first fade-in runs on during the
        // second fade-out, so the volumes before the restart may go both ways.
        if (c.PlayingBefore) ExpectSteppedFade(Split(Music(sound, second)).Before, -1, kOutStep, 0.f);
    }
}

// ---------------------------------------------------------------- sound setting

TEST_F(SoundManagerTest, SoundOffSilencesEffectsAndMusic) {
    SoundManager& sound = Make();
    AudioSource* engine = sound.PlaySoundFXLoop(kEngine);
    bool soundOn = false;
    // Captured by reference, so changing the local variable later switches the setting for the
    // manager without installing a new function.
    sound.IsSoundOn = [&soundOn] { return soundOn; };
    backend.Calls.clear();

    sound.SetSoundVolume(0.f);
    sound.SetMusicVolume(0.f);
    EXPECT_EQ(engine->Volume, 0.f) << "a running loop goes quiet too";
    // The running loop holds one of the five sources, so the four free ones do not suffice and
    // sources have to be added. These must start silent as well, not at the default volume of a
    // new source.
    for (int i = 0; i < 6; ++i) sound.PlaySoundFX(kHorn);  // the sixth on a new source
    sound.PlaySoundFXLoop(kEngine);
    for (const BackendCall& s : backend.Of(BackendCall::Start)) EXPECT_EQ(s.Level, 0.f) << s.Clip;

    const std::size_t from = backend.Calls.size();
    sound.PlayMusic(kBgm);
    const auto started = Music(sound, from);
    // A fade would show up as volume changes next to the start. A single call means the track was
    // started silently and left alone, and the same count a second later shows that no fade began
    // afterwards.
    ASSERT_EQ(started.size(), 1u) << "no fade with the sound off";
    EXPECT_EQ(started[0].What, BackendCall::Start);
    EXPECT_EQ(started[0].Level, 0.f);
    Advance(1, kFrame);
    EXPECT_EQ(Music(sound, from).size(), 1u);
    EXPECT_EQ(sound.MusicFXSource->Volume, 0.f);

    soundOn = true;
    // Turning the setting on changes nothing by itself; it is setting the volume again that brings
    // the loop back to full.
    sound.SetSoundVolume(1.f);
    EXPECT_EQ(engine->Volume, 1.f);
}

TEST_F(SoundManagerTest, VolumesAreClampedToZeroToOne) {
    SoundManager& sound = Make();
    const struct {
        float Given, Stored;
    } cases[] = {{1.5f, 1.f}, {-1.f, 0.f}, {0.3f, 0.3f}};
    for (const auto& c : cases) {
        sound.SetSoundVolume(c.Given);
        sound.SetMusicVolume(c.Given);
        EXPECT_EQ(sound.soundVolume, c.Stored) << c.Given;
        EXPECT_EQ(sound.musicVolume, c.Stored) << c.Given;
        // Index 4 is the last of the first five sources and has played nothing, so this shows that
        // the volume reaches idle sources as well as busy ones.
        EXPECT_EQ(sound.Sources()[4]->Volume, c.Stored) << c.Given;
        EXPECT_EQ(sound.MusicFXSource->Volume, c.Stored) << c.Given;
    }
}

}  // namespace
