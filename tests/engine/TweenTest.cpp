/*
 * Plays tweens and sequences in a headless world and checks the values they write, the frame on
 * which they end and which callbacks run. The usual pattern is to create a tween on a fresh
 * transform, step a known number of frames and compare the transform with a value worked out by
 * hand. Apart from the frame rate test, frames last 1/64 s, so times and linear values are exact
 * and many checks can ask for equality. The later tests end tweens from outside: kills, destroyed
 * objects, and callbacks that change the list of tweens while it is being updated.
 */
#include "engine/Tween.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Names parameterised cases after their Name field.
struct ByName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& param) const {
        return param.param.Name;
    }
};

// A power of two: a whole number of frames is an exact time, so ends and loop turns fall on frames.
constexpr float kFrame = 1.f / 64.f;

// With frames of 1/64 s, 0.25 s gives 16 and 0.5 s gives 32. A time between two frames is rounded
// to the nearer one, as 0.2 s = 12.8 frames becomes 13.
int FramesIn(float seconds) { return static_cast<int>(std::lround(seconds / kFrame)); }

// Compares components exactly. A quaternion and its negative describe the same rotation but count
// as different here.
bool Same(const Quaternion& a, const Quaternion& b) { return a == b; }

// Signed angle in (-180, 180].
float Signed(float degrees) { return degrees > 180.f ? degrees - 360.f : degrees; }

class TweenTest : public ::testing::Test {
protected:
    TestSupport::HeadlessWorld hw{kFrame};
    World& world = hw.World();

    // Derived fixtures call this from their member initialisers, which works because this base,
    // and with it the world, is built first.
    Transform& Make(const std::string& name = "Tweened") { return world.CreateGameObject(name)->GetTransform(); }
    // Steps the frames of `seconds` of real time.
    void Play(float seconds) { hw.Frames(FramesIn(seconds)); }
};

// The handle is taken by value, so the coroutine frame holds its own for as long as it waits.
Task<> MarkWhenOver(Tween tween, bool* over) {
    co_await tween.AwaitCompletion();
    *over = true;
}

// ------------------------------------------------------------------ moves and scales

enum class Property { Move, LocalMove, Scale };

// Expected is the ease the values are checked against. Where Curve is empty the test sets no ease,
// and so finds out what the default is.
struct VectorCase {
    const char* Name;
    Property Kind;
    std::optional<Ease> Curve;  // none: the default ease
    Ease Expected;
};

class VectorTweens : public TweenTest, public ::testing::WithParamInterface<VectorCase> {
protected:
    // Under a moved and scaled parent, so that world and local values differ.
    Transform& parent = Make("Parent");
    Transform& child = Make("Child");

    void SetUp() override {
        parent.SetPosition({10.f, 0.f, 0.f});
        parent.SetLocalScale(Vector3{2.f});
        child.SetParent(&parent, false);
        // Set after parenting, so it is relative to the parent: with the parent at x = 10 and
        // scale 2, this is (12, 4, 6) in the world. A move that confuses the two spaces would
        // start and end elsewhere.
        child.SetLocalPosition({1.f, 2.f, 3.f});
    }
    Vector3 Read(Property p) const {
        switch (p) {
            case Property::Move: return child.Position();
            case Property::LocalMove: return child.LocalPosition();
            case Property::Scale: return child.LocalScale();
        }
        // The switch returns for each enumerator; this only gives the function a value on the
        // remaining path.
        return {};
    }
    Tween Start(Property p, const Vector3& to, float duration) {
        switch (p) {
            case Property::Move: return Tweens::Move(child, to, duration);
            case Property::LocalMove: return Tweens::LocalMove(child, to, duration);
            case Property::Scale: return Tweens::Scale(child, to, duration);
        }
        return {};
    }
};

TEST_P(VectorTweens, FollowTheEaseAndLandExactlyOnTheTarget) {
    const VectorCase& c = GetParam();
    const Vector3 from = Read(c.Kind);
    const Vector3 to{4.f, -2.f, 0.5f};
    int completions = 0;
    Tween tween = Start(c.Kind, to, 0.5f).OnComplete([&] { ++completions; });
    if (c.Curve) tween.SetEase(*c.Curve);

    // The tween lasts 32 frames. The loop looks at frames 8, 16 and 24, seven more lead to frame
    // 31, where it must still be active, and frame 32 has to end it.
    for (int frame = 8; frame < 32; frame += 8) {
        hw.Frames(8);
        // OutBack goes above 1 on its way, so the expected value passes the target and a tween
        // that clamps its progress fails here.
        const float p = EaseValue(c.Expected, static_cast<float>(frame) / 32.f);
        const Vector3 expected = from + (to - from) * p;
        const Vector3 actual = Read(c.Kind);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-4f) << "frame " << frame << " axis " << k;
    }
    hw.Frames(7);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(tween.IsActive());
    hw.Frame();
    // Equality also holds for the world move: the target and the parent's offset and scale of 2
    // are exact in binary, for example (4 - 10) / 2 = -3 and 10 + 2 * -3 = 4.
    EXPECT_EQ(Read(c.Kind), to);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_TRUE(tween.IsComplete());
    // More frames must neither move the object nor report completion a second time.
    hw.Frames(10);
    EXPECT_EQ(Read(c.Kind), to);
    EXPECT_EQ(completions, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Properties, VectorTweens,
    ::testing::Values(VectorCase{"WorldMoveLinear", Property::Move, Ease::Linear, Ease::Linear},
                      VectorCase{"LocalMoveOutBackOvershoots", Property::LocalMove, Ease::OutBack, Ease::OutBack},
                      VectorCase{"ScaleDefaultsToOutQuad", Property::Scale, std::nullopt, Ease::OutQuad},
                      VectorCase{"WorldMoveInOutSine", Property::Move, Ease::InOutSine, Ease::InOutSine}),
    ByName());

TEST_F(TweenTest, RotationsTakeTheShortWayAndLandOnTheTarget) {
    // World rotation under a turned parent, across the 180-degree seam.
    Transform& parent = Make("Parent");
    parent.SetEulerAngles({0.f, 30.f, 0.f});
    Transform& car = Make("Car");
    car.SetParent(&parent, false);
    car.SetEulerAngles({0.f, 170.f, 0.f});
    // From 170 to -170 the short way is 20 degrees through 180, while blending the plain angles
    // would go 340 degrees through 0. The check at half time tells the two apart.
    Tweens::Rotate(car, {0.f, -170.f, 0.f}, 0.5f).SetEase(Ease::Linear);

    // Local rotation through zero, as the waddle does.
    Transform& body = Make("Body");
    body.SetLocalEulerAngles({0.f, 10.f, 0.f});
    Tweens::LocalRotate(body, {0.f, -10.f, 0.f}, 0.5f).SetEase(Ease::InOutSine);

    Play(0.25f);
    EXPECT_LT(Math::Angle(car.Rotation(), Math::Euler(0.f, 180.f, 0.f)), 0.01f);
    EXPECT_LT(Math::Angle(body.LocalRotation(), Math::Identity()), 0.01f);
    Play(0.25f);
    // A world rotation under a parent is a product of two rotations, so it is compared with a
    // tolerance. The local rotation has no such step and must match exactly.
    EXPECT_LT(Math::Angle(car.Rotation(), Math::Euler(0.f, -170.f, 0.f)), 0.01f);
    EXPECT_TRUE(Same(body.LocalRotation(), Math::Euler(0.f, -10.f, 0.f)));
}

TEST_F(TweenTest, ZeroDurationLandsInTheFirstFrame) {
    Transform& t = Make();
    bool called = false, completed = false;
    Tweens::LocalMove(t, {3.f, 0.f, 0.f}, 0.f);
    // A sequence that holds only a callback has no length either, yet it must run the callback and
    // complete like any other.
    Tweens::NewSequence().AppendCallback([&] { called = true; }).OnComplete([&] { completed = true; });
    hw.Frame();
    EXPECT_EQ(t.LocalPosition(), Vector3(3.f, 0.f, 0.f));
    EXPECT_TRUE(called);
    EXPECT_TRUE(completed);
    EXPECT_EQ(world.Tweens().ActiveCount(), 0u);
}

// ------------------------------------------------------------------ time

TEST_F(TweenTest, DelayPostponesReadingTheStartValue) {
    Transform& t = Make();
    // The start value is read when the delay ends, not when the tween is made. The object has been
    // moved to 4 by then, so half of the way to 8 is 6; a start read at creation would make it 4.
    Tweens::LocalMove(t, {8.f, 0.f, 0.f}, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f);
    Play(0.125f);
    t.SetLocalPosition({4.f, 0.f, 0.f});  // moved while the tween waits
    Play(0.125f);
    EXPECT_EQ(t.LocalPosition(), Vector3(4.f, 0.f, 0.f));
    Play(0.25f);
    EXPECT_EQ(t.LocalPosition(), Vector3(6.f, 0.f, 0.f));
    Play(0.25f);
    EXPECT_EQ(t.LocalPosition(), Vector3(8.f, 0.f, 0.f));
}

// The expected time is the duration of 0.5 s divided by the time scale, or 0.5 s itself when the
// tween ignores the scale. At a scale of 0 only an unscaled tween can finish.
struct ClockCase {
    const char* Name;
    float TimeScale;
    bool Unscaled;
    float ExpectedRealSeconds;
};

class TweenClock : public TweenTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(TweenClock, ScaledTweensStretchAndUnscaledOnesKeepRealTime) {
    const ClockCase& c = GetParam();
    world.Clock().TimeScale = c.TimeScale;
    Transform& t = Make();
    Tween tween = Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.5f).SetEase(Ease::Linear).SetUpdate(c.Unscaled);
    const int expected = FramesIn(c.ExpectedRealSeconds);
    hw.Frames(expected / 2);
    EXPECT_NEAR(t.LocalPosition().x, 0.5f, 1e-6f);
    // Stops one frame short of the end. At half speed the tween takes 64 frames: 32 above, 31 here
    // and the last one on its own.
    hw.Frames(expected - expected / 2 - 1);
    EXPECT_TRUE(tween.IsActive());
    hw.Frame();
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(t.LocalPosition().x, 1.f);
}

INSTANTIATE_TEST_SUITE_P(Scales, TweenClock,
                         ::testing::Values(ClockCase{"HalfSpeed", 0.5f, false, 1.f},
                                           ClockCase{"DoubleSpeed", 2.f, false, 0.25f},
                                           ClockCase{"UnscaledAtHalfSpeed", 0.5f, true, 0.5f},
                                           ClockCase{"UnscaledAtDoubleSpeed", 2.f, true, 0.5f},
                                           ClockCase{"UnscaledWhilePaused", 0.f, true, 0.5f}),
                         ByName());

// Frame deltas summed in floating point can fall just short of the duration (50 of 0.02 s do).
TEST(TweenFrameRates, FinishOnTheFrameWhereTheDurationEnds) {
    for (const int fps : {30, 50, 60, 144}) {
        // A world for each rate, because the frame length is fixed when the world is made.
        TestSupport::HeadlessWorld hw{1.f / static_cast<float>(fps)};
        Transform& t = hw.World().CreateGameObject("Tweened")->GetTransform();
        Tween tween = Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.5f);
        // The rates are even numbers, so half a second is a whole number of frames. At 50 fps the
        // tween must be active after 24 frames and over after 25, even if the summed deltas come
        // out slightly below 0.5.
        hw.Frames(fps / 2 - 1);
        EXPECT_TRUE(tween.IsActive()) << fps << " fps";
        hw.Frame();
        EXPECT_FALSE(tween.IsActive()) << fps << " fps";
        EXPECT_EQ(t.LocalPosition().x, 1.f) << fps << " fps";
    }
}

// ------------------------------------------------------------------ loops

TEST_F(TweenTest, EndlessYoyoGoesBackAndForth) {
    Transform& t = Make();
    Tween tween = Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.25f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
    for (int pass = 1; pass <= 12; ++pass) {
        // A pass is 16 frames: 8 to the middle, one to see the direction and 7 to the end.
        // InOutSine is symmetrical, so the middle is 0.5 both ways.
        hw.Frames(8);
        const float mid = t.LocalPosition().x;
        EXPECT_NEAR(mid, 0.5f, 1e-5f) << "pass " << pass;
        hw.Frame();
        // Odd passes run from 0 to 1 and even passes run back.
        const bool outwards = pass % 2 == 1;
        EXPECT_EQ(t.LocalPosition().x > mid, outwards) << "pass " << pass;
        hw.Frames(7);
        EXPECT_EQ(t.LocalPosition().x, outwards ? 1.f : 0.f) << "pass " << pass;
    }
    EXPECT_TRUE(tween.IsActive());
}

// The checkpoint is 4 of 16 frames into the second pass. A yoyo is on its way back there and reads
// 0.75, while a restart has begun again and reads 0.25.
struct LoopCase {
    const char* Name;
    int Loops;
    LoopType Type;
    float QuarterIntoSecondPass;
    float Final;
};

class FiniteLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(FiniteLoops, EndOnTheValueOfTheirLastPass) {
    const LoopCase& c = GetParam();
    Transform& t = Make();
    int completions = 0;
    Tween tween = Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.25f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.Loops, c.Type)
                      .OnComplete([&] { ++completions; });
    hw.Frames(16 + 4);
    EXPECT_NEAR(t.LocalPosition().x, c.QuarterIntoSecondPass, 1e-6f);
    // Leaves one frame before the end. For two loops 32 - 20 - 1 = 11 more frames lead to frame
    // 31, and for three loops 27 more lead to frame 47.
    hw.Frames(16 * c.Loops - 20 - 1);
    EXPECT_TRUE(tween.IsActive());
    hw.Frame();
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(t.LocalPosition().x, c.Final);
    // Elapsed time runs over all the passes, so three loops give 0.75 and not the 0.25 of a single
    // pass.
    EXPECT_FLOAT_EQ(tween.Elapsed(), 0.25f * static_cast<float>(c.Loops));
}

INSTANTIATE_TEST_SUITE_P(Counts, FiniteLoops,
                         ::testing::Values(LoopCase{"EvenYoyoEndsAtTheStart", 2, LoopType::Yoyo, 0.75f, 0.f},
                                           LoopCase{"OddYoyoEndsAtTheTarget", 3, LoopType::Yoyo, 0.75f, 1.f},
                                           LoopCase{"RestartEndsAtTheTarget", 2, LoopType::Restart, 0.25f, 1.f}),
                         ByName());

// ------------------------------------------------------------------ kill and completion

enum class Stop { None, Kill, KillAndComplete };

// At 0.5 s the delay has used 0.25 s and the move is half done, so a plain kill leaves the object
// at 0. At 0.125 s it has not moved from -1. Completing puts it at 1 in both cases, even though in
// the second the move has not begun.
struct StopCase {
    const char* Name;
    Stop How;
    float At;  // seconds after the start; the tween waits 0.25 s, then moves -1 -> 1 over 0.5 s
    float Final;
    int Completions;
};

class Stopping : public TweenTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stopping, KillStopsWithoutCompletingUnlessAsked) {
    const StopCase& c = GetParam();
    Transform& t = Make();
    t.SetLocalPosition({-1.f, 0.f, 0.f});
    int completions = 0;
    bool over = false;
    Tween tween = Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetDelay(0.25f)
                      .OnComplete([&] { ++completions; });
    // Starts waiting before the kill, because an awaiting routine must be released by a kill as
    // well as by a normal end.
    MarkWhenOver(tween, &over).Forget();
    Play(c.At);
    if (c.How == Stop::Kill) tween.Kill();
    if (c.How == Stop::KillAndComplete) tween.Kill(true);
    // Longer than the 0.75 s the whole tween takes, so one that survived its kill would move on
    // and be noticed.
    Play(1.f);
    EXPECT_EQ(t.LocalPosition().x, c.Final);
    EXPECT_EQ(completions, c.Completions);
    EXPECT_EQ(tween.IsComplete(), c.Completions == 1);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_TRUE(over);
}

INSTANTIATE_TEST_SUITE_P(Ways, Stopping,
                         ::testing::Values(StopCase{"RunsToTheEnd", Stop::None, 0.f, 1.f, 1},
                                           StopCase{"KillHalfWay", Stop::Kill, 0.5f, 0.f, 0},
                                           StopCase{"KillCompleteHalfWay", Stop::KillAndComplete, 0.5f, 1.f, 1},
                                           StopCase{"KillDuringDelay", Stop::Kill, 0.125f, -1.f, 0},
                                           StopCase{"KillCompleteDuringDelay", Stop::KillAndComplete, 0.125f, 1.f, 1}),
                         ByName());

TEST_F(TweenTest, KillByTargetAndIdReachesOnlyThoseTweens) {
    Transform& car = Make("Car");
    Transform& other = Make("Other");
    Tween move = Tweens::LocalMove(car, {1.f, 0.f, 0.f}, 1.f);
    Sequence breathing = Tweens::NewSequence();
    breathing.Append(Tweens::Scale(car, 2.f, 1.f));
    Tween named = Tweens::LocalMove(other, {1.f, 0.f, 0.f}, 1.f).SetId("slide");
    Tween bystander = Tweens::Scale(other, 2.f, 1.f);
    hw.Frame();
    // The two are the tween made directly on the car and the sequence, which is reached through
    // the part that scales the car and ends as a whole.
    EXPECT_EQ(world.Tweens().KillTarget(car.GetGameObject()), 2);
    EXPECT_EQ(world.Tweens().Kill("slide"), 1);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(breathing.IsActive());
    EXPECT_FALSE(named.IsActive());
    // It shares its target with the tween named "slide" but has no id, so neither call may touch
    // it.
    EXPECT_TRUE(bystander.IsActive());
}

// ------------------------------------------------------------------ shakes

enum class ShakeKind { Rotation, Scale, Position };

struct ShakeCase {
    const char* Name;
    ShakeKind Kind;
    float Duration;
    Vector3 Strength;
    int Vibrato;
    bool FadeOut;
    int Turns;  // direction reversals along a single shaking axis; -1 when several axes shake
};

class Shakes : public TweenTest, public ::testing::WithParamInterface<ShakeCase> {
protected:
    Transform& t = Make("Shaken");
    Quaternion startRotation = Math::Euler(0.f, 30.f, 0.f);  // turned, so local and world axes differ
    Vector3 startScale{2.f, 2.f, 2.f};
    Vector3 startPosition{1.f, 2.f, 3.f};

    void SetUp() override {
        t.SetLocalRotation(startRotation);
        t.SetLocalScale(startScale);
        t.SetLocalPosition(startPosition);
    }
    // The fixture's start values differ from a new transform's defaults, so a shake that returns
    // to zero or to identity, and not to its start, is noticed.
    Tween Start(const ShakeCase& c) {
        switch (c.Kind) {
            case ShakeKind::Rotation: return Tweens::ShakeRotation(t, c.Duration, c.Strength, c.Vibrato, 90.f, c.FadeOut);
            case ShakeKind::Scale: return Tweens::ShakeScale(t, c.Duration, c.Strength, c.Vibrato, 90.f, c.FadeOut);
            case ShakeKind::Position:
                return Tweens::ShakePosition(t, c.Duration, c.Strength, c.Vibrato, 90.f, c.FadeOut);
        }
        return {};
    }
    // Offset from the start: Euler degrees of the rotation on top of the start one, or the difference.
    Vector3 Offset(ShakeKind kind) const {
        switch (kind) {
            case ShakeKind::Rotation: {
                // Multiplying by the inverse of the start leaves only what the shake added,
                // measured in the object's own axes. Signed then turns an angle such as 355 into
                // -5, so that it can be compared with the strength.
                const Vector3 e = Math::EulerAngles(glm::inverse(startRotation) * t.LocalRotation());
                return {Signed(e.x), Signed(e.y), Signed(e.z)};
            }
            case ShakeKind::Scale: return t.LocalScale() - startScale;
            case ShakeKind::Position: return t.LocalPosition() - startPosition;
        }
        return {};
    }
};

TEST_P(Shakes, SwingWithinTheStrengthAndEndExactlyAtTheStart) {
    const ShakeCase& c = GetParam();
    // Shakes draw from the shared generator, so a fixed seed gives the same swings on every run.
    Random::Shared().Seed(1234);
    bool completed = false;
    Start(c).SetEase(Ease::Linear).OnComplete([&] { completed = true; });

    std::vector<Vector3> offsets;
    // Records the frames before the last one; the last must bring the object home and is checked
    // apart. For 0.2 s that is 12 recorded frames and a 13th that ends it. A duration that rounds
    // down to a whole frame would not be over yet at that point.
    for (int i = 0; i < FramesIn(c.Duration) - 1; ++i) {
        hw.Frame();
        offsets.push_back(Offset(c.Kind));
    }
    hw.Frame();
    ASSERT_TRUE(completed);
    // The three properties are compared whatever was shaken, so a shake that also disturbs another
    // property fails.
    EXPECT_TRUE(Same(t.LocalRotation(), startRotation));
    EXPECT_EQ(t.LocalScale(), startScale);
    EXPECT_EQ(t.LocalPosition(), startPosition);

    // Swing sizes as fractions of the strength, in the first and the second half of the shake.
    float firstHalfPeak = 0.f, secondHalfPeak = 0.f;
    for (size_t i = 0; i < offsets.size(); ++i) {
        float& peak = i < offsets.size() / 2 ? firstHalfPeak : secondHalfPeak;
        for (int k = 0; k < 3; ++k) {
            const float limit = std::abs(c.Strength[k]);
            // For an axis of strength 0 the limit is just the tolerance, so this also checks that
            // such an axis stays still.
            EXPECT_LE(std::abs(offsets[i][k]), limit + 1e-3f) << "frame " << i << " axis " << k;
            // Dividing by the strength lets axes of different strengths share one peak. Axes with
            // no strength are left out, as they would divide by zero.
            if (limit > 0.f) peak = std::max(peak, std::abs(offsets[i][k]) / limit);
        }
    }
    EXPECT_GT(firstHalfPeak, 0.5f) << "barely moved";
    // A shake of only one or two turns has too few swings to compare its halves, and the cases
    // with several axes carry -1 and are left out too.
    if (c.FadeOut && c.Turns > 2) {
        EXPECT_LT(secondHalfPeak, firstHalfPeak);
    }
    if (!c.FadeOut) {
        EXPECT_GT(secondHalfPeak, 0.75f);
    }

    if (c.Turns >= 0) {
        const int axis = c.Strength.x != 0.f ? 0 : (c.Strength.y != 0.f ? 1 : 2);
        int turns = 0;
        float lastStep = 0.f;
        for (size_t i = 1; i < offsets.size(); ++i) {
            const float step = offsets[i][axis] - offsets[i - 1][axis];
            // Steps too small to have a clear sign are skipped, and lastStep keeps the last real
            // direction. A flat spot at a peak therefore counts as one turn and not as none or
            // two.
            if (std::abs(step) < 1e-6f) continue;
            if (lastStep != 0.f && (step > 0.f) != (lastStep > 0.f)) ++turns;
            lastStep = step;
        }
        EXPECT_EQ(turns, c.Turns);
    }
}

// The number of turns is one less than the swings, which are duration times vibrato: 1 s * 10
// gives 9 turns, and so does 0.5 s * 20. The hit would have only 0.6 of a swing and is raised to
// one way out and back, hence a single turn.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Shakes,
    ::testing::Values(
        // A hit: 0.2 s at vibrato 3 still swings once out and back.
        ShakeCase{"HitRotationAboutLocalZ", ShakeKind::Rotation, 0.2f, {0.f, 0.f, -5.f}, 3, true, 1},
        ShakeCase{"TenSwingsPerSecond", ShakeKind::Rotation, 1.f, {15.f, 0.f, 0.f}, 10, false, 9},
        ShakeCase{"FadingSwings", ShakeKind::Rotation, 1.f, {0.f, 0.f, 15.f}, 10, true, 9},
        ShakeCase{"ScaleOnAllAxes", ShakeKind::Scale, 0.5f, {0.1f, 0.1f, 0.1f}, 10, true, -1},
        ShakeCase{"PositionAlongX", ShakeKind::Position, 0.5f, {0.5f, 0.f, 0.f}, 20, false, 9},
        ShakeCase{"RotationOnTwoAxes", ShakeKind::Rotation, 0.5f, {10.f, 0.f, 20.f}, 10, true, -1}),
    ByName());

TEST_F(TweenTest, ShakeDirectionsFollowTheSharedSeed) {
    Transform& t = Make();
    auto record = [&](std::uint64_t seed) {
        Random::Shared().Seed(seed);
        // The recordings use the same transform. They can be compared because a shake ends exactly
        // where it began, so the next one starts from the same position.
        Tweens::ShakePosition(t, 0.5f, 1.f, 10);
        std::vector<Vector3> path;
        for (int i = 0; i < FramesIn(0.5f); ++i) {
            hw.Frame();
            path.push_back(t.LocalPosition());
        }
        return path;
    };
    const auto first = record(7);
    EXPECT_EQ(record(7), first);
    EXPECT_NE(record(8), first);
}

// ------------------------------------------------------------------ sequences

TEST_F(TweenTest, SequencePlaysItsPartsInTimelineOrder) {
    Transform& t = Make("Car");
    Transform& other = Make("Other");
    std::vector<std::string> events;
    double callbackTime = -1.0;
    Sequence s = Tweens::NewSequence();
    // Append puts a part at the current end and Join starts it together with the part appended
    // last. Insert takes a time from the start of the sequence; this one ends at 0.1875, well
    // inside, so the following Append parts are not shifted.
    s.Append(Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.25f).SetEase(Ease::Linear))   // 0 .. 0.25
        .Append(Tweens::LocalMove(t, {1.f, 1.f, 0.f}, 0.25f).SetEase(Ease::Linear))  // 0.25 .. 0.5
        .Join(Tweens::Scale(t, 2.f, 0.125f).SetEase(Ease::Linear))                  // 0.25 .. 0.375
        .Insert(0.0625f, Tweens::LocalMove(other, {0.f, 0.f, 4.f}, 0.125f).SetEase(Ease::Linear))
        .AppendInterval(0.25f)  // to 0.75
        .AppendCallback([&] {
            events.push_back("callback");
            callbackTime = world.Clock().GameTime;
        });
    s.OnComplete([&] { events.push_back("complete"); });

    Play(0.0625f);
    // At 0.0625 s the first move is a quarter done, and the inserted one is just starting and
    // still at 0.
    EXPECT_EQ(t.LocalPosition(), Vector3(0.25f, 0.f, 0.f));
    EXPECT_EQ(other.LocalPosition().z, 0.f);
    Play(0.0625f);
    EXPECT_EQ(other.LocalPosition().z, 2.f);
    EXPECT_EQ(t.LocalScale(), Vector3(1.f));
    Play(0.1875f);  // 0.3125: the second move started from where the first ended
    // At 0.3125 s the second move is 0.0625 / 0.25 = a quarter done, so y is 0.25. The joined
    // scale is 0.0625 / 0.125 = half done, so it is 1.5.
    EXPECT_EQ(t.LocalPosition(), Vector3(1.f, 0.25f, 0.f));
    EXPECT_EQ(t.LocalScale(), Vector3(1.5f));
    EXPECT_EQ(other.LocalPosition().z, 4.f);
    Play(0.1875f);
    EXPECT_EQ(t.LocalPosition(), Vector3(1.f, 1.f, 0.f));
    EXPECT_EQ(t.LocalScale(), Vector3(2.f));
    Play(0.234375f);  // one frame before the end
    EXPECT_TRUE(events.empty());
    hw.Frame();
    // The callback sits at the very end of the timeline, so both events fall in the same frame and
    // the callback has to come first.
    EXPECT_EQ(events, (std::vector<std::string>{"callback", "complete"}));
    EXPECT_DOUBLE_EQ(callbackTime, 0.75);
}

// The pass lasts 0.5 s, so the checkpoints are 0.125 and 0.375 s into the second one. Restart
// reads the timeline at those times, in the first and then the second move. Yoyo reads it from the
// end, at 0.375 and then 0.125, which gives the same two positions in the opposite order.
struct SequenceLoopCase {
    const char* Name;
    LoopType Type;
    Vector3 At0625, At0875, Final;
    int CallbackCalls;  // a callback between the moves fires on forward passes only
};

class SequenceLoops : public TweenTest, public ::testing::WithParamInterface<SequenceLoopCase> {};

// Two moves of one transform: running back, the second must give way before the first moves.
TEST_P(SequenceLoops, SecondPassReplaysTheTimelineInItsDirection) {
    const SequenceLoopCase& c = GetParam();
    Transform& t = Make();
    int calls = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.25f).SetEase(Ease::Linear))
        .Append(Tweens::LocalMove(t, {1.f, 1.f, 0.f}, 0.25f).SetEase(Ease::Linear))
        .InsertCallback(0.25f, [&] { ++calls; });
    s.SetLoops(2, c.Type);
    Play(0.625f);
    EXPECT_EQ(t.LocalPosition(), c.At0625);
    // The frame jumps over the border between the moves at 0.25 s. Running back, the second move
    // has to be returned to y = 0 although no frame lands on its start, or the result would be
    // (0.5, 0.5, 0). In a restart the callback at the border must still fire, which makes the
    // second call.
    world.Step(0.25f);  // one long frame, from the middle of one move to the middle of the other
    EXPECT_EQ(t.LocalPosition(), c.At0875);
    Play(0.125f);
    EXPECT_EQ(t.LocalPosition(), c.Final);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(calls, c.CallbackCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Types, SequenceLoops,
    ::testing::Values(SequenceLoopCase{"Yoyo", LoopType::Yoyo, {1.f, 0.5f, 0.f}, {0.5f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 1},
                      SequenceLoopCase{"Restart", LoopType::Restart, {0.5f, 0.f, 0.f}, {1.f, 0.5f, 0.f}, {1.f, 1.f, 0.f}, 2}),
    ByName());

TEST_F(TweenTest, BreathingSequenceWaitsItsDelayThenBreathesForever) {
    Transform& root = Make("Passenger");
    const Vector3 breathIn{0.95f, 1.05f, 1.f};
    Tween scale = Tweens::Scale(root, breathIn, 0.5f).SetEase(Ease::InOutSine);
    Sequence s = Tweens::NewSequence();
    s.Append(scale);
    s.SetLoops(-1, LoopType::Yoyo).SetDelay(0.125f);

    Play(0.125f);  // the child belongs to the sequence: it must not start on its own
    EXPECT_EQ(root.LocalScale(), Vector3(1.f));
    for (int pass = 1; pass <= 6; ++pass) {
        Play(0.5f);
        // Odd passes end breathed in and even ones at the normal size, with the delay waited out
        // only once, before the first pass.
        EXPECT_EQ(root.LocalScale(), pass % 2 ? breathIn : Vector3(1.f)) << "pass " << pass;
    }
    Play(0.25f);
    const Vector3 halfWay = root.LocalScale();
    // A quarter of a second into the seventh pass is half way out: 1 + 0.05 / 2 = 1.025.
    EXPECT_NEAR(halfWay.y, 1.025f, 1e-5f);
    s.Kill();
    scale.Kill();  // ignored: it belongs to the sequence
    Play(0.5f);
    // A plain kill leaves the scale where it was; it returns neither to the start nor to the end
    // of the breath.
    EXPECT_EQ(root.LocalScale(), halfWay);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_EQ(world.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, SequenceRefusesTweensThatAlreadyRun) {
    Transform& t = Make();
    Tween running = Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 1.f).SetEase(Ease::Linear);
    // One frame is enough to make the tween a running one. Until then it could still be handed to
    // a sequence, as the other tests do.
    hw.Frame();
    Sequence s = Tweens::NewSequence();
    LogCapture log;
    s.Append(running);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Sequence"));
    EXPECT_EQ(s.Duration(), 0.f);
    Play(0.5f);
    // The tween has had 1 + 32 frames of a 64 frame move, so x is 33/64. A sequence that had taken
    // it over or stopped it would give another value.
    EXPECT_NEAR(t.LocalPosition().x, 0.5f + kFrame, 1e-6f);  // still running on its own
}

// ------------------------------------------------------------------ destroyed objects

class Probe : public Component {
public:
    float Value = 0.f;
};

TEST_F(TweenTest, TweensOfADestroyedObjectStopWithoutTouchingIt) {
    GameObject* doomed = world.CreateGameObject("Doomed");
    Transform& t = doomed->GetTransform();
    Probe* probe = doomed->AddComponent<Probe>();
    int updates = 0, completions = 0;
    // The callbacks are set through a copy of the handle, yet they belong to the tween itself, so
    // the returned handle refers to a tween that has them.
    auto watch = [&](Tween tween) { tween.OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; }); return tween; };

    // The parts cover different ways to reach the object: through the transform, through a setter,
    // and through a getter that is read only after its delay. That last one is still waiting when
    // the object goes.
    std::vector<Tween> tweens{
        watch(Tweens::Move(t, {5.f, 0.f, 0.f}, 1.f)),
        watch(Tweens::ShakeRotation(t, 1.f, {0.f, 0.f, 15.f})),
        watch(Tweens::Float(probe, 0.f, 1.f, 1.f, [probe](float v) { probe->Value = v; })),
        watch(Tweens::To(probe, [probe] { return probe->Value; }, [probe](float v) { probe->Value = v; }, 2.f, 1.f)
                  .SetDelay(0.5f)),
    };
    Sequence s = Tweens::NewSequence();
    // Endless, so the sequence can stop only because the target of its child is gone.
    s.Append(watch(Tweens::Scale(t, 2.f, 0.5f))).SetLoops(-1, LoopType::Yoyo);
    tweens.push_back(s);

    Play(0.25f);
    world.Destroy(doomed);  // freed at the end of this frame; AddressSanitizer catches any later touch
    // Read after Destroy but before the next frame, so even the frame in which the object is freed
    // may not run an update.
    const int updatesBefore = updates;
    Play(1.5f);
    EXPECT_EQ(updates, updatesBefore);
    EXPECT_EQ(completions, 0);
    for (const Tween& tween : tweens) EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(world.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, ObjectDestroyedByAnEarlierTweenInTheSameFrameIsLeftAlone) {
    GameObject* victim = world.CreateGameObject("Victim");
    Transform& trigger = Make("Trigger");
    int victimUpdates = 0;
    // Created first, so it is updated first. On frame 16 its callback destroys the victim before
    // the victim's own tween has had its turn in that frame.
    Tweens::LocalMove(trigger, {1.f, 0.f, 0.f}, 0.25f).OnComplete([&] { world.Destroy(victim); });
    Tween victimTween = Tweens::LocalMove(victim->GetTransform(), {1.f, 0.f, 0.f}, 1.f).OnUpdate([&] { ++victimUpdates; });
    Play(0.25f);
    // 15 and not 16: the update on the frame of the destruction has to be skipped, although the
    // object is freed only at the end of it.
    EXPECT_EQ(victimUpdates, FramesIn(0.25f) - 1);
    EXPECT_FALSE(victimTween.IsActive());
    Play(0.25f);
    EXPECT_EQ(victimUpdates, FramesIn(0.25f) - 1);
}

// ------------------------------------------------------------------ callbacks that misbehave

TEST_F(TweenTest, CallbacksMayKillCompleteAndCreateTweens) {
    Transform& t = Make();
    int bCompletions = 0, cCompletions = 0, aCompletions = 0;
    // Declared ahead of the callbacks because they capture these handles by reference, and one of
    // them assigns to a and d while it runs.
    Tween a, b, c, d;
    a = Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.25f).OnComplete([&] {
        ++aCompletions;
        a.Kill();      // itself, already over
        b.Kill();      // later in the list, running
        c.Kill(true);  // completes at once, from inside another tween's callback
        a = Tween();   // drops a handle to the tween whose callback runs
        d = Tweens::LocalMove(t, {-1.f, 0.f, 0.f}, 0.25f).SetEase(Ease::Linear);
    });
    b = Tweens::LocalMove(t, {0.f, 5.f, 0.f}, 1.f).OnComplete([&] { ++bCompletions; });
    c = Tweens::Scale(t, 3.f, 1.f).OnComplete([&] { ++cCompletions; });
    Play(0.25f);
    EXPECT_EQ(aCompletions, 1);
    // The kill of b is also what keeps x at 1 below. Its move writes x = 0 and comes after a in
    // the list, so running once more in this frame would overwrite the end value of a.
    EXPECT_EQ(bCompletions, 0);
    EXPECT_EQ(cCompletions, 1);
    // Kill(true) puts c on its target of 3 at once, although only a quarter of its second has
    // passed.
    EXPECT_EQ(t.LocalScale(), Vector3(3.f));
    EXPECT_TRUE(d.IsActive());
    EXPECT_EQ(t.LocalPosition().x, 1.f);  // d starts next frame
    // Sixteen frames for d, counted from the frame after its creation, take x from 1 to -1.
    Play(0.25f);
    EXPECT_EQ(t.LocalPosition().x, -1.f);
    EXPECT_EQ(world.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, TweenCompletingItselfFromItsOwnUpdateCompletesOnce) {
    Transform& t = Make();
    int updates = 0, completions = 0;
    // The tween holds its own handle through its callback; dropping the callbacks at its end frees it.
    auto self = std::make_shared<Tween>();
    *self = Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 1.f).OnComplete([&] { ++completions; }).OnUpdate([&, self] {
        if (++updates >= 3) self->Kill(true);  // asks again from the update that completing runs
    });
    Play(0.5f);
    // The third frame calls Kill(true), which runs the update again and makes a nested request.
    // The tween must already count as ending by then, or it would complete twice.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(t.LocalPosition().x, 1.f);
    EXPECT_FALSE(self->IsActive());
}

TEST_F(TweenTest, KillAllFromACallbackStopsEveryTween) {
    Transform& t = Make();
    int laterCompletions = 0;
    Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.25f).OnComplete([&] { world.Tweens().KillAll(); });
    // Has the same length as the first tween, so it would complete later in the very same frame.
    // KillAll therefore has to work on tweens that the running update has not reached yet.
    Tween later = Tweens::Scale(t, 2.f, 0.25f).OnComplete([&] { ++laterCompletions; });
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::LocalRotate(t, {0.f, 90.f, 0.f}, 1.f));
    Play(0.5f);
    EXPECT_EQ(laterCompletions, 0);
    EXPECT_FALSE(later.IsActive());
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(world.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, SequenceKilledByItsOwnChildStopsThere) {
    Transform& t = Make();
    Sequence s = Tweens::NewSequence();
    bool laterCallback = false;
    // The kill comes at 0.25 s, exactly where the next callback sits, so the sequence has to check
    // that it is still alive between two parts of the same frame.
    s.Append(Tweens::LocalMove(t, {1.f, 0.f, 0.f}, 0.25f).SetEase(Ease::Linear).OnComplete([&] { s.Kill(); }))
        .AppendCallback([&] { laterCallback = true; })
        .Append(Tweens::LocalMove(t, {2.f, 0.f, 0.f}, 0.25f));
    Play(1.f);
    EXPECT_FALSE(laterCallback);
    // x stays at the end of the first move; the second one would have taken it to 2 within the
    // second that is played.
    EXPECT_EQ(t.LocalPosition().x, 1.f);
    EXPECT_FALSE(s.IsActive());
}

}  // namespace
