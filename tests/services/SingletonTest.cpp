#include "engine/World.h"
#include "services/Singleton.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// A service that lives for the whole run (like the sound or configuration manager).
class RunService : public Singleton<RunService> {
public:
    RunService() { IsPersistence = true; }
    void Awake() override {
        Singleton<RunService>::Awake();
        awakeFinished = true;  // a duplicate's own creation step still runs to its end
    }
    bool awakeFinished = false;
};

// A manager that belongs to one scene (like the level manager): the newest one wins.
class SceneService : public Singleton<SceneService> {};

class SingletonTest : public ::testing::Test {
protected:
    template <class T>
    T* Make(const char* name) {
        return world.CreateGameObject(name)->AddComponent<T>();
    }
    TestSupport::HeadlessWorld hw;
    World& world = hw.World();
};

TEST_F(SingletonTest, PersistentDuplicateDestroysItsOwnObjectAndTheFirstSurvivesSceneLoads) {
    RunService* first = Make<RunService>("Sound");
    EXPECT_EQ(RunService::Instance(), first);
    EXPECT_EQ(first->GetGameObject().GetScene(), world.PersistentScene());

    RunService* duplicate = Make<RunService>("Sound (scene copy)");
    EXPECT_TRUE(duplicate->GetGameObject().IsDestroyed());
    EXPECT_TRUE(duplicate->awakeFinished);
    hw.Frame();  // the duplicate is freed: the registration must stay
    EXPECT_EQ(RunService::Instance(), first);

    world.RegisterScene("MainGame", [](World&) {});
    world.LoadScene("MainGame");
    hw.Frame();
    ASSERT_EQ(RunService::Instance(), first);

    world.Destroy(&first->GetGameObject());
    EXPECT_EQ(RunService::Instance(), nullptr);
    hw.Frame();
    RunService* next = Make<RunService>("Sound");
    EXPECT_EQ(RunService::Instance(), next);
    EXPECT_FALSE(next->GetGameObject().IsDestroyed());
}

TEST_F(SingletonTest, NonPersistentReplacesAndOnlyTheRegisteredOnesDestructionClears) {
    SceneService* older = Make<SceneService>("LevelManager");
    SceneService* newer = Make<SceneService>("LevelManager");
    EXPECT_EQ(SceneService::Instance(), newer);
    EXPECT_FALSE(older->GetGameObject().IsDestroyed());
    EXPECT_NE(newer->GetGameObject().GetScene(), world.PersistentScene());

    world.Destroy(&older->GetGameObject());
    hw.Frame();
    EXPECT_EQ(SceneService::Instance(), newer);

    world.Destroy(newer);  // the component alone
    hw.Frame();
    EXPECT_EQ(SceneService::Instance(), nullptr);
}

TEST_F(SingletonTest, InstanceOfAFinishedWorldIsGoneInTheNext) {
    {
        TestSupport::HeadlessWorld earlier;
        earlier.World().CreateGameObject("Sound")->AddComponent<RunService>();
        earlier.World().CreateGameObject("Level")->AddComponent<SceneService>();
        ASSERT_NE(RunService::Instance(), nullptr);
    }
    EXPECT_EQ(RunService::Instance(), nullptr);
    EXPECT_EQ(SceneService::Instance(), nullptr);
    RunService* fresh = Make<RunService>("Sound");  // not mistaken for a duplicate
    EXPECT_EQ(RunService::Instance(), fresh);
    EXPECT_FALSE(fresh->GetGameObject().IsDestroyed());
}

}  // namespace
