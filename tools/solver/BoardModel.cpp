/*
 * Turns a level, or a board already in play, into the fixed tables that the search works on. Text
 * positions are first parsed into a Placement; the second Build then numbers the cars, places
 * their colliders and those of the tunnels, and replays one forward drive per car against
 * everything else at rest. Each drive is reduced to an edge step, the blocking cars and the
 * blocking tunnels, and a tunnel's car also learns what stands in its clearance box. All cars and
 * tunnels must be placed before the first drive, because the obstacles point into the model's own
 * box lists.
 */
#include "tools/solver/BoardModel.h"

#include "board/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Engine::Geometry::Obb;

// A drive that has not touched an edge after this far has left the lot's frame altogether.
constexpr float kLongestDrive = 80.f;

bool IsCarOrTunnel(const std::string& tag) { return tag == "Car" || tag == "Tunnel"; }

// Something standing on the board that a drive can touch: a car or a tunnel body.
struct Obstacle {
    // Build sets exactly one of the two numbers, so a tunnel's Car of -1 can never match the
    // number of the driving car.
    int Car = -1;     // car number, or -1
    int Tunnel = -1;  // tunnel number, or -1
    // Borrowed from a Car or Tunnel of the model; growing the vector that holds the owner would
    // leave this pointer dangling.
    const std::vector<Obb>* Boxes = nullptr;
    const std::vector<BoardLayout::Box>* Shape = nullptr;  // triggers and tags, box by box
    Engine::Geometry::Aabb Bounds;
};

// Starts inside out so that the first real box replaces both corners. An empty list stays inside
// out, with Min above Max.
Engine::Geometry::Aabb BoundsOfAll(const std::vector<Obb>& boxes) {
    Engine::Geometry::Aabb all{Engine::Vector3{1e30f}, Engine::Vector3{-1e30f}};
    for (const Obb& box : boxes) {
        const Engine::Geometry::Aabb b = Engine::Geometry::BoundsOf(box);
        all.Min = glm::min(all.Min, b.Min);
        all.Max = glm::max(all.Max, b.Max);
    }
    return all;
}

// The result has one box per shape entry, in the same order. Drive and the clearance test rely on
// that when they use one index for a placed box and for its trigger flag, tag or layer.
std::vector<Obb> Place(const std::vector<BoardLayout::Box>& shape, const Engine::Vector3& position,
                       const Engine::Quaternion& rotation) {
    std::vector<Obb> boxes;
    boxes.reserve(shape.size());
    for (const BoardLayout::Box& box : shape) boxes.push_back(box.At(position, rotation));
    return boxes;
}

// Steps count from 1. The obstacle index is a position in the list handed to Drive, not a car
// number, and an obstacle is listed at most once.
struct DriveResult {
    int EdgeStep = -1;
    std::vector<std::pair<int, int>> Contacts;  // (obstacle index, first step)
};

// The forward drive of one car, as CarController::MoveForward and the physics step play it: each
// step the car moves by speed x step length along its forward axis, then every pair of colliders of
// which one is a trigger and which did not touch where the drive started reports its first touch.
DriveResult Drive(const std::vector<BoardLayout::Box>& shape, const Engine::Vector3& start,
                  const Engine::Quaternion& rotation, const BoardLayout& layout, const std::vector<Obstacle>& obstacles,
                  int self) {
    const Engine::Vector3 forward = rotation * Engine::Vec3::Forward;
    const float stepLength = layout.CarSpeed * layout.PhysicsStep;
    // At speed 25 and a step of 0.02 s the car moves 0.5 per step, so the limit is 80 / 0.5 = 160
    // steps. Rounding up keeps the replay from ending short of the full distance.
    const int maxSteps = static_cast<int>(std::ceil(kLongestDrive / stepLength));

    // Pairs already touching at the start never report a contact.
    const std::vector<Obb> startBoxes = Place(shape, start, rotation);
    // Kept per edge and per own box: a car that starts with one box inside an edge can still leave
    // when another of its boxes reaches that edge later.
    std::vector<std::vector<bool>> edgeAtStart(layout.Edges.size(), std::vector<bool>(shape.size()));
    for (std::size_t e = 0; e < layout.Edges.size(); ++e)
        for (std::size_t a = 0; a < shape.size(); ++a)
            edgeAtStart[e][a] = Engine::Geometry::Overlap(startBoxes[a], layout.Edges[e].Box);

    // Only obstacles the whole drive could reach are followed.
    Engine::Geometry::Aabb swept = BoundsOfAll(startBoxes);
    // Joins the space that each box of the car passes through. This is only a coarse filter; the
    // step loop below makes the exact test.
    for (const Obb& box : startBoxes) {
        const Engine::Geometry::Aabb b = Engine::Geometry::SweptBounds(box, forward, kLongestDrive);
        swept.Min = glm::min(swept.Min, b.Min);
        swept.Max = glm::max(swept.Max, b.Max);
    }
    struct Followed {
        int Index;
        std::vector<std::pair<std::size_t, std::size_t>> Pairs;  // (own box, obstacle box) not touching at start
        int First = -1;
    };
    // Holds only obstacles with at least one pair left to test. First stays -1 until a pair
    // overlaps, and after that the obstacle is not tested again.
    std::vector<Followed> followed;
    for (std::size_t o = 0; o < obstacles.size(); ++o) {
        const Obstacle& obstacle = obstacles[o];
        if (obstacle.Car == self || !swept.Overlaps(obstacle.Bounds)) continue;
        Followed f{static_cast<int>(o), {}, -1};
        for (std::size_t a = 0; a < shape.size(); ++a)
            for (std::size_t b = 0; b < obstacle.Boxes->size(); ++b) {
                const BoardLayout::Box& theirs = (*obstacle.Shape)[b];
                if (!shape[a].IsTrigger && !theirs.IsTrigger) continue;
                if (!IsCarOrTunnel(theirs.Tag)) continue;
                // Dropped per pair, not per obstacle: if box 0 starts inside a neighbour's box 0,
                // that pair is silent, yet box 0 can still report a touch with the neighbour's box
                // 1.
                if (Engine::Geometry::Overlap(startBoxes[a], (*obstacle.Boxes)[b])) continue;
                f.Pairs.emplace_back(a, b);
            }
        if (!f.Pairs.empty()) followed.push_back(std::move(f));
    }

    DriveResult result;
    Engine::Vector3 position = start;
    std::vector<Obb> boxes;
    for (int step = 1; step <= maxSteps && result.EdgeStep < 0; ++step) {
        // Adding one step at a time keeps the rounding that builds up in a car moved this way.
        // Computing start + forward * distance could differ slightly and shift a grazing contact
        // to another step.
        position = position + forward * stepLength;
        boxes = Place(shape, position, rotation);
        // Against an edge any box of the car counts, trigger or solid. One hit is enough, and the
        // outer condition stops the walk over the edges once EdgeStep is set.
        for (std::size_t e = 0; e < layout.Edges.size() && result.EdgeStep < 0; ++e)
            for (std::size_t a = 0; a < shape.size(); ++a)
                if (!edgeAtStart[e][a] && Engine::Geometry::Overlap(boxes[a], layout.Edges[e].Box)) {
                    result.EdgeStep = step;
                    break;
                }
        // An edge touched in this step is delivered before anything else this step touches.
        if (result.EdgeStep >= 0) break;
        for (Followed& f : followed) {
            if (f.First >= 0) continue;
            for (const auto& [a, b] : f.Pairs)
                if (Engine::Geometry::Overlap(boxes[a], (*obstacles[static_cast<std::size_t>(f.Index)].Boxes)[b])) {
                    f.First = step;
                    break;
                }
        }
    }
    // Contacts come out in obstacle order, not in the order of touching; the step tells which came
    // first.
    for (const Followed& f : followed)
        if (f.First >= 0) result.Contacts.emplace_back(f.Index, f.First);
    return result;
}

}  // namespace

BoardModel BoardModel::Build(const LevelConfig& level, const BoardLayout& layout) {
    // The limits are tested before any entry is parsed, so an oversized level fails with its size
    // and not with a text error.
    if (level.CarDatas.size() > static_cast<std::size_t>(kMaxLotCars))
        throw std::runtime_error("CarDatas: more than " + std::to_string(kMaxLotCars) + " cars");
    if (level.TunnelDatas.size() > static_cast<std::size_t>(kMaxTunnels))
        throw std::runtime_error("TunnelDatas: more than " + std::to_string(kMaxTunnels) + " tunnels");
    Placement placement;
    for (std::size_t i = 0; i < level.CarDatas.size(); ++i) {
        const CarData& data = level.CarDatas[i];
        Placement::LotCar car;
        car.Type = data.CarType;
        car.Color = data.ColorType;
        // A parse error is rethrown with the entry's index, so bad text in the fourth car is
        // reported under "CarDatas[3]".
        try {
            car.Position = StringUtil::GetPosition(data.Position);
            car.Rotation = StringUtil::GetRotation(data.Rotation);
        } catch (const StringUtil::FormatError& e) {
            throw std::runtime_error("CarDatas[" + std::to_string(i) + "]: " + e.what());
        }
        placement.Cars.push_back(car);
    }
    for (std::size_t t = 0; t < level.TunnelDatas.size(); ++t) {
        const TunnelData& data = level.TunnelDatas[t];
        Placement::TunnelAt tunnel;
        try {
            tunnel.Position = StringUtil::GetPosition(data.Position);
            tunnel.Rotation = StringUtil::GetRotation(data.Rotation);
        } catch (const StringUtil::FormatError& e) {
            throw std::runtime_error("TunnelDatas[" + std::to_string(t) + "]: " + e.what());
        }
        tunnel.Queue = data.TunnelCars;
        placement.Tunnels.push_back(std::move(tunnel));
    }
    for (const std::int32_t entry : level.CustomerOrder)
        placement.Line.push_back(ColorMappingCustomerOderIndex::GetColorType(entry));
    // Passed on unchecked; the other Build fits it to the row.
    placement.OpenSlots = level.UnlockedParkingSlot;
    return Build(placement, layout);
}

BoardModel BoardModel::Build(const Placement& level, const BoardLayout& layout) {
    BoardModel model;
    // Checked again because a Placement can also come from a board in play, without passing
    // through the level overload.
    if (level.Cars.size() > static_cast<std::size_t>(kMaxLotCars))
        throw std::runtime_error("CarDatas: more than " + std::to_string(kMaxLotCars) + " cars");
    if (level.Tunnels.size() > static_cast<std::size_t>(kMaxTunnels))
        throw std::runtime_error("TunnelDatas: more than " + std::to_string(kMaxTunnels) + " tunnels");
    // The loops below dereference layout.Tunnel for every tunnel without asking again, so this
    // test must stay ahead of them.
    if (!level.Tunnels.empty() && !layout.Tunnel)
        throw std::runtime_error("TunnelDatas: the game has no tunnel template");

    // The type must be checked before layout.Car, which uses it as an array index. The returned
    // reference points into the layout, and a shape without boxes counts as a missing template.
    auto shapeOf = [&layout](CarType type, const std::string& field) -> const BoardLayout::CarShape& {
        if (!IsDefined(type)) throw std::runtime_error(field + ".CarType: unknown car type");
        const BoardLayout::CarShape& shape = layout.Car(type);
        if (shape.Boxes.empty())
            throw std::runtime_error(field + ".CarType: the game has no template for " + CarTypeName(type));
        return shape;
    };

    for (std::size_t i = 0; i < level.Cars.size(); ++i) {
        const Placement::LotCar& data = level.Cars[i];
        const std::string field = "CarDatas[" + std::to_string(i) + "]";
        const BoardLayout::CarShape& shape = shapeOf(data.Type, field);
        Car car;
        car.Type = data.Type;
        car.Color = data.Color;
        car.Seats = SeatCount(data.Type);
        // Lot cars are added before any tunnel car, so LotIndex equals the car number and every
        // number below LotCarCount is a lot car.
        car.LotIndex = static_cast<int>(i);
        car.Position = data.Position;
        car.Rotation = data.Rotation;
        car.Boxes = Place(shape.Boxes, car.Position, car.Rotation);
        model.Cars.push_back(std::move(car));
    }
    model.LotCarCount = static_cast<int>(model.Cars.size());

    int tunnelCars = 0;
    for (std::size_t t = 0; t < level.Tunnels.size(); ++t) {
        const Placement::TunnelAt& data = level.Tunnels[t];
        const std::string field = "TunnelDatas[" + std::to_string(t) + "]";
        const BoardLayout::TunnelShape& shape = *layout.Tunnel;
        Tunnel tunnel;
        tunnel.Position = data.Position;
        tunnel.Rotation = data.Rotation;
        tunnel.Boxes = Place(shape.Boxes, tunnel.Position, tunnel.Rotation);
        // Takes the mouth from the root frame to the world. For a tunnel at (2, 0, 0) turned half
        // a turn about y, a mouth at (0, 0, 3) lands at (2, 0, -3).
        tunnel.Mouth = tunnel.Position + tunnel.Rotation * (Engine::Vec3::One * shape.MouthPosition);
        tunnel.MouthRotation = tunnel.Rotation * shape.MouthRotation;
        const Engine::Vector3 tunnelForward = tunnel.Rotation * Engine::Vec3::Forward;
        const Engine::Vector3 mouthForward = tunnel.MouthRotation * Engine::Vec3::Forward;
        const Engine::Vector3 m = tunnel.Mouth;
        // The sum runs on over all tunnels, so the limit applies to the queues taken together.
        tunnelCars += static_cast<int>(data.Queue.size());
        if (tunnelCars > kMaxTunnelCars)
            throw std::runtime_error("TunnelDatas: more than " + std::to_string(kMaxTunnelCars) + " cars in tunnels");
        for (std::size_t j = 0; j < data.Queue.size(); ++j) {
            const TunnelData::TunnelCar& queued = data.Queue[j];
            const BoardLayout::CarShape& carShape =
                shapeOf(queued.CarType, field + ".TunnelCars[" + std::to_string(j) + "]");
            const Engine::Vector3 size = carShape.Size;
            // TunnelController: the clearance box is laid along the tunnel's forward, the car rolls from
            // under the mouth at the tunnel's depth along the mouth's forward and ends where the roll's
            // last step puts it.
            Obb clearance;
            // For a car 2 high and 4 long, a mouth at the origin and both forwards along +z, the
            // centre is (0, 1, 2): the box covers y from 0 to 2 and z from 0 to 4, with its floor
            // level with the mouth.
            clearance.Center = {m.x + tunnelForward.x * size.z * 0.5f, m.y + size.y * 0.5f,
                                m.z + tunnelForward.z * size.z * 0.5f};
            clearance.Rotation = tunnel.MouthRotation;
            clearance.HalfExtents = size * 0.5f;
            tunnel.Clearance.push_back(clearance);
            // With the same numbers the target is (0, 0, 2). The car's position stays at the
            // mouth's height, unlike the raised centre of the clearance box.
            const Engine::Vector3 target{m.x + mouthForward.x * size.z * 0.5f, m.y,
                                         m.z + mouthForward.z * size.z * 0.5f};
            const Engine::Vector3 start{m.x, m.y, tunnel.Position.z};
            Car car;
            car.Type = queued.CarType;
            car.Color = queued.ColorType;
            car.Seats = SeatCount(queued.CarType);
            car.Tunnel = static_cast<int>(t);
            car.QueueIndex = static_cast<int>(j);
            // The factor 1 stands for the finished roll. In floats start + (target - start) can
            // differ from target in the last bits, so the two are not interchangeable here.
            car.Position = start + 1.f * (target - start);
            car.Rotation = tunnel.MouthRotation;
            // Every queued car is placed as if it were already out, so the cars of one queue
            // overlap each other in the model.
            car.Boxes = Place(carShape.Boxes, car.Position, car.Rotation);
            // The size before the push is the number this car is about to get, so the two lines
            // must keep this order.
            tunnel.Queue.push_back(static_cast<int>(model.Cars.size()));
            model.Cars.push_back(std::move(car));
        }
        model.Tunnels.push_back(std::move(tunnel));
    }

    // Everything a drive can touch.
    std::vector<Obstacle> obstacles;
    for (std::size_t c = 0; c < model.Cars.size(); ++c) {
        Obstacle o;
        o.Car = static_cast<int>(c);
        o.Boxes = &model.Cars[c].Boxes;
        o.Shape = &layout.Car(model.Cars[c].Type).Boxes;
        o.Bounds = BoundsOfAll(*o.Boxes);
        obstacles.push_back(o);
    }
    for (std::size_t t = 0; t < model.Tunnels.size(); ++t) {
        Obstacle o;
        o.Tunnel = static_cast<int>(t);
        o.Boxes = &model.Tunnels[t].Boxes;
        o.Shape = &layout.Tunnel->Boxes;
        o.Bounds = BoundsOfAll(*o.Boxes);
        obstacles.push_back(o);
    }

    for (std::size_t c = 0; c < model.Cars.size(); ++c) {
        Car& car = model.Cars[c];
        // A car of a tunnel never meets the other cars of its own tunnel: they come out one at a time.
        std::vector<Obstacle> mine;
        for (const Obstacle& o : obstacles) {
            // This drops the driving car as well when it belongs to a tunnel; a lot car stays in
            // the list and is skipped inside Drive. Tunnel bodies all stay, the car's own
            // included.
            if (car.Tunnel >= 0 && o.Car >= 0 && model.Cars[static_cast<std::size_t>(o.Car)].Tunnel == car.Tunnel)
                continue;
            mine.push_back(o);
        }
        const DriveResult drive =
            Drive(layout.Car(car.Type).Boxes, car.Position, car.Rotation, layout, mine, static_cast<int>(c));
        car.EdgeStep = drive.EdgeStep;
        for (const auto& [index, step] : drive.Contacts) {
            // The index counts within mine, which can be shorter than obstacles, so it must not be
            // used on the full list.
            const Obstacle& o = mine[static_cast<std::size_t>(index)];
            // When no edge was reached, every contact of the whole drive is kept, although
            // CanEverLeave is already false for such a car.
            if (drive.EdgeStep >= 0 && step >= drive.EdgeStep) continue;
            if (o.Car >= 0) car.Blockers.push_back(o.Car);
            if (o.Tunnel >= 0) car.TunnelsInTheWay.push_back(o.Tunnel);
        }
        // Leaves the car numbers ascending, whatever order the contacts came in.
        std::sort(car.Blockers.begin(), car.Blockers.end());

        if (car.Tunnel >= 0) {
            // What stands in the clearance box on the "Touchable" layer, triggers included.
            const Obb& clearance =
                model.Tunnels[static_cast<std::size_t>(car.Tunnel)].Clearance[static_cast<std::size_t>(car.QueueIndex)];
            for (const Obstacle& o : mine) {
                bool touches = false;
                for (std::size_t b = 0; b < o.Boxes->size() && !touches; ++b)
                    touches = (*o.Shape)[b].Touchable && Engine::Geometry::Overlap(clearance, (*o.Boxes)[b]);
                if (!touches) continue;
                // A car may drive off later, so it is listed by number. A tunnel stays for good,
                // so a flag is enough, and it rules the car out in CanEverLeave.
                if (o.Car >= 0) car.MouthBlockers.push_back(o.Car);
                if (o.Tunnel >= 0) car.MouthShut = true;
            }
        }
    }

    model.Line = level.Line;
    // Clamping comes before the limit test: 12 open slots on a row of 7 become 7 and pass. The
    // throw is reached only when the row itself has more than kMaxOpenSlots slots.
    model.OpenSlots = std::clamp(level.OpenSlots, 0, layout.SlotCount);
    if (model.OpenSlots > kMaxOpenSlots)
        throw std::runtime_error("UnlockedParkingSlot: more than " + std::to_string(kMaxOpenSlots) + " open slots");
    return model;
}

// The number must be a valid index into Cars. LotIndex decides the form, as it is -1 for a car of
// a tunnel.
std::string BoardModel::NameOf(int car) const {
    const Car& c = Cars[static_cast<std::size_t>(car)];
    if (c.LotIndex >= 0) return "CarDatas[" + std::to_string(c.LotIndex) + "]";
    return "TunnelDatas[" + std::to_string(c.Tunnel) + "].TunnelCars[" + std::to_string(c.QueueIndex) + "]";
}
