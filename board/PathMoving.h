// One route from an edge of the lot toward the parking slots: where it begins and the points a car
// drives through afterwards, in driving order. Points are scene objects so routes are laid out in
// the scene like everything else.
#pragma once

#include "engine/GameObject.h"
#include "engine/Object.h"

#include <vector>

struct PathMoving {
    Engine::Ref<Engine::GameObject> StartPoint;
    std::vector<Engine::Ref<Engine::GameObject>> NextPoints;
};
