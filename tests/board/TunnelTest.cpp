// Tunnels: the release rule (half a second after set-up, half a second after the car before has gone,
// never while a car stands in front of the mouth), the count label, a restart while a tunnel is about
// to release, and the shipped tunnel levels being sound.
#include "board/BoardFixture.h"

#include "board/BoardHost.h"
#include "board/TunnelController.h"
#include "engine/Geometry.h"
#include "engine/Physics.h"

#include <map>

namespace {

using BoardTest::BoardFixture;
using BoardTest::LevelBuilder;
using State = CarController::CarState;

// One frame in seconds. The timing checks allow two, about 0.033 s, because events fall on whole
// frames.
constexpr double kFrame = 1.0 / 60.0;

class Tunnels : public BoardFixture {
protected:
    TunnelController& Tunnel(int i) { return *Board().Tunnels().at(static_cast<std::size_t>(i)); }
    std::string Count(int i) { return Tunnel(i).TunnelCarCountText()->GetText(); }
    int Releases() const { return static_cast<int>(Events.TunnelReleases.size()); }
    // Releases are numbered across restarts, so a test that resets the level has to count from a
    // value taken beforehand.
    const BoardTest::BoardProbe::Release& Released(int i) const { return Events.TunnelReleases.at(static_cast<std::size_t>(i)); }
    CarController& ReleasedCar(int i) { return *const_cast<CarController*>(Released(i).Car); }

    // Taps the car and returns the moment it announced that it drives to a slot.
    double TapAndTimeItsDeparture(CarController& car) {
        // Minus one means not yet announced; it is also what comes back if the car does not leave
        // within 5 seconds.
        double left = -1.0;
        // Added before the tap, so an announcement made during the tap is caught too. It refers to
        // a local variable and has to come off before the function returns.
        const auto id = car.ON_MOVE_TO_PARKING_SLOT.Add([this, &left](CarController*) { left = Now(); });
        Tap(car);
        EXPECT_TRUE(RunUntil([&] { return left >= 0.0; }, 5.0)) << "the car never left for a slot";
        car.ON_MOVE_TO_PARKING_SLOT.Remove(id);
        return left;
    }

    // Builds the level and notes when taps came on.
    void BuildAndNoteReady(const LevelBuilder& level) {
        Build(level);
        ReadyAt = Now();
    }
    void StartShipped(int level) {
        // Callers count levels from 1, the game data from 0: level 13 is stored as 12.
        Model->GameData().Level = level - 1;
        const int ready = Events.ReadyCount;
        Board().StartLevel();
        ASSERT_TRUE(Board().RefusalText().empty()) << Board().RefusalText();
        ASSERT_TRUE(RunUntil([&] { return Events.ReadyCount > ready; }, 5.0));
    }
    double ReadyAt = 0.0;
};

TEST_F(Tunnels, ReleasesItsQueueOneCarAtATimeHalfASecondAfterEachHasGone) {
    BuildAndNoteReady(LevelBuilder()
                          .Tunnel(0.f, -6.5f, 0.f, {{CarType::Slot4, Red}, {CarType::Slot6, Green}, {CarType::Slot4, Blue}})
                          .Line(Red, 4)
                          .Line(Green, 6)
                          .Line(Blue, 4));
    ASSERT_EQ(Board().Tunnels().size(), 1u);
    EXPECT_EQ(Count(0), "3");
    // Queued cars are just data inside the tunnel; they join the board's list on release.
    EXPECT_TRUE(Board().Cars().empty());

    // The tunnel was set up a tenth of a second before taps came on; it may release half a second later.
    ASSERT_TRUE(RunUntil([&] { return Releases() == 1; }, 2.0));
    EXPECT_NEAR(Released(0).Time - ReadyAt, 0.4, 2 * kFrame);
    EXPECT_EQ(Count(0), "2");
    CarController& first = ReleasedCar(0);
    EXPECT_EQ(first.GetColorType(), Red);
    EXPECT_EQ(Tunnel(0).CurrentCar(), &first);
    EXPECT_EQ(SoundCount(SoundFXID::SOUND_FX_Tunnel_SPAWMCAR), 1);
    // It grows out of the mouth and stands in front of it, facing the way the mouth faces.
    EXPECT_LT(first.GetTransform().LocalScale().x, 0.5f);
    Seconds(0.6);
    EXPECT_FLOAT_EQ(first.GetTransform().LocalScale().x, 1.f);
    const Engine::Transform& mouth = *Tunnel(0).SpawnStartPoint();
    // The middle of the car ends half its length ahead of the mouth, which puts its tail at the
    // mouth. The length is looked up by car type.
    const Engine::Vector3 landing = mouth.Position() + mouth.Forward() * (Config->GetCarSize(CarType::Slot4).z * 0.5f);
    EXPECT_LT(Engine::Math::Distance(first.GetTransform().Position(), landing), 1e-3f);

    // Four times the half second: the next release waits for the car to leave, not for time to
    // pass.
    Seconds(2.0);
    EXPECT_EQ(Releases(), 1) << "the first car has not gone yet";

    const double firstLeft = TapAndTimeItsDeparture(first);
    ASSERT_TRUE(RunUntil([&] { return Releases() == 2; }, 2.0));
    // The half second counts from the departure for a slot, not from parking there. The tiny slack
    // absorbs rounding in the subtraction, while the upper bound allows two frames.
    EXPECT_GE(Released(1).Time - firstLeft, 0.5 - 1e-6);
    EXPECT_LE(Released(1).Time - firstLeft, 0.5 + 2 * kFrame);
    EXPECT_EQ(Count(0), "1");
    EXPECT_EQ(ReleasedCar(1).GetCarType(), CarType::Slot6);

    Seconds(0.6);
    TapAndTimeItsDeparture(ReleasedCar(1));
    ASSERT_TRUE(RunUntil([&] { return Releases() == 3; }, 2.0));
    EXPECT_EQ(Count(0), "0");
    Seconds(0.6);
    TapAndTimeItsDeparture(ReleasedCar(2));
    Seconds(2.0);
    EXPECT_EQ(Releases(), 3);
    EXPECT_EQ(Count(0), "0");
    EXPECT_TRUE(Tunnel(0).GetGameObject().ActiveInHierarchy()) << "an empty tunnel stays where it is";
    // Entries are counted, so the size is 3 even if the blue car is the red one's object back from
    // the pool.
    EXPECT_EQ(Board().Cars().size(), 3u) << "released cars join the level's car list";
}

TEST_F(Tunnels, CarStandingInFrontOfTheMouthHoldsTheQueueUntilItHasGone) {
    BuildAndNoteReady(LevelBuilder()
                          .Car(CarType::Slot4, Blue, 0.f, -3.6f)
                          .Tunnel(0.f, -6.5f, 0.f, {{CarType::Slot4, Red}, {CarType::Slot4, Red}})
                          .Line(Blue, 4)
                          .Line(Red, 8));
    CarController& blocker = Car(0);
    // The first release would be due about 0.4 s after taps came on, so at 1.5 s it is held back,
    // not merely late.
    Seconds(1.5);
    EXPECT_EQ(Releases(), 0);
    EXPECT_EQ(Tunnel(0).BlockingCar(), &blocker);
    EXPECT_EQ(Count(0), "2");

    const double left = TapAndTimeItsDeparture(blocker);
    ASSERT_TRUE(RunUntil([&] { return Releases() == 1; }, 2.0));
    // The half second starts when the blocker leaves; the time already spent waiting behind it
    // does not count.
    EXPECT_GE(Released(0).Time - left, 0.5 - 1e-6);
    EXPECT_EQ(Tunnel(0).BlockingCar(), nullptr);
    EXPECT_EQ(Count(0), "1");
}

// Blue at z = 0.5 is far enough from the mouth to allow the first release, yet stands in the
// released car's path. At z = -3.6, as in the test above, it would hold the queue.
TEST_F(Tunnels, ReleasedCarThatBumpsAndRollsBackKeepsTheTunnelWaiting) {
    // The released car faces a standing car: its tap ends in a bump, not in a slot.
    BuildAndNoteReady(LevelBuilder()
                          .Car(CarType::Slot4, Blue, 0.f, 0.5f)
                          .Tunnel(0.f, -6.5f, 0.f, {{CarType::Slot4, Red}, {CarType::Slot4, Red}})
                          .Line(Blue, 4)
                          .Line(Red, 8));
    ASSERT_TRUE(RunUntil([&] { return Releases() == 1; }, 2.0));
    Seconds(0.6);
    CarController& released = ReleasedCar(0);
    Tap(released);
    ASSERT_TRUE(RunUntil([&] { return !Events.Bumps.empty(); }, 3.0));
    EXPECT_EQ(Events.Bumps[0].first, &released);
    ASSERT_TRUE(RunUntil([&] { return released.IsInteractable(); }, 3.0)) << "it rolls back and can be tapped again";
    // A tap that ends in a roll-back is no departure. Two quiet seconds show that neither the tap
    // nor the bump started the half second.
    Seconds(2.0);
    EXPECT_EQ(Releases(), 1);
    EXPECT_EQ(Tunnel(0).CurrentCar(), &released);
    EXPECT_EQ(released.Car_State(), State::Waiting);
}

TEST_F(Tunnels, EmptyTunnelIsAnObstacleThatShowsZero) {
    // Turned by 180 degrees, the car drives towards lower z and so into the tunnel at z = -6.5.
    BuildAndNoteReady(LevelBuilder().Car(CarType::Slot4, Blue, 0.f, -1.5f, 180.f).Tunnel(0.f, -6.5f, 0.f, {}).Line(Blue, 4));
    EXPECT_EQ(Count(0), "0");
    Tap(Car(0));
    ASSERT_TRUE(RunUntil([&] { return !Events.Bumps.empty(); }, 3.0));
    EXPECT_EQ(Events.Bumps[0].second, &Tunnel(0).GetGameObject());
    EXPECT_TRUE(Vibrations.empty()) << "running into a tunnel shakes nothing and does not vibrate";
    Seconds(1.0);
    EXPECT_EQ(Releases(), 0);
}

// A level set up where the player cannot see it yet (behind the loading screen) keeps its tunnel shut;
// the first car comes out half a second after the board comes into sight.
struct HiddenBoardHost final : BoardHost {
    bool InSight = false;
    std::shared_ptr<const GameConfig> ConfigPtr() override { return nullptr; }
    int GameId() const override { return 0; }
    bool HasPlayer() const override { return false; }
    int CurLevelIndex() const override { return 0; }
    std::string LevelText() const override { return {}; }
    bool IsVibrateOn() const override { return false; }
    int HelicopterStock() const override { return 0; }
    void SpendHelicopter() override {}
    void StockHelicopter() override {}
    bool BoardInSight() const override { return InSight; }
    bool IsRewardedReady() const override { return false; }
    void ShowRewardedVideo(std::function<void()>, std::function<void()>, std::function<void()> onNotReady) override {
        onNotReady();
    }
};

TEST_F(Tunnels, StaysShutUntilThePlayerCanSeeTheBoard) {
    HiddenBoardHost host;
    BoardHost* before = BoardHost::Current();
    BoardHost::SetCurrent(&host);
    struct Restore {
        BoardHost* host;
        ~Restore() { BoardHost::SetCurrent(host); }
    } restore{before};
    BuildAndNoteReady(LevelBuilder().Tunnel(0.f, -6.5f, 0.f, {{CarType::Slot4, Red}, {CarType::Slot4, Blue}}).Line(Red, 4).Line(Blue, 4));
    Seconds(2.0);
    EXPECT_EQ(Releases(), 0) << "released behind the loading screen";
    EXPECT_EQ(Count(0), "2");

    host.InSight = true;
    const double shown = Now();
    ASSERT_TRUE(RunUntil([&] { return Releases() == 1; }, 2.0));
    EXPECT_NEAR(Released(0).Time - shown, 0.5, 2 * kFrame);
    EXPECT_EQ(Count(0), "1");
}

// A restart while the old tunnel is about to start (its half second runs out before the new set-up
// replaces it) or while its car is still coming out of the mouth.
class TunnelRestart : public Tunnels, public ::testing::WithParamInterface<double> {};

// The two delays lie on either side of the first release at about 0.4 s: after 0.2 s the old
// tunnel has released nothing, after 0.6 s one car. The checks count from releasedBefore, 0 or 1,
// and so hold for both.
TEST_P(TunnelRestart, LeavesNoTunnelOfTheOldTryReleasingOrMovingCars) {
    BuildAndNoteReady(LevelBuilder().Tunnel(0.f, -6.5f, 0.f, {{CarType::Slot4, Red}, {CarType::Slot4, Red}}).Line(Red, 8));
    Seconds(GetParam());
    // Read only right after the reset; once the new set-up is done, index 0 gives the new tunnel,
    // fetched below as fresh.
    TunnelController& old = Tunnel(0);
    const int releasedBefore = Releases();
    const int ready = Events.ReadyCount;
    Board().ResetLevel();
    EXPECT_FALSE(old.IsInitialized()) << "the old tunnels stop at once";
    ASSERT_TRUE(RunUntil([&] { return Events.ReadyCount > ready; }, 3.0));
    ASSERT_TRUE(RunUntil([&] { return Releases() > releasedBefore; }, 2.0));
    Seconds(1.5);

    EXPECT_EQ(Releases(), releasedBefore + 1) << "only the new tunnel releases, once";
    ASSERT_EQ(Board().Cars().size(), 1u);
    const TunnelController& fresh = Tunnel(0);
    EXPECT_EQ(Released(releasedBefore).Tunnel, &fresh);
    EXPECT_EQ(fresh.TunnelCarsRemaining().size(), 1u);
    // The car (perhaps the pooled car of the old try) stands where the new tunnel put it.
    const Engine::Transform& mouth = *fresh.SpawnStartPoint();
    // If the old release were still moving the pooled car, it would be off this point or at the
    // wrong scale.
    const Engine::Vector3 landing = mouth.Position() + mouth.Forward() * (Config->GetCarSize(CarType::Slot4).z * 0.5f);
    EXPECT_LT(Engine::Math::Distance(Car(0).GetTransform().Position(), landing), 1e-3f);
    EXPECT_FLOAT_EQ(Car(0).GetTransform().LocalScale().x, 1.f);
    // Counts active children only, as pooled cars may stay under the same parent switched off.
    int onBoard = 0;
    for (const Engine::Transform* child : Board().GetTransform().Find("Cars")->Children())
        onBoard += child->GetGameObject().ActiveInHierarchy();
    EXPECT_EQ(onBoard, 1);
}

// 0.2 s after taps came on the old tunnel's start is still pending; 0.6 s after, its car is halfway out.
INSTANTIATE_TEST_SUITE_P(Board, TunnelRestart, ::testing::Values(0.2, 0.6));

// ------------------------------------------------------------------ the shipped tunnel levels

constexpr int kFirstTunnelLevel = 13;
// This level is included: the loop below runs up to it, and Range, which leaves out its end, gets
// this value plus 1.
constexpr int kLastTunnelLevel = 16;

class ShippedTunnelLevel : public Tunnels, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedTunnelLevel, HasSeatsForEveryPassengerAndRoomInFrontOfEveryMouth) {
    // Returns as taps come on, before a first release is due, so the queues read below are still
    // complete.
    StartShipped(GetParam());
    ASSERT_FALSE(Board().Tunnels().empty());
    // Whole maps are compared, so a colour with seats but no passengers, or the reverse, fails
    // just like a wrong number.
    std::map<ColorType, int> seats, passengers;
    for (const CarController* car : Board().Cars()) seats[car->GetColorType()] += car->MaxCustomer();
    // Cars in the lot already carry their final colour. Queue entries still hold the colour from
    // the level data and must go through the board's mapping to be comparable.
    for (const TunnelController* tunnel : Board().Tunnels())
        for (const TunnelData::TunnelCar& car : tunnel->TunnelCarsRemaining())
            seats[Board().GetColorTypeFromRandomMapping(car.ColorType)] += LevelManager::GetMaxCustomer(car.CarType);
    for (const CustomerController* c : Line().Customers()) ++passengers[c->GetColorType()];
    EXPECT_EQ(seats, passengers) << "the cars in the lot and in the tunnels seat exactly the line";

    // The lot with 0.1 taken off each side: x from -4.9 to 4.9 and z from -8.9 to 2.9.
    const Engine::Geometry::Obb lot{{0.f, 0.5f, -3.f}, Engine::Math::Identity(), {5.f - 0.1f, 5.f, 6.f - 0.1f}};
    // Tests the four ground corners of the turned box. The lot lies along the axes, so if the
    // corners are inside, the whole outline is; height is ignored. An unturned box at x = 4 with
    // half-width 1 reaches 5 and fails.
    const auto insideLot = [&lot](const Engine::Geometry::Obb& box) {
        const Engine::Vector3 r = box.Rotation * Engine::Vector3{1.f, 0.f, 0.f};
        const Engine::Vector3 f = box.Rotation * Engine::Vector3{0.f, 0.f, 1.f};
        for (const float u : {-1.f, 1.f})
            for (const float v : {-1.f, 1.f}) {
                const Engine::Vector3 c = box.Center + r * (u * box.HalfExtents.x) + f * (v * box.HalfExtents.z);
                if (std::abs(c.x - lot.Center.x) > lot.HalfExtents.x || std::abs(c.z - lot.Center.z) > lot.HalfExtents.z)
                    return false;
            }
        return true;
    };
    // Cars come first, then tunnels, so an index in a failure message at or above the number of
    // cars means a tunnel.
    std::vector<Engine::Geometry::Obb> solids;
    for (const CarController* car : Board().Cars()) solids.push_back(car->GetBoxCollider()->WorldBox());
    for (const TunnelController* tunnel : Board().Tunnels())
        solids.push_back(tunnel->GetGameObject().GetComponent<Engine::BoxCollider>()->WorldBox());
    for (std::size_t i = 0; i < solids.size(); ++i) {
        EXPECT_TRUE(insideLot(solids[i])) << "car or tunnel " << i << " reaches out of the lot";
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(Engine::Geometry::Overlap(solids[i], solids[j])) << j << " and " << i;
    }
    // Every car a tunnel holds lands inside the lot, clear of every tunnel.
    for (const TunnelController* tunnel : Board().Tunnels()) {
        const Engine::Transform& mouth = *tunnel->SpawnStartPoint();
        for (const TunnelData::TunnelCar& car : tunnel->TunnelCarsRemaining()) {
            const Engine::Vector3 size = Config->GetCarSize(car.CarType);
            // The place where a release puts the car. A box is given by its centre, so it is also
            // raised by half its height to stand on the ground.
            const Engine::Geometry::Obb landing{
                mouth.Position() + tunnel->GetTransform().Forward() * (size.z * 0.5f) + Engine::Vector3{0.f, size.y * 0.5f, 0.f},
                mouth.Rotation(), size * 0.5f};
            EXPECT_TRUE(insideLot(landing));
            // The car's own tunnel is included. Standing cars are left out, because a car in front
            // of a mouth is allowed and just delays the release.
            for (const TunnelController* other : Board().Tunnels())
                EXPECT_FALSE(Engine::Geometry::Overlap(landing, other->GetGameObject().GetComponent<Engine::BoxCollider>()->WorldBox()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Board, ShippedTunnelLevel, ::testing::Range(kFirstTunnelLevel, kLastTunnelLevel + 1));

// One long queue and one blocked mouth anywhere in these levels are enough; they need not share a
// level.
TEST_F(Tunnels, ShippedTunnelLevelsCoverALongQueueAndACarInFrontOfAMouth) {
    bool longQueue = false, blockedMouth = false;
    for (int n = kFirstTunnelLevel; n <= kLastTunnelLevel; ++n) {
        StartShipped(n);
        for (const TunnelController* tunnel : Board().Tunnels())
            longQueue = longQueue || tunnel->TunnelCarsRemaining().size() >= 3;
        // The queues were read before this wait because releases shorten them; blockers are read
        // after it, when a first release has come due.
        Seconds(1.0);
        for (const TunnelController* tunnel : Board().Tunnels()) {
            // Released cars are added behind the level's own. With five level cars, indexes 0 to 4
            // are theirs, and a blocker at 5 or above came out of a tunnel.
            const CarController* blocker = tunnel->BlockingCar();
            // One of the level's own cars, not one that came out of a tunnel.
            blockedMouth = blockedMouth || (blocker && Board().IndexOfCar(blocker) < static_cast<int>(Board().GetLevelConfig()->CarDatas.size()));
        }
    }
    EXPECT_TRUE(longQueue) << "some tunnel must hold three cars or more";
    EXPECT_TRUE(blockedMouth) << "some level must park a car in front of a tunnel's mouth";
}

class TunnelTurn : public Tunnels, public ::testing::WithParamInterface<float> {};

// Whichever way the tunnel is turned, its car starts at the same place relative to the mouth (inside
// the tunnel, on the mouth's axis) and rolls out through the mouth.
TEST_P(TunnelTurn, ReleasedCarComesOutOfTheMouth) {
    BuildAndNoteReady(LevelBuilder().Tunnel(0.f, -3.f, GetParam(), {{CarType::Slot4, Red}}).Line(Red, 4));
    ASSERT_TRUE(RunUntil([&] { return Releases() == 1; }, 2.0));
    const Engine::Transform& mouth = *Tunnel(0).SpawnStartPoint();
    const Engine::Vector3 tunnel = Tunnel(0).GetTransform().Position();
    const auto inMouthFrame = [&](const Engine::Vector3& p) {
        return glm::inverse(mouth.Rotation()) * (p - mouth.Position());
    };
    const Engine::Vector3 first = inMouthFrame(ReleasedCar(0).GetTransform().Position());
    // Just released: still behind the mouth, between it and the tunnel's middle.
    EXPECT_LT(first.z, 0.f);
    EXPECT_GT(first.z, inMouthFrame(tunnel).z - 1e-3f);
    EXPECT_NEAR(first.x, 0.f, 1e-3f);
    Seconds(0.6);
    const Engine::Vector3 out = inMouthFrame(ReleasedCar(0).GetTransform().Position());
    EXPECT_NEAR(out.x, 0.f, 1e-3f);
    EXPECT_NEAR(out.z, Config->GetCarSize(CarType::Slot4).z * 0.5f, 1e-3f) << "in front of the mouth";
}

INSTANTIATE_TEST_SUITE_P(Board, TunnelTurn, ::testing::Values(0.f, 90.f, 180.f, 270.f, -90.f));

TEST_F(Tunnels, UnlockProgressNeverGoesBackWhenATunnelReleasesARecycledCar) {
    // A lot car leaves; the tunnel's second car is then the very object of the one that left.
    BuildAndNoteReady(LevelBuilder()
                          .Car(CarType::Slot4, Red, 3.f, -3.f)
                          .Tunnel(-2.f, -6.5f, 0.f, {{CarType::Slot4, Red}, {CarType::Slot4, Red}})
                          .Line(Red, 12));
    std::vector<float> reported;
    Board().CarExitEventCallback = [&reported](float fraction) { reported.push_back(fraction); };
    CarController& lotCar = Car(0);
    Tap(lotCar);
    ASSERT_TRUE(RunUntil([&] { return !lotCar.GetGameObject().ActiveInHierarchy(); }, 15.0)) << "the car never left";
    ASSERT_TRUE(RunUntil([&] { return Releases() == 1; }, 2.0));
    TapAndTimeItsDeparture(ReleasedCar(0));
    ASSERT_TRUE(RunUntil([&] { return Releases() == 2; }, 3.0));
    ASSERT_EQ(&ReleasedCar(1), &lotCar) << "the pool hands the lot car's object out again";
    Seconds(0.6);
    TapAndTimeItsDeparture(ReleasedCar(1));
    ASSERT_TRUE(RunUntil([&] { return reported.size() == 3u; }, 20.0)) << "each of the three cars fills once";
    for (std::size_t i = 1; i < reported.size(); ++i) EXPECT_GE(reported[i], reported[i - 1]) << "report " << i;
    EXPECT_FLOAT_EQ(reported.back(), 1.f);
    EXPECT_EQ(Board().CurPercentUnlock, 100.f);
}

}  // namespace
