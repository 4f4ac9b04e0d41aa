#include "board/TunnelController.h"

#include "board/BoardEvents.h"
#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelManager.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "services/SoundManager.h"
#include "vehicles/CarController.h"

#include <string>

namespace {

// How long a car takes to come out of the mouth, and how long a car that has gone still counts as
// standing in the way.
constexpr float kEmergeSeconds = 0.5f;
constexpr double kGoneSeconds = 0.5;
constexpr double kStartSeconds = 0.5;

}  // namespace

void TunnelController::Setup(const TemplateSetup& setup) {
    _spawnStartPoint = setup.SpawnStartPoint;
    _tunnelCarCountText = setup.TunnelCarCountText;
    _tunnelTransform = setup.TunnelTransform;
    _shakeDuration = setup.ShakeDuration;
    _shakeStrength = setup.ShakeStrength;
    _shakeVibrato = setup.ShakeVibrato;
    _shakeRandomness = setup.ShakeRandomness;
}

void TunnelController::Awake() { SetTicks(Engine::TickFixedUpdate); }

void TunnelController::OnEnable() {
    // Handed out by the pool: nothing of the queue it had before counts until Init.
    _tunnelCarsRemaining = tunnelCars;
    Unwatch(_currentCar);
    _isInitialized = false;
}

void TunnelController::OnDisable() {
    // Taken back by the pool: the cars it waited for must not call into its next life.
    ++_generation;
    Unwatch(_blockingCar);
    Unwatch(_currentCar);
    _isInitialized = false;
    if (_shakeTween.IsActive()) {
        _shakeTween.Kill();
        if (Engine::GameObject* body = _tunnelTransform.Get()) body->GetTransform().SetLocalScale(Engine::Vec3::One);
    }
}

void TunnelController::Init(const std::vector<TunnelCar>& cars) {
    _carLayerMask = Engine::Layers::MaskOf(Engine::Layers::NameToLayer("Touchable"));
    tunnelCars = cars;
    _tunnelCarsRemaining = tunnelCars;
    Unwatch(_currentCar);
    Unwatch(_blockingCar);
    RefreshCount();
    InitializeLater(_generation, ++_activation).Forget();
}

Engine::Task<> TunnelController::InitializeLater(int generation, int activation) {
    co_await Engine::Delay(kStartSeconds);
    // A restart in between (DeactiveTunnel) keeps the old tunnel still until it is replaced.
    if (generation != _generation || activation != _activation) co_return;
    _isInitialized = true;
}

void TunnelController::DeactiveTunnel() {
    _isInitialized = false;
    ++_activation;
}

void TunnelController::RefreshCount() {
    if (Engine::Text* label = _tunnelCarCountText.Get()) label->SetText(std::to_string(_tunnelCarsRemaining.size()));
}

// ------------------------------------------------------------------ watched cars

CarController* TunnelController::Watched(const WatchedCar& watched) const {
    CarController* car = watched.Car.Get();
    // The pool handed the car out again: the car the tunnel waited for is long gone.
    return car && car->Generation() == watched.CarGeneration ? car : nullptr;
}

void TunnelController::Watch(WatchedCar& watched, CarController* car) {
    Unwatch(watched);
    if (!car) return;
    watched.Car = car;
    watched.CarGeneration = car->Generation();
    const Engine::Ref<TunnelController> self(this);
    const auto handler = [self](CarController* gone) {
        if (TunnelController* tunnel = self.Get()) tunnel->OnCarMoveToParkingSlot(gone);
    };
    watched.Moving = car->ON_MOVE_TO_PARKING_SLOT.Add(handler);
    watched.Picked = car->ON_CAR_PICKED_BY_HELICOPTER.Add(handler);
}

void TunnelController::Unwatch(WatchedCar& watched) {
    if (CarController* car = watched.Car.Get(); car && car->Generation() == watched.CarGeneration) {
        car->ON_MOVE_TO_PARKING_SLOT.Remove(watched.Moving);
        car->ON_CAR_PICKED_BY_HELICOPTER.Remove(watched.Picked);
    }
    watched = WatchedCar{};
}

CarController* TunnelController::CurrentCar() const { return Watched(_currentCar); }
CarController* TunnelController::BlockingCar() const { return Watched(_blockingCar); }

Engine::Transform* TunnelController::SpawnStartPoint() const {
    return _spawnStartPoint ? &_spawnStartPoint->GetTransform() : nullptr;
}

Engine::Transform* TunnelController::TunnelTransform() const {
    return _tunnelTransform ? &_tunnelTransform->GetTransform() : nullptr;
}

void TunnelController::OnCarMoveToParkingSlot(CarController* carController) {
    if (!carController) return;
    if (carController == CurrentCar()) {
        ForgetLater(Engine::Ref<CarController>(carController), true, _generation).Forget();
    } else if (carController == BlockingCar()) {
        ForgetLater(Engine::Ref<CarController>(carController), false, _generation).Forget();
    }
}

Engine::Task<> TunnelController::ForgetLater(Engine::Ref<CarController> car, bool current, int generation) {
    co_await Engine::Delay(kGoneSeconds);
    if (generation != _generation) co_return;
    WatchedCar& watched = current ? _currentCar : _blockingCar;
    if (watched.Car.Raw() == car.Raw()) Unwatch(watched);
}

// ------------------------------------------------------------------ releasing

void TunnelController::FixedUpdate() {
    // A watched car the pool has taken back is gone too.
    if (_currentCar.Car && !Watched(_currentCar)) _currentCar = WatchedCar{};
    if (_blockingCar.Car && !Watched(_blockingCar)) _blockingCar = WatchedCar{};
    if (!_isInitialized || _currentCar.Car || _blockingCar.Car) return;
    if (_tunnelCarsRemaining.empty()) return;
    const Engine::Transform* mouth = SpawnStartPoint();
    if (!mouth) return;

    const TunnelCar next = _tunnelCarsRemaining.front();
    const Engine::Vector3 size = GameAccess::Config().GetCarSize(next.CarType);
    const Engine::Vector3 m = mouth->Position();
    const Engine::Vector3 forward = GetTransform().Forward();
    const Engine::Vector3 center{m.x + forward.x * size.z * 0.5f, m.y + size.y * 0.5f, m.z + forward.z * size.z * 0.5f};
    const std::vector<Engine::BoxCollider*> inTheWay = GetWorld().Physics().OverlapBox(
        center, size * 0.5f, mouth->Rotation(), _carLayerMask, Engine::QueryTriggers::Collide);
    if (inTheWay.empty()) {
        const Engine::Vector3 mouthForward = mouth->Forward();
        // The car stands on the ground under the mouth: our car's origin is the middle of its bottom,
        // so its body's centre is half its height up, as the box above assumes.
        const Engine::Vector3 target{m.x + mouthForward.x * size.z * 0.5f, m.y, m.z + mouthForward.z * size.z * 0.5f};
        SpawnCar(next, target);
        return;
    }
    for (const Engine::BoxCollider* collider : inTheWay) {
        CarController* car = collider->GetGameObject().GetComponent<CarController>();
        // Only a car still waiting in the lot can go later and free the mouth; one that already drives
        // to a slot or leaves (only its trigger box is on) just passes, and the test repeats.
        if (!car || car->Car_State() != CarController::CarState::Waiting) continue;
        Watch(_blockingCar, car);
        return;
    }
}

void TunnelController::SpawnCar(const TunnelCar& next, const Engine::Vector3& target) {
    LevelManager* levelManager = LevelManager::Instance();
    const Engine::Transform* mouth = SpawnStartPoint();
    if (!levelManager || !mouth) return;
    const Engine::Vector3 m = mouth->Position();
    // The car starts inside the tunnel, on the mouth's axis level with its middle, whichever way the
    // tunnel is turned, and rolls out through the mouth.
    const Engine::Vector3 out = mouth->Forward();
    const Engine::Vector3 inside = GetTransform().Position() - m;
    const float depth = inside.x * out.x + inside.z * out.z;
    const Engine::Vector3 start{m.x + out.x * depth, m.y, m.z + out.z * depth};
    CarController* car = levelManager->SpawnCar(next.CarType, next.ColorType, start, mouth->Rotation());
    // No template for its size: the same car is tried again at the next step.
    if (!car) return;
    Watch(_currentCar, car);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_FX_Tunnel_SPAWMCAR);
    car->GetTransform().SetLocalScale(Engine::Vec3::Zero);
    if (Engine::GameObject* body = _tunnelTransform.Get()) {
        if (_shakeTween.IsActive()) {
            _shakeTween.Kill();
            body->GetTransform().SetLocalScale(Engine::Vec3::One);
        }
        _shakeTween = Engine::Tweens::ShakeScale(body->GetTransform(), _shakeDuration, _shakeStrength, _shakeVibrato,
                                                 _shakeRandomness, true)
                          .SetEase(Engine::Ease::OutQuad);
    }
    EmergeFromTheMouth(*car, target);
    _tunnelCarsRemaining.erase(_tunnelCarsRemaining.begin());
    RefreshCount();
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnTunnelRelease(*this, *car); });
}

void TunnelController::EmergeFromTheMouth(CarController& car, const Engine::Vector3& target) {
    // The car grows to full size while it rolls out. Both tweens write only while the car lives the
    // life it came out in, and the roll stops once the player has set the car driving.
    const Engine::Ref<CarController> ref(&car);
    const int life = car.Generation();
    const Engine::Vector3 start = car.GetTransform().Position();
    Engine::Tweens::Float(Engine::Ref<Engine::Object>(&car), 0.f, 1.f, kEmergeSeconds,
                          [ref, life](float scale) {
                              CarController* c = ref.Get();
                              if (c && c->Generation() == life) c->GetTransform().SetLocalScale(Engine::Vector3{scale});
                          })
        .SetEase(Engine::Ease::OutBack);
    Engine::Tweens::Float(Engine::Ref<Engine::Object>(&car), 0.f, 1.f, kEmergeSeconds,
                          [ref, life, start, target](float t) {
                              CarController* c = ref.Get();
                              if (c && c->Generation() == life && !c->IsMoving())
                                  c->GetTransform().SetPosition(start + t * (target - start));
                          })
        .SetEase(Engine::Ease::OutQuad);
}
