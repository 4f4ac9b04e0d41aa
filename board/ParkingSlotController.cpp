/*
 * Keeps the lock and occupancy state of one slot, and reports every change of it to the board
 * listeners through Changed. OnCarParked subscribes to the car's full event; that event runs
 * CarFullCustomer, which updates the level's progress and then frees the slot through
 * OnCarUnParked. A tap on a locked slot leads through a rewarded video to Unlock.
 */
#include "board/ParkingSlotController.h"

#include "board/BoardEvents.h"
#include "board/GameAccess.h"
#include "board/LevelManager.h"
#include "vehicles/CarController.h"

#include <string>

void ParkingSlotController::Setup(Engine::GameObject* carReachingPoint, Engine::GameObject* customerReachingPoint,
                                  Engine::MeshRenderer* meshRenderer,
                                  std::shared_ptr<const Engine::Material> unlockedMaterial,
                                  std::shared_ptr<const Engine::Material> lockedMaterial,
                                  Engine::GameObject* lockMarks) {
    _lockMarks = lockMarks;
    _carReachingPoint = carReachingPoint;
    _customerReachingPoint = customerReachingPoint;
    _meshRenderer = meshRenderer;
    _unlcokedMaterial = std::move(unlockedMaterial);
    _lockedMaterial = std::move(lockedMaterial);
}

// Null when the point was not set or no longer exists, so callers must check before using it.
Engine::Transform* ParkingSlotController::CarReachingPoint() const {
    Engine::GameObject* point = _carReachingPoint.Get();
    return point ? &point->GetTransform() : nullptr;
}

Engine::Transform* ParkingSlotController::CustomerReachingPoint() const {
    Engine::GameObject* point = _customerReachingPoint.Get();
    return point ? &point->GetTransform() : nullptr;
}

// Called last in each state change, because listeners receive the slot itself and read its fields
// at that moment.
void ParkingSlotController::Changed() const {
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnSlotChanged(*this); });
}

void ParkingSlotController::Init(bool unlocked) {
    isUnlocked = unlocked;
    SetLockIcon();
    isOccupied = false;
    Changed();
}

void ParkingSlotController::SetLockIcon() {
    if (Engine::MeshRenderer* renderer = _meshRenderer.Get())
        renderer->SetMaterial(isUnlocked ? _unlcokedMaterial : _lockedMaterial);
    // The marks are optional in Setup, so a slot without them shows its lock by material alone.
    if (Engine::GameObject* marks = _lockMarks.Get()) marks->SetActive(!isUnlocked);
}

void ParkingSlotController::OnCarParked(CarController* car) {
    if (!car) return;
    // A slot listens to one car at a time.
    if (CarController* previous = carController.Get()) previous->ON_FULL_CUSTOMER.Remove(_fullCustomerSubscription);
    carController = car;
    isOccupied = true;
    // The callback holds a Ref instead of `this`: the car may raise its event after the slot is
    // gone, and then nothing happens.
    const Engine::Ref<ParkingSlotController> self(this);
    _fullCustomerSubscription = car->ON_FULL_CUSTOMER.Add([self] {
        if (ParkingSlotController* slot = self.Get()) slot->CarFullCustomer();
    });
    Changed();
}

void ParkingSlotController::CarFullCustomer() {
    if (LevelManager* levelManager = LevelManager::Instance()) {
        // The car type has to be read before OnCarUnParked below, which clears carController.
        if (CarController* car = carController.Get()) levelManager->SetValueChallenge(car->GetCarType());
        levelManager->UpdateParcentUnlock();
    }
    OnCarUnParked();
}

void ParkingSlotController::OnCarUnParked() {
    // Unsubscribing needs both the car and the subscription id, so it comes before either is
    // cleared. Without it, a departed car could still free the slot under its successor.
    if (CarController* car = carController.Get()) car->ON_FULL_CUSTOMER.Remove(_fullCustomerSubscription);
    _fullCustomerSubscription = 0;
    carController = nullptr;
    isOccupied = false;
    Changed();
}

void ParkingSlotController::Unlock() {
    isUnlocked = true;
    SetLockIcon();
    Changed();
}

void ParkingSlotController::Lock() {
    isUnlocked = false;
    SetLockIcon();
    Changed();
}

void ParkingSlotController::ShowHide(bool isShow) { GetGameObject().SetActive(isShow); }

void ParkingSlotController::OnTouched() {
    if (isUnlocked) return;
    if (const LevelManager* levelManager = LevelManager::Instance(); levelManager && levelManager->VipParkingSlot() == this)
        return;
    if (!GameAccess::IsRewardedReady()) {
        // Every tap on a locked slot answers at once, even when there is no video to show.
        BoardEvents::ShowMessage(NotReadyText, MessageSeconds);
        return;
    }
    // Listeners hear of the advert before it is requested, so this is also sent when the video
    // then fails.
    BoardEvents::Tell([](IBoardListener& listener) { listener.OnRewardedAdvertShown("unlock_slot"); });
    const Engine::Ref<ParkingSlotController> self(this);
    // Only the first callback unlocks; the other two show a message and leave the slot locked.
    GameAccess::ShowRewardedVideo(
        [self] {
            if (ParkingSlotController* slot = self.Get()) slot->Unlock();
        },
        [] { BoardEvents::ShowMessage(FailText, MessageSeconds); },
        [] { BoardEvents::ShowMessage(NotReadyText, MessageSeconds); });
}
