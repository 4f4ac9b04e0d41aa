// The board scene and the shipped levels: what the camera shows, the cars' speed against their size,
// and every shipped level being sound (cars inside the lot and apart, seats matching passengers)
// with the features the level set is meant to cover.
#include "board/BoardFixture.h"

#include "board/LevelBounding.h"
#include "board/StringUtil.h"
#include "engine/Geometry.h"
#include "engine/Physics.h"
#include "engine/Render/Camera.h"
#include "engine/Resources.h"
#include "services/PoolManager.h"

#include <map>
#include <set>

namespace {

using BoardTest::BoardFixture;

class BoardScene : public BoardFixture {};

TEST_F(BoardScene, PortraitCameraShowsTheLotTheSlotsAndTheVisibleLine) {
    const Engine::Camera* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->PixelWidth / camera->PixelHeight, 9.f / 16.f);
    EXPECT_NEAR(camera->GetTransform().EulerAngles().x, 60.f, 0.01f) << "looking down at about 60 degrees";

    std::vector<Engine::Vector3> shown;
    for (const float x : {-5.f, 5.f})
        for (const float z : {-9.f, 3.f}) shown.push_back({x, 0.f, z});  // the lot's corners
    for (const ParkingSlotController* slot : Board().ParkingSlots()) {
        const Engine::Vector3 p = slot->GetTransform().Position();
        // Two opposite corners, low and high, stand in for the slot's whole space: 2 wide, 4.2
        // deep and 1.5 tall around its position.
        shown.push_back(p + Engine::Vector3{-1.f, 1.5f, 2.1f});
        shown.push_back(p + Engine::Vector3{1.f, 0.f, -2.1f});
        shown.push_back(slot->CustomerReachingPoint()->Position());
    }
    const CustomerLineController& line = Line();
    for (int i = 0;; ++i) {
        const auto place = line.GetPositionAlongPath(i);
        if (!place.Visible) break;
        shown.push_back(place.Position + Engine::Vector3{0.f, 1.1f, 0.f});
    }
    // Keeps the checks below from passing on a short list: with seven slots there are 4 + 7 * 3 =
    // 25 points, so at least six visible places in the line are needed to get past 30.
    EXPECT_GT(shown.size(), 30u);
    for (const Engine::Vector3& p : shown) {
        const Engine::Vector3 s = camera->WorldToScreenPoint(p);
        // Depth has to be positive first: a point behind the camera could still project to
        // coordinates inside the screen.
        EXPECT_GT(s.z, 0.f);
        EXPECT_TRUE(s.x >= 0.f && s.x <= camera->PixelWidth && s.y >= 0.f && s.y <= camera->PixelHeight)
            << "(" << p.x << ", " << p.y << ", " << p.z << ") lands at " << s.x << ", " << s.y;
    }
}

TEST_F(BoardScene, CarsTravelLessThanTheShortestCarPerPhysicsStepAndCollideWithTheirConfiguredSize) {
    float shortest = 1e9f;
    for (const CarPrefabData& data : Config->CarPrefabDatas) shortest = std::min(shortest, data.Size.z);
    for (const CarType type : {CarType::Slot4, CarType::Slot6, CarType::Slot10}) {
        // Spawned at z -30, well outside the lot, which spans z -9 to 3, so it stands clear of the
        // cars parked there.
        Engine::GameObject* object = PoolManager::Instance()->Spawn(Config->GetCarPrefab(type), Engine::Vector3{0.f, 0.f, -30.f},
                                                                    Engine::Math::Identity());
        ASSERT_NE(object, nullptr);
        const CarController* car = object->GetComponent<CarController>();
        ASSERT_NE(car, nullptr);
        // A car moves by less than its own length per physics step, so its boxes at two successive
        // steps overlap and nothing in its way can be jumped over between them.
        EXPECT_LT(car->Speed() * World().Clock().FixedDeltaTime, shortest) << CarTypeName(type);
        EXPECT_EQ(car->GetBoxCollider()->Size, Config->GetCarSize(type)) << CarTypeName(type);
        EXPECT_TRUE(object->CompareTag("Car"));
        EXPECT_EQ(object->Layer(), Engine::Layers::Touchable);
        const auto colliders = object->GetComponents<Engine::BoxCollider>();
        // The order matters: index 0 is the solid box and index 1 the sensor, which is also the
        // shorter of the two.
        ASSERT_EQ(colliders.size(), 2u);
        EXPECT_TRUE(colliders[1]->IsTrigger) << "the sensor reports contacts while the solid box is off";
        EXPECT_LT(colliders[1]->Size.z, colliders[0]->Size.z);
        ASSERT_NE(object->GetComponent<Engine::Rigidbody>(), nullptr);
    }
}

TEST_F(BoardScene, EveryEdgeOfTheLotIsAGuardedTriggerAndSlotsAreTappable) {
    // A set, so several volumes of one type count once: the four expected below must be four
    // different types.
    std::set<LevelBounding::BoundingType> edges;
    for (LevelBounding* bound : World().FindObjectsOfType<LevelBounding>()) {
        edges.insert(bound->BoundType());
        EXPECT_TRUE(bound->GetGameObject().CompareTag("LevelBound"));
        EXPECT_EQ(bound->GetGameObject().Layer(), Engine::Layers::LevelProp);
        ASSERT_NE(bound->BoundBoxCollider(), nullptr);
        EXPECT_TRUE(bound->BoundBoxCollider()->IsTrigger);
    }
    EXPECT_EQ(edges.size(), 4u);
    EXPECT_GE(Board().ParkingSlots().size(), 7u);
    for (const ParkingSlotController* slot : Board().ParkingSlots()) {
        EXPECT_TRUE(slot->GetGameObject().CompareTag("ParkingSlot"));
        EXPECT_NE(slot->CarReachingPoint(), nullptr);
        EXPECT_NE(slot->CustomerReachingPoint(), nullptr);
    }
    EXPECT_NE(Board().ExitPoint(), nullptr);
    EXPECT_NE(Board().GetTransform().Find("Cars"), nullptr);
    EXPECT_NE(Board().GetTransform().Find("Tunnels"), nullptr);
}

// ------------------------------------------------------------------ the shipped levels

constexpr int kShippedLevels = 12;

class ShippedLevel : public BoardFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedLevel, BuildsWithCarsInsideTheLotApartAndSeatsForEveryPassenger) {
    // The saved index counts from 0 while files count from 1: parameter 1 saves 0 and must play
    // Level1.json.
    Model->GameData().Level = GetParam() - 1;
    Board().StartLevel();
    ASSERT_TRUE(Board().RefusalText().empty()) << Board().RefusalText();
    ASSERT_TRUE(Board().LevelFile().ends_with("Level" + std::to_string(GetParam()) + ".json"));
    ASSERT_TRUE(RunUntil([&] { return Events.ReadyCount > 0; }, 5.0));
    const LevelConfig& level = *Board().GetLevelConfig();

    std::map<ColorType, int> seats, passengers;
    // Missing keys start at 0, and the maps must match key for key: a Slot4 and a Slot6 in red
    // need exactly 10 red passengers, and a colour with seats but no passengers fails as well.
    for (const CarController* car : Board().Cars()) seats[car->GetColorType()] += car->MaxCustomer();
    for (const CustomerController* c : Line().Customers()) ++passengers[c->GetColorType()];
    EXPECT_EQ(seats, passengers) << "every colour needs exactly as many seats as passengers";
    EXPECT_EQ(Board().Cars().size(), level.CarDatas.size());

    // The generator packs cars one grid step (0.05) from the border, clear of the edge volumes.
    constexpr float kClear = 0.05f - 1e-4f;
    // The lot spans x -5 to 5 and z -9 to 3, drawn in by 0.0499 on each side. The 1e-4 taken off
    // the grid step leaves room for rounding, so a car exactly 0.05 from the border passes.
    const Engine::Geometry::Obb lot{{0.f, 0.5f, -3.f}, Engine::Math::Identity(), {5.f - kClear, 5.f, 6.f - kClear}};
    const std::vector<CarController*> cars = Board().Cars();
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const Engine::Geometry::Obb box = cars[i]->GetBoxCollider()->WorldBox();
        // Inside the lot with a margin: a car touching an edge at start could never drive out through it.
        const Engine::Vector3 r = box.Rotation * Engine::Vector3{1.f, 0.f, 0.f};
        // The box's own right and forward axes carry its half width and half length, so the four
        // corners come out right for a turned car too.
        const Engine::Vector3 f = box.Rotation * Engine::Vector3{0.f, 0.f, 1.f};
        for (const float u : {-1.f, 1.f})
            for (const float v : {-1.f, 1.f}) {
                const Engine::Vector3 corner = box.Center + r * (u * box.HalfExtents.x) + f * (v * box.HalfExtents.z);
                EXPECT_TRUE(std::abs(corner.x - lot.Center.x) <= lot.HalfExtents.x &&
                            std::abs(corner.z - lot.Center.z) <= lot.HalfExtents.z)
                    << "car " << i << " reaches " << corner.x << ", " << corner.z;
            }
        // Only earlier cars are compared, so each pair is tested once and no car against itself.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Engine::Geometry::Overlap(box, cars[j]->GetBoxCollider()->WorldBox())) << "cars " << j << " and " << i;
    }
}

// Range leaves out its end, hence the + 1: this runs levels 1 to 12.
INSTANTIATE_TEST_SUITE_P(Board, ShippedLevel, ::testing::Range(1, kShippedLevels + 1));

// The first levels show every element a player meets early; the first Hard level closes them (20).
constexpr int kFirstHardLevel = 20;

TEST_F(BoardScene, ShippedLevelsCoverLockedSlotsEverySizeBlockedCarsAHardLevelAndItemRewards) {
    std::set<CarType> sizes;
    bool locked = false, hard = false, items = false, blocked = false;
    std::set<std::int32_t> itemIds;
    for (int n = 1; n <= kFirstHardLevel; ++n) {
        Model->GameData().Level = n - 1;
        // One board plays the levels in turn and the count keeps growing, so each round waits for
        // it to pass its own starting value.
        const int ready = Events.ReadyCount;
        Board().StartLevel();
        ASSERT_TRUE(RunUntil([&] { return Events.ReadyCount > ready; }, 5.0)) << "level " << n;
        const LevelConfig& level = *Board().GetLevelConfig();
        // The flags gather over the whole run: one level showing a feature is enough, and no level
        // has to show them together.
        locked = locked || level.UnlockedParkingSlot < static_cast<int>(Board().ParkingSlots().size());
        hard = hard || level.Difficulty == LevelDifficulty::Hard;
        items = items || !level.ItemRewards.empty();
        for (const std::int32_t id : level.ItemRewards) {
            EXPECT_GE(id, 0) << "level " << n;
            // insert reports false for an id seen before, so an id repeated within one level's
            // list fails too.
            EXPECT_TRUE(itemIds.insert(id).second) << "item " << id << " is the reward of two levels";
        }
        // Looked at as the level becomes ready, before any tap, so a blocked car is one the layout
        // itself shuts in.
        for (const CarController* car : Board().Cars()) {
            sizes.insert(car->GetCarType());
            blocked = blocked || car->IsBlocked();
        }
    }
    EXPECT_TRUE(locked);
    EXPECT_TRUE(hard);
    EXPECT_TRUE(items);
    EXPECT_TRUE(blocked) << "some level must make the player free a car first";
    EXPECT_EQ(sizes.size(), 3u);
}

}  // namespace
