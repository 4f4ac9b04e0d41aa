// One passenger: a flat picture standing in the line beside the slots. Its picture follows its
// colour, state and facing. It breathes while it waits, waddles while it walks, walks from the line
// to a parked car of its colour in three straight legs (out of the line to the depth of the slot's
// customer point, along to that point, then to the car's door) and sits down on a seat of that car.
// Hidden passengers (far back in the line) neither animate nor walk: they are placed at once.
#pragma once

#include "board/BoardTypes.h"
#include "board/CustomerConfig.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Task.h"
#include "engine/Tween.h"

#include <memory>

class CarController;

class CustomerController : public Engine::Component {
public:
    // Scene building: the pictures and walking speed, and the picture object (a child of the root).
    void Setup(std::shared_ptr<const CustomerConfig> customerConfig, Engine::SpriteRenderer* customerSprite);

    void LateUpdate() override;

    void SetVisible(bool isVisible);
    void SetState(CustomerState state);
    void SetStateWithFacingDirection(CustomerState state, CustomerFacingDirection facingDirection);
    void SetFacingDirection(CustomerFacingDirection facingDirection);
    // A passenger just created for line place `index` (which is also its place in the level's order).
    void SpawnInWaitingLine(ColorType colorType, int index);
    // The passenger's own x and y with the depth (z) of the point.
    Engine::Vector3 GetLineExitPosition(const Engine::Vector3& parkingSlotReachingPoint) const;
    Engine::Task<> MoveToCar(Engine::Ref<CarController> carController);
    // A straight walk to `pos` in `time` seconds (time 0 or less: at the walking speed).
    Engine::Task<> MoveToPosition(Engine::Vector3 pos, float time);
    void StartIdleAnimation();
    void StopIdleAnimation();
    void StartMovingAnimation();
    void StopMovingAnimation();

    bool IsVisible() const { return _isVisible; }
    CustomerState GetCustomerState() const { return _customerState; }
    ::ColorType GetColorType() const { return _colorType; }
    CustomerFacingDirection FacingDirection() const { return _facingDirection; }
    // Its place in the level's passenger order.
    int OrderIndex() const { return _orderIndex; }
    Engine::SpriteRenderer* CustomerSprite() const { return _customerSprite.Get(); }
    float Speed() const;
    bool IsIdleAnimating() const { return idleTween.IsActive(); }
    bool IsMovingAnimating() const { return movingTween.IsActive(); }

private:
    void KeepFacingCamera();

    std::shared_ptr<const CustomerConfig> _customerConfig;
    Engine::Ref<Engine::SpriteRenderer> _customerSprite;
    Engine::Vector3 _defaultRotationAngle{60.f, 0.f, 0.f};
    ::ColorType _colorType = ::ColorType::Red;
    CustomerState _customerState = CustomerState::Waiting;
    CustomerFacingDirection _facingDirection = CustomerFacingDirection::Left;
    bool _isVisible = false;
    Engine::Tween idleTween;
    Engine::Tween movingTween;
    int _orderIndex = -1;
    bool _ticking = false;  // per-frame work only while seated
};
