// Serving the head of the line into parked cars, the win and lose rule, continuing after a loss,
// the unlock progress and the bookkeeping of slots and cars that serving relies on.
#include "board/BoardFixture.h"

#include "monetization/FirebaseManager.h"

namespace {

using BoardTest::BoardFixture;
using BoardTest::LevelBuilder;
using State = CarController::CarState;

// The tests park cars, step simulated time and read what was recorded: Events holds each passenger
// sent, and Screen.Ends holds one entry per decided level, true for a win and false for a loss.
// After Park the tests start serving by hand. A tapped car needs no such call, because reaching
// its slot starts a pass by itself.
class Serving : public BoardFixture {
protected:
    // A passenger who has claimed a seat of `car` and will never arrive (it stands off the board).
    void ClaimSeats(CarController& car, int seats) {
        // These passengers are created here and not taken from the line, so Line().Count() is
        // untouched and only the car's free seats shrink. Nothing checks the capacity, so callers
        // must ask for no more seats than the car has left.
        for (int i = 0; i < seats; ++i) {
            Engine::GameObject* o = World().Instantiate(*Config->GetCustomerPrefab(), Engine::Vector3{0.f, -50.f, 0.f},
                                                        Engine::Math::Identity());
            car.AddCustomer(o->GetComponent<CustomerController>());
        }
    }
};

// Both colours are parked, so no passenger has to wait for a car. The line starts red, blue, red,
// and the cars must therefore be picked red, blue, red, although the blue car holds the lower
// slot.
TEST_F(Serving, HeadOfTheLineBoardsTheFirstParkedCarOfItsColourAndBlocksTheRest) {
    Build(LevelBuilder()
              .Car(CarType::Slot4, Blue, -2.f, -3.f)
              .Car(CarType::Slot4, Red, 2.f, -3.f)
              .Line({Red, Blue, Red, Blue, Blue, Blue, Red, Red}));
    CarController& blue = Car(0);
    CarController& red = Car(1);
    Park(blue, 0);
    Park(red, 1);
    Board().StartServingCustomer();
    ASSERT_TRUE(RunUntil([&] { return Events.SentPassengers.size() >= 3; }));

    const auto& sent = Events.SentPassengers;
    EXPECT_EQ(sent[0].OrderIndex, 0);
    EXPECT_EQ(sent[0].Car, &red);
    EXPECT_EQ(sent[1].OrderIndex, 1);
    EXPECT_EQ(sent[1].Car, &blue);
    EXPECT_EQ(sent[2].OrderIndex, 2);
    EXPECT_EQ(sent[2].Car, &red);
}

// Four reds stand right behind the blue head and a red car with four free seats is parked, yet
// nobody may board. Two slots are open and one is empty, so the pass ends without a verdict and a
// later car can still help.
TEST_F(Serving, PassengerBehindTheHeadNeverJumpsAhead) {
    Build(LevelBuilder().Unlocked(2).Car(CarType::Slot4, Red, -2.f, -3.f).Car(CarType::Slot4, Blue, 2.f, -3.f)
              .Line({Blue, Red, Red, Red, Red, Blue, Blue, Blue}));
    Park(Car(0), 0);  // only the red car is parked; the head is blue
    Board().StartServingCustomer();
    Seconds(1.0);
    EXPECT_TRUE(Events.SentPassengers.empty());
    EXPECT_TRUE(Screen.Ends.empty()) << "slot 1 is free: the level goes on";
    EXPECT_FALSE(Board().IsServingCustomer());
}

// Same cars and line as the test before, but with one open slot instead of two. The red car holds
// it and the head is blue, so no further car can park and the level is lost.
TEST_F(Serving, EveryOpenSlotHeldByACarThatTheHeadCannotBoardLoses) {
    Build(LevelBuilder().Unlocked(1).Car(CarType::Slot4, Red, -2.f, -3.f).Car(CarType::Slot4, Blue, 2.f, -3.f)
              .Line({Blue, Red, Red, Red, Red, Blue, Blue, Blue}));
    Park(Car(0), 0);
    Board().StartServingCustomer();
    Seconds(0.5);
    EXPECT_EQ(Screen.Ends, std::vector<bool>{false});
    EXPECT_TRUE(Events.SentPassengers.empty());
}

// Both open slots are spoken for, one by the parked red car and one by green on its way, and
// neither suits the blue head. The loss must still wait until green has parked.
TEST_F(Serving, NoLossIsDeclaredWhileACarStillDrivesToItsSlot) {
    Build(LevelBuilder()
              .Unlocked(2)
              .Car(CarType::Slot4, Red, -2.f, -3.f)
              .Car(CarType::Slot4, Green, 2.f, -3.f)
              .Line({Blue, Red, Red, Red, Red, Green, Green, Green, Green}));
    Park(Car(0), 0);
    Tap(Car(1));
    ASSERT_TRUE(RunUntil([&] { return Car(1).Car_State() == State::MovingToParking; }));
    // This pass is started by hand while green is driving. It finds no car for the blue head and
    // must end without a verdict.
    Board().StartServingCustomer();
    Frames(2);
    EXPECT_TRUE(Screen.Ends.empty()) << "green is still on its way";
    ASSERT_TRUE(RunUntil([&] { return Car(1).Car_State() == State::Parking; }));
    Frames(1);
    // Its own parking starts the pass that finds nothing for the blue head, and that pass decides.
    EXPECT_EQ(Screen.Ends, std::vector<bool>{false});
}

// The win depends on the line being empty, not on the seats being taken. Waiting for the fourth
// passenger to sit down would delay the end screen by the whole walk.
TEST_F(Serving, LastPassengerLeavingTheLineWinsWithoutWaitingForItToArrive) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, -2.f, -3.f).Line(Red, 4));
    Park(Car(0), 0);
    Board().StartServingCustomer();
    ASSERT_TRUE(RunUntil([&] { return !Screen.Ends.empty(); }));
    EXPECT_EQ(Screen.Ends, std::vector<bool>{true});
    EXPECT_EQ(Line().Count(), 0);
    int seated = 0;
    // A car's customer list includes passengers who are still walking to it, so only those in the
    // sitting state are counted.
    for (const CustomerController* c : Car(0).Customers())
        if (c->GetCustomerState() == CustomerState::SittingOnCar) ++seated;
    EXPECT_LT(seated, 4) << "the win comes 250 ms after the last passenger left the line";
}

// The only open slot is taken and the head cannot board, which would normally lose. The difference
// is that this car is full and about to free its slot, so the level must go on.
TEST_F(Serving, CarWhoseLastSeatIsClaimedCountsAsFullAndKeepsTheLevelGoing) {
    Build(LevelBuilder().Unlocked(1).Car(CarType::Slot4, Red, -2.f, -3.f).Car(CarType::Slot4, Blue, 2.f, -3.f)
              .Line({Red, Red, Red, Red, Blue, Blue, Blue, Blue}));
    Park(Car(0), 0);
    Board().StartServingCustomer();
    // The fourth red passenger is walking; the blue head finds no car; the red car counts as full.
    ASSERT_TRUE(RunUntil([&] { return Line().Count() == 4 && !Board().IsServingCustomer(); }));
    // Four seats less four claims leaves no capacity, even though the car is still in the Parking
    // state while its last passenger walks.
    EXPECT_TRUE(Car(0).IsFull());
    EXPECT_EQ(Car(0).GetRemainingCapacity(), 0);
    EXPECT_EQ(Car(0).Car_State(), State::Parking);
    EXPECT_TRUE(Screen.Ends.empty());
}

// With a single open slot, green can only leave the lot if red gives the slot up on starting to
// drive out. Holding it until red is gone would make the player wait for the animation.
TEST_F(Serving, SlotIsFreeTheMomentItsCarIsFullWhileTheCarStillPullsOut) {
    Build(LevelBuilder().Unlocked(1).Car(CarType::Slot4, Red, -2.f, -3.f).Car(CarType::Slot4, Green, 2.f, -3.f)
              .Line({Red, Red, Red, Red, Green, Green, Green, Green}));
    CarController& red = Car(0);
    CarController& green = Car(1);
    Park(red, 0);
    Board().StartServingCustomer();
    ASSERT_TRUE(RunUntil([&] { return red.Car_State() == State::MovingToExit; }));
    EXPECT_FALSE(Slot(0).IsOccupied());
    EXPECT_EQ(Slot(0).GetCarController(), nullptr);
    EXPECT_EQ(Board().GetFreeParkingSlot(), &Slot(0));

    Tap(green);
    ASSERT_TRUE(RunUntil([&] { return green.Car_State() == State::MovingToParking; }));
    // A slot belongs to a car from the moment the car sets off for it, not from its arrival, so
    // two cars cannot be sent to the same place.
    EXPECT_EQ(Slot(0).GetCarController(), &green);
    EXPECT_EQ(red.Car_State(), State::MovingToExit);
    EXPECT_TRUE(red.GetGameObject().ActiveInHierarchy()) << "the full car is still driving out";
    ASSERT_TRUE(RunUntil([&] { return !Screen.Ends.empty(); }));
    EXPECT_EQ(Screen.Ends, std::vector<bool>{true});
}

// One free seat in the first car takes the red at index 1. Two free seats in the second take the
// reds at 3 and 4. Blue, green and blue remain, hence the final count of 3. The blue head does not
// block anyone here, unlike in normal serving.
TEST_F(Serving, ContinueFillsEveryParkedCarFromAnywhereInTheLineInSlotOrder) {
    Build(LevelBuilder()
              .Unlocked(2)
              .Car(CarType::Slot4, Red, -2.f, -3.f)
              .Car(CarType::Slot4, Red, 2.f, -3.f)
              .Line({Blue, Red, Green, Red, Red, Blue}));
    CarController& first = Car(0);
    CarController& second = Car(1);
    Park(first, 0);
    Park(second, 1);
    ClaimSeats(first, 3);   // one free seat
    ClaimSeats(second, 2);  // two free seats
    std::vector<std::string> analytics;
    Morrow::Firebase::FirebaseManager::SetObserver(
        [&analytics](const std::string& name, const Platform::AnalyticsParams&) { analytics.push_back(name); });

    // All later checks are relative to this count, so passengers sent before the continue cannot
    // shift them.
    const std::size_t before = Events.SentPassengers.size();
    Board().PayGoldOrWatchAds();
    EXPECT_FALSE(UITouchHandler::EnabledTouch) << "taps are off while the cars fill";
    EXPECT_TRUE(Slot(2).IsUnlocked()) << "and the next locked slot opens at once";
    EXPECT_FALSE(Slot(3).IsUnlocked());
    std::vector<double> times;
    // The times are caught up before the touch flag is read, so the last passenger is noted even
    // if taps come back in the same step. Each time is that of the first check that saw the
    // passenger, hence the tolerance of 0.02 s.
    ASSERT_TRUE(RunUntil([&] {
        while (times.size() < Events.SentPassengers.size() - before) times.push_back(Now());
        return UITouchHandler::EnabledTouch;
    }));
    Morrow::Firebase::FirebaseManager::SetObserver(nullptr);

    ASSERT_EQ(Events.SentPassengers.size() - before, 3u);
    EXPECT_EQ(Events.SentPassengers[before].OrderIndex, 1);
    EXPECT_EQ(Events.SentPassengers[before].Car, &first);
    EXPECT_EQ(Events.SentPassengers[before + 1].Car, &second);
    EXPECT_EQ(Events.SentPassengers[before + 2].Car, &second);
    // The line's 250 ms plus the 0.1 s pause between passengers of one car.
    EXPECT_NEAR(times[2] - times[1], 0.35, 0.02);
    EXPECT_EQ(Line().Count(), 3);
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), "powerup_unlock_slot"), 1);
    EXPECT_TRUE(Screen.Ends.empty()) << "continuing neither serves nor decides by itself";
}

// In the first try blue takes slot 0 and red slot 1; in the second red takes slot 0. If both slots
// were matched against the leaving car, the Slot4 count would be 2 instead of 1.
TEST_F(Serving, AFilledCarCountsOnceForTheChallengeEvenWhenTheLastTryLeftItsSlotBehind) {
    Build(LevelBuilder().Unlocked(2).Car(CarType::Slot4, Red, -2.f, -3.f).Car(CarType::Slot6, Blue, 2.f, -3.f)
              .Line(Red, 4).Line(Blue, 6));
    Tap(Car(1));
    ASSERT_TRUE(RunUntil([&] { return Car(1).Car_State() == State::Parking; }));
    Tap(Car(0));  // red takes slot 1
    ASSERT_TRUE(RunUntil([&] { return Car(0).Car_State() == State::Parking; }));
    Board().ResetLevel();
    // ResetLevel returns before the new set-up is ready, so the test waits for one more ready
    // event before it taps.
    const int ready = Events.ReadyCount;
    ASSERT_TRUE(RunUntil([&] { return Events.ReadyCount > ready; }));

    Tap(Car(0));  // this time red takes slot 0; slot 1 still remembers it from the last try
    ASSERT_TRUE(RunUntil([&] { return Car(0).Car_State() == State::MovingToExit; }));
    EXPECT_EQ(Board().GetChallengeTemp().ValueOf(CarType::Slot4), 1);
    EXPECT_EQ(Board().GetChallengeTemp().ValueOf(CarType::Slot6), 0);
    // One of the level's two cars has filled, which makes 50 percent.
    EXPECT_EQ(Board().CurPercentUnlock, 50.f);
}

// Slots 0 to 4 start open, leaving 5 and 6 locked. The third call finds nothing to open and must
// not report an unlock, so three calls give two events.
TEST_F(Serving, EachUnlockOpensOnlyTheNextLockedSlot) {
    Build(LevelBuilder().Unlocked(5).Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    int events = 0;
    Morrow::Firebase::FirebaseManager::SetObserver([&events](const std::string& name, const Platform::AnalyticsParams&) {
        if (name == "powerup_unlock_slot") ++events;
    });
    Board().Unlock1ParkingSlot();
    EXPECT_TRUE(Slot(5).IsUnlocked());
    EXPECT_FALSE(Slot(6).IsUnlocked());
    Board().Unlock1ParkingSlot();
    EXPECT_TRUE(Slot(6).IsUnlocked());
    EXPECT_FALSE(Board().HasSlotLock());
    Board().Unlock1ParkingSlot();
    // The observer holds `events` by reference and must be gone before that variable is.
    Morrow::Firebase::FirebaseManager::SetObserver(nullptr);
    EXPECT_EQ(events, 2);
}

// Percent is the rounded value the board stores, while Fraction is the unrounded share handed to
// the callback.
struct ProgressCase {
    int Cars;
    int Leaving;
    float Percent;
    float Fraction;
};

class UnlockProgress : public BoardFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(UnlockProgress, RoundsThePercentageHalvesToEvenAndReportsTheFraction) {
    LevelBuilder level;
    // Five cars fit in a row, at x from -4 to 4 in steps of 2, and the sixth starts a second row
    // at z = -5. That gives room for the ten cars of the largest case.
    for (int i = 0; i < GetParam().Cars; ++i)
        level.Car(CarType::Slot4, Red, -4.f + 2.f * static_cast<float>(i % 5), i < 5 ? 0.f : -5.f);
    Build(level.Line(Red, 4 * GetParam().Cars));
    // An empty optional tells a callback that never ran from one that reported 0.
    std::optional<float> reported;
    Board().CarExitEventCallback = [&reported](float fraction) { reported = fraction; };
    // The cars are put straight into the leaving state, without parking or boarding, so the case
    // depends only on the progress calculation.
    for (int i = 0; i < GetParam().Leaving; ++i) Car(i).SetState(State::MovingToExit);
    Board().UpdateParcentUnlock();
    EXPECT_EQ(Board().CurPercentUnlock, GetParam().Percent);
    ASSERT_TRUE(reported.has_value());
    EXPECT_FLOAT_EQ(*reported, GetParam().Fraction);
}

// 3 of 10 is exactly 30. 1 of 8 is 12.5 and goes down to the even 12, while 3 of 8 is 37.5 and
// goes up to the even 38. Rounding halves up would give 13 in the second case.
INSTANTIATE_TEST_SUITE_P(Board, UnlockProgress,
                         ::testing::Values(ProgressCase{10, 3, 30.f, 0.3f}, ProgressCase{8, 1, 12.f, 0.125f},
                                           ProgressCase{8, 3, 38.f, 0.375f}));

TEST_F(Serving, PooledCarOutOfATunnelIsListedAgainAndGoesByItsFirstPlace) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4).Line(Blue, 4));
    CarController& red = Car(0);
    Park(red, 0);
    Board().StartServingCustomer();
    ASSERT_TRUE(RunUntil([&] { return !red.GetGameObject().ActiveInHierarchy(); }));

    // The car list now holds the same pointer twice, once for the red car and once for the blue
    // one. A lookup by pointer can only find the first entry, so the index is 0 and not 1.
    CarController* again = Board().SpawnCar(CarType::Slot4, Blue, Engine::Vector3{0.f, 0.f, -3.f}, Engine::Math::Identity());
    ASSERT_EQ(again, &red) << "the pool hands out the car that just left";
    ASSERT_EQ(Board().Cars().size(), 2u);
    EXPECT_EQ(Board().IndexOfCar(again), 0);
    EXPECT_EQ(Car(1).Car_State(), State::Waiting);
    EXPECT_EQ(Car(0).Car_State(), State::Waiting) << "both entries show the car as it is now";
    EXPECT_EQ(again->GetColorType(), Blue);
}

// The board is created bare, without the fixture's level, slots or line, so every pass throws. The
// flag that marks serving as running must be cleared on that path too, or no later pass could
// start.
TEST(ServingWithoutLine, APassThatFailsLetsServingStartAgain) {
    TestSupport::HeadlessWorld headless;
    std::vector<std::string> errors;
    headless.World().Tasks().SetUnobservedErrorHandler([&errors](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            errors.push_back(ex.what());
        }
    });
    LevelManager* board = headless.World().CreateGameObject("LevelManager")->AddComponent<LevelManager>();
    board->StartServingCustomer();
    EXPECT_FALSE(board->IsServingCustomer());
    board->StartServingCustomer();
    // The errors come through the task system's handler, so frames are run before they are
    // counted.
    headless.Frames(2);
    EXPECT_EQ(errors.size(), 2u) << "the second start ran a pass of its own";
    EXPECT_FALSE(board->HasSlotLock()) << "no slots: nothing is locked";
}

}  // namespace

namespace {

// The first car keeps two empty seats and the win comes from the line running out. When the second
// car parks, it starts a pass over an empty line, which must not declare another win.
TEST_F(Serving, AWonLevelStaysWonWhenACarWithSpareSeatsParksLater) {
    // Six seats and four passengers: the line is empty while the second car still waits in the lot.
    Build(LevelBuilder().Car(CarType::Slot6, Red, -2.f, -3.f).Car(CarType::Slot4, Red, 2.f, -3.f).Line(Red, 4));
    Tap(Car(0));
    ASSERT_TRUE(RunUntil([&] { return !Screen.Ends.empty(); }));
    EXPECT_EQ(Screen.Ends, std::vector<bool>{true});
    Tap(Car(1));
    ASSERT_TRUE(RunUntil([&] { return Car(1).Car_State() == State::Parking; }));
    // Two seconds is well beyond the 250 ms between the last departure and the win, so a second
    // verdict would have shown up by now.
    Seconds(2.0);
    EXPECT_EQ(Screen.Ends, std::vector<bool>{true}) << "the end of a level is decided once";
    EXPECT_EQ(Events.Ends.size(), 1u);
}

}  // namespace
