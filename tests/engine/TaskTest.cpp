/*
 * Drives coroutine tasks through a headless world with a fixed frame length and checks when they
 * resume, how they hand on results and errors, and how they end early. The small routines at the
 * top wait on something and then write through a pointer, so a test starts one with Forget, steps
 * frames and looks at its own local variable. A wait ends early in different ways: a cancelled
 * token comes back as a result, a destroyed owner raises TaskCanceled in whoever awaits the
 * routine, and a destroyed world unwinds what is still waiting.
 */
#include "engine/Task.h"
#include "engine/World.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Engine;

namespace {

Task<> RecordAfterDelay(double seconds, TimeScaling scaling, std::vector<double>* out) {
    co_await Delay(seconds, scaling);
    out->push_back(World::Current().Clock().UnscaledTime);
}

Task<int> Answer() {
    // Waiting a frame first makes the caller really suspend, so the value has to travel through a
    // later resumption.
    co_await NextFrame();
    co_return 42;
}

Task<> Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
}

Task<> AwaitAnswer(int* out) { *out = co_await Answer(); }

Task<> CatchChild(std::string* out) {
    try {
        // The child's error comes out of this co_await, one frame after the child started, so an
        // ordinary try block around it is enough.
        co_await Throws();
    } catch (const std::exception& e) {
        *out = e.what();
    }
}

Task<> WaitCancelled(CancellationToken token, bool* cancelled, int* frames) {
    for (;;) {
        // Counted before the wait, so a wait that ends by cancellation adds nothing more.
        ++*frames;
        const bool wasCancelled = co_await NextFrame(token);
        if (wasCancelled) {
            *cancelled = true;
            co_return;
        }
    }
}

Task<> CountPhysics(int* steps) {
    for (;;) {
        co_await NextPhysicsStep();
        ++*steps;
    }
}

// A component whose routine keeps touching its own fields: the world must stop it once the object is gone.
class Walker : public Component {
public:
    int Steps = 0;
    Task<> Walk() {
        for (;;) {
            co_await NextFrame();
            ++Steps;  // would be a use-after-free if resumed after the object is freed
            GetTransform().SetPosition(GetTransform().Position() + Vector3{0, 0, 1});
        }
    }
};

class TaskTest : public ::testing::Test {
protected:
    // Must stay above the reference below it, because members are initialised in the order of
    // declaration.
    TestSupport::HeadlessWorld hw{0.01f};
    World& world = hw.World();
};

struct ScaleCase {
    float TimeScale;
    double DelaySeconds;
    double ExpectedRealSeconds;
};

class DelayUnderTimeScale : public TaskTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(DelayUnderTimeScale, ScaledDelaysStretchAndUnscaledDoNot) {
    const ScaleCase c = GetParam();
    world.Clock().TimeScale = c.TimeScale;
    std::vector<double> scaled, unscaled;
    RecordAfterDelay(c.DelaySeconds, TimeScaling::Scaled, &scaled).Forget();
    RecordAfterDelay(c.DelaySeconds, TimeScaling::Unscaled, &unscaled).Forget();
    hw.Seconds(3.0);
    ASSERT_EQ(scaled.size(), 1u);
    ASSERT_EQ(unscaled.size(), 1u);
    // A delay can only end on a frame, so the result may be off by one frame of 0.01 s plus
    // rounding.
    EXPECT_NEAR(scaled[0], c.ExpectedRealSeconds, 0.011);
    EXPECT_NEAR(unscaled[0], c.DelaySeconds, 0.011);
}

INSTANTIATE_TEST_SUITE_P(Scales, DelayUnderTimeScale,
                         ::testing::Values(ScaleCase{1.f, 0.25, 0.25}, ScaleCase{0.5f, 0.25, 0.5},
                                           ScaleCase{2.f, 0.5, 0.25}));

TEST_F(TaskTest, DelayMsAndWaitUntilResumeInUpdate) {
    int ticks = 0;
    bool done = false;
    // The lambda captures nothing and takes pointers as parameters. Parameters are copied into the
    // coroutine frame, while captures would stay in the lambda object and have to be kept alive
    // with it.
    auto until = [](int* t, bool* d) -> Task<> {
        co_await WaitUntil([t] { return *t >= 5; });
        *d = true;
    };
    until(&ticks, &done).Forget();
    for (int i = 0; i < 4; ++i) {
        ++ticks;
        hw.Frame();
    }
    EXPECT_FALSE(done);
    ++ticks;
    hw.Frame();
    EXPECT_TRUE(done);

    std::vector<double> at;
    auto ms = [](std::vector<double>* out) -> Task<> {
        co_await DelayMs(100);
        out->push_back(World::Current().Clock().GameTime);
    };
    // Five frames have already run, so the delay is measured from here and not from zero.
    const double start = world.Clock().GameTime;
    ms(&at).Forget();
    hw.Seconds(0.2);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0] - start, 0.1, 0.011);
}

TEST_F(TaskTest, AwaitedTasksPassValuesAndErrors) {
    int value = 0;
    std::string error;
    AwaitAnswer(&value).Forget();
    CatchChild(&error).Forget();
    // The children wait one frame. The second frame leaves room for their callers to resume,
    // whether or not that happens in the same frame.
    hw.Frames(2);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(error, "boom");
}

TEST_F(TaskTest, UnobservedErrorsOfFireAndForgetTasksAreReported) {
    std::vector<std::string> reports;
    // An exception_ptr cannot be looked into directly, so the handler throws it again to reach the
    // message.
    world.Tasks().SetUnobservedErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            reports.push_back(ex.what());
        }
    });
    Throws().Forget();
    hw.Frames(2);
    EXPECT_EQ(reports, (std::vector<std::string>{"boom"}));
}

TEST_F(TaskTest, CancellationEndsTheWaitAsAResult) {
    CancellationSource source;
    bool cancelled = false;
    int frames = 0;
    WaitCancelled(source.Token(), &cancelled, &frames).Forget();
    hw.Frames(3);
    EXPECT_FALSE(cancelled);
    source.Cancel();
    // Cancelling does not have to resume the routine on the spot; the flag is checked only after
    // the next frame.
    hw.Frame();
    EXPECT_TRUE(cancelled);
    const int after = frames;
    hw.Frames(3);
    EXPECT_EQ(frames, after);
}

TEST_F(TaskTest, PhysicsStepWaitsFollowTheFixedStep) {
    int steps = 0;
    CountPhysics(&steps).Forget();
    hw.Frames(100);  // 100 frames of 0.01 s = 50 steps of 0.02 s
    EXPECT_EQ(steps, 50);
    // The step stays at 0.02 s of game time, so 100 frames of 0.01 s at double speed are 2 s and
    // make 100 steps.
    world.Clock().TimeScale = 2.f;
    steps = 0;
    hw.Frames(100);
    EXPECT_EQ(steps, 100);
}

TEST_F(TaskTest, RoutineOfADestroyedObjectStopsWithoutTouchingIt) {
    GameObject* go = world.CreateGameObject("Walker");
    Walker* w = go->AddComponent<Walker>();
    w->Walk().Forget();
    hw.Frames(3);
    // Forget runs the routine as far as its first wait, so three frames give three steps.
    EXPECT_EQ(w->Steps, 3);
    world.Destroy(go);
    hw.Frames(5);  // freed at the end of the first of these frames; ASan would catch a later touch
    // Zero waits shows that the routine was dropped, and not merely left suspended for good.
    EXPECT_EQ(world.Tasks().WaitingCount(), 0u);
}

TEST_F(TaskTest, AwaitingCallerLearnsThatTheRoutineItWaitedForWasStopped) {
    GameObject* go = world.CreateGameObject("Walker");
    Walker* w = go->AddComponent<Walker>();
    bool canceled = false;
    // The waiter does not belong to the destroyed object, so it lives on and gets the exception
    // where it awaits.
    auto waiter = [](Walker* walker, bool* c) -> Task<> {
        try {
            co_await walker->Walk();
        } catch (const TaskCanceled&) {
            *c = true;
        }
    };
    waiter(w, &canceled).Forget();
    hw.Frame();
    world.Destroy(go);
    hw.Frames(2);
    EXPECT_TRUE(canceled);
}

// Uses no fixture because the world has to end inside the test. The destructor of Guard counts the
// coroutine frames being destroyed, and the delay of 100 s makes sure that neither routine ends by
// itself.
TEST(TaskShutdown, WorldDestructionUnwindsWaitingRoutines) {
    int unwound = 0;
    struct Guard {
        int* Count;
        ~Guard() { ++*Count; }
    };
    auto waiter = [](int* count) -> Task<> {
        Guard g{count};
        co_await Delay(100.0);
    };
    {
        World world;
        waiter(&unwound).Forget();
        waiter(&unwound).Forget();
        world.Step(0.016f);
    }
    EXPECT_EQ(unwound, 2);
}

}  // namespace
