// The helicopter of the board scene. At rest it hovers over its resting place, bobbing, with its rotor
// spinning and its button shown; the button starts the Helicopter power-up, spending one helicopter
// from the player's stock or, with none left, showing a rewarded advert. On a mission it flies to the
// car the player chose, pulls it up, carries it to the VIP slot, turns it to the slot's angle, lowers
// it in and flies home while the level manager fills the car (LevelManager::PerformHelicopterFeature).
//
// The helicopter's canvas. The UI kit has screen-space canvases only, so the helicopter's "own
// canvas" is a root screen-space canvas of the board scene ("HelicopterCanvas") holding the button,
// and the helicopter keeps the button over itself: every late update it places the button at its own
// screen point (Camera::WorldToScreenPoint of the main camera, in the canvas's units) plus a fixed
// offset. Showing or hiding the canvas shows or hides that object. The button takes presses through
// the event system before the board does, like every control.
//
// The stick point keeps level whatever the tilt of the body (the helicopter rests tilted towards the
// camera and levels out during the first second of a flight), so the car hangs level, as a car on a
// cable would, and only its turn to the slot's angle changes how it hangs.
//
// A flight belongs to one car in one life: when the pool takes the car back (the level is rebuilt),
// the flight ends at its next frame and the helicopter flies home. A new mission cuts short a flight
// home that is still running.
//
// Depends on the level manager, the car, the VIP parking slot, the player model (helicopter stock), the
// ad mediation and analytics wrappers, the play screen's message box and the UI kit. Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Ui/Button.h"

#include <utility>
#include <vector>

class CarController;
class IScreenPlay;
class ParkingSlotController;

class HelicopterController : public Engine::Component {
public:
    // What the board scene sets.
    struct SceneSetup {
        Engine::GameObject* StartPoint = nullptr;
        Engine::GameObject* CarStickPoint = nullptr;
        Engine::GameObject* RotateModel = nullptr;
        Engine::GameObject* FacingModel = nullptr;
        std::vector<Engine::GameObject*> HelicopterModels;
        float Speed = 24.f;
        float FlyHeight = 6.f;
        Engine::GameObject* Canvas = nullptr;
        Engine::Button* WatchAdButton = nullptr;
        Engine::GameObject* PullingVFX = nullptr;
        float HoverAmplitude = 5.5f;
        float HoverFrequency = 1.f;
        // Where the button sits relative to the helicopter's screen point, in canvas units.
        Engine::Vector2 ButtonOffset{0.f, 0.f};
    };
    void Setup(const SceneSetup& setup);

    // ---- lifecycle
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // ---- the flight
    // Carries the car to the VIP slot; finishes once the car stands in it, while the helicopter flies home.
    Engine::Task<> MoveCarToVIPParkingSlot(Engine::Ref<CarController> carController,
                                           Engine::Ref<ParkingSlotController> vipParkingSlotController);
    Engine::Task<> PullingCarToHelicopter(Engine::Ref<CarController> carController);
    Engine::Task<> RotateToDirection(Engine::Ref<CarController> carController, Engine::Quaternion targetRotation);
    Engine::Task<> DropCarToParkingSlot(Engine::Ref<CarController> carController,
                                        Engine::Ref<ParkingSlotController> parkingSlotController);
    Engine::Task<> MoveToPosition(Engine::Vector3 targetPosition, bool rotateToDirection);
    Engine::Task<> SetModelsScaleAndRotation(Engine::Vector3 targetScale, Engine::Vector3 targetAngle, float duration);

    // ---- the button
    void SetCanvasActive(bool isActive);
    void OnWatchAdButtonClicked();
    // Hides the canvas and runs the power-up with the button locked.
    void PerformHelicopterFeature();

    // ---- reading
    bool IsMoving() const { return _isMoving; }
    bool ShouldUseAds() const { return _shouldUseAds; }
    bool IsCanvasActive() const;
    float FlySpeed() const { return _speed; }
    float FlyHeight() const { return _flyHeight; }
    Engine::Transform* CarStickPoint() const;
    Engine::Transform* StartPoint() const;
    Engine::Button* WatchAdButton() const { return _watchAdButton.Get(); }
    Engine::GameObject* PullingVFX() const { return _pullingVFX.Get(); }

    // Rotor speed, degrees per second.
    float speedRotate = 100.f;

private:
    // The play screen when it is registered, else null.
    static IScreenPlay* _screenPlay();
    Engine::Task<> RunFeatureWithButtonLocked();
    Engine::Task<> FlyAway(Engine::Vector3 dropPoint, int flight);
    // The car is still the one the flight picked up (the pool has not handed it out again).
    static bool IsSameCar(const Engine::Ref<CarController>& car, int life);
    void RecordModelScales();
    void KeepCarStickPointLevel();
    void PlaceButtonOverHelicopter();

    // ---- set in the scene
    Engine::Ref<Engine::GameObject> _startPoint;
    Engine::Ref<Engine::GameObject> _carStickPoint;
    Engine::Ref<Engine::GameObject> _rotateModel;
    Engine::Ref<Engine::GameObject> _facingModel;
    std::vector<Engine::Ref<Engine::GameObject>> _helicopterModels;
    float _speed = 24.f;
    float _flyHeight = 6.f;
    Engine::Ref<Engine::GameObject> _canvas;
    Engine::Ref<Engine::Button> _watchAdButton;
    Engine::Ref<Engine::GameObject> _pullingVFX;
    Engine::Vector2 _buttonOffset{0.f, 0.f};

    // ---- state
    bool _shouldUseAds = false;
    std::vector<std::pair<Engine::Ref<Engine::GameObject>, Engine::Vector3>> _originalModelLocalScale;
    float _rotationSpeed = 30.f;
    float _hoverAmplitude = 5.5f;
    float _hoverFrequency = 1.f;
    Engine::Vector3 _originalPosition{0.f};
    bool _isMoving = false;
    // Counts missions: a flight home or a model change of an earlier mission stops when a new one starts.
    int _flight = 0;
};
