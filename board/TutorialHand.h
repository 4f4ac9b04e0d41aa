// Level 1 teaches itself: a hand points at a car that can leave the lot now (its way out is clear,
// as Sort's choice of playable cars finds it) and bobs there until the player's first tap on a car.
// It shows again whenever level 1 is built afresh, and never on any other level.
// On any level a hint (the play screen's Hint button) points it at the car the hint chose, until that
// car is tapped, another car moves, or the level is built anew.
// Depends on LevelManager, CarController, the UI kit's world canvas and the "icon_hand" picture.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"

namespace Engine {
class Canvas;
class RectTransform;
}  // namespace Engine
class CarController;
struct LevelConfig;

class TutorialHand : public Engine::Component {
public:
    // The level (counted from 1) that shows the hand.
    static constexpr int TutorialLevel = 1;

    void Awake() override;
    void LateUpdate() override;

    // The car the hand points at, or none while it is hidden.
    CarController* Target() const { return _target.Get(); }
    bool IsShown() const;
    // The hand of the board in play, if any.
    static TutorialHand* Instance();
    // Points at `car` for a hint (see above); nullptr takes a hint's hand away.
    void PointAt(CarController* car);
    CarController* HintTarget() const { return _hint.Get(); }

private:
    void Hide();

    Engine::Ref<Engine::Canvas> _canvas;
    Engine::Ref<Engine::RectTransform> _hand;
    bool ShowHint();
    void ShowAt(const CarController& car);

    Engine::Ref<CarController> _target;
    Engine::Ref<CarController> _hint;
    int _hintGeneration = 0;
    const LevelConfig* _hintLevel = nullptr;
    const LevelConfig* _level = nullptr;
    bool _done = false;
};
