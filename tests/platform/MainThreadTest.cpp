// The hand-off to the main thread and the scene load over frames.
#include "engine/Async/MainThreadQueue.h"
#include "engine/Async/SceneLoader.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MainThreadQueueTest, WorkFromOtherThreadsRunsInTheNextFrameInPostingOrderOnTheMainThread) {
    TestSupport::HeadlessWorld hw;
    // Shared() is one queue for the whole process, so work left by an earlier test would otherwise
    // run in this test's frame.
    Engine::MainThreadQueue::Shared().Clear();
    const auto main = std::this_thread::get_id();
    std::vector<int> order;
    bool onMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            Engine::MainThreadQueue::Shared().Post([&, i] {
                order.push_back(i);
                onMain = onMain && std::this_thread::get_id() == main;
            });
    });
    // Joining first means all 100 posts are in and the worker is gone before the main thread reads
    // order, which has no lock of its own.
    worker.join();
    EXPECT_TRUE(order.empty());  // nothing runs until the frame drains the queue
    hw.Frame();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_TRUE(onMain);
}

TEST(MainThreadQueueTest, WorkPostedWhileDrainingWaitsForTheNextFrameAndErrorsDoNotStopTheRest) {
    TestSupport::HeadlessWorld hw;
    Engine::MainThreadQueue::Shared().Clear();
    int ran = 0, again = 0;
    // The throwing item goes in first, so ran reaching 1 shows that the drain carried on past the
    // exception.
    Engine::MainThreadQueue::Shared().Post([] { throw std::runtime_error("bad result"); });
    Engine::MainThreadQueue::Shared().Post([&] {
        ++ran;
        // Posted from inside the drain: again stays 0 after the first frame and becomes 1 in the
        // second.
        Engine::MainThreadQueue::Shared().Post([&] { ++again; });
    });
    hw.Frame();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(again, 0);
    hw.Frame();
    EXPECT_EQ(again, 1);
}

TEST(SceneLoaderTest, ProgressRisesOverFramesAndTheSceneIsBuiltLast) {
    TestSupport::HeadlessWorld hw;
    int built = 0;
    hw.World().RegisterScene("Board", [&](Engine::World& w) {
        ++built;
        w.CreateGameObject("Lot");
    });
    int prepared = 0;
    // All three steps share one counter and succeed, since ++prepared is at least 1 each time.
    std::vector<Engine::SceneLoadStep> steps(3, [&](std::string&) { return ++prepared > 0; });
    auto op = Engine::LoadSceneAsync(hw.World(), "Board", Engine::LoadSceneMode::Additive, steps);
    std::vector<float> progress{op->Progress()};
    while (!op->IsDone()) {
        hw.Frame();
        progress.push_back(op->Progress());
    }
    EXPECT_EQ(prepared, 3);
    EXPECT_EQ(built, 1);
    EXPECT_NE(op->GetScene(), nullptr);
    EXPECT_NE(hw.World().Find("Lot"), nullptr);
    EXPECT_EQ(progress.front(), 0.f);
    EXPECT_EQ(progress.back(), 1.f);
    // Five readings are the one before any frame plus four frames, so the steps and the build
    // cannot all share a frame.
    EXPECT_GE(progress.size(), 5u);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
}

TEST(SceneLoaderTest, AFailingStepEndsTheLoadWithItsError) {
    TestSupport::HeadlessWorld hw;
    // A step fails by returning false and leaves its reason in the string it was handed.
    std::vector<Engine::SceneLoadStep> steps{[](std::string& e) {
        e = "Scenes/MainGame.json: Camera: missing";
        return false;
    }};
    auto op = Engine::LoadSceneAsync(hw.World(), "Nowhere", Engine::LoadSceneMode::Additive, steps);
    // A fixed number of frames makes a load that never ends fail the test instead of hanging it.
    hw.Frames(3);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->GetScene(), nullptr);
    EXPECT_NE(op->Error().find("Camera"), std::string::npos);
}

}  // namespace
