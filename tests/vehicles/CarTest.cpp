// One car: driving out, bumping and rolling back, the blocking test, the roof at the top edge, and a
// full car leaving through its slot to the exit.
#include "board/BoardFixture.h"

#include "board/MainGameScene.h"
#include "engine/Physics.h"
#include "services/PoolManager.h"

#include <cmath>

namespace {

using BoardTest::BoardFixture;
using BoardTest::LevelBuilder;
using Direction = CarController::Direction;
using State = CarController::CarState;

// Smallest signed difference of two angles in degrees.
float AngleDelta(float a, float b) { return std::remainder(a - b, 360.f); }

// Adds two counts of the impact effect, read from its object pool, to the board fixture. The tests
// place cars by x, z and yaw, where yaw 0 faces +z, towards the top edge, and then tap them or
// call them directly.
class Driving : public BoardFixture {
protected:
    // Effects in play at this moment. The pool may not exist until an effect has been needed, and
    // that counts as 0.
    int ImpactEffectsOut() {
        const Pool* pool = PoolManager::Instance()->FindPool(World().Templates().Find(MainGameScene::ImpactEffectPath));
        return pool ? static_cast<int>(pool->activeInstances.size()) : 0;
    }
    // Effects in play plus those handed back, so an effect that has already finished still counts.
    int ImpactEffectsMade() {
        const Pool* pool = PoolManager::Instance()->FindPool(World().Templates().Find(MainGameScene::ImpactEffectPath));
        return pool ? static_cast<int>(pool->activeInstances.size() + pool->pooledInstances.size()) : 0;
    }
};

// The parameter is the player's vibration setting.
class Bump : public Driving, public ::testing::WithParamInterface<bool> {};

// The red car drives up from z -6 into the blue one at z -2. The test follows both: the driver
// until it is back and tappable, the struck car until its shake ends.
TEST_P(Bump, HornShakeOneEffectVibrationAndBackToTheExactStartingPose) {
    const bool vibrationOn = GetParam();
    Model->GameData().IsVibrateOn = vibrationOn;
    Build(LevelBuilder()
              .Car(CarType::Slot4, Red, 0.f, -6.f)
              .Car(CarType::Slot4, Blue, 0.f, -2.f)
              .Line(Red, 4)
              .Line(Blue, 4));
    CarController& driver = Car(0);
    CarController& standing = Car(1);
    driver.GetTransform().SetRotation(Engine::Math::Euler(0.f, 0.5f, 0.f));  // a pose that rounding would betray
    const Engine::Vector3 startPosition = driver.GetTransform().Position();
    const Engine::Quaternion startRotation = driver.GetTransform().Rotation();
    const Engine::Vector3 standingEuler = standing.GetTransform().EulerAngles();

    Tap(driver);
    // Stops at the moment the driver turns back, when the struck car is still shaking and its
    // collider is still off.
    ASSERT_TRUE(RunUntil([&] { return driver.IsMovingBackToOriginalPosition(); }, 2.0));
    EXPECT_FALSE(standing.GetBoxCollider()->Enabled()) << "the car that was hit is off while it shakes";
    ASSERT_EQ(Events.Bumps.size(), 1u);
    EXPECT_EQ(Events.Bumps[0].second, &standing.GetGameObject());

    // Hit from behind: it rocks about its own x axis only (the Back row of the table).
    float pitch = 0.f, roll = 0.f;
    int maxEffects = 0;
    // Times of the first frame on which each thing was seen; -1 means not yet.
    double arrived = -1.0, interactable = -1.0;
    // The predicate doubles as a probe: it runs as the frames go by and keeps the largest tilt and
    // effect count, which would be lost if only the end state were read.
    ASSERT_TRUE(RunUntil([&] {
        const Engine::Vector3 e = standing.GetTransform().EulerAngles();
        // Euler angles can wrap, so a plain difference will not do: from 0.2 to 359.5 it gives
        // 359.3, while AngleDelta gives -0.7.
        pitch = std::max(pitch, std::abs(AngleDelta(e.x, standingEuler.x)));
        roll = std::max(roll, std::abs(AngleDelta(e.z, standingEuler.z)));
        maxEffects = std::max(maxEffects, ImpactEffectsOut());
        // Compared exactly, because the car has to land on its starting position, not close to it.
        if (arrived < 0.0 && driver.GetTransform().Position() == startPosition) arrived = Now();
        if (interactable < 0.0 && driver.IsInteractable()) interactable = Now();
        return interactable >= 0.0 && standing.GetBoxCollider()->Enabled();
    }));
    EXPECT_GT(pitch, 0.5f);
    EXPECT_LT(roll, 0.01f);
    EXPECT_EQ(standing.GetTransform().EulerAngles(), standingEuler) << "a shake ends where it began";

    EXPECT_EQ(SoundCount(SoundFXID::SOUND_FX_CarHorn), 1);
    EXPECT_EQ(maxEffects, 1);
    EXPECT_EQ(ImpactEffectsMade(), 1) << "one impact effect per drive";
    EXPECT_EQ(Vibrations, vibrationOn ? std::vector<std::int64_t>{20} : std::vector<std::int64_t>{});
    EXPECT_EQ(driver.GetTransform().Position(), startPosition);
    EXPECT_EQ(driver.GetTransform().Rotation(), startRotation);
    // Both times are read once a frame, so the gap can be off by one frame of 1/60 s; the tiny
    // extra covers rounding.
    EXPECT_NEAR(interactable - arrived, 0.1, 1.0 / 60.0 + 1e-6) << "tappable again 0.1 s after it is back";
    EXPECT_FALSE(driver.IsMoving());
    EXPECT_EQ(driver.Car_State(), State::Waiting);
    Seconds(0.6);
    EXPECT_EQ(ImpactEffectsOut(), 0) << "the effect goes back to the pool by itself";
}

// Gives the two runs readable names in place of the parameter values.
std::string VibrationName(const ::testing::TestParamInfo<bool>& p) { return p.param ? "VibrationOn" : "VibrationOff"; }

INSTANTIATE_TEST_SUITE_P(Vehicles, Bump, ::testing::Bool(), VibrationName);

// A tunnel is not a car: there is nothing to shake, so the bump gives the horn and the roll back,
// but no effect and no vibration.
TEST_F(Driving, RunningIntoATunnelRollsBackWithTheHornOnly) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -6.f).Line(Red, 4));
    Engine::GameObject* tunnel = World().CreateGameObject("Tunnel");
    tunnel->SetTag("Tunnel");
    tunnel->SetLayer(Engine::Layers::Touchable);
    tunnel->GetTransform().SetPosition({0.f, 0.f, -1.f});
    auto* box = tunnel->AddComponent<Engine::BoxCollider>();
    box->Center = {0.f, 0.75f, 0.f};
    // Together with the position this spans z from -2 to 0 and y from 0 to 1.5, straight ahead of
    // a car starting at z -6.
    box->Size = {3.f, 1.5f, 2.f};
    CarController& driver = Car(0);
    const Engine::Vector3 start = driver.GetTransform().Position();
    EXPECT_TRUE(driver.IsBlocked());

    Tap(driver);
    ASSERT_TRUE(RunUntil([&] { return !driver.IsMoving(); }, 3.0));
    EXPECT_EQ(SoundCount(SoundFXID::SOUND_FX_CarHorn), 1);
    EXPECT_TRUE(Vibrations.empty());
    EXPECT_EQ(ImpactEffectsMade(), 0);
    EXPECT_EQ(driver.GetTransform().Position(), start);
}

// HitDir is the way the hitting car is travelling, in world space. A hitter behind a car with yaw
// 0 therefore has direction +z.
struct ImpactCase {
    const char* Name;
    float Yaw;
    Engine::Vector3 HitDir;
    Direction Expected;
};

// GoogleTest finds this by argument lookup and prints the name; without it the parameter would
// show up as raw bytes.
void PrintTo(const ImpactCase& c, std::ostream* os) { *os << c.Name; }

std::string ImpactName(const ::testing::TestParamInfo<ImpactCase>& p) { return p.param.Name; }

class ImpactDirection : public Driving, public ::testing::WithParamInterface<ImpactCase> {};

TEST_P(ImpactDirection, ComesFromTheLargerOfTheForwardAndRightParts) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f, GetParam().Yaw).Line(Red, 4));
    EXPECT_EQ(Car(0).GetImpactDirection(GetParam().HitDir), GetParam().Expected);
}

// Forward wins only if its part is strictly larger. With equal parts of 0.707 the side rule
// decides, and a positive right part means the hitter came from the left. A zero direction also
// falls to the side rule, where 0 is not positive, giving Right. At yaw 90 the car faces +x, so a
// hit along +x comes from behind.
INSTANTIATE_TEST_SUITE_P(
    Vehicles, ImpactDirection,
    ::testing::Values(ImpactCase{"HitterBehind", 0.f, {0.f, 0.f, 1.f}, Direction::Back},
                      ImpactCase{"HitterInFront", 0.f, {0.f, 0.f, -1.f}, Direction::Front},
                      ImpactCase{"HitterOnItsLeft", 0.f, {1.f, 0.f, 0.f}, Direction::Left},
                      ImpactCase{"HitterOnItsRight", 0.f, {-1.f, 0.f, 0.f}, Direction::Right},
                      ImpactCase{"EqualPartsGoToTheSideRule", 0.f, {0.70710678f, 0.f, 0.70710678f}, Direction::Left},
                      ImpactCase{"NoDirection", 0.f, {0.f, 0.f, 0.f}, Direction::Right},
                      ImpactCase{"TurnedCarHitFromBehind", 90.f, {1.f, 0.f, 0.f}, Direction::Back}),
    ImpactName);

// A side that is hit and the one axis the car may rock about.
struct ShakeCase {
    Direction Side;
    int Axis;  // 0 = x (pitch), 2 = z (roll)
};

class ShakeAxis : public Driving, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(ShakeAxis, RocksAboutTheAxisOfTheTableAndSwitchesTheColliderBackOn) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    CarController& car = Car(0);
    // The shake turns the collider back on when it ends, so turning it off first gives the test a
    // signal to wait for.
    car.GetBoxCollider()->SetEnabled(false);
    const Engine::Vector3 rest = car.GetTransform().EulerAngles();
    car.ExecuteShake(GetParam().Side);
    float onAxis = 0.f, offAxis = 0.f;
    ASSERT_TRUE(RunUntil([&] {
        const Engine::Vector3 e = car.GetTransform().EulerAngles();
        for (int axis : {0, 1, 2}) {
            // The expected axis goes into one maximum and the other two share the second. For
            // Left, z feeds onAxis, while x and y feed offAxis and must stay still.
            float& largest = axis == GetParam().Axis ? onAxis : offAxis;
            largest = std::max(largest, std::abs(AngleDelta(e[axis], rest[axis])));
        }
        return car.GetBoxCollider()->Enabled();
    }, 1.0));
    EXPECT_GT(onAxis, 0.5f);
    EXPECT_LT(offAxis, 0.01f);
    // Exact equality, because a leftover tilt would add up over repeated bumps.
    EXPECT_EQ(car.GetTransform().EulerAngles(), rest);
}

// Side hits roll the car about z, hits from front or back pitch it about x.
INSTANTIATE_TEST_SUITE_P(Vehicles, ShakeAxis,
                         ::testing::Values(ShakeCase{Direction::Left, 2}, ShakeCase{Direction::Right, 2},
                                           ShakeCase{Direction::Front, 0}, ShakeCase{Direction::Back, 0}));

// Blocking is looked for only as far as the lot's edge. Red has blue ahead at the same x; blue has
// a clear way; green has a car-like box ahead, but outside the lot.
TEST_F(Driving, BlockedOnlyByACarOrTunnelBeforeTheEdgeOfTheLot) {
    Build(LevelBuilder()
              .Car(CarType::Slot4, Red, 0.f, -6.f)
              .Car(CarType::Slot4, Blue, 0.f, -2.f)
              .Car(CarType::Slot4, Green, -3.f, -2.f)
              .Line(Red, 12));
    // Something car-like standing beyond the top edge, straight ahead of the green car.
    Engine::GameObject* beyond = World().CreateGameObject("Beyond");
    beyond->SetTag("Car");
    beyond->SetLayer(Engine::Layers::Touchable);
    beyond->GetTransform().SetPosition({-3.f, 0.f, 6.f});
    // The box spans z 5 to 7, while the top edge is at z 3. It has the tag and layer of a real
    // obstacle, so distance alone rules it out.
    beyond->AddComponent<Engine::BoxCollider>()->Size = {2.f, 2.f, 2.f};

    EXPECT_TRUE(Car(0).IsBlocked());
    EXPECT_FALSE(Car(1).IsBlocked());
    EXPECT_FALSE(Car(2).IsBlocked());
    // From z -2 to the edge at z 3, which is 5.
    EXPECT_NEAR(Car(2).CalculateMaxDetectionDistance(), 3.f - -2.f, 1e-4f) << "up to the top edge";
}

// The first car faces up and leaves by the top edge. The second, at yaw 270, faces -x and leaves
// by the left edge, so its roof has to stay shut until it parks.
TEST_F(Driving, CrossingTheTopEdgeOpensTheRoofASideEdgeDoesNot) {
    Build(LevelBuilder()
              .Car(CarType::Slot4, Red, 0.f, -2.f)
              .Car(CarType::Slot4, Blue, -3.f, -6.f, 270.f)
              .Line(Red, 4)
              .Line(Blue, 4));
    for (int i : {0, 1}) {
        CarController& car = Car(i);
        Tap(car);
        bool roofOpenOnTheWay = false;
        ASSERT_TRUE(RunUntil([&] {
            // Remembers whether the open roof was seen while the car was still on its way; by the
            // time the wait ends both cars have it open.
            if (car.Car_State() == State::MovingToParking && car.CutTopCarRender()->ActiveSelf()) roofOpenOnTheWay = true;
            return car.Car_State() == State::Parking;
        }));
        EXPECT_EQ(roofOpenOnTheWay, i == 0) << "car " << i;
        EXPECT_TRUE(car.CutTopCarRender()->ActiveSelf());
        EXPECT_FALSE(car.FullCarRender()->ActiveSelf());
        EXPECT_FALSE(car.ArrowObject()->ActiveSelf());
    }
}

// Watches for the first passenger being sent and notes whether the car had parked by then.
TEST_F(Driving, ServingStartsOnlyOnceTheCarStandsInItsSlot) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 3.f, -2.f).Line(Red, 4));
    CarController& car = Car(0);
    Tap(car);
    ASSERT_TRUE(RunUntil([&] { return car.Car_State() == State::MovingToParking; }));
    bool early = false;
    ASSERT_TRUE(RunUntil([&] {
        if (!Events.SentPassengers.empty() && car.Car_State() != State::Parking) early = true;
        return !Events.SentPassengers.empty();
    }));
    EXPECT_FALSE(early);
    // Exact, so serving can't begin while the car is still easing into place.
    EXPECT_EQ(car.GetTransform().Position(), Slot(0).GetTransform().Position());
    EXPECT_FALSE(car.IsMoving());
    EXPECT_TRUE(Board().CarsMovingToParkingSlot().empty());
}

// Follows a parked car from its last passenger to the exit and back into the pool. The blue line
// shows that serving stops at the red car's four seats with people still waiting.
TEST_F(Driving, FullCarLeavesThroughItsSlotPointAndReturnsToThePoolWithItsPassengers) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4).Line(Blue, 4));
    CarController& car = Car(0);
    Park(car, 0);
    int fullEvents = 0;
    // Added before serving starts, so no early event is missed; it is read again at the end to
    // show the event came once.
    car.ON_FULL_CUSTOMER.Add([&fullEvents] { ++fullEvents; });
    Board().StartServingCustomer();
    ASSERT_TRUE(RunUntil([&] { return car.Car_State() == State::MovingToExit; }));

    EXPECT_EQ(SoundCount(SoundFXID::SOUND_FX_CUSTOMER_JUMP_ON_CAR), 4);
    EXPECT_EQ(SoundCount(SoundFXID::SOUND_FX_FULL_CUSTOMER), 1);
    EXPECT_EQ(fullEvents, 1);
    // Refs rather than plain pointers, because the passengers go before the car does and a Ref
    // then tests false.
    std::vector<Engine::Ref<CustomerController>> passengers;
    for (CustomerController* c : car.Customers()) {
        passengers.emplace_back(c);
        EXPECT_EQ(c->GetCustomerState(), CustomerState::SittingOnCar);
        EXPECT_EQ(c->FacingDirection(), CustomerFacingDirection::Right);
    }
    // Fatal, since the loop below reads the first entry.
    ASSERT_EQ(passengers.size(), 4u);

    const Engine::Vector3 slotPoint = Slot(0).CarReachingPoint()->Position();
    const Engine::Vector3 exit = Board().ExitPoint()->Position();
    float closestToSlotPoint = 1e9f;
    double atExit = -1.0, passengersGone = -1.0, carGone = -1.0;
    ASSERT_TRUE(RunUntil([&] {
        // The position means something only while the car is in play; once it is back in the pool
        // it is no longer on the route.
        if (car.GetGameObject().ActiveInHierarchy()) {
            closestToSlotPoint = std::min(closestToSlotPoint, Engine::Math::Distance(car.GetTransform().Position(), slotPoint));
            if (atExit < 0.0 && car.GetTransform().Position() == exit) atExit = Now();
        }
        if (passengersGone < 0.0 && !passengers[0]) passengersGone = Now();
        if (carGone < 0.0 && !car.GetGameObject().ActiveInHierarchy()) carGone = Now();
        return carGone >= 0.0;
    }));
    // The car needs to pass close to the slot's point, not stop on it, so the nearest distance
    // seen along the way is tested.
    EXPECT_LT(closestToSlotPoint, 0.11f);
    ASSERT_GE(atExit, 0.0);
    // Passengers go 0.1 s after the exit is reached and the car 0.2 s after. That order matters,
    // because the car must be empty before it is pooled.
    EXPECT_NEAR(passengersGone - atExit, 0.1, 1.0 / 60.0 + 1e-6);
    EXPECT_NEAR(carGone - atExit, 0.2, 1.0 / 60.0 + 1e-6);
    for (const auto& p : passengers) EXPECT_FALSE(p);
    EXPECT_EQ(fullEvents, 1);
    EXPECT_EQ(Events.LeftCars, std::vector<const CarController*>{&car});
}

// The counterpart of ShakeAxis: there the end of a shake turns the collider on, here the parked
// state has it off and the shake must respect that.
TEST_F(Driving, SeatShakeOfAParkedCarLeavesItsSolidBoxOff) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -3.f).Line(Red, 4));
    CarController& car = Car(0);
    Park(car, 0);
    // Checked first, since the final check says nothing about the shake unless the collider was
    // off before it.
    ASSERT_FALSE(car.GetBoxCollider()->Enabled());
    car.ExecuteShake(Direction::Left, 15.f, 0.25f, 4);  // as a passenger sitting down shakes it
    Seconds(0.5);
    EXPECT_FALSE(car.GetBoxCollider()->Enabled()) << "a parked car's collider stays as its state has it";
}

// Where a car stands and which way it faces at the start of the level.
struct EdgeStartCase {
    const char* Name;
    float X, Z, Yaw;
};

void PrintTo(const EdgeStartCase& c, std::ostream* os) { *os << c.Name; }

class StartOnTheEdge : public Driving, public ::testing::WithParamInterface<EdgeStartCase> {};

// Cars a level places across an edge volume of the lot: the contact began before the drive, so no
// new one comes; each still gets its route, through the edge it drives out of.
TEST_P(StartOnTheEdge, StillReachesItsSlot) {
    const EdgeStartCase& c = GetParam();
    Build(LevelBuilder().Car(CarType::Slot4, Red, c.X, c.Z, c.Yaw).Line(Red, 4));
    CarController& car = Car(0);
    Tap(car);
    // The time limit turns a car that drives on without a route into a failure instead of an
    // endless run.
    ASSERT_TRUE(RunUntil([&] { return car.Car_State() == State::Parking; }, 10.0)) << "the car never reached a slot";
    EXPECT_EQ(car.GetParkingSlotController(), &Slot(0));
}

// With the top edge at z 3, a car at z 2.6 facing up already lies across it. The second does the
// same on the right. The third touches the left edge but drives parallel to it, so the edge it
// touches is not the one it leaves by.
INSTANTIATE_TEST_SUITE_P(Vehicles, StartOnTheEdge,
                         ::testing::Values(EdgeStartCase{"AcrossTheTopEdge", 0.f, 2.6f, 0.f},
                                           EdgeStartCase{"AcrossTheRightEdge", 4.4f, -3.f, 90.f},
                                           // Along the left edge, driving up: it leaves by the top edge.
                                           EdgeStartCase{"AlongTheLeftEdge", -4.6f, -3.f, 0.f}));

TEST_F(Driving, CarThatMeetsNoEdgeRollsBackInsteadOfDrivingOffForEver) {
    // Beyond the lot, facing away from it: nothing lies ahead.
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -20.f, 180.f).Line(Red, 4));
    CarController& car = Car(0);
    // Taken before the tap, as the place the car must return to.
    const Engine::Vector3 start = car.GetTransform().Position();
    Tap(car);
    // Waits for the drive to begin; otherwise the next wait would be satisfied at once by a car
    // that had not yet started.
    ASSERT_TRUE(RunUntil([&] { return car.IsMoving(); }, 1.0));
    ASSERT_TRUE(RunUntil([&] { return !car.IsMoving(); }, 30.0)) << "still driving";
    EXPECT_LT(Engine::Math::Distance(car.GetTransform().Position(), start), 1e-3f);
    // Being back is not enough: the car has to be waiting and tappable, or the player could never
    // use it again.
    EXPECT_TRUE(car.IsInteractable());
    EXPECT_EQ(car.Car_State(), State::Waiting);
}

}  // namespace
