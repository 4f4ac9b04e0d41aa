// A trigger volume along one edge of the lot (tag "LevelBound", layer "LevelProp"). A car that drives
// out of the lot enters it and asks the level manager for a route to a slot from this edge.
// Only the top edge matters beyond that: a car crossing it on its way to a slot opens its roof.
#pragma once

#include "board/PathMoving.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Physics.h"

#include <cstdint>
#include <utility>
#include <vector>

class LevelBounding : public Engine::Component {
public:
    enum class BoundingType : std::int32_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };

    void Awake() override;
    // Scene building: which edge this is and its routes.
    void Setup(BoundingType boundType, std::vector<PathMoving> pathMovings) {
        _boundType = boundType;
        _pathMovings = std::move(pathMovings);
    }

    BoundingType BoundType() const { return _boundType; }
    const std::vector<PathMoving>& PathMovings() const { return _pathMovings; }
    Engine::BoxCollider* BoundBoxCollider() const { return _boundBoxCollider.Get(); }

private:
    BoundingType _boundType = BoundingType::Top;
    std::vector<PathMoving> _pathMovings;
    Engine::Ref<Engine::BoxCollider> _boundBoxCollider;
};
