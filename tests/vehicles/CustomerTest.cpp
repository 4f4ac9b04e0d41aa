// Passengers and their line: places along the path and who is visible, closing up behind a passenger
// who leaves, sending the first passenger of a colour from anywhere, walking and sitting down.
#include "board/BoardFixture.h"

#include "board/EnvController.h"
#include "board/MainGameScene.h"
#include "engine/Ui/Text.h"

#include <cmath>

namespace {

using BoardTest::BoardFixture;
using BoardTest::LevelBuilder;
using Facing = CustomerFacingDirection;

// ------------------------------------------------------------------ places in the line

struct PlaceCase {
    // Places count from zero at the start of the path, so index 0 is the head of the line.
    int Index;
    Engine::Vector3 Position;
    CustomerFacingDirection Facing;
    bool Visible;
};

// Builds a line without a board. The waypoints are made as children of the line object, and the
// returned component stays with the world, so the reference is good while that world lives. A
// visiblePoint outside the list, such as -1, hands Setup an object that is not among the
// waypoints.
CustomerLineController& MakeLine(Engine::World& world, const std::vector<Engine::Vector3>& waypoints, int visiblePoint) {
    Engine::GameObject* object = world.CreateGameObject("Line");
    std::vector<Engine::GameObject*> points;
    for (const Engine::Vector3& p : waypoints) {
        Engine::GameObject* w = world.CreateGameObject("Waypoint", &object->GetTransform());
        w->GetTransform().SetPosition(p);
        points.push_back(w);
    }
    // The first place lies at (1, 0, 2), off the paths used below, so a position worked out from
    // it cannot be mistaken for one on the path.
    Engine::GameObject* first = world.CreateGameObject("FirstPos", &object->GetTransform());
    first->GetTransform().SetPosition({1.f, 0.f, 2.f});
    Engine::GameObject* outsider = world.CreateGameObject("NotAWaypoint");
    auto* line = object->AddComponent<CustomerLineController>();
    line->Setup(first, 1.f, nullptr, points,
                visiblePoint >= 0 && visiblePoint < static_cast<int>(points.size()) ? points[static_cast<std::size_t>(visiblePoint)]
                                                                                     : outsider);
    return *line;
}

// The path is 5 + 10 = 15 units long and places are one unit apart. Index 5 falls exactly on the
// bend and still belongs to the first leg, so it faces left; index 6 is one unit into the second
// leg. From 16 on the position is held at the last waypoint and the place is hidden.
TEST(CustomerLine, PlacesRunAlongThePathLeftThenForwardAndHideFromTheVisiblePointOn) {
    TestSupport::HeadlessWorld headless;
    const std::vector<Engine::Vector3> path{{0.f, 0.f, 0.f}, {5.f, 0.f, 0.f}, {5.f, 0.f, 10.f}};
    const CustomerLineController& line = MakeLine(headless.World(), path, 2);
    const std::vector<PlaceCase> cases{
        {0, {0.f, 0.f, 0.f}, Facing::Left, true},     {3, {3.f, 0.f, 0.f}, Facing::Left, true},
        {5, {5.f, 0.f, 0.f}, Facing::Left, true},     {6, {5.f, 0.f, 1.f}, Facing::Forward, true},
        {15, {5.f, 0.f, 10.f}, Facing::Forward, true}, {16, {5.f, 0.f, 10.f}, Facing::Forward, false},
        {40, {5.f, 0.f, 10.f}, Facing::Forward, false}};
    for (const PlaceCase& c : cases) {
        const auto place = line.GetPositionAlongPath(c.Index);
        EXPECT_NEAR(glm::length(place.Position - c.Position), 0.f, 1e-5f) << "index " << c.Index;
        EXPECT_EQ(place.Facing, c.Facing) << "index " << c.Index;
        EXPECT_EQ(place.Visible, c.Visible) << "index " << c.Index;
    }

    // Waypoint 1 lies 5 units along the path, and the place standing exactly on it still counts as
    // visible, hence i <= 5.
    const CustomerLineController& shortSighted = MakeLine(headless.World(), path, 1);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(shortSighted.GetPositionAlongPath(i).Visible, i <= 5) << "index " << i;
    // With a visible point that is not a waypoint no index is found, and even the head of the line
    // is hidden.
    const CustomerLineController& blind = MakeLine(headless.World(), path, -1);
    EXPECT_EQ(blind.VisiblePointIndex(), -1);
    EXPECT_FALSE(blind.GetPositionAlongPath(0).Visible);

    // One waypoint makes no leg to walk along, so the place is counted from FirstPos instead: x =
    // 1 + 3 * 1 = 4, with z staying at 2.
    const CustomerLineController& noPath = MakeLine(headless.World(), {{0.f, 0.f, 0.f}}, 0);
    const auto straight = noPath.GetPositionAlongPath(3);
    EXPECT_EQ(straight.Position, (Engine::Vector3{4.f, 0.f, 2.f})) << "a straight line toward +x from the first place";
    EXPECT_EQ(straight.Facing, Facing::Left);
    EXPECT_FALSE(straight.Visible);
}

// ------------------------------------------------------------------ the line on the board

Engine::Task<> Capture(Engine::Task<Engine::Ref<CustomerController>> task, Engine::Ref<CustomerController>* out,
                       bool* done) {
    *out = co_await task;
    *done = true;
}

class Passengers : public BoardFixture {};

// Removal has two parts: the count, the label and the visibility change before the call returns,
// while the walk to the new places takes the time the returned task stands for.
TEST_F(Passengers, HeadLeavingClosesTheLineUpInAQuarterSecond) {
    Build(LevelBuilder().Car(CarType::Slot10, Red, 0.f, -3.f).Line(Red, 10).Line(Blue, 10));
    CustomerLineController& line = Line();
    ASSERT_EQ(line.Count(), 20);
    EXPECT_FLOAT_EQ(line.PercentCustomerLeft(), 100.f);
    // A copy in the old order, taken before the removal, so that before[i] can be matched with
    // place i - 1 afterwards.
    std::vector<CustomerController*> before = line.Customers();
    // The line in view is one straight row (no bend where passengers would stand on each other);
    // index 17 is its last place, 18 and on wait hidden beyond the visible point.
    ASSERT_TRUE(line.GetPositionAlongPath(17).Visible);
    ASSERT_EQ(line.GetPositionAlongPath(17).Facing, Facing::Left);
    ASSERT_FALSE(line.GetPositionAlongPath(18).Visible);
    ASSERT_FALSE(before[18]->IsVisible());
    const Engine::Text* label = Board().InGameBackground(InGameBackgoundType::Background1)->GetComponent<EnvController>()->TxtTotalCustomer();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "20");

    const double start = Now();
    // No frame runs between this call and the four checks after it, so they see just what the call
    // does at once. Passenger 18 moves to place 17, the last visible one; passenger 19 moves to 18
    // and stays hidden.
    Engine::Task<> removal = line.RemoveCustomer(Engine::Ref<CustomerController>(before[0]));
    EXPECT_EQ(line.Count(), 19);
    EXPECT_EQ(label->GetText(), "19");
    EXPECT_TRUE(before[18]->IsVisible()) << "shown at once as it moves onto a visible place";
    EXPECT_FALSE(before[19]->IsVisible());

    ASSERT_TRUE(RunUntil([&] { return Now() - start >= 0.2; }));
    EXPECT_FALSE(removal.IsDone());
    ASSERT_TRUE(RunUntil([&] { return removal.IsDone(); }, 1.0));
    // The end of the walk is noticed at a frame boundary, so it may be seen up to one frame away
    // from 0.25 s.
    EXPECT_NEAR(Now() - start, 0.25, 1.0 / 60.0 + 1e-6);
    // Starts at 1 because passenger 0 has left. The hidden passenger 19 is checked too: it must
    // have moved up to place 18.
    for (int i = 1; i < 20; ++i)
        EXPECT_NEAR(glm::length(before[static_cast<std::size_t>(i)]->GetTransform().Position() -
                                line.GetPositionAlongPath(i - 1).Position),
                    0.f, 1e-4f)
            << "passenger " << i;
    // 19 of the 20 passengers the level began with are left: 19 / 20 = 95 percent.
    EXPECT_FLOAT_EQ(line.PercentCustomerLeft(), 95.f);
}

TEST_F(Passengers, FillCarSendsTheFirstPassengerOfTheCarsColourWhereverItStands) {
    Build(LevelBuilder()
              .Car(CarType::Slot4, Red, -2.f, -3.f)
              .Car(CarType::Slot4, Yellow, 2.f, -3.f)
              .Line({Blue, Green, Red, Red, Red, Red}));
    Park(Car(0), 0);
    Park(Car(1), 1);
    Engine::Ref<CustomerController> sent;
    bool done = false;
    // The coroutine writes through the two pointers after this statement has ended, so both locals
    // must outlive it; waiting for done below makes sure of that.
    Capture(Line().FillCar(Engine::Ref<CarController>(&Car(0))), &sent, &done).Forget();
    ASSERT_TRUE(RunUntil([&] { return done; }, 1.0));
    ASSERT_TRUE(sent);
    // Blue is 0 and Green is 1, so the first red is 2.
    EXPECT_EQ(sent->OrderIndex(), 2);
    EXPECT_EQ(sent->GetCustomerState(), CustomerState::MovingToCar);
    ASSERT_EQ(Line().Count(), 5);
    // OrderIndex is not renumbered when the line closes up: the passenger now in place 2 is the
    // one that began as 3.
    EXPECT_EQ(Line().Customers()[2]->OrderIndex(), 3);

    // No passenger of its colour: nothing is sent and nobody moves.
    const Engine::Vector3 head = Line().Customers()[0]->GetTransform().Position();
    done = false;
    Capture(Line().FillCar(Engine::Ref<CarController>(&Car(1))), &sent, &done).Forget();
    // No frame has run since the call, so a search that finds nobody must finish at once, and sent
    // is overwritten with an empty reference.
    ASSERT_TRUE(done);
    EXPECT_FALSE(sent);
    EXPECT_EQ(Line().Count(), 5);
    // Twenty frames last longer than the quarter of a second a line takes to close up, so a
    // wrongly started move would show in the exact comparison below.
    Frames(20);
    EXPECT_EQ(Line().Customers()[0]->GetTransform().Position(), head);
}

TEST_F(Passengers, WalkWithTheWaitingPictureSitDownFacingBackwardAndKeepFacingTheCamera) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4).Line(Blue, 4));
    CarController& car = Car(0);
    Park(car, 0);
    CustomerController* first = Line().Customers()[0];
    // Copied by value, because the picture on the sprite is replaced when the passenger sits down.
    const std::string waiting = first->CustomerSprite()->Sprite;
    ASSERT_FALSE(waiting.empty());
    Board().StartServingCustomer();
    EXPECT_EQ(first->GetCustomerState(), CustomerState::MovingToCar);
    Frames(10);
    EXPECT_EQ(first->CustomerSprite()->Sprite, waiting) << "a walking passenger keeps its waiting picture";
    EXPECT_TRUE(first->IsMovingAnimating());

    ASSERT_TRUE(RunUntil([&] { return first->GetCustomerState() == CustomerState::SittingOnCar; }));
    const auto config = CustomerConfig::Load();
    EXPECT_EQ(first->CustomerSprite()->Sprite,
              config->GetSprite(first->GetColorType(), CustomerState::SittingOnCar, Facing::Backward));
    EXPECT_EQ(first->GetTransform().LocalScale(), Engine::Vector3{1.25f});
    EXPECT_FALSE(first->IsMovingAnimating());

    // The car turns and drives away beneath its passengers; the pictures keep their tilt.
    float worst = 0.f;
    const Engine::Quaternion tilt = Engine::Math::Euler(60.f, 0.f, 0.f);
    const Engine::Ref<CustomerController> seated(first);  // it goes when the car reaches the exit
    // The condition runs once a frame and doubles as the measurement: it keeps the largest angle
    // seen while the car drives to the exit. The passenger may be gone before the car is switched
    // off, hence the test of p.
    ASSERT_TRUE(RunUntil([&] {
        const CustomerController* p = seated.Get();
        if (p && car.Car_State() == CarController::CarState::MovingToExit)
            worst = std::max(worst, Engine::Math::Angle(p->CustomerSprite()->GetTransform().Rotation(), tilt));
        return !car.GetGameObject().ActiveInHierarchy();
    }));
    EXPECT_LT(worst, 0.05f);
}

// One passenger made from the prefab in a bare world, with no board and no line, so that its own
// movement and pictures can be tested alone. The world owns it; the pointer is just a view.
class LonePassenger : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration has to come first: it supplies the prefab that the next statement looks up
        // and dereferences.
        ASSERT_TRUE(MainGameScene::Register(_headless.World()));
        _passenger = _headless.World().Instantiate(*_headless.World().Templates().Find("Prefabs/Customer"))
                         ->GetComponent<CustomerController>();
        ASSERT_NE(_passenger, nullptr);
    }
    TestSupport::HeadlessWorld _headless;
    CustomerController* _passenger = nullptr;
};

TEST_F(LonePassenger, HiddenOneIsPlacedAtOnceAndDoesNotBreathe) {
    _passenger->SetVisible(false);
    // The position is checked with no frame in between, so a hidden passenger must be placed
    // inside the call itself.
    _passenger->MoveToPosition({10.f, 0.f, 0.f}, 0.f).Forget();
    EXPECT_EQ(_passenger->GetTransform().Position(), (Engine::Vector3{10.f, 0.f, 0.f}));
    EXPECT_FALSE(_passenger->IsIdleAnimating());
}

TEST_F(LonePassenger, VisibleOneWalksTenUnitsInTwoSecondsAtSpeedFive) {
    _passenger->SetVisible(true);
    ASSERT_FLOAT_EQ(_passenger->Speed(), 5.f);
    Engine::Task<> walk = _passenger->MoveToPosition({10.f, 0.f, 0.f}, 0.f);
    // 1.9 s at speed 5 is 9.5 units. The further 0.12 s brings the total to 2.02 s, just past the
    // 2 s that the 10 units need.
    _headless.Seconds(1.9);
    EXPECT_FALSE(walk.IsDone());
    EXPECT_NEAR(_passenger->GetTransform().Position().x, 9.5f, 0.1f);
    _headless.Seconds(0.12);
    EXPECT_TRUE(walk.IsDone());
    EXPECT_EQ(_passenger->GetTransform().Position(), (Engine::Vector3{10.f, 0.f, 0.f}));
    EXPECT_TRUE(_passenger->IsIdleAnimating()) << "waiting again, it breathes";
}

TEST_F(LonePassenger, MissingPictureIsLoggedAndTheOldPictureStays) {
    auto config = std::make_shared<CustomerConfig>();  // no pictures at all
    // Swaps in the empty set of pictures but keeps the passenger's own sprite, so the lookup fails
    // while there is still a picture to preserve.
    _passenger->Setup(config, _passenger->CustomerSprite());
    _passenger->CustomerSprite()->Sprite = "Before";
    Engine::LogCapture log;
    _passenger->SpawnInWaitingLine(ColorType::Purple, 0);
    EXPECT_EQ(_passenger->CustomerSprite()->Sprite, "Before");
    EXPECT_TRUE(log.Contains("CustomerSpriteData not found for Purple"));
    // The sorting order is set even though the picture was not found, so the failed lookup does
    // not cut the spawn short.
    EXPECT_EQ(_passenger->CustomerSprite()->SortingOrder, 999);
}

}  // namespace
