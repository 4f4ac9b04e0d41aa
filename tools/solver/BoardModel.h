// The abstract board of one level, for the solver and the level checks: every car (those standing
// in the lot and those queued in tunnels), where it stands, what its forward drive runs into, and
// what keeps a tunnel from letting its next car out.
//
// Geometry is the game's: the colliders of the car and tunnel templates (BoardLayout) placed as the
// level manager and the tunnels place them, and a forward drive replayed physics step by physics step
// as CarController::MoveForward moves the car, with the engine's box overlap deciding contacts exactly
// as the physics step does: a pair of colliders touches when one of them is a trigger, a pair already
// touching where the drive starts is never reported, and in the step that first touches an edge the
// edge is reported before any car or tunnel (the edges' colliders are made first, and contacts of a
// step are delivered in the colliders' creation order). So a car leaves the lot when its drive touches
// an edge no later than anything tagged "Car" or "Tunnel" that still stands there.
//
// Cars are numbered: the lot's cars first in CarDatas order, then each tunnel's queue in order.
// Colours are the authored ones; the game's remapping is a one-to-one renaming of the colours of the
// level's ColorMapping and changes nothing in play, as long as every colour the level uses is a key
// of ColorMapping (the level checks insist on it).
#pragma once

#include "board/BoardTypes.h"
#include "board/LevelConfig.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "tools/solver/BoardLayout.h"

#include <string>
#include <vector>

class BoardModel {
public:
    // Kept small so that a state of the search fits in a few words, and never below what the game
    // plays (LevelLimits): a level the game builds is one the checks can look at. Cars of the lot are
    // bits of one word; tunnel cars are counted per tunnel, so only the blocker sets grow with them.
    static constexpr int kMaxLotCars = 64;
    static constexpr int kMaxTunnels = 8;
    static constexpr int kMaxTunnelCars = static_cast<int>(LevelLimits::MaxTunnels * LevelLimits::MaxTunnelCars);
    static constexpr int kMaxOpenSlots = 8;
    static_assert(kMaxLotCars >= static_cast<int>(LevelLimits::MaxLotCars));
    static_assert(kMaxTunnels >= static_cast<int>(LevelLimits::MaxTunnels));
    static_assert(LevelLimits::MaxTunnelCars < 128, "a tunnel's released count is 7 bits of the state");
    static_assert(LevelLimits::MaxPassengers <= 0xffff, "the head of the line is 16 bits of the state");

    struct Car {
        CarType Type = CarType::Slot4;
        ColorType Color = ColorType::Red;
        int Seats = 0;
        int LotIndex = -1;  // index in CarDatas, or -1 for a car of a tunnel
        int Tunnel = -1;    // the tunnel and place in its queue, for a car of a tunnel
        int QueueIndex = -1;
        Engine::Vector3 Position{0.f};
        Engine::Quaternion Rotation{1.f, 0.f, 0.f, 0.f};
        std::vector<Engine::Geometry::Obb> Boxes;  // placed colliders, as BoardLayout::CarShape::Boxes
        // Physics steps of the forward drive until it touches an edge; -1 when it never does.
        int EdgeStep = -1;
        // Cars whose boxes the drive touches before the edge: each one must have left first.
        std::vector<int> Blockers;
        // Tunnels in the way: the car can never leave.
        std::vector<int> TunnelsInTheWay;
        // For a car of a tunnel: cars standing in the box the tunnel keeps clear in front of its mouth
        // for this car, and whether something that never leaves (a tunnel) stands there.
        std::vector<int> MouthBlockers;
        bool MouthShut = false;

        bool CanEverLeave() const { return EdgeStep >= 0 && TunnelsInTheWay.empty() && !MouthShut; }
    };

    struct Tunnel {
        Engine::Vector3 Position{0.f};
        Engine::Quaternion Rotation{1.f, 0.f, 0.f, 0.f};
        std::vector<Engine::Geometry::Obb> Boxes;
        Engine::Vector3 Mouth{0.f};
        Engine::Quaternion MouthRotation{1.f, 0.f, 0.f, 0.f};
        std::vector<int> Queue;  // car numbers, first out first
        // The box kept clear in front of the mouth before the queue's car of that place comes out.
        std::vector<Engine::Geometry::Obb> Clearance;
    };

    std::vector<Car> Cars;
    std::vector<Tunnel> Tunnels;
    int LotCarCount = 0;
    std::vector<ColorType> Line;  // the passenger line from its head
    int OpenSlots = 0;

    // A board laid out in world terms: the cars standing in the lot, the tunnels with the cars still
    // queued in them, the line from its head (colours as the cars show them), the open slots.
    struct Placement {
        struct LotCar {
            CarType Type = CarType::Slot4;
            ColorType Color = ColorType::Red;
            Engine::Vector3 Position{0.f};
            Engine::Quaternion Rotation{1.f, 0.f, 0.f, 0.f};
            bool operator==(const LotCar&) const = default;
        };
        struct TunnelAt {
            Engine::Vector3 Position{0.f};
            Engine::Quaternion Rotation{1.f, 0.f, 0.f, 0.f};
            std::vector<TunnelData::TunnelCar> Queue;  // first out first
            bool operator==(const TunnelAt&) const = default;
        };
        std::vector<LotCar> Cars;
        std::vector<TunnelAt> Tunnels;
        std::vector<ColorType> Line;
        int OpenSlots = 0;
        bool operator==(const Placement&) const = default;
    };
    // The model of a placed board (a board in play, taken as it stands). Throws as Build does.
    static BoardModel Build(const Placement& placement, const BoardLayout& layout);

    // Builds the model of a level that LevelConfig::Validate accepts. Throws std::runtime_error when
    // the level is beyond the model's size limits, uses a car size the game has no template for, has
    // tunnels while the game has no tunnel template, or (for an unvalidated level) text that is not
    // a position.
    static BoardModel Build(const LevelConfig& level, const BoardLayout& layout);

    // "CarDatas[3]" or "TunnelDatas[1].TunnelCars[0]".
    std::string NameOf(int car) const;
};
