// One car of the board. It waits in the lot until it is tapped, then drives straight ahead on the
// physics steps. Running into a car or a tunnel it sounds the horn, shakes the car it hit, shows one
// impact effect, vibrates and rolls back to where it stood; reaching an edge of the lot it asks the
// level manager for a route to a free slot, follows it frame by frame, parks and waits for
// passengers of its colour. When its last passenger sits down it drives to the exit and goes back
// to the object pool with its passengers.
//
// The car template carries a solid box (taps, the blocking test, being hit) on the layer "Touchable"
// with the tag "Car", a slightly smaller trigger box that reports contacts while the solid box is
// switched off, and a kinematic body. Contacts are only caught when a car's travel per physics step
// (speed x 0.02 s) stays below the length of the shortest car.
//
// A car taken back by the pool stops its routines and tweens: a recycled car never carries on with
// the drive of its previous life.
#pragma once

#include "board/BoardTypes.h"
#include "engine/Delegate.h"
#include "engine/Audio/AudioSource.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Task.h"
#include "engine/Template.h"
#include "engine/Tween.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class CustomerController;
class LevelBounding;
class ParkingSlotController;

class CarController : public Engine::Component {
public:
    enum class CarState : std::int32_t { Waiting = 0, MovingToParking = 1, Parking = 2, MovingToExit = 3 };
    enum class Direction : std::int32_t { Left = 0, Right = 1, Front = 2, Back = 3 };

    // Raised when the car has become full and starts to leave; the slot that holds it listens.
    Delegate<> ON_FULL_CUSTOMER;
    // Raised with the car when it has been given a route to a slot and starts along it.
    Delegate<CarController*> ON_MOVE_TO_PARKING_SLOT;
    // Raised by the helicopter when it lifts this car out of the lot.
    Delegate<CarController*> ON_CAR_PICKED_BY_HELICOPTER;

    // The look of the hit shake (a template may change them).
    float shakeEffectDuration = 0.2f;
    float shakeIntensity = 5.f;
    int shakeVibrato = 3;

    // What the car template sets; the builder fills it in before the car wakes.
    struct TemplateSetup {
        ::CarType CarType = ::CarType::Slot4;
        std::vector<Engine::MeshRenderer*> CarMeshRenderers;
        Engine::GameObject* FullCarRender = nullptr;
        Engine::GameObject* CutTopCarRender = nullptr;
        Engine::GameObject* ArrowObject = nullptr;
        std::vector<Engine::GameObject*> Seats;
        Engine::ParticleSystem* FxSmoke = nullptr;
        const Engine::Template* FxImpactPfb = nullptr;
        Engine::Transform* HitPoint = nullptr;
        Engine::Rigidbody* Rigidbody = nullptr;
        Engine::BoxCollider* BoxCollider = nullptr;
        float Speed = 150.f;
        // The roll back after a bump is slower than the drive, so the player sees the car back off.
        float RollBackSpeed = 0.f;  // 0: the driving speed
    };
    void Setup(const TemplateSetup& setup);
    // How far a forward drive may go without meeting anything before the car gives up and rolls back.
    static constexpr float MaxForwardDistance = 120.f;
    // The start of a drive: an edge of the lot the car already stands in and drives out through
    // gives it its route (a contact that began before the drive is not reported again).
    void TakeRouteFromEdgeAlreadyTouched();

    // ---- lifecycle
    void Awake() override;
    void OnDisable() override;
    void OnTriggerEnter(Engine::BoxCollider& other) override;

    // ---- waiting, driving out, bumping
    // Prepares a car fresh from the pool: colour and material, no passengers, seats of its size, no
    // slot, waiting in the lot.
    void Init(ColorType colorType);
    void ChangeColor();
    // The colour the body shows now.
    Engine::Vector4 BodyColor() const;
    // After a change of colour (Shuffle): the body blends from `previous` to its new colour while the
    // car gives a little hop, so the player sees which cars changed. Only the look; the colour has
    // already changed for the game.
    void ShowColorChange(const Engine::Vector4& previous);
    static constexpr float ColorChangeSeconds = 0.45f;
    void SetState(CarState carState);
    void SetMoving(bool isMoving);
    void OnTouched();
    Engine::Task<> MoveForward();
    Engine::Task<> MovingBackToOriginalPosition(Engine::Vector3 originalPosition, Engine::Quaternion originalRotation);
    // Whether a tap would end in a bump: a box the size of the car swept forward to the edge of the
    // lot meets a car or a tunnel first.
    bool IsBlocked() const;
    float CalculateMaxDetectionDistance() const;
    void BeHited(CarController* hittingCar);
    Direction GetImpactDirection(const Engine::Vector3& hitDir) const;
    void ExecuteShake(Direction direction);
    void ExecuteShake(Direction direction, float intensity, float duration, int vibrato);
    void SetParkingSlotController(ParkingSlotController* parkingSlotController);

    // ---- route, seats, leaving
    Engine::Task<> MoveToTarget(Engine::Vector3 target);
    bool IsFull() const;
    int GetRemainingCapacity() const;
    void AddCustomer(CustomerController* customerController);
    void PlaceCustomerOnSeat(CustomerController* customerController);
    void OnCustomerReached(CustomerController* customerController);

    // ---- reading
    bool IsInteractable() const { return _isInteractable && !_isMoving; }
    ::CarType GetCarType() const { return _carType; }
    ::ColorType GetColorType() const { return _colorType; }
    // Does not repaint the car: the caller calls ChangeColor.
    void SetColorType(::ColorType colorType) { _colorType = colorType; }
    CarState Car_State() const { return _carState; }
    ParkingSlotController* GetParkingSlotController() const;
    Engine::Transform* CustomerReachingPoint() const { return _hitPoint; }
    const std::vector<Engine::Ref<Engine::MeshRenderer>>& CarMeshRenderer() const { return _carMeshRenderers; }
    // Passengers assigned to the car (walking to it or seated), in order of assignment.
    std::vector<CustomerController*> Customers() const;
    int MaxCustomer() const { return _maxCustomer; }
    bool IsMoving() const { return _isMoving; }
    bool IsMovingBackToOriginalPosition() const { return _isMovingBackToOriginalPosition; }
    float Speed() const { return _speed; }
    Engine::Vector3 CarSize() const { return _carSize; }
    Engine::BoxCollider* GetBoxCollider() const { return _boxCollider.Get(); }
    Engine::GameObject* FullCarRender() const { return _fullCarRender.Get(); }
    Engine::GameObject* CutTopCarRender() const { return _cutTopCarRender.Get(); }
    Engine::GameObject* ArrowObject() const { return _arrowObject.Get(); }
    Engine::ParticleSystem* FxSmoke() const { return _fxSmoke.Get(); }
    // Which life in the pool this car is in: whoever keeps a car across frames (a tunnel, the
    // helicopter) compares it to tell the car it watched from the same object handed out again.
    int Generation() const { return _generation; }

    static const char* CarStateName(CarState state);

private:
    void StopEverything();
    void ShowIfPresent(const Engine::Ref<Engine::GameObject>& object, bool show);
    void HandleContactWhileDriving(Engine::BoxCollider& other);
    void HandleTopEdge(Engine::BoxCollider& other);
    Engine::Task<> LeaveAtExit(int generation);
    Engine::Task<> LeaveWithoutPath(int generation);
    void ReturnPassengersToPool();
    void ReturnToPool();

    // ---- set on the template
    ::CarType _carType = ::CarType::Slot4;
    std::vector<Engine::Ref<Engine::MeshRenderer>> _carMeshRenderers;
    Engine::Ref<Engine::GameObject> _fullCarRender;
    Engine::Ref<Engine::GameObject> _cutTopCarRender;
    Engine::Ref<Engine::GameObject> _arrowObject;
    std::vector<Engine::Ref<Engine::GameObject>> _seats;
    Engine::Ref<Engine::ParticleSystem> _fxSmoke;
    const Engine::Template* _fxImpactPfb = nullptr;
    Engine::Transform* _hitPoint = nullptr;  // a child of the car: lives exactly as long as the car
    Engine::Ref<Engine::Rigidbody> _rigidbody;
    Engine::Ref<Engine::BoxCollider> _boxCollider;

    // ---- state
    ::ColorType _colorType = ::ColorType::Red;
    std::vector<Engine::Ref<CustomerController>> _customers;
    CarState _carState = CarState::Waiting;
    bool _isInteractable = true;
    int _maxCustomer = 0;
    Engine::Ref<ParkingSlotController> _parkingSlotController;
    Engine::LayerMaskBits _carAndTunnelMask = 0;
    Engine::LayerMaskBits _levelPropMask = 0;
    Engine::Vector3 _carSize{0.f};
    bool _fxShowing = false;
    float _speed = 150.f;
    float _rollBackSpeed = 0.f;
    bool _isMoving = false;
    std::deque<Engine::Vector3> _movingPath;
    std::optional<Engine::CancellationSource> _moveForwardCancellation{std::in_place};
    bool _isMovingBackToOriginalPosition = false;
    Engine::Ref<Engine::AudioSource> _carEngineAudioSource;  // handed out and taken back by the sound manager
    // Counts the car's lives in the pool: a routine started in an earlier life stops at its next wait.
    int _generation = 0;
    Engine::Tween _shakeTween;
    Engine::Quaternion _shakeRestRotation{1.f, 0.f, 0.f, 0.f};  // the pose a running shake returns to
};
