/*
 * Exercises a pool manager that hands out copies of templates and takes them back for reuse. Spawn
 * finds the template's pool or makes one on demand, and reuses a parked copy before building
 * another; Kill parks a copy under the pool's holder object, or destroys an object that no pool
 * has out. Preloading happens in the manager's first frame, so tests fill in preloadPools before
 * stepping the world. The fixture shares one headless world, one manager and two templates, and a
 * journal written by probe components shows which pool events arrive and in what order.
 */
#include "engine/World.h"
#include "services/IPoolObject.h"
#include "services/Pool.h"
#include "services/PoolManager.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Writes every pool event it receives, with whether its object was active at that moment.
class EventProbe : public Component, public IPoolObject {
public:
    EventProbe(std::vector<std::string>* journal, std::string name) : _journal(journal), _name(std::move(name)) {}
    void OnSpawn() override { Note("Spawn"); }
    void OnDespawn() override { Note("Despawn"); }
    void OnCreated() override { Note("Created"); }

private:
    void Note(const char* what) {
        // The suffix makes a wrongly timed event visible: "root.Spawn" was heard while active,
        // "root.Spawn(inactive)" was not. The tests expect plain entries, so an event sent before
        // activation or after switching off fails them.
        _journal->push_back(_name + "." + what + (GetGameObject().ActiveInHierarchy() ? "" : "(inactive)"));
    }
    std::vector<std::string>* _journal;
    std::string _name;
};

// Each test gets a new world with a manager that has not yet had a frame, so it can still set
// preloadPools or spawn ahead of preloading.
class PoolTest : public ::testing::Test {
protected:
    PoolTest() {
        managerObject = world.CreateGameObject("PoolManager");
        manager = managerObject->AddComponent<PoolManager>();
        // A car: probes on the root, on a child and its grandchild, and on a child that is switched off
        // in the template (a hidden part whose components must not hear pool events).
        car = world.Templates().Register("Prefabs/Car", [this](GameObject& root) {
            World& w = root.World();
            root.AddComponent<EventProbe>(&journal, "root");
            GameObject* body = w.CreateGameObject("Body", &root.GetTransform());
            GameObject* hidden = w.CreateGameObject("Hidden", &root.GetTransform());
            // Switched off while the template is being built, so its copies carry an inactive
            // child. Its probe should then add no "hidden" entry to the journal.
            hidden->SetActive(false);
            hidden->AddComponent<EventProbe>(&journal, "hidden");
            body->AddComponent<EventProbe>(&journal, "body");
            GameObject* seat = w.CreateGameObject("Seat", &body->GetTransform());
            seat->AddComponent<EventProbe>(&journal, "seat");
        });
        // Authored at twice its size: a copy handed out must still come at scale (1, 1, 1).
        plain = world.Templates().Register("Prefabs/Cone",
                                           [](GameObject& root) { root.GetTransform().SetLocalScale({2.f, 2.f, 2.f}); });
    }

    // Holders of pools of this name under the manager, in creation order.
    std::vector<Transform*> Holders(const std::string& name) const {
        std::vector<Transform*> out;
        // Only direct children are looked at, since each pool's holder sits right under the
        // manager. Two results for one name mean that a pool was replaced and its holder left in
        // place.
        for (Transform* t : managerObject->GetTransform().Children())
            if (t->GetGameObject().Name() == name) out.push_back(t);
        return out;
    }

    // Members are destroyed in reverse order, so this has to stay declared above hw: the probes in
    // the world keep a raw pointer to it.
    std::vector<std::string> journal;  // outlives the world
    TestSupport::HeadlessWorld hw;
    World& world = hw.World();
    GameObject* managerObject = nullptr;
    PoolManager* manager = nullptr;
    const Template* car = nullptr;
    const Template* plain = nullptr;
};

TEST_F(PoolTest, OnDemandCopiesAreNumberedFromZeroAndPlacedInWorldSpaceUnderTheParent) {
    GameObject* lot = world.CreateGameObject("Cars");
    // The parent is moved, turned and scaled so that local and world placement give different
    // results. Were (1, 2, 3) taken as a local position, the copy would end up well away from the
    // world point checked below.
    lot->GetTransform().SetPosition({10.f, 0.f, 0.f});
    lot->GetTransform().SetEulerAngles({0.f, 90.f, 0.f});
    lot->GetTransform().SetLocalScale({2.f, 2.f, 2.f});
    const Quaternion facing = Math::Euler(0.f, 45.f, 0.f);

    GameObject* first = manager->Spawn(plain, {1.f, 2.f, 3.f}, facing, &lot->GetTransform());
    GameObject* second = manager->Spawn(plain, {}, Math::Identity());

    EXPECT_EQ(first->Name(), "Cone(Clone)0");
    EXPECT_EQ(second->Name(), "Cone(Clone)1");
    ASSERT_EQ(Holders("Cone").size(), 1u);  // one on-demand pool, holder named like the template
    // A pool made on demand is recognised by an initial size of 0; a preloaded one keeps the size
    // from its entry.
    EXPECT_EQ(manager->FindPool(plain)->initialPoolsize, 0);

    const Transform& t = first->GetTransform();
    EXPECT_EQ(t.Parent(), &lot->GetTransform());
    EXPECT_NEAR(Math::Distance(t.Position(), {1.f, 2.f, 3.f}), 0.f, 1e-5f);
    EXPECT_NEAR(Math::Angle(t.Rotation(), facing), 0.f, 1e-2f);
    // The scale is checked locally: it stays 1 under a parent scaled by 2, so the copy appears at
    // twice its size in the world.
    EXPECT_EQ(t.LocalScale(), Vec3::One);  // neither the template's size nor shrunk to cancel the parent's
    EXPECT_TRUE(first->ActiveInHierarchy());
    EXPECT_EQ(second->GetTransform().Parent(), nullptr);
}

TEST_F(PoolTest, KilledInstanceIsParkedAndHandedOutAgainFreshLastReturnedFirst) {
    GameObject* a = manager->Spawn(plain, {}, Math::Identity());
    GameObject* b = manager->Spawn(plain, {}, Math::Identity());
    // Both changes are there to be undone. Without them the checks on the parked copy's position
    // and scale would pass even if Kill reset nothing.
    a->GetTransform().SetLocalScale({3.f, 3.f, 3.f});
    a->GetTransform().SetPosition({5.f, 5.f, 5.f});

    manager->Kill(a);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_FALSE(a->IsDestroyed());
    // Parking moves the copy under the pool's holder, with its transform reset relative to that
    // holder.
    EXPECT_EQ(a->GetTransform().Parent(), Holders("Cone").front());
    EXPECT_EQ(a->GetTransform().LocalPosition(), Vec3::Zero);
    EXPECT_EQ(a->GetTransform().LocalScale(), Vec3::One);
    manager->Kill(b);

    GameObject* again = manager->Spawn(plain, {7.f, 0.f, 1.f}, Math::Identity());
    // a was returned first and b second, so the parked copies come back as b, then a.
    EXPECT_EQ(again, b);
    EXPECT_EQ(manager->Spawn(plain, {7.f, 0.f, 1.f}, Math::Identity()), a);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_EQ(a->GetTransform().Parent(), nullptr);
    EXPECT_EQ(a->GetTransform().LocalScale(), Vec3::One);
    EXPECT_NEAR(Math::Distance(a->GetTransform().Position(), {7.f, 0.f, 1.f}), 0.f, 1e-6f);
    EXPECT_EQ(a->Name(), "Cone(Clone)0");  // reuse does not rename
    // Four spawns were made but only two copies were ever built, and count follows the copies
    // built.
    EXPECT_EQ(manager->FindPool(plain)->count, 2);
}

TEST_F(PoolTest, InstanceDestroyedWhileHandedOutLeavesTheActiveList) {
    GameObject* a = manager->Spawn(plain, {}, Math::Identity());
    GameObject* b = manager->Spawn(plain, {}, Math::Identity());
    world.Destroy(a);  // destroyed with its scene, say, instead of given back
    // The frame lets the world finish the destruction, so the pool is left to deal with a copy
    // that no longer exists.
    hw.Frame();
    manager->Kill(b);
    const Pool* pool = manager->FindPool(plain);
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->activeInstances.empty()) << "the destroyed copy is no longer out";
    // b is the only copy parked, so getting it back shows that the destroyed one was not put among
    // the reusable copies.
    EXPECT_EQ(manager->Spawn(plain, {}, Math::Identity()), b);
    EXPECT_EQ(pool->activeInstances.size(), 1u);
}

TEST_F(PoolTest, KillLeavesAloneWhatIsGoneOrSwitchedOff) {
    struct Case {
        const char* name;
        std::function<GameObject*(PoolManager&, const Template*, World&)> setUp;  // returns the object to kill
    };
    const std::vector<Case> cases = {
        {"killed twice",
         [](PoolManager& m, const Template* t, World&) {
             GameObject* o = m.Spawn(t, {}, Math::Identity());
             m.Kill(o);
             return o;
         }},
        {"inactive itself",
         [](PoolManager& m, const Template* t, World&) {
             GameObject* o = m.Spawn(t, {}, Math::Identity());
             o->SetActive(false);
             return o;
         }},
        {"under an inactive parent",
         [](PoolManager& m, const Template* t, World& w) {
             GameObject* parent = w.CreateGameObject("Tunnels");
             GameObject* o = m.Spawn(t, {}, Math::Identity(), &parent->GetTransform());
             parent->SetActive(false);
             return o;
         }},
    };
    // The cases share one pool, so the counts are compared with those just before the Kill and not
    // with fixed numbers. The first case leaves its copy parked and the second gets that same copy
    // back; the second's stays out, so the third needs a new one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = c.setUp(*manager, plain, world);
        const Pool& pool = *manager->FindPool(plain);
        const size_t parked = pool.pooledInstances.size();
        const size_t out = pool.activeInstances.size();
        // The expected parent differs by case: the pool's holder for a copy already parked, none
        // for one switched off at the root, and "Tunnels" for the last.
        Transform* const parent = o->GetTransform().Parent();

        manager->Kill(o);
        EXPECT_FALSE(o->IsDestroyed());
        EXPECT_EQ(pool.pooledInstances.size(), parked);
        EXPECT_EQ(pool.activeInstances.size(), out);
        EXPECT_EQ(o->GetTransform().Parent(), parent);
    }
    manager->Kill(nullptr);  // a handle that has gone null is just as harmless
}

TEST_F(PoolTest, KillDestroysWhatNoPoolHandedOut) {
    manager->Spawn(plain, {}, Math::Identity());  // a pool exists, but not for this object
    GameObject* passenger = world.CreateGameObject("Passenger");
    // The copy looks just like a pooled one, so Kill must decide by whether the pool handed it out
    // and not by its template or name.
    GameObject* cloned = world.Instantiate(*plain);  // same template, but not from the pool

    manager->Kill(passenger);
    manager->Kill(cloned);
    EXPECT_TRUE(passenger->IsDestroyed());
    EXPECT_TRUE(cloned->IsDestroyed());
    EXPECT_EQ(manager->FindPool(plain)->pooledInstances.size(), 0u);
}

TEST_F(PoolTest, PoolEventsReachActiveDescendantsInHierarchyOrderWhileActive) {
    manager->preloadPools = {{car, 1}};
    hw.Frame();
    // A preloaded copy is built and parked at once. Its components hear Despawn while still
    // active, but no Created and no Spawn.
    EXPECT_EQ(journal, (std::vector<std::string>{"root.Despawn", "body.Despawn", "seat.Despawn"}));

    journal.clear();
    GameObject* preloaded = manager->Spawn(car, {}, Math::Identity());
    GameObject* onDemand = manager->Spawn(car, {}, Math::Identity());
    // The first Spawn takes the single preloaded copy and gives only Spawn events. The second
    // finds the pool empty and builds a copy, which hears Created through the whole hierarchy
    // before Spawn.
    EXPECT_EQ(journal, (std::vector<std::string>{"root.Spawn", "body.Spawn", "seat.Spawn",  //
                                                 "root.Created", "body.Created", "seat.Created",  //
                                                 "root.Spawn", "body.Spawn", "seat.Spawn"}));

    journal.clear();
    manager->Kill(onDemand);
    EXPECT_EQ(journal, (std::vector<std::string>{"root.Despawn", "body.Despawn", "seat.Despawn"}));
    EXPECT_EQ(preloaded->Name(), "Car(Clone)");  // preloaded copies keep the engine's name
}

TEST_F(PoolTest, LaterPreloadEntryOfTheSameTemplateReplacesTheEarlier) {
    // Entries are handled in list order during the frame, each making its own pool and holder. The
    // pool of 2 is built first and the pool of 3 then takes its place as the template's pool.
    manager->preloadPools = {{plain, 2}, {plain, 3}};
    EXPECT_FALSE(manager->IsInitialized());
    hw.Frame();
    ASSERT_TRUE(manager->IsInitialized());

    const std::vector<Transform*> holders = Holders("Cone");
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0]->ChildCount(), 2);  // the replaced pool's copies stay in the scene
    EXPECT_EQ(manager->FindPool(plain)->Transform(), holders[1]);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager->Spawn(plain, {}, Math::Identity())->Name(), "Cone(Clone)") << i;
    // The three preloaded copies are all out, so this fourth one is built on demand. Its number
    // starts at 0 because preloaded copies are not counted in the numbering.
    EXPECT_EQ(manager->Spawn(plain, {}, Math::Identity())->Name(), "Cone(Clone)0");  // earlier pool never used
    EXPECT_EQ(holders[0]->ChildCount(), 2);
}

TEST_F(PoolTest, TemplateSpawnedBeforePreloadingGetsAnOnDemandPoolThatPreloadingReplaces) {
    manager->preloadPools = {{plain, 2}};
    GameObject* early = manager->Spawn(plain, {}, Math::Identity());
    EXPECT_EQ(early->Name(), "Cone(Clone)0");
    const Pool* onDemand = manager->FindPool(plain);
    // This pointer is used only before the frame, because preloading then replaces the pool it
    // refers to.
    EXPECT_EQ(onDemand->initialPoolsize, 0);

    hw.Frame();
    const Pool* preloaded = manager->FindPool(plain);
    EXPECT_EQ(preloaded->initialPoolsize, 2);
    EXPECT_EQ(preloaded->pooledInstances.size(), 2u);
    EXPECT_EQ(Holders("Cone").size(), 2u);

    // The copy handed out by the replaced pool is no longer known to any pool.
    manager->Kill(early);
    // Kill looks for the copy in the template's current pool, finds nothing there and treats it
    // like an object that was never pooled.
    EXPECT_TRUE(early->IsDestroyed());
}

TEST_F(PoolTest, InstanceFindsTheSceneManagerOrCreatesAPersistentOne) {
    EXPECT_EQ(PoolManager::Instance(), manager);

    GameObject* secondObject = world.CreateGameObject("PoolManager2");
    PoolManager* second = secondObject->AddComponent<PoolManager>();
    EXPECT_EQ(PoolManager::Instance(), second);  // the newest wakes last and takes over
    world.Destroy(secondObject);
    // No frame has passed since the Destroy, so the lookup must already pass over an object that
    // is only marked as destroyed.
    EXPECT_EQ(PoolManager::Instance(), manager);  // found again by searching the scene

    world.Destroy(managerObject);
    hw.Frame();
    // With no manager left in the scene, asking for the instance creates one. It is placed in the
    // persistent scene, and asking again returns the same one.
    PoolManager* generated = PoolManager::Instance();
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->GetGameObject().Name(), "GeneratedPoolManager");
    EXPECT_EQ(generated->GetGameObject().GetScene(), world.PersistentScene());
    EXPECT_EQ(PoolManager::Instance(), generated);

    GameObject* spawned = generated->Spawn(plain, {}, Math::Identity());
    EXPECT_TRUE(spawned->GetTransform().Parent() == nullptr);
    // Spawning from a null template gives back null, so callers have to be ready for it.
    EXPECT_EQ(generated->Spawn(nullptr, {}, Math::Identity()), nullptr);
}

}  // namespace
