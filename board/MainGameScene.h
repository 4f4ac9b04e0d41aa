// The board scene "MainGame" and the templates it plays with, built from the layout in
// resources/Scenes/MainGame.json: the camera, the level manager with its car and tunnel containers,
// the exit point and the background container; the four edges of the lot with their routes; the
// row of parking slots with their reaching points and the VIP slot; the passenger line; the touch
// handler; the helicopter with its resting place, pulling beam and canvas with its button.
// Templates: "Prefabs/Cars/Car4", "Prefabs/Cars/Car6", "Prefabs/Cars/Car10", "Prefabs/Tunnel",
// "Prefabs/Customer", "Prefabs/Effects/CarImpact" and "Prefabs/Backgrounds/Background1..3".
//
// Car templates take their extent from the game configuration's car sizes, so the boxes that collide
// are exactly the boxes the tunnels' clearance test and the blocking test assume.
#pragma once

#include "engine/Resources.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Engine {
class World;
}

class MainGameScene {
public:
    static constexpr const char* SceneName = "MainGame";
    static constexpr const char* LayoutPath = "Scenes/MainGame";
    static constexpr const char* ImpactEffectPath = "Prefabs/Effects/CarImpact";
    static constexpr const char* TunnelPath = "Prefabs/Tunnel";

    // Registers the board templates and the scene with `world`. False, with `error` naming the file and
    // the field, when the layout cannot be read; nothing is registered then.
    static bool Register(Engine::World& world, Engine::LoadError* error = nullptr);
    // Registers (if needed) and loads the scene additively; false when the layout cannot be read.
    static bool Load(Engine::World& world, Engine::LoadError* error = nullptr);
};
