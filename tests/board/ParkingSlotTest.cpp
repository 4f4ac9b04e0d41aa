// Parking slots and routes: which slot a car leaving the lot is given, which route it takes, what a
// car finds when the last slot went to another car, and opening a locked slot with a rewarded video.
#include "board/BoardFixture.h"

#include "board/LevelBounding.h"
#include "engine/Physics.h"
#include "engine/Render/MeshRenderer.h"

namespace {

using BoardTest::BoardFixture;
using BoardTest::FakeAdClient;
using BoardTest::LevelBuilder;
using State = CarController::CarState;

// The tests follow cars from a tap to a slot, or call GetPath directly to look at the route and
// the slot it hands out. A GetPath that succeeds also takes the slot, so a test that calls it
// again must first free the slot with OnCarUnParked. MakeEdge builds lot edges with start points
// of known distance, so that the choice of route can be worked out by hand. TapSlot runs one body
// over the possible outcomes of touching a slot, with a fake advert client in place of a real one.
class Slots : public BoardFixture {};

// The yellow passenger at the head fits only car 3, which never gets a slot. Nobody can board, so
// no car fills up and drives off, and the three slots stay held.
TEST_F(Slots, CarsAreGivenTheFirstFreeOpenSlotAndNoneOnceAllAreHeld) {
    Build(LevelBuilder()
              .Unlocked(3)
              .Car(CarType::Slot4, Red, -3.f, -3.f)
              .Car(CarType::Slot4, Green, 0.f, -3.f)
              .Car(CarType::Slot4, Blue, 3.f, -3.f)
              .Car(CarType::Slot4, Yellow, 0.f, -7.f, 180.f)
              .Line({Yellow, Red, Red, Red, Red, Green, Green, Green, Green, Blue, Blue, Blue, Blue, Yellow, Yellow,
                     Yellow}));
    Park(Car(0), 0);
    Tap(Car(1));
    // A car has its slot by the time it is in this state, well before it stands in it.
    ASSERT_TRUE(RunUntil([&] { return Car(1).Car_State() == State::MovingToParking; }));
    EXPECT_EQ(Car(1).GetParkingSlotController(), &Slot(1));
    Tap(Car(2));
    ASSERT_TRUE(RunUntil([&] { return Car(2).Car_State() == State::MovingToParking; }));
    EXPECT_EQ(Car(2).GetParkingSlotController(), &Slot(2));
    // Car 2 is still driving, yet its slot no longer counts as free.
    EXPECT_EQ(Board().GetFreeParkingSlot(), nullptr);

    // Must exist before the call below, whose error it has to catch.
    Engine::LogCapture log;
    const auto [path, slot] = Board().GetPath(&Car(3), nullptr);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "No free parking slot found"));

    // With every open slot taken a tap does nothing at all.
    const std::size_t sounds = Sounds.size();
    Tap(Car(3));
    Frames(5);
    EXPECT_FALSE(Car(3).IsMoving());
    EXPECT_EQ(Sounds.size(), sounds);
}

// A tap only needs some slot to be free; the slot itself is taken when a car reaches the edge. Two
// cars can thus set off for one slot, and the later one has to return.
TEST_F(Slots, CarCrossingTheEdgeAfterTheLastSlotWentElsewhereRollsBack) {
    Build(LevelBuilder()
              .Unlocked(1)
              .Car(CarType::Slot4, Red, 0.f, 0.f)
              .Car(CarType::Slot4, Green, 3.f, -6.f)
              .Line(Red, 4)
              .Line(Green, 4));
    // It starts at z 0 and the other car at z -6, so it has the shorter way to the top edge.
    CarController& near = Car(0);  // reaches the top edge first
    CarController& far = Car(1);
    const Engine::Vector3 farStart = far.GetTransform().Position();
    Tap(near);
    Tap(far);  // a slot was still free when it was tapped
    ASSERT_TRUE(RunUntil([&] { return far.IsMovingBackToOriginalPosition(); }));
    EXPECT_EQ(Slot(0).GetCarController(), &near);
    // Rolling back must end with a car that can be tapped again, on its exact starting point and
    // in the waiting state.
    ASSERT_TRUE(RunUntil([&] { return far.IsInteractable(); }));
    EXPECT_EQ(far.GetTransform().Position(), farStart);
    EXPECT_EQ(far.Car_State(), State::Waiting);
    EXPECT_EQ(SoundCount(SoundFXID::SOUND_FX_CarHorn), 1);
}

// A lot edge of its own: a thin trigger with routes whose start points the test places.
LevelBounding& MakeEdge(Engine::World& world, std::vector<Engine::Vector3> starts, Engine::Vector3 next) {
    Engine::GameObject* edge = world.CreateGameObject("TestEdge");
    edge->SetTag("LevelBound");
    std::vector<PathMoving> routes;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        PathMoving route;
        Engine::GameObject* start = world.CreateGameObject("Start" + std::to_string(i), &edge->GetTransform());
        start->GetTransform().SetPosition(starts[i]);
        route.StartPoint = start;
        Engine::GameObject* point = world.CreateGameObject("Next" + std::to_string(i), &edge->GetTransform());
        // Each route's next point lies one unit further along x, so the second point of a path
        // tells which route was taken.
        point->GetTransform().SetPosition(next + Engine::Vector3{static_cast<float>(i), 0.f, 0.f});
        route.NextPoints.emplace_back(point);
        routes.push_back(route);
    }
    auto* bounding = edge->AddComponent<LevelBounding>();
    bounding->Setup(LevelBounding::BoundingType::Left, std::move(routes));
    return *bounding;
}

// The edges are placed relative to the car, so the distances are exact: first 4 against 4, then 4
// against 3.
TEST_F(Slots, RouteStartsAtTheNearestStartPointAndOfEquallyNearOnesTheFirstListed) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    CarController& car = Car(0);
    const Engine::Vector3 at = car.GetTransform().Position();
    const LevelBounding& tie =
        MakeEdge(World(), {at + Engine::Vector3{-4.f, 0.f, 0.f}, at + Engine::Vector3{4.f, 0.f, 0.f}}, {-7.f, 0.f, 5.f});
    const auto [path, slot] = Board().GetPath(&car, &tie);
    ASSERT_EQ(slot, &Slot(0));
    // The start point and next point of the chosen route, then the slot's reaching point and the
    // slot itself.
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[0], (at + Engine::Vector3{-4.f, 0.f, 0.f}));
    // x -7 belongs to the first route; the second would give -6.
    EXPECT_EQ(path[1], (Engine::Vector3{-7.f, 0.f, 5.f}));
    EXPECT_EQ(path[2], Slot(0).CarReachingPoint()->Position());
    EXPECT_EQ(path[3], Slot(0).GetTransform().Position());
    EXPECT_TRUE(Slot(0).IsOccupied()) << "the slot is held from the moment the route is given";
    // Without this the slot would stay held and the next GetPath would have to hand out another
    // one.
    Slot(0).OnCarUnParked();

    const LevelBounding& nearer =
        MakeEdge(World(), {at + Engine::Vector3{-4.f, 0.f, 0.f}, at + Engine::Vector3{3.f, 0.f, 0.f}}, {-7.f, 0.f, 5.f});
    // The nearer start point is listed second here, so distance comes before order in the list.
    EXPECT_EQ(Board().GetPath(&car, &nearer).first.front(), (at + Engine::Vector3{3.f, 0.f, 0.f}));
    Slot(0).OnCarUnParked();

    const LevelBounding& bare = MakeEdge(World(), {}, {});
    const auto [straight, again] = Board().GetPath(&car, &bare);
    // With no start point and no next point to visit, two of the usual four points remain.
    EXPECT_EQ(straight.size(), 2u) << "an edge without routes leads straight to the slot";
}

// OpensAfter is the state of the slot at the end, so it is also true for a slot that was open from
// the start. AdShown can be true although the slot stays locked, as when the video fails.
struct TapSlotCase {
    const char* Name;
    bool Locked;
    bool AdReady;
    FakeAdClient::Outcome Outcome;
    bool OpensAfter;
    const char* Message;  // empty: none
    bool AdShown;
};

// Lets GoogleTest name the case in its output.
void PrintTo(const TapSlotCase& c, std::ostream* os) { *os << c.Name; }

class TapSlot : public BoardFixture, public ::testing::WithParamInterface<TapSlotCase> {};

TEST_P(TapSlot, LockedSlotOpensForAWatchedRewardedVideoOnly) {
    const TapSlotCase& c = GetParam();
    // Slot 4 is the fifth of the row: with 4 unlocked it is the first locked one, with 5 it is the
    // last open one.
    Build(LevelBuilder().Unlocked(c.Locked ? 4 : 5).Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    // The fake client has to be set before the touch, which may ask for the video at once.
    Ads->Ready = c.AdReady;
    Ads->Result = c.Outcome;
    Slot(4).OnTouched();
    Seconds(1.0);
    EXPECT_EQ(Slot(4).IsUnlocked(), c.OpensAfter);
    EXPECT_EQ(Ads->Shown, c.AdShown ? 1 : 0);
    // Tests the first character: an empty text starts with the terminating zero and so means that
    // no message may appear.
    if (*c.Message) {
        // Compares the whole list, so a second message would fail as well as a wrong one.
        EXPECT_EQ(Screen.Messages, std::vector<std::string>{c.Message});
        EXPECT_EQ(Screen.MessageHideSeconds, std::vector<float>{1.f}) << "the slot's messages hide after a second";
    } else {
        EXPECT_TRUE(Screen.Messages.empty());
    }
    EXPECT_FALSE(Board().IsServingCustomer()) << "opening a slot does not start serving";
}

// In AlreadyOpen a video is ready and would be watched, so only the open slot can explain why none
// is shown. In NotReady the outcome plays no part, because no video starts.
INSTANTIATE_TEST_SUITE_P(Board, TapSlot,
                         ::testing::Values(TapSlotCase{"Watched", true, true, FakeAdClient::Outcome::Watch, true, "", true},
                                           TapSlotCase{"Failed", true, true, FakeAdClient::Outcome::Fail, false,
                                                       "Watch Ad fail", true},
                                           // Every tap on a locked slot answers at once, even with no video.
                                           TapSlotCase{"NotReady", true, false, FakeAdClient::Outcome::Watch, false,
                                                       "Rewarded Video not ready", false},
                                           TapSlotCase{"AlreadyOpen", false, true, FakeAdClient::Outcome::Watch, true, "",
                                                       false}));

TEST_F(Slots, VipSlotIsHiddenAtSetUpAndNotPartOfTheRow) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    ASSERT_NE(Board().VipParkingSlot(), nullptr);
    EXPECT_FALSE(Board().VipParkingSlot()->GetGameObject().ActiveSelf());
    // An index of -1 means that the slot is not in the row.
    EXPECT_EQ(Board().IndexOfSlot(Board().VipParkingSlot()), -1);
}

TEST_F(Slots, VipSlotWearsItsOwnLookAndNeverOffersAnAdvert) {
    // Only one slot of the row is open, so an open VIP slot cannot owe that to the level's number.
    Build(LevelBuilder().Unlocked(1).Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    ParkingSlotController& vip = *Board().VipParkingSlot();
    EXPECT_TRUE(vip.IsUnlocked()) << "set up open whatever the level opens of the row";
    const auto* marking = vip.GetComponent<Engine::MeshRenderer>();
    ASSERT_TRUE(marking && marking->SharedMaterial);
    EXPECT_EQ(marking->SharedMaterial->Name, "SlotVip");
    vip.GetGameObject().SetActive(true);  // as while the player chooses a car for the helicopter
    vip.OnTouched();
    Seconds(1.0);
    EXPECT_EQ(Ads->Shown, 0);
    EXPECT_TRUE(Screen.Messages.empty());
}

TEST_F(Slots, LockedSlotsWearThePadlockAndTheAdvertBadgeUntilTheyOpen) {
    Build(LevelBuilder().Unlocked(4).Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    // A slot without a LockMarks child counts as unmarked, and so does one whose marks are
    // switched off, themselves or through a parent.
    const auto marked = [this](int i) {
        const Engine::Transform* marks = Slot(i).GetTransform().Find("LockMarks");
        return marks && marks->GetGameObject().ActiveInHierarchy();
    };
    // With 4 unlocked, slot 3 is the last open one, and 4 and 6 are the first and last locked
    // ones.
    EXPECT_FALSE(marked(3));
    EXPECT_TRUE(marked(4));
    EXPECT_TRUE(marked(6));
    // Opens the first slot that is still locked, slot 4, and no more than that: slot 5 must keep
    // its marks.
    Board().Unlock1ParkingSlot();
    EXPECT_FALSE(marked(4)) << "an opened slot drops its marks";
    EXPECT_TRUE(marked(5));
}

}  // namespace
