// The Helicopter power-up: the use from the player's choice to the car leaving the VIP slot full, with
// taps and buttons restored; the carried car turning to the slot's angle before it is lowered; the use
// refused when it cannot run; a line that cannot fill the car; the helicopter's own button (stock,
// rewarded advert, its place over the helicopter); a new level during the flight.
#include "board/BoardFixture.h"

#include "board/TunnelController.h"
#include "engine/Render/Camera.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "monetization/FirebaseManager.h"
#include "vehicles/HelicopterController.h"

#include <optional>
#include <set>

namespace {

using BoardTest::BoardFixture;
using BoardTest::LevelBuilder;
using State = CarController::CarState;

// Times in these tests are read at frame boundaries, so the tolerances are given in frames.
constexpr double kFrame = 1.0 / 60.0;

// Shared by the suites below. The helpers used by the case tables are public because the lambdas
// there are not members of the fixture; the rest stays protected for the tests themselves.
class Helicopter : public BoardFixture {
public:
    // For the tables of cases below.
    LevelManager& Level() { return Board(); }
    void ParkCar(int car, int slot) { Park(Car(car), slot); }

protected:
    HelicopterController& Heli() { return *Board().GetHelicopterController(); }
    ParkingSlotController& Vip() { return *Board().VipParkingSlot(); }
    bool VipShown() { return Vip().GetGameObject().ActiveSelf(); }

    // Starts the use and taps `car` once the use waits for the choice; returns the moment of the tap.
    double StartAndChoose(CarController& car) {
        // The use runs inside this call up to the point where it waits for a car, which is why the
        // next line can check for that without a frame. The car passed in must be one that can be
        // chosen, or the use goes on waiting.
        Board().PerformHelicopterFeature().Forget();
        EXPECT_TRUE(Board().IsWaitingForHelicopterChoice());
        Frame();
        Tap(car);
        return Now();
    }
};

TEST_F(Helicopter, ChosenCarIsCarriedToTheVipSlotFilledThereAndLeavesThenTapsAndButtonsComeBack) {
    // A six-seat red car; three reds wait near the head of the line and three further back.
    Build(LevelBuilder()
              .Car(CarType::Slot6, Red, 0.f, -3.f)
              .Car(CarType::Slot4, Blue, -3.f, -3.f)
              .Car(CarType::Slot4, Green, 3.f, -3.f)
              .Line({Blue, Red, Green, Red, Blue, Red, Green, Blue, Green, Green, Red, Blue, Red, Red}));
    CarController& red = Car(0);
    CarController& blue = Car(1);
    // Parked in a normal slot, so that the tap on it below can show that a parked car is not
    // accepted as the choice.
    Park(blue, 0);
    EXPECT_FALSE(VipShown());

    Board().PerformHelicopterFeature().Forget();
    EXPECT_TRUE(VipShown());
    EXPECT_EQ(Screen.Messages.back(), LevelManager::HelicopterChooseText);
    EXPECT_TRUE(Screen.MessageShown);
    EXPECT_FALSE(Screen.FeatureButtonsAvailable);
    EXPECT_TRUE(UITouchHandler::EnabledTouch) << "taps reach the cars, for choosing";
    Frames(3);
    Tap(blue);  // parked: cannot be chosen
    Frames(3);
    EXPECT_TRUE(Board().IsWaitingForHelicopterChoice());
    Tap(red);
    const double chosen = Now();
    EXPECT_EQ(red.Car_State(), State::Waiting) << "a chosen car does not drive";
    // The choice is picked up by the waiting use during the next frame, which switches taps off
    // and takes down the message and the button.
    Frame();
    EXPECT_FALSE(UITouchHandler::EnabledTouch);
    EXPECT_FALSE(Screen.MessageShown);
    EXPECT_FALSE(Heli().IsCanvasActive());

    bool tapsStayedOff = true;
    bool hungUnderTheHelicopter = false;
    // Both flags gather what is seen on every frame up to the drop: one tap-enabled frame is
    // enough to clear the first, one frame under the stick point is enough to set the second.
    // HelicopterAt gives a negative time until the named event has happened.
    ASSERT_TRUE(RunUntil(
        [&] {
            tapsStayedOff = tapsStayedOff && !UITouchHandler::EnabledTouch;
            hungUnderTheHelicopter = hungUnderTheHelicopter || red.GetTransform().Parent() == Heli().CarStickPoint();
            return Events.HelicopterAt("drop") >= 0.0;
        },
        5.0));
    EXPECT_TRUE(tapsStayedOff);
    EXPECT_TRUE(hungUnderTheHelicopter);
    const double flight = Events.HelicopterAt("drop") - chosen;
    EXPECT_GE(flight, 1.0);
    EXPECT_LE(flight, 2.0);
    EXPECT_LT(Engine::Math::Distance(red.GetTransform().Position(), Vip().GetTransform().Position()), 1e-4f);
    // On the drop the car goes back under "Cars", so it no longer follows the helicopter when that
    // flies home.
    EXPECT_EQ(red.GetTransform().Parent(), Board().GetTransform().Find("Cars"));
    EXPECT_EQ(red.Car_State(), State::Parking);
    EXPECT_EQ(Vip().GetCarController(), &red);

    // The reds walk to the car one after another, 250 ms apart, from wherever they stand.
    std::vector<double> claims;
    // A passenger is on the car's list from the moment it is sent, not when it sits down, so the
    // growth of the list gives the sending times. One time is recorded per frame, which is enough
    // for passengers sent 0.25 s apart.
    ASSERT_TRUE(RunUntil(
        [&] {
            if (red.Customers().size() > claims.size()) claims.push_back(Now());
            return red.IsFull();
        },
        5.0));
    ASSERT_EQ(claims.size(), 6u);
    for (std::size_t i = 1; i < claims.size(); ++i) EXPECT_NEAR(claims[i] - claims[i - 1], 0.25, 1.5 * kFrame);
    std::vector<int> order;
    for (const auto& sent : Events.SentPassengers)
        if (sent.Car == &red) order.push_back(sent.OrderIndex);
    // The places of the reds in the line built above. They keep their first numbers although the
    // line closes up after each one: 1, 3 and 5 near the head, then 10, 12 and 13.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 5, 10, 12, 13}));
    for (const CustomerController* c : Line().Customers()) EXPECT_NE(c->GetColorType(), Red);

    ASSERT_TRUE(RunUntil([&] { return red.Car_State() == State::MovingToExit; }, 10.0));
    const double leaving = Now();
    // Taps are still off in the frame the car starts to leave; they return 0.1 s later, together
    // with the buttons, when the VIP slot is freed and hidden again.
    EXPECT_FALSE(UITouchHandler::EnabledTouch);
    ASSERT_TRUE(RunUntil([&] { return UITouchHandler::EnabledTouch; }, 1.0));
    EXPECT_NEAR(Now() - leaving, 0.1, 1.5 * kFrame);
    EXPECT_TRUE(Screen.FeatureButtonsAvailable);
    EXPECT_FALSE(VipShown());
    EXPECT_FALSE(Vip().IsOccupied());
    EXPECT_FALSE(Board().IsPerformingHelicopterFeature());
    EXPECT_EQ(Events.Powerups.back(), (std::pair<std::string, std::string>{"helicopter", "end"}));

    // The use has ended by now, but the helicopter is still on its way. Its own button returns
    // once it is home.
    ASSERT_TRUE(RunUntil([&] { return Events.HelicopterAt("home") >= 0.0; }, 5.0));
    EXPECT_TRUE(Heli().IsCanvasActive());
    EXPECT_FALSE(Heli().IsMoving());
    ASSERT_TRUE(RunUntil([&] { return std::count(Events.LeftCars.begin(), Events.LeftCars.end(), &red) == 1; }, 10.0));
}

// The carried car turns to the VIP slot's angle over the slot before it is lowered; a car already at
// that angle is lowered at once.
class HelicopterTurn : public Helicopter, public ::testing::WithParamInterface<float> {};

TEST_P(HelicopterTurn, CarTurnsToTheSlotsAngleBeforeItIsLowered) {
    // The parameter is the car's angle in the lot. The expected turning time below counts on the
    // VIP slot standing at angle 0.
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f, GetParam()).Line(Red, 4));
    CarController& red = Car(0);
    StartAndChoose(red);
    const Engine::Vector3 vip = Vip().GetTransform().Position();
    // The point the helicopter reaches above the slot: the slot's x and z at flying height.
    const Engine::Vector3 over{vip.x, Heli().FlyHeight(), vip.z};
    double overTheSlot = -1.0, lowering = -1.0;
    float angleWhenLowered = 0.f;
    float lastY = 0.f;
    ASSERT_TRUE(RunUntil(
        [&] {
            const float y = red.GetTransform().Position().y;
            // Two moments are taken in order: first the helicopter arriving over the slot, then
            // the first frame in which the car drops by more than 1e-4. Since the second is looked
            // for only after the first, changes of height earlier in the flight are not mistaken
            // for the lowering.
            if (overTheSlot < 0.0 && Engine::Math::Distance(Heli().GetTransform().Position(), over) < 1e-3f) {
                overTheSlot = Now();
            } else if (overTheSlot >= 0.0 && lowering < 0.0 && y < lastY - 1e-4f) {
                lowering = Now();
                angleWhenLowered = Engine::Math::Angle(red.GetTransform().Rotation(), Vip().GetTransform().Rotation());
            }
            lastY = y;
            return Events.HelicopterAt("drop") >= 0.0;
        },
        8.0));
    ASSERT_GE(lowering, 0.0);
    EXPECT_LE(angleWhenLowered, 0.1f);
    // The car turns at 2.5 times the flying speed, in degrees per second, so -150 takes as long as
    // 150 would and 0 takes no time at all.
    const double turn = std::abs(GetParam()) / (Heli().FlySpeed() * 2.5);
    // Both moments are read at frame boundaries, so their difference can be off by a frame at
    // either end.
    EXPECT_NEAR(lowering - overTheSlot, turn, 2 * kFrame);
}

INSTANTIATE_TEST_SUITE_P(Vehicles, HelicopterTurn, ::testing::Values(0.f, 90.f, -150.f));

// ------------------------------------------------------------------ when it cannot run

struct RefusalCase {
    const char* Name;
    // Runs after the level is built and before the use is asked for, and brings the board into the
    // state that must refuse it.
    std::function<void(Helicopter&)> Arrange;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name in place of
// its raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

class HelicopterRefusal : public Helicopter, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(HelicopterRefusal, EndsAtOnceWithoutAnyEffect) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Car(CarType::Slot4, Blue, 3.f, -3.f).Line(Red, 4).Line(Blue, 4));
    GetParam().Arrange(*this);
    // Read after Arrange, because in the case of a use already running the right result is that it
    // goes on running. For the same reason the messages and the VIP slot are compared with their
    // state here, not with fixed values.
    const bool wasRunning = Board().IsPerformingHelicopterFeature();
    const std::size_t messages = Screen.Messages.size();
    const bool shown = VipShown();
    EXPECT_FALSE(Board().CanPerformHelicopterFeature());

    Engine::Task<> use = Board().PerformHelicopterFeature();
    // A refused use is finished when the call returns: no frame has run, so it cannot have waited
    // for a choice first.
    EXPECT_TRUE(use.IsDone());
    EXPECT_EQ(Screen.Messages.size(), messages);
    EXPECT_EQ(VipShown(), shown);
    EXPECT_EQ(Board().IsPerformingHelicopterFeature(), wasRunning);
    EXPECT_EQ(Events.Powerups.back(), (std::pair<std::string, std::string>{"helicopter", "refused"}));
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, HelicopterRefusal,
    ::testing::Values(RefusalCase{"NoCarWaitingInTheLot",
                                  [](Helicopter& fixture) {
                                      // With both cars in slots there is none left in the lot to
                                      // choose.
                                      fixture.ParkCar(0, 0);
                                      fixture.ParkCar(1, 1);
                                  }},
                      RefusalCase{"ServingRuns",
                                  [](Helicopter& fixture) {
                                      // The blue car still waits in the lot here, so it is the
                                      // serving alone that causes the refusal.
                                      fixture.ParkCar(0, 0);
                                      fixture.Level().StartServingCustomer();
                                      ASSERT_TRUE(fixture.Level().IsServingCustomer());
                                  }},
                      RefusalCase{"AUseAlreadyRuns", [](Helicopter& fixture) { fixture.Level().PerformHelicopterFeature().Forget(); }}));

// ------------------------------------------------------------------ a line that cannot fill the car

struct ShortLineCase {
    const char* Name;
    std::vector<ColorType> Line;
    // True stands for a win; an empty list means that the level goes on.
    std::vector<bool> Ends;  // what the end-of-level rule decided at once
};

void PrintTo(const ShortLineCase& c, std::ostream* os) { *os << c.Name; }

class HelicopterShortLine : public Helicopter, public ::testing::WithParamInterface<ShortLineCase> {};

TEST_P(HelicopterShortLine, EndsTheUseAsIfTheCarHadLeftAndTheEndOfLevelRuleRuns) {
    LevelBuilder level;
    level.Car(CarType::Slot4, Red, 0.f, -3.f).Car(CarType::Slot4, Blue, 3.f, -3.f);
    // Each call adds one passenger to the end of the line, so the order of the table is kept.
    for (const ColorType c : GetParam().Line) level.Line({c});
    Build(level);
    CarController& red = Car(0);
    StartAndChoose(red);
    ASSERT_TRUE(RunUntil([&] { return Events.HelicopterAt("unfilled") >= 0.0; }, 10.0))
        << "the use must not wait for passengers who do not exist";
    EXPECT_TRUE(UITouchHandler::EnabledTouch);
    EXPECT_TRUE(Screen.FeatureButtonsAvailable);
    EXPECT_FALSE(Board().IsPerformingHelicopterFeature());
    EXPECT_FALSE(VipShown());
    EXPECT_FALSE(Vip().IsOccupied());
    // The line holds two reds for four seats. Both have boarded, and they stay in the car when the
    // use is given up.
    EXPECT_EQ(red.Customers().size(), 2u);
    Frames(2);
    // In the first case four blues remain, so nothing is decided. In the second the two reds were
    // the whole line, and emptying it wins although the blue car has not moved and the red one is
    // half full.
    EXPECT_EQ(Screen.Ends, GetParam().Ends);
    EXPECT_FALSE(Board().CanPerformHelicopterFeature()) << "the half-full car still stands on the VIP spot";
    EXPECT_EQ(red.Car_State(), State::Parking);
}

INSTANTIATE_TEST_SUITE_P(Vehicles, HelicopterShortLine,
                         ::testing::Values(ShortLineCase{"PlayGoesOn", {ColorType::Red, ColorType::Blue, ColorType::Red,
                                                                        ColorType::Blue, ColorType::Blue, ColorType::Blue},
                                                         {}},
                                           ShortLineCase{"TheEmptyLineWins", {ColorType::Red, ColorType::Red}, {true}}));

TEST_F(Helicopter, AfterAShortLinePlayGoesOnToAWin) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Car(CarType::Slot4, Blue, 3.f, -3.f).Line({Red, Blue, Blue, Red, Blue, Blue}));
    StartAndChoose(Car(0));
    ASSERT_TRUE(RunUntil([&] { return Events.HelicopterAt("unfilled") >= 0.0; }, 10.0));
    // Taps may be back before the car itself can take one, so the test waits for the car.
    ASSERT_TRUE(RunUntil([&] { return Car(1).IsInteractable(); }, 2.0));
    Tap(Car(1));
    ASSERT_TRUE(RunUntil([&] { return !Screen.Ends.empty(); }, 10.0));
    // The four blues fill the blue car's four seats and empty the line. The list must hold one
    // single win, so the short line before it may not have added a decision.
    EXPECT_EQ(Screen.Ends, std::vector<bool>{true});
}

// ------------------------------------------------------------------ the helicopter's button

struct StockCase {
    const char* Name;
    std::function<void(Helicopter&)> Arrange;
    // Whether the press starts a use. The stock, the waiting for a choice and the button are all
    // judged by it.
    bool Runs;
};

void PrintTo(const StockCase& c, std::ostream* os) { *os << c.Name; }

class HelicopterButton : public Helicopter, public ::testing::WithParamInterface<StockCase> {};

TEST_P(HelicopterButton, SpendsAHelicopterFromTheStockOnlyWhenTheUseWillRun) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Car(CarType::Slot4, Blue, 3.f, -3.f).Line(Red, 4).Line(Blue, 4));
    // One helicopter in stock, so the press has no need of an advert; the count of adverts shown
    // stays at 0 even when the use cannot run.
    Model->AddHelicopter(1.f);
    GetParam().Arrange(*this);
    Frame();
    ASSERT_TRUE(Heli().IsCanvasActive());
    Heli().WatchAdButton()->Click();
    Frame();
    // The stock goes from 1 to 0 for a use that runs and stays at 1 for one that cannot, so a
    // refused press costs the player nothing.
    EXPECT_EQ(Model->CurHelicopter(), GetParam().Runs ? 0 : 1);
    EXPECT_EQ(Board().IsWaitingForHelicopterChoice(), GetParam().Runs);
    EXPECT_EQ(Heli().IsCanvasActive(), !GetParam().Runs) << "the button stays up for a use that did not run";
    EXPECT_EQ(Ads->Shown, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, HelicopterButton,
    ::testing::Values(StockCase{"ACarWaits", [](Helicopter&) {}, true},
                      StockCase{"NoCarWaits",
                                [](Helicopter& fixture) {
                                    fixture.ParkCar(0, 0);
                                    fixture.ParkCar(1, 1);
                                },
                                false},
                      StockCase{"ServingRuns",
                                [](Helicopter& fixture) {
                                    fixture.ParkCar(0, 0);
                                    fixture.Level().StartServingCustomer();
                                },
                                false}));

TEST_F(Helicopter, ButtonWithNoHelicopterLeftShowsARewardedAdvertFirst) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    std::vector<std::string> places;
    // Collects the analytics values that name this placement, whatever event or key they come
    // under. The observer holds a reference to the local list, so it has to be taken off again
    // before the test returns.
    Morrow::Firebase::FirebaseManager::SetObserver([&places](const std::string&, const Platform::AnalyticsParams& params) {
        for (const auto& [key, value] : params)
            if (const auto* text = std::get_if<std::string>(&value); text && *text == "powerup_helicopter") places.push_back(*text);
    });
    Ads->Result = BoardTest::FakeAdClient::Outcome::Fail;
    Heli().WatchAdButton()->Click();
    EXPECT_EQ(Ads->Shown, 1);
    // The fake advert ends some time after it is shown; 0.6 s is enough for its result to arrive,
    // and so is the same wait after the second press.
    Seconds(0.6);
    EXPECT_EQ(Screen.Messages.back(), "Watch Ad fail");
    EXPECT_FALSE(Board().IsPerformingHelicopterFeature());

    Ads->Result = BoardTest::FakeAdClient::Outcome::Watch;
    Seconds(0.1);
    Heli().WatchAdButton()->Click();
    EXPECT_FALSE(Board().IsPerformingHelicopterFeature()) << "the use waits for the end of the advert";
    Seconds(0.6);
    EXPECT_TRUE(Board().IsWaitingForHelicopterChoice());
    // The reward and its spending cancel out, so the stock ends where it began.
    EXPECT_EQ(Model->CurHelicopter(), 0) << "a watched advert pays for the use";
    // One for each of the two presses, the failed advert as well as the watched one.
    EXPECT_EQ(places.size(), 2u);
    Morrow::Firebase::FirebaseManager::SetObserver(nullptr);
}

// The board may stop being able to run the use while the advert plays: the reward it earned then
// goes into the stock, and the button stays up to spend it.
TEST_F(Helicopter, AdvertEndingWhilePassengersBoardPutsTheHelicopterIntoTheStock) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Car(CarType::Slot4, Blue, 3.f, -3.f).Line(Red, 4).Line(Blue, 4));
    Heli().WatchAdButton()->Click();
    ASSERT_EQ(Ads->Shown, 1);
    // The advert is still playing. Parking red and starting to serve makes the use impossible,
    // while blue stays in the lot so that the serving is the one obstacle.
    ParkCar(0, 0);
    Board().StartServingCustomer();
    ASSERT_TRUE(RunUntil([&] { return !Ads->Showing; }, 1.0));
    // Guards the point of the test: had the boarding ended before the advert, the use could have
    // run and nothing would have gone into the stock.
    ASSERT_TRUE(Board().IsServingCustomer()) << "the passengers still board when the advert pays";
    Frame();
    EXPECT_EQ(Model->CurHelicopter(), 1);
    EXPECT_FALSE(Board().IsPerformingHelicopterFeature());
    EXPECT_TRUE(Heli().IsCanvasActive());
    EXPECT_FALSE(Heli().ShouldUseAds()) << "the next press spends the stock";
}

TEST_F(Helicopter, ButtonWithoutStockBecomesPressableWithinAFrameOfAnAdvertBeingReady) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    // Set before the button is shown, so that it comes up without an advert to offer.
    Ads->Ready = false;
    Heli().SetCanvasActive(true);
    EXPECT_TRUE(Heli().ShouldUseAds());
    EXPECT_FALSE(Heli().WatchAdButton()->Interactable());
    Frames(5);
    EXPECT_FALSE(Heli().WatchAdButton()->Interactable());
    Ads->Ready = true;
    // Nothing but a frame passes after the advert becomes ready, so the button has to look again
    // by itself while it is up.
    Frame();
    EXPECT_TRUE(Heli().WatchAdButton()->Interactable());
}

TEST_F(Helicopter, ButtonHangsUnderTheHelicopterWhereverItIsOnScreen) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    const auto* rect = Heli().WatchAdButton()->GetGameObject().GetComponent<Engine::RectTransform>();
    // Holds the gap from the check before, and is empty on the first round, when there is nothing
    // to compare with.
    std::optional<float> below;
    std::set<float> heights;
    for (int check = 0; check < 4; ++check) {
        Seconds(0.3);  // the helicopter bobs meanwhile
        const Engine::Vector3 screen = Engine::Camera::Main()->WorldToScreenPoint(Heli().GetTransform().Position());
        heights.insert(screen.y);
        const Engine::Rect r = rect->ScreenRect();
        EXPECT_NEAR(r.X + r.Width * 0.5f, screen.x, 0.5f);
        // Screen y grows upwards, so a positive gap means that the middle of the button is lower
        // than the helicopter.
        const float gap = screen.y - (r.Y + r.Height * 0.5f);
        EXPECT_GT(gap, 0.f) << "below the helicopter";
        if (below) {
            EXPECT_NEAR(gap, *below, 0.5f) << "it keeps its place under the helicopter";
        }
        below = gap;
        EXPECT_TRUE(r.X >= 0.f && r.Y >= 0.f && r.X + r.Width <= 540.f && r.Y + r.Height <= 960.f) << "on the screen";
    }
    // Without a change of height the steady gap would prove nothing: a button fixed to the screen
    // would pass as well.
    EXPECT_GT(heights.size(), 1u) << "the helicopter did move on screen";
}

// ------------------------------------------------------------------ the flight and the rest of the board

TEST_F(Helicopter, NewLevelDuringTheFlightLeavesNoCarBehindAndTheHelicopterGoesHome) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Car(CarType::Slot4, Blue, 3.f, -3.f).Line(Red, 4).Line(Blue, 4));
    StartAndChoose(Car(0));
    // The reset must come while the car hangs from the helicopter, which is so from the lift on.
    ASSERT_TRUE(RunUntil([&] { return Events.HelicopterAt("lift") >= 0.0; }, 5.0));
    // Building the level has already counted once, so the new level is recognised by the count
    // rising above this value.
    const int ready = Events.ReadyCount;
    Board().ResetLevel();
    // Checked before a frame runs: the reset itself ends the use and does not wait for the
    // helicopter to come home.
    EXPECT_FALSE(Board().IsPerformingHelicopterFeature());
    ASSERT_TRUE(RunUntil([&] { return Events.ReadyCount > ready; }, 3.0));
    EXPECT_TRUE(UITouchHandler::EnabledTouch);
    EXPECT_TRUE(Screen.FeatureButtonsAvailable);
    ASSERT_TRUE(RunUntil([&] { return Events.HelicopterAt("home") >= 0.0; }, 8.0));
    EXPECT_TRUE(Heli().CarStickPoint()->Children().empty());
    EXPECT_FALSE(Vip().IsOccupied());
    EXPECT_FALSE(VipShown());
    int onBoard = 0;
    // Counts the active children directly under "Cars" instead of relying on the board's own list,
    // so a car of the old try that was dropped there would be found. The level has two cars, so a
    // third would be a leftover.
    for (const Engine::Transform* child : Board().GetTransform().Find("Cars")->Children())
        onBoard += child->GetGameObject().ActiveInHierarchy();
    EXPECT_EQ(onBoard, 2);
    for (CarController* car : Board().Cars()) {
        EXPECT_EQ(car->Car_State(), State::Waiting);
        EXPECT_FLOAT_EQ(car->GetTransform().Position().y, 0.f) << "no car of the new try hangs in the air";
    }
    EXPECT_TRUE(Heli().IsCanvasActive());
}

TEST_F(Helicopter, LiftingTheCarInFrontOfATunnelLetsTheNextOneOutHalfASecondLater) {
    // The tunnel holds both cars of the level. The red one comes out by itself at the start, and
    // the blue one stays inside while red blocks the way.
    Build(LevelBuilder().Tunnel(0.f, -6.5f, 0.f, {{CarType::Slot4, Red}, {CarType::Slot4, Blue}}).Line(Red, 4).Line(Blue, 4));
    ASSERT_TRUE(RunUntil([&] { return Events.TunnelReleases.size() == 1; }, 2.0));
    Seconds(0.6);
    // The event log keeps the car as a pointer to const, but choosing it needs a changeable one.
    // The object itself is a normal car of the board, so the cast is allowed.
    StartAndChoose(*const_cast<CarController*>(Events.TunnelReleases[0].Car));
    ASSERT_TRUE(RunUntil([&] { return Events.HelicopterAt("lift") >= 0.0; }, 5.0));
    const double lifted = Events.HelicopterAt("lift");
    ASSERT_TRUE(RunUntil([&] { return Events.TunnelReleases.size() == 2; }, 2.0));
    // The half second is counted from the lift, not from the drop: the way is clear as soon as the
    // car leaves the ground, while the helicopter is still carrying it.
    EXPECT_NEAR(Events.TunnelReleases[1].Time - lifted, 0.5, 2 * kFrame);
}

}  // namespace
