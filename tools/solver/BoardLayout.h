// What the level tools need to know about the board scene and its templates, taken from the game
// itself so that the model cannot drift from what the board builds:
//   - from the scene layout asset (resources/Scenes/MainGame.json): the lot's rectangle, the edge
//     volumes a car must touch to leave, how many slots the row holds, and the longest walk from the
//     head of the line to a parked car (a slot frees only once its car's last passenger is aboard, so
//     a script waits that long before it needs the slot again);
//   - from the registered templates, built once in a private world: every collider of each car size
//     and of the tunnel (where it sits, whether it is a trigger, its tag and layer) and the tunnel's
//     mouth, plus the cars' speed (the length of one physics step of a forward drive).
#pragma once

#include "board/BoardTypes.h"
#include "engine/Geometry.h"
#include "engine/Math.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct BoardLayout {
    // One collider of a template, in the frame of the template's root object.
    struct Box {
        Engine::Vector3 Center{0.f};
        Engine::Quaternion Rotation{1.f, 0.f, 0.f, 0.f};
        Engine::Vector3 HalfExtents{0.5f};
        bool IsTrigger = false;
        // The car's solid box, which the car switches off once it has a slot.
        bool SolidOfCar = false;
        // On the "Touchable" layer, which the tunnels' clearance test looks at.
        bool Touchable = false;
        std::string Tag;  // of the collider's object: "Car", "Tunnel", ...

        // The box of a template placed at `position` and `rotation`, as the engine computes it.
        Engine::Geometry::Obb At(const Engine::Vector3& position, const Engine::Quaternion& rotation) const;
    };
    struct CarShape {
        Engine::Vector3 Size{0.f};  // the configured extent (x across, y up, z along)
        std::vector<Box> Boxes;
    };
    struct TunnelShape {
        std::vector<Box> Boxes;
        Engine::Vector3 MouthPosition{0.f};  // root frame
        Engine::Quaternion MouthRotation{1.f, 0.f, 0.f, 0.f};
    };
    struct Edge {
        std::string Name;
        Engine::Geometry::Obb Box;
    };

    float LotMinX = -5.f, LotMaxX = 5.f, LotMinZ = -9.f, LotMaxZ = 3.f;
    std::vector<Edge> Edges;
    int SlotCount = 7;
    float CarSpeed = 25.f;
    float PhysicsStep = 0.02f;
    std::array<CarShape, 3> Cars;       // by CarType
    std::optional<TunnelShape> Tunnel;  // none while the game has no tunnel template
    // Seconds from a passenger leaving the head of the line until it sits in the farthest slot's car.
    float LongestBoardingWalk = 3.f;
    // The same for each slot of the row, in slot order (the open slots are the first ones, the
    // nearest to the head of the line).
    std::vector<float> BoardingWalk;

    // The walk to slot `slot`; the longest when the row does not list it.
    float BoardingWalkTo(int slot) const {
        return slot >= 0 && static_cast<std::size_t>(slot) < BoardingWalk.size()
                   ? BoardingWalk[static_cast<std::size_t>(slot)]
                   : LongestBoardingWalk;
    }

    const CarShape& Car(CarType type) const { return Cars[static_cast<std::size_t>(type)]; }

    // The layout of the running resources and game; nullopt with `error` naming the file and field.
    // Built once per process and shared (the templates do not change while a tool runs).
    static const BoardLayout* Shared(std::string* error = nullptr);
    static std::optional<BoardLayout> Load(std::string* error = nullptr);
};
