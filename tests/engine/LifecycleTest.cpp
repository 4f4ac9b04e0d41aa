/*
 * Pins down when a World calls the lifecycle methods of its components, and how activation,
 * destruction, parenting and scene loads affect its objects. Most tests attach a Probe, which
 * appends "name.Callback" to the fixture's journal, then advance the headless world by whole
 * frames and compare the journal with the expected sequence. Because the comparison covers the
 * full sequence, an extra or misplaced callback fails as surely as a missing one. Tests clear the
 * journal between stages so that each expectation covers only the latest step.
 */
#include "engine/World.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

// Records every lifecycle callback into a shared journal.
class Probe : public Component {
public:
    // The journal is borrowed and must outlive the component. Tests that care about one phase pass
    // a narrower tick mask, which keeps the other per-frame entries out of the journal.
    Probe(std::vector<std::string>* journal, std::string name, std::uint8_t ticks = TickUpdate | TickFixedUpdate | TickLateUpdate)
        : _journal(journal), _name(std::move(name)) {
        // Set in the constructor, so the mask is already in place when Awake runs.
        SetTicks(ticks);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* what) { _journal->push_back(_name + "." + what); }
    std::vector<std::string>* _journal;
    std::string _name;
};

// Destroys its own object from inside Update: the walk over the update list must survive it.
class SelfDestroyer : public Component {
public:
    SelfDestroyer() { SetTicks(TickUpdate); }
    void Update() override { GetWorld().Destroy(&GetGameObject()); }
};

class LifecycleTest : public ::testing::Test {
protected:
    std::vector<std::string> journal;      // outlives the world: teardown still writes OnDisable
    TestSupport::HeadlessWorld hw{0.02f};  // one physics step per frame
    // Bound to the world inside hw, so it has to be declared after hw: members are initialised in
    // declaration order.
    World& world = hw.World();
};

TEST_F(LifecycleTest, CreationRunsAwakeAndEnableAtOnceAndStartBeforeFirstUpdate) {
    GameObject* go = world.CreateGameObject("A");
    go->AddComponent<Probe>(&journal, "a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    journal.clear();
    hw.Frame();
    // Exactly one FixedUpdate is expected because the frame length matches one physics step; a
    // longer frame could hold several.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, TemplateCopyWakesOnlyWhenTheWholeTreeExistsAndIsNamedClone) {
    // The builder writes its own markers, so the journal shows construction and callbacks on one
    // timeline. Had components woken as they were added, root.Awake would come before built-root.
    const Template* t = world.Templates().Register("Prefabs/Thing", [this](GameObject& root) {
        root.AddComponent<Probe>(&journal, "root");
        journal.push_back("built-root");
        GameObject* child = root.World().CreateGameObject("Child", &root.GetTransform());
        child->AddComponent<Probe>(&journal, "child");
        journal.push_back("built-child");
    });
    GameObject* copy = world.Instantiate(*t);
    // The copy is named after the last part of the template path, with "(Clone)" appended.
    EXPECT_EQ(copy->Name(), "Thing(Clone)");
    EXPECT_EQ(journal, (std::vector<std::string>{"built-root", "built-child", "root.Awake", "root.OnEnable",
                                                 "child.Awake", "child.OnEnable"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
    GameObject* go = world.CreateGameObject("A");
    // Must come before AddComponent, since adding to an active object runs Awake and OnEnable at
    // once.
    go->SetActive(false);
    go->AddComponent<Probe>(&journal, "a");
    hw.Frame();
    EXPECT_TRUE(journal.empty());
    go->SetActive(true);
    hw.Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update",
                                                 "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndStopsTheirUpdates) {
    GameObject* parent = world.CreateGameObject("P");
    GameObject* child = world.CreateGameObject("C", &parent->GetTransform());
    child->AddComponent<Probe>(&journal, "c", TickUpdate);
    hw.Frame();
    journal.clear();
    parent->SetActive(false);
    // The two flags differ on purpose: the child's own flag stays true while its parent switches
    // it off, which is how it can come back when the parent does.
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    hw.Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"c.OnDisable"}));
    journal.clear();
    parent->SetActive(true);
    hw.Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"c.OnEnable", "c.Update"}));  // Start ran once, earlier
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameAndHandleTurnsNullAtOnce) {
    GameObject* go = world.CreateGameObject("A");
    // With TickNone no per-frame callbacks are recorded, leaving only the teardown entries after
    // the clear.
    go->AddComponent<Probe>(&journal, "a", TickNone);
    GameObject* child = world.CreateGameObject("Child", &go->GetTransform());
    Ref<GameObject> handle = go;
    Ref<GameObject> childHandle = child;
    hw.Frame();
    journal.clear();

    // Taken as a baseline so the test does not depend on how many objects the world holds by
    // itself.
    const size_t before = world.ObjectCount();
    world.Destroy(go);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(childHandle);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.OnDisable"}));
    EXPECT_EQ(world.ObjectCount(), before);  // still allocated until the frame ends
    hw.Frame();
    // OnDisable was written by Destroy itself, so the frame adds only OnDestroy.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
    // Two fewer: the object and its child. From here the raw pointers go and child must not be
    // used, while the handles can still be asked.
    EXPECT_EQ(world.ObjectCount(), before - 2);
    EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(LifecycleTest, ObjectDestroyingItselfDuringUpdateDoesNotDisturbOthers) {
    GameObject* a = world.CreateGameObject("A");
    a->AddComponent<SelfDestroyer>();
    GameObject* b = world.CreateGameObject("B");
    b->AddComponent<Probe>(&journal, "b", TickUpdate);
    hw.Frames(3);
    // One update per frame, including the first, in which A removes itself. A walk that skipped B
    // after that removal would count 2.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.Update"), 3);
    EXPECT_EQ(world.Find("A"), nullptr);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    class Spawner : public Component {
    public:
        explicit Spawner(std::vector<std::string>* j) : _j(j) { SetTicks(TickUpdate); }
        void Update() override {
            // Spawner is updated in both frames; without this guard the second one would add
            // another n.Awake and n.OnEnable.
            if (_done) return;
            _done = true;
            GetWorld().CreateGameObject("New")->AddComponent<Probe>(_j, "n", TickUpdate);
        }

    private:
        std::vector<std::string>* _j;
        bool _done = false;
    };
    world.CreateGameObject("S")->AddComponent<Spawner>(&journal);
    hw.Frame();
    // Awake and OnEnable run inside the spawning Update, but Start and Update wait for the next
    // frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"n.Awake", "n.OnEnable"}));
    hw.Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"n.Awake", "n.OnEnable", "n.Start", "n.Update"}));
}

TEST_F(LifecycleTest, WorldTransformsFollowParentsAndSetParentKeepsWorldPose) {
    GameObject* p = world.CreateGameObject("P");
    p->GetTransform().SetPosition({10, 0, 0});
    p->GetTransform().SetRotation(Math::Euler(0, 90, 0));
    GameObject* c = world.CreateGameObject("C", &p->GetTransform());
    c->GetTransform().SetLocalPosition({0, 0, 1});
    // A yaw of 90 degrees turns the child's local (0, 0, 1) into world (1, 0, 0), and adding the
    // parent's (10, 0, 0) gives (11, 0, 0).
    const Vector3 w = c->GetTransform().Position();
    EXPECT_NEAR(w.x, 11.f, 1e-5f);
    EXPECT_NEAR(w.z, 0.f, 1e-5f);

    // With no parent, local and world values coincide, so the local position becomes (11, 0, 0),
    // which the next reparenting starts from.
    c->GetTransform().SetParent(nullptr, true);
    EXPECT_NEAR(c->GetTransform().Position().x, 11.f, 1e-5f);
    EXPECT_NEAR(Math::Angle(c->GetTransform().Rotation(), Math::Euler(0, 90, 0)), 0.f, 0.05f);

    c->GetTransform().SetParent(&p->GetTransform(), false);
    EXPECT_NEAR(c->GetTransform().LocalPosition().x, 11.f, 1e-5f);  // local values kept
    EXPECT_EQ(p->GetTransform().Find("C"), &c->GetTransform());
}

TEST_F(LifecycleTest, SingleSceneLoadDestroysOthersButKeepsPersistentObjects) {
    world.RegisterScene("Board", [](World& w) { w.CreateGameObject("BoardThing"); });
    GameObject* keeper = world.CreateGameObject("Keeper");
    // Has to precede the Single load, which destroys objects not marked this way.
    world.DontDestroyOnLoad(keeper);
    GameObject* transient = world.CreateGameObject("Transient");
    Ref<GameObject> t = transient;
    world.LoadScene("Board", LoadSceneMode::Single);
    // Checked without running a frame: the handle is null and the new scene's objects can be found
    // as soon as LoadScene returns.
    EXPECT_FALSE(t);
    EXPECT_NE(world.Find("Keeper"), nullptr);
    EXPECT_NE(world.Find("BoardThing"), nullptr);

    world.RegisterScene("Extra", [](World& w) { w.CreateGameObject("ExtraThing"); });
    world.LoadScene("Extra", LoadSceneMode::Additive);
    EXPECT_NE(world.Find("BoardThing"), nullptr);
    EXPECT_NE(world.Find("ExtraThing"), nullptr);
}

}  // namespace
