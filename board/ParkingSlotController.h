// One parking slot beside the lot (tag "ParkingSlot"): open or locked, free or held by a car from the
// moment the car's route is chosen until its last passenger is aboard. Cars arrive through the car
// reaching point just in front of the slot and leave through it; passengers walk to the customer
// reaching point before they step into the car. A locked slot opens for a watched rewarded video.
#pragma once

#include "engine/Delegate.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Transform.h"

#include <memory>

class CarController;

class ParkingSlotController : public Engine::Component {
public:
    // Scene building: the two reaching points, the ground marking and its two looks, and the marks a
    // locked slot wears (a padlock and the advert's play badge), shown only while it is locked.
    void Setup(Engine::GameObject* carReachingPoint, Engine::GameObject* customerReachingPoint,
               Engine::MeshRenderer* meshRenderer, std::shared_ptr<const Engine::Material> unlockedMaterial,
               std::shared_ptr<const Engine::Material> lockedMaterial, Engine::GameObject* lockMarks = nullptr);

    // Level set-up: open or locked, and free. The car reference is left to OnCarUnParked.
    void Init(bool isUnlocked);
    void SetLockIcon();
    // The slot is taken by `car` (its route was granted, or the helicopter drops it here); the slot
    // listens for the car becoming full. A null car is ignored.
    void OnCarParked(CarController* car);
    // The held car's last passenger is aboard: count it for the challenge and the item progress, and
    // let the slot go while the car is still pulling out.
    void CarFullCustomer();
    void OnCarUnParked();
    void Unlock();
    void Lock();
    void ShowHide(bool isShow);
    // The player tapped the slot: a locked one offers a rewarded video that opens it, or says at once
    // that no video is ready. The VIP slot is never a locked slot.
    void OnTouched();

    static constexpr const char* FailText = "Watch Ad fail";
    static constexpr const char* NotReadyText = "Rewarded Video not ready";
    static constexpr float MessageSeconds = 1.f;  // the slots' failure messages hide after a second

    Engine::Transform* CarReachingPoint() const;
    Engine::Transform* CustomerReachingPoint() const;
    bool IsUnlocked() const { return isUnlocked; }
    bool IsOccupied() const { return isOccupied; }
    CarController* GetCarController() const { return carController.Get(); }

private:
    void Changed() const;

    Engine::Ref<Engine::GameObject> _carReachingPoint;
    Engine::Ref<Engine::GameObject> _customerReachingPoint;
    bool isUnlocked = false;
    Engine::Ref<Engine::MeshRenderer> _meshRenderer;
    Engine::Ref<Engine::GameObject> _lockMarks;
    std::shared_ptr<const Engine::Material> _unlcokedMaterial;
    std::shared_ptr<const Engine::Material> _lockedMaterial;
    Engine::Ref<CarController> carController;
    bool isOccupied = false;
    Delegate<>::Subscription _fullCustomerSubscription = 0;
};
