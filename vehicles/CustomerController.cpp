/*
 * Drives one passenger through waiting, walking to a car and sitting in it. SetState fixes the
 * scale, stops the breathing and decides whether the late update runs, while
 * SetStateWithFacingDirection also picks the picture. MoveToCar is the main path: it changes the
 * state, claims a place in the car, then awaits MoveToPosition leg by leg before seating the
 * passenger and telling the car. The two tween handles are separate, and the visible flag is
 * tested when an animation or a walk starts, so visibility has to be set beforehand.
 */
#include "vehicles/CustomerController.h"

#include "board/BoardEvents.h"
#include "board/ParkingSlotController.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "vehicles/CarController.h"
#include "vehicles/CharacterAnim.h"

#include <algorithm>

void CustomerController::Setup(std::shared_ptr<const CustomerConfig> customerConfig,
                               Engine::SpriteRenderer* customerSprite) {
    _customerConfig = std::move(customerConfig);
    _customerSprite = customerSprite;
}

// MoveToPosition divides by this, so a configured speed must be above zero; 5 stands in while
// there is no config.
float CustomerController::Speed() const { return _customerConfig ? _customerConfig->CustomerSpeed : 5.f; }

void CustomerController::LateUpdate() {
    // Only while sitting: the car turns and shakes beneath the passenger (routines and tweens run
    // before the late update), the picture must keep facing the camera when the frame is drawn.
    KeepFacingCamera();
}

void CustomerController::KeepFacingCamera() {
    // Sets the world rotation, not the local one, so whatever turn the parents have is cancelled
    // out.
    if (Engine::SpriteRenderer* sprite = _customerSprite.Get())
        sprite->GetTransform().SetRotation(Engine::Math::Euler(_defaultRotationAngle));
}

void CustomerController::SetVisible(bool isVisible) {
    _isVisible = isVisible;
    // Only the renderer is switched here; running tweens are left alone.
    if (Engine::SpriteRenderer* sprite = _customerSprite.Get()) sprite->SetEnabled(isVisible);
}

void CustomerController::SetState(CustomerState state) {
    _customerState = state;
    Engine::Transform& t = GetTransform();
    switch (state) {
        case CustomerState::Waiting:
            t.SetLocalScale(Engine::Vec3::One);
            break;
        case CustomerState::MovingToCar:
            // The breathing drives the same scale, so it has to be killed before the scale is set,
            // or its next step would overwrite the value.
            StopIdleAnimation();
            t.SetLocalScale(Engine::Vec3::One);
            break;
        case CustomerState::SittingOnCar:
            StopIdleAnimation();
            t.SetLocalScale(Engine::Vector3{1.25f});
            break;
    }
    const bool sitting = state == CustomerState::SittingOnCar;
    // Ticks are changed only on sitting down or getting up, so repeated calls with the same state
    // cost nothing.
    if (sitting != _ticking) {
        _ticking = sitting;
        SetTicks(sitting ? Engine::TickLateUpdate : Engine::TickNone);
    }
}

void CustomerController::SetStateWithFacingDirection(CustomerState state, CustomerFacingDirection facingDirection) {
    SetState(state);
    _facingDirection = facingDirection;
    // A walking passenger keeps the picture it had while waiting.
    if (state == CustomerState::MovingToCar) return;
    const std::string sprite = _customerConfig ? _customerConfig->GetSprite(_colorType, state, facingDirection) : std::string();
    if (sprite.empty()) {
        Engine::Log::Info("CustomerSpriteData not found for " + ColorTypeName(_colorType));
        return;
    }
    if (Engine::SpriteRenderer* renderer = _customerSprite.Get()) renderer->SetSprite(sprite);
}

void CustomerController::SetFacingDirection(CustomerFacingDirection facingDirection) {
    SetStateWithFacingDirection(_customerState, facingDirection);
}

void CustomerController::SpawnInWaitingLine(ColorType colorType, int index) {
    _colorType = colorType;
    _orderIndex = index;
    // The state and facing stay as they were; the call is made to fetch the picture again for the
    // colour just stored.
    SetStateWithFacingDirection(_customerState, _facingDirection);
    // The head of the line is drawn over the passenger behind it.
    if (Engine::SpriteRenderer* sprite = _customerSprite.Get()) sprite->SortingOrder = 999 - index;
    // Breathing starts only if the passenger was made visible before this call.
    if (_isVisible) StartIdleAnimation();
    KeepFacingCamera();
}

Engine::Vector3 CustomerController::GetLineExitPosition(const Engine::Vector3& parkingSlotReachingPoint) const {
    const Engine::Vector3 p = GetTransform().Position();
    return {p.x, p.y, parkingSlotReachingPoint.z};
}

void CustomerController::StartIdleAnimation() {
    if (!_isVisible) return;
    if (idleTween.IsActive()) idleTween.Kill();
    idleTween = CharacterAnim::Breathe(GetTransform());
}

void CustomerController::StopIdleAnimation() {
    if (idleTween.IsActive()) idleTween.Kill();
    idleTween = Engine::Tween();
}

void CustomerController::StartMovingAnimation() {
    if (!_isVisible) return;
    if (movingTween.IsActive()) movingTween.Kill();
    // The tween starts from the current rotation, so beginning at +10 degrees makes the swing to
    // -10 and back even on both sides, 0.2 s each way.
    GetTransform().SetRotation(Engine::Math::Euler(0.f, 10.f, 0.f));
    Engine::Sequence waddle = Engine::Tweens::NewSequence();
    waddle.Append(Engine::Tweens::Rotate(GetTransform(), Engine::Vector3{0.f, -10.f, 0.f}, 0.2f)
                      .SetEase(Engine::Ease::InOutSine));
    waddle.SetLoops(-1, Engine::LoopType::Yoyo);
    movingTween = waddle;
}

void CustomerController::StopMovingAnimation() {
    if (movingTween.IsActive()) movingTween.Kill();
    movingTween = Engine::Tween();
}

Engine::Task<> CustomerController::MoveToPosition(Engine::Vector3 pos, float time) {
    if (_customerState == CustomerState::Waiting) StopIdleAnimation();
    Engine::Transform& t = GetTransform();
    // A hidden passenger arrives without waiting for a frame, so the awaiting caller goes straight
    // on.
    if (!_isVisible) {
        t.SetPosition(pos);
        if (_customerState == CustomerState::Waiting) StartIdleAnimation();
        co_return;
    }
    // At the fallback speed of 5, a distance of 10 takes 2 s. If the passenger already stands at
    // the target the time stays 0 and the loop below is skipped.
    if (time <= 0.f) time = Engine::Math::Distance(t.Position(), pos) / Speed();
    const Engine::Vector3 start = t.Position();
    float elapsed = 0.f;
    while (elapsed < time) {
        elapsed += Engine::Time::DeltaTime();
        t.SetPosition(Engine::Math::Lerp(start, pos, elapsed / time));
        co_await Engine::NextFrame();
    }
    // The last frame usually carries elapsed past time, so the exact target is set once more.
    t.SetPosition(pos);
    if (_customerState == CustomerState::Waiting) StartIdleAnimation();
}

Engine::Task<> CustomerController::MoveToCar(Engine::Ref<CarController> carController) {
    CarController* car = carController.Get();
    if (!car) co_return;
    // Leaving Waiting first matters: MoveToPosition restarts the breathing of a passenger that is
    // still Waiting.
    SetState(CustomerState::MovingToCar);
    // The car learns of the passenger before the walk begins, not on arrival.
    car->AddCustomer(this);
    StartMovingAnimation();
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnPassengerSent(*this, _orderIndex, _colorType, *car); });

    const ParkingSlotController* slot = car->GetParkingSlotController();
    const Engine::Transform* slotPoint = slot ? slot->CustomerReachingPoint() : nullptr;
    if (slotPoint) {
        const Engine::Vector3 point = slotPoint->Position();
        // From (4, 0, 9) with the slot's point at (1, 0, 5), the first leg ends at (4, 0, 5) and
        // the second at (1, 0, 5).
        co_await MoveToPosition(GetLineExitPosition(point), 0.f);
        co_await MoveToPosition(point, 0.f);
    }
    // The walk spans many frames and the car may be gone by now, so the raw pointer is fetched
    // again.
    car = carController.Get();
    if (!car) co_return;
    if (const Engine::Transform* door = car->CustomerReachingPoint()) {
        const Engine::Vector3 d = door->Position();
        co_await MoveToPosition(Engine::Vector3{d.x, GetTransform().Position().y, d.z}, 0.f);
    }
    StopMovingAnimation();
    SetStateWithFacingDirection(CustomerState::SittingOnCar, CustomerFacingDirection::Backward);
    // Told last, so the car finds the passenger already in its seated state and picture.
    if (CarController* reached = carController.Get()) reached->OnCustomerReached(this);
}
