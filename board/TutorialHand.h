// Level 1 teaches itself: a hand points at a car that can leave the lot now (its way out is clear,
// as Sort's choice of playable cars finds it) and bobs there until the player's first tap on a car.
// It shows again whenever level 1 is built afresh, and never on any other level.
// Depends on LevelManager, CarController, the UI kit's world canvas and the "icon_hand" picture.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"

namespace Engine {
class Canvas;
class RectTransform;
}  // namespace Engine
class CarController;
class LevelConfig;

class TutorialHand : public Engine::Component {
public:
    // The level (counted from 1) that shows the hand.
    static constexpr int TutorialLevel = 1;

    void Awake() override;
    void LateUpdate() override;

    // The car the hand points at, or none while it is hidden.
    CarController* Target() const { return _target.Get(); }
    bool IsShown() const;

private:
    void Hide();

    Engine::Ref<Engine::Canvas> _canvas;
    Engine::Ref<Engine::RectTransform> _hand;
    Engine::Ref<CarController> _target;
    const LevelConfig* _level = nullptr;
    bool _done = false;
};
