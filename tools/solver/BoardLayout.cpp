/*
 * Turns the main scene's JSON, the game config and the car and tunnel templates into plain
 * geometry and timings held in one BoardLayout. Load runs in two stages: it first reads the lot,
 * edges, slots and customer line from JSON, then ReadTemplates builds the templates in a temporary
 * world and copies their colliders out. Helpers report bad data by throwing, and Load turns those
 * exceptions into an error text and an empty result, so a half-filled layout is never returned.
 * Shared keeps the outcome of a single Load for the whole process, and Box::At places a stored box
 * at a given pose.
 */
#include "tools/solver/BoardLayout.h"

#include "engine/JsonFile.h"

#include "board/GameConfig.h"
#include "board/MainGameScene.h"
#include "board/TunnelController.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "vehicles/CarController.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

using nlohmann::json;

namespace {

constexpr const char* kLayoutPath = "Scenes/MainGame";
constexpr const char* kCustomerConfigPath = "CustomerConfig";

// Returns a reference into the parsed document, so the document must outlive it. The field
// argument is only the path for the message: with "Lot" and "Size" a missing member reads
// "Lot.Size: missing", and with an empty path, as for root members, just "Lot: missing".
const json& At(const json& object, const std::string& field, const std::string& name) {
    if (!object.is_object()) throw std::runtime_error(field + ": expected an object");
    const auto it = object.find(name);
    if (it == object.end()) throw std::runtime_error((field.empty() ? name : field + "." + name) + ": missing");
    return *it;
}

// One range, -10000 to 10000, serves positions, sizes and speeds alike, so a caller that needs a
// positive value has to check the sign itself.
float Number(const json& value, const std::string& field) { return Engine::RequireNumber(value, field, -1e4, 1e4); }

Engine::Vector3 Vec3(const json& value, const std::string& field) {
    if (!value.is_array() || value.size() != 3) throw std::runtime_error(field + ": expected [x, y, z]");
    return {Number(value[0], field), Number(value[1], field), Number(value[2], field)};
}

float DistanceXZ(const Engine::Vector3& a, const Engine::Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Every collider of a template copy standing at the origin, so that world values are root-frame values.
std::vector<BoardLayout::Box> BoxesOf(Engine::GameObject& root, const Engine::BoxCollider* solid) {
    std::vector<BoardLayout::Box> boxes;
    const int touchable = Engine::Layers::NameToLayer("Touchable");
    for (Engine::BoxCollider* collider : root.GetComponentsInChildren<Engine::BoxCollider>(true)) {
        const Engine::Geometry::Obb world = collider->WorldBox();
        BoardLayout::Box box;
        box.Center = world.Center;
        box.Rotation = world.Rotation;
        box.HalfExtents = world.HalfExtents;
        box.IsTrigger = collider->IsTrigger;
        // Compared by address, so at most one box is marked; passing null for the solid collider,
        // as the tunnel does, marks none.
        box.SolidOfCar = collider == solid;
        box.Touchable = collider->GetGameObject().Layer() == touchable;
        box.Tag = collider->GetGameObject().Tag();
        boxes.push_back(std::move(box));
    }
    return boxes;
}

// Builds each template once in a world of its own and reads its colliders.
void ReadTemplates(BoardLayout& layout, const GameConfig& config) {
    // The instances belong to this local world and go with it, which is why shapes are copied by
    // value and no collider or controller pointer is kept in the layout.
    Engine::World world;
    layout.PhysicsStep = Engine::Time::FixedDeltaTime();
    Engine::LoadError error;
    // Has to come before the lookups below, which search this world's own templates.
    if (!MainGameScene::Register(world, &error)) throw std::runtime_error(error.Text());
    for (const CarType type : {CarType::Slot4, CarType::Slot6, CarType::Slot10}) {
        BoardLayout::CarShape& shape = layout.Cars[static_cast<std::size_t>(type)];
        shape.Size = config.GetCarSize(type);
        const Engine::Template* prefab = world.Templates().Find(std::string(config.GetCarPrefabPath(type)));
        // The car's size is already stored by now, so a type without a template keeps its size but
        // has no boxes.
        if (!prefab) continue;
        Engine::GameObject* car = world.Instantiate(*prefab, Engine::Vec3::Zero, Engine::Math::Identity());
        const CarController* controller = car->GetComponent<CarController>();
        shape.Boxes = BoxesOf(*car, controller ? controller->GetBoxCollider() : nullptr);
        // One speed is kept for all cars: each type that has a controller overwrites it, so the
        // last one in the list decides.
        if (controller) layout.CarSpeed = controller->Speed();
    }
    if (const Engine::Template* prefab = world.Templates().Find(config.TunnelPrefab)) {
        Engine::GameObject* tunnel = world.Instantiate(*prefab, Engine::Vec3::Zero, Engine::Math::Identity());
        const TunnelController* controller = tunnel->GetComponent<TunnelController>();
        // The tunnel shape stays unset unless the template has both its controller and a spawn
        // start point, since the mouth pose is read from there.
        if (controller && controller->SpawnStartPoint()) {
            BoardLayout::TunnelShape shape;
            shape.Boxes = BoxesOf(*tunnel, nullptr);
            shape.MouthPosition = controller->SpawnStartPoint()->Position();
            shape.MouthRotation = controller->SpawnStartPoint()->Rotation();
            layout.Tunnel = std::move(shape);
        }
    }
}

}  // namespace

Engine::Geometry::Obb BoardLayout::Box::At(const Engine::Vector3& position, const Engine::Quaternion& rotation) const {
    // The same operations as BoxCollider::WorldBox on an unscaled object, so a root collider comes out
    // bit for bit as the game's.
    Engine::Geometry::Obb box;
    // The box centre is turned by the pose before being moved: a centre of (0, 1, 0) at position
    // (10, 0, 5) with no rotation lands at (10, 1, 5). The multiplication by One stands for the
    // unit scale.
    box.Center = position + rotation * (Engine::Vec3::One * Center);
    // Order matters: the box's own rotation applies first, then that of the pose.
    box.Rotation = rotation * Rotation;
    box.HalfExtents = HalfExtents;
    return box;
}

// Loads on the first call only. A failure is remembered as well: later calls return null with the
// same message and don't read the files again. The pointer refers to a static and must not be
// freed.
const BoardLayout* BoardLayout::Shared(std::string* error) {
    static std::optional<BoardLayout> shared;
    static std::string sharedError;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        shared = Load(&sharedError);
    }
    if (!shared && error) *error = sharedError;
    return shared ? &*shared : nullptr;
}

std::optional<BoardLayout> BoardLayout::Load(std::string* error) {
    Engine::LoadError loadError;
    const auto root = Engine::Resources::ReadJson(kLayoutPath, &loadError);
    if (!root) {
        if (error) *error = loadError.Text();
        return std::nullopt;
    }
    const std::shared_ptr<const GameConfig> config = GameConfig::Load(&loadError);
    if (!config) {
        if (error) *error = loadError.Text();
        return std::nullopt;
    }
    const std::string file = Engine::Resources::PathOf(kLayoutPath).string();
    BoardLayout layout;
    try {
        const json& lot = At(*root, "", "Lot");
        const Engine::Vector3 center = Vec3(At(lot, "Lot", "Center"), "Lot.Center");
        const json& size = At(lot, "Lot", "Size");
        if (!size.is_array() || size.size() != 2) throw std::runtime_error("Lot.Size: expected [x, z]");
        const float sx = Number(size[0], "Lot.Size"), sz = Number(size[1], "Lot.Size");
        // The lot is given as centre and full size: centre x 2 with width 10 gives -3 to 7.
        layout.LotMinX = center.x - sx * 0.5f;
        layout.LotMaxX = center.x + sx * 0.5f;
        layout.LotMinZ = center.z - sz * 0.5f;
        layout.LotMaxZ = center.z + sz * 0.5f;

        const json& bounds = At(*root, "", "LevelBounds");
        if (!bounds.is_array()) throw std::runtime_error("LevelBounds: expected a list");
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            const std::string field = "LevelBounds[" + std::to_string(i) + "]";
            Edge edge;
            const json& name = At(bounds[i], field, "Name");
            // The member must exist, but a value that isn't a string is replaced by the entry's
            // path, such as "LevelBounds[2]".
            edge.Name = name.is_string() ? name.get<std::string>() : field;
            // The scene gives each edge an unrotated box collider centred on its object.
            edge.Box.Center = Vec3(At(bounds[i], field, "Center"), field + ".Center");
            edge.Box.Rotation = Engine::Math::Identity();
            // Half extents must not be negative, so the sign of a size is dropped: -4 becomes 2.
            edge.Box.HalfExtents = glm::abs(Vec3(At(bounds[i], field, "Size"), field + ".Size")) * 0.5f;
            layout.Edges.push_back(std::move(edge));
        }

        const json& slots = At(*root, "", "ParkingSlots");
        if (!slots.is_array()) throw std::runtime_error("ParkingSlots: expected a list");
        layout.SlotCount = static_cast<int>(slots.size());

        // The head of the line stands on the first waypoint (or the first position without a path).
        const json& line = At(*root, "", "CustomerLine");
        const json& waypoints = At(line, "CustomerLine", "Waypoints");
        // A path needs at least two waypoints to count; with a single one the head is taken from
        // FirstPos, which must then be present.
        const Engine::Vector3 head = waypoints.is_array() && waypoints.size() >= 2
                                         ? Vec3(waypoints[0], "CustomerLine.Waypoints[0]")
                                         : Vec3(At(line, "CustomerLine", "FirstPos"), "CustomerLine.FirstPos");
        // Stays in force when the customer config can't be read or has no numeric CustomerSpeed.
        float speed = 5.f;
        if (const auto customers = Engine::Resources::ReadJson(kCustomerConfigPath)) {
            if (const auto it = customers->find("CustomerSpeed"); it != customers->end() && it->is_number())
                speed = Number(*it, "CustomerConfig.CustomerSpeed");
        }
        // Checked here because the walks below are divided by it; written as a negation so that
        // NaN is refused too.
        if (!(speed > 0.f)) throw std::runtime_error("CustomerConfig.CustomerSpeed: must be greater than 0");
        float longestCar = 0.f;
        // Which car will stand in a slot isn't known here, so the longest one is assumed for all
        // of them.
        for (const CarPrefabData& data : config->CarPrefabDatas) longestCar = std::max(longestCar, data.Size.z);
        // The walk's three legs: to the depth of the slot's passenger point, along the row to it, then to
        // the front of the parked car (which faces from its reaching point into the slot).
        float longest = 0.f;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::string field = "ParkingSlots[" + std::to_string(i) + "]";
            const Engine::Vector3 slot = Vec3(At(slots[i], field, "Position"), field + ".Position");
            const Engine::Vector3 reach = Vec3(At(slots[i], field, "CarReachingPoint"), field + ".CarReachingPoint");
            const Engine::Vector3 point =
                Vec3(At(slots[i], field, "CustomerReachingPoint"), field + ".CustomerReachingPoint");
            Engine::Vector3 facing = slot - reach;
            // Height is dropped before normalising, so a difference in y can't shorten the
            // horizontal direction.
            facing.y = 0.f;
            const float len = glm::length(facing);
            // A slot that coincides with its reaching point on the ground has no direction; the
            // fallback avoids dividing by zero.
            facing = len > 1e-6f ? facing / len : Engine::Vec3::Forward;
            const Engine::Vector3 carFront = slot + facing * (longestCar * 0.5f);
            // With the head at (0, 0, 0), the passenger point at (3, 0, 13) and the car's front at
            // (3, 0, 12), the legs are 13, 3 and 1, so 17 units, or 3.4 s at speed 5.
            const float walk = std::abs(point.z - head.z) + std::abs(point.x - head.x) + DistanceXZ(point, carFront);
            longest = std::max(longest, walk);
            // Pushed in slot order, so the index here is the index of the parking slot.
            layout.BoardingWalk.push_back(walk / speed);
        }
        // Distance becomes time only here; without slots it is 0.
        layout.LongestBoardingWalk = longest / speed;

    } catch (const std::exception& e) {
        if (error) *error = file + ": " + e.what();
        return std::nullopt;
    }
    // The scene's own reader names the file in its message.
    try {
        ReadTemplates(layout, *config);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    return layout;
}
