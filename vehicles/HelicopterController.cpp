/*
 * Flies a car to a parking slot by helicopter, and runs the button that asks for this. A click
 * spends a helicopter from stock or shows an advert, then hands over to LevelManager; the flight
 * itself is MoveCarToVIPParkingSlot, a chain of awaited steps that fetch, carry, turn and drop the
 * car. The trip home runs on unawaited, so a new flight can begin during it. The counter _flight
 * lets older coroutines notice that and stop, and a car is checked by its generation after the
 * waits. While _isMoving is set, the flight owns the position; at rest Update makes the body bob.
 */
#include "vehicles/HelicopterController.h"

#include "board/IScreenPlay.h"
#include "board/BoardEvents.h"
#include "board/GameAccess.h"
#include "board/LevelManager.h"
#include "board/ParkingSlotController.h"
#include "engine/Render/Camera.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "engine/World.h"
#include "services/SoundManager.h"
#include "vehicles/CarController.h"

#include <cmath>
#include <string>

namespace {

// The movement loops stop within this distance and then set the exact target, so the tolerance
// does not remain as an error.
constexpr float kArrivalDistance = 0.1f;
constexpr float kArrivalDegrees = 0.1f;
// The car turns at the flying speed times this, in degrees per second, and drops ten times as fast as
// the helicopter flies.
constexpr float kTurnDegreesPerSpeed = 2.5f;
// At a flying speed of 4 the car turns 10 degrees and drops 40 units per second.
constexpr float kDropSpeedFactor = 10.f;

// A full flight reports fly, lift, drop and home in that order; an abandoned one can go to home
// without lift or drop.
void ReportPhase(const char* phase) {
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnHelicopter(phase); });
}

void ShowVfx(Engine::GameObject* vfx, bool show) {
    if (!vfx) return;
    // The object is switched on before Play, so the particle system does not start on an inactive
    // object.
    vfx->SetActive(show);
    if (auto* particles = vfx->GetComponent<Engine::ParticleSystem>()) {
        if (show) {
            particles->Play();
        } else {
            particles->Stop();
        }
    }
}

}  // namespace

void HelicopterController::Setup(const SceneSetup& setup) {
    _startPoint = setup.StartPoint;
    _carStickPoint = setup.CarStickPoint;
    _rotateModel = setup.RotateModel;
    _facingModel = setup.FacingModel;
    _helicopterModels.assign(setup.HelicopterModels.begin(), setup.HelicopterModels.end());
    _speed = setup.Speed;
    _flyHeight = setup.FlyHeight;
    _canvas = setup.Canvas;
    _watchAdButton = setup.WatchAdButton;
    _pullingVFX = setup.PullingVFX;
    _hoverAmplitude = setup.HoverAmplitude;
    _hoverFrequency = setup.HoverFrequency;
    _buttonOffset = setup.ButtonOffset;
}

IScreenPlay* HelicopterController::_screenPlay() { return ScreenPlayLocator::Get(); }

Engine::Transform* HelicopterController::CarStickPoint() const {
    return _carStickPoint ? &_carStickPoint->GetTransform() : nullptr;
}

Engine::Transform* HelicopterController::StartPoint() const {
    return _startPoint ? &_startPoint->GetTransform() : nullptr;
}

bool HelicopterController::IsCanvasActive() const {
    const Engine::GameObject* canvas = _canvas.Get();
    return canvas && canvas->ActiveSelf();
}

// A pooled car can be handed out again as the same object, so a live reference is not proof
// enough. The generation read when the work began must still match; a car that is gone also gives
// false.
bool HelicopterController::IsSameCar(const Engine::Ref<CarController>& car, int life) {
    const CarController* c = car.Get();
    return c && c->Generation() == life;
}

// ------------------------------------------------------------------ lifecycle

void HelicopterController::Awake() {
    SetTicks(Engine::TickUpdate | Engine::TickLateUpdate);
    Engine::Transform& t = GetTransform();
    if (const Engine::Transform* start = StartPoint()) t.SetPositionAndRotation(start->Position(), start->Rotation());
    // This is the centre of the bobbing and the place to return to if there is no start point, so
    // it is read after the move to the start.
    _originalPosition = t.Position();
    ShowVfx(_pullingVFX.Get(), false);
    if (Engine::Button* button = _watchAdButton.Get()) {
        // Old listeners are cleared first, so one click does not run the handler twice.
        button->OnClick.RemoveAllListeners();
        button->OnClick.AddListener(*this, [this] {
            if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
            OnWatchAdButtonClicked();
        });
    }
}

void HelicopterController::Start() {
    SetCanvasActive(true);
    RecordModelScales();
}

void HelicopterController::RecordModelScales() {
    _originalModelLocalScale.clear();
    // Each scale is stored together with its model, so a model that is gone can be skipped without
    // shifting the others.
    for (const auto& model : _helicopterModels)
        if (const Engine::GameObject* m = model.Get()) _originalModelLocalScale.emplace_back(model, m->GetTransform().LocalScale());
}

void HelicopterController::Update() {
    // At rest the rotor turns and the body bobs on ambient time, which stands still on a board
    // nobody touches; in flight the rotor turns on game time.
    const float dt = _isMoving ? Engine::Time::DeltaTime() : Engine::Time::AmbientDeltaTime();
    if (Engine::GameObject* rotor = _rotateModel.Get()) {
        Engine::Transform& r = rotor->GetTransform();
        // Multiplying on the right turns the rotor about its own up axis, however the body is
        // tilted.
        r.SetLocalRotation(r.LocalRotation() * Engine::Math::AngleAxis(speedRotate * dt, Engine::Vec3::Up));
    }
    // In flight MoveToPosition sets the position, and bobbing here would pull the helicopter back
    // to its resting place.
    if (_isMoving || !IsCanvasActive()) return;
    if (Engine::Button* button = _watchAdButton.Get(); button && !button->Interactable()) {
        // An advert may become ready while the button is already showing, so a disabled button is
        // checked again here until it can be enabled.
        if (GameAccess::IsRewardedReady()) button->SetInteractable(true);
    }
    const float bob = _hoverAmplitude * std::sin(static_cast<float>(Engine::Time::AmbientTime()) * _hoverFrequency);
    // The offset is added to the fixed resting place, not to the current position, so the bobbing
    // cannot drift. With an amplitude of 0.2 the body stays within 0.2 above and below it.
    GetTransform().SetPosition(_originalPosition + Engine::Vector3{0.f, bob, 0.f});
}

void HelicopterController::LateUpdate() {
    // Done after the routines have moved and tilted the helicopter, so a car hanging from the
    // stick point is level when the frame is drawn.
    KeepCarStickPointLevel();
    PlaceButtonOverHelicopter();
}

void HelicopterController::KeepCarStickPointLevel() {
    if (Engine::GameObject* stick = _carStickPoint.Get()) stick->GetTransform().SetRotation(Engine::Math::Identity());
}

void HelicopterController::PlaceButtonOverHelicopter() {
    Engine::GameObject* canvasObject = _canvas.Get();
    Engine::Button* button = _watchAdButton.Get();
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!canvasObject || !button || !camera || !canvasObject->ActiveInHierarchy()) return;
    const Engine::Canvas* canvas = canvasObject->GetComponent<Engine::Canvas>();
    auto* rect = button->GetGameObject().GetComponent<Engine::RectTransform>();
    if (!canvas || !rect) return;
    const Engine::Vector3 screen = camera->WorldToScreenPoint(GetTransform().Position());
    if (screen.z <= 0.f) return;  // behind the camera: leave the button where it was
    const float scale = canvas->ScaleFactor();
    // Written this way round, the test also rejects a NaN, and it keeps the division below from
    // dividing by zero.
    if (!(scale > 0.f)) return;
    // Anchored at the canvas's bottom left, so the anchored position is the screen point in canvas units.
    rect->SetAnchors({0.f, 0.f}, {0.f, 0.f});
    // With a scale factor of 2, the screen point (600, 300) becomes (300, 150) before the offset
    // is added.
    rect->SetAnchoredPosition(Engine::Vector2{screen.x, screen.y} / scale + _buttonOffset);
}

// ------------------------------------------------------------------ the button

void HelicopterController::SetCanvasActive(bool isActive) {
    if (Engine::GameObject* canvas = _canvas.Get()) canvas->SetActive(isActive);
    if (!isActive) return;
    // The stock is read anew whenever the canvas is shown, because the last use may have spent the
    // final helicopter.
    _shouldUseAds = GameAccess::HelicopterStock() <= 0;
    if (!_shouldUseAds) return;
    if (Engine::Button* button = _watchAdButton.Get()) button->SetInteractable(GameAccess::IsRewardedReady());
    PlaceButtonOverHelicopter();
}

void HelicopterController::OnWatchAdButtonClicked() {
    // Read again at the click, since the stock may have changed after the button was shown.
    const int count = GameAccess::HelicopterStock();
    _shouldUseAds = count <= 0;
    // A helicopter (or an advert) is spent only on a use that will run: with serving running, a use
    // already running or no car waiting the use would end at once and the player would get nothing.
    const LevelManager* levelManager = LevelManager::Instance();
    const bool willRun = levelManager && levelManager->CanPerformHelicopterFeature();
    if (count > 0) {
        if (!willRun) return;
        GameAccess::SpendHelicopter();
        PerformHelicopterFeature();
        return;
    }
    if (!GameAccess::IsRewardedReady() || !willRun) return;
    BoardEvents::Tell([](IBoardListener& listener) { listener.OnRewardedAdvertShown("powerup_helicopter"); });
    const Engine::Ref<HelicopterController> self(this);
    // The callbacks can outlive this call. The first therefore holds a Ref and does nothing once
    // the helicopter is gone, and the other two show their message only while there is a screen
    // play.
    GameAccess::ShowRewardedVideo(
        [self] {
            if (HelicopterController* helicopter = self.Get()) helicopter->PerformHelicopterFeature();
        },
        [] {
            if (_screenPlay()) BoardEvents::ShowMessage("Watch Ad fail", 1.f);
        },
        [] {
            if (_screenPlay()) BoardEvents::ShowMessage("Rewarded Video not ready", 1.f);
        });
}

void HelicopterController::PerformHelicopterFeature() {
    // The canvas is hidden at once and comes back when FlyAway has reached home.
    SetCanvasActive(false);
    RunFeatureWithButtonLocked().Forget();
}

Engine::Task<> HelicopterController::RunFeatureWithButtonLocked() {
    if (Engine::Button* button = _watchAdButton.Get()) button->SetInteractable(false);
    if (LevelManager* levelManager = LevelManager::Instance()) {
        Engine::Task<> use = levelManager->PerformHelicopterFeature();
        co_await use;
    }
    // The button is looked up again because it may have been destroyed while the use was running.
    if (Engine::Button* button = _watchAdButton.Get()) button->SetInteractable(true);
}

// ------------------------------------------------------------------ the flight

Engine::Task<> HelicopterController::MoveCarToVIPParkingSlot(Engine::Ref<CarController> carController,
                                                             Engine::Ref<ParkingSlotController> vipParkingSlotController) {
    CarController* car = carController.Get();
    ParkingSlotController* vip = vipParkingSlotController.Get();
    if (!car || !vip) co_return;
    const int life = car->Generation();
    // Raising the counter takes the helicopter over: a FlyAway or pose change from an earlier
    // flight holds the old number and ends at its next check. It must happen before the calls
    // below, which take their own copy.
    const int flight = ++_flight;
    Engine::Transform& t = GetTransform();

    if (Engine::GameObject* vfx = _pullingVFX.Get()) {
        ShowVfx(vfx, true);
        vfx->GetTransform().SetPosition(car->GetTransform().Position());
    }
    // The car will hang from the stick point for a while, so its present parent is remembered for
    // the landing. It is held as a Ref because it may be destroyed meanwhile.
    const Engine::Ref<Engine::GameObject> carParent(car->GetTransform().Parent() ? &car->GetTransform().Parent()->GetGameObject()
                                                                                 : nullptr);
    // The flight begins at the start point even if the helicopter was still on its way home.
    if (const Engine::Transform* start = StartPoint()) t.SetPositionAndRotation(start->Position(), start->Rotation());
    KeepCarStickPointLevel();
    // Not awaited, so the helicopter levels out and changes size during the first second of the
    // flight.
    SetModelsScaleAndRotation(Engine::Vec3::One, Engine::Vec3::Zero, 1.f).Forget();
    SetCanvasActive(false);
    // Set before the first wait, so that Update stops bobbing and leaves the position to the
    // flight.
    _isMoving = true;
    ReportPhase("fly");

    // Every step ends early when the pool has taken the car back; the helicopter then goes home.
    const auto abandon = [this, flight] {
        ShowVfx(_pullingVFX.Get(), false);
        // Only the flight that still owns the helicopter may send it home; otherwise it would
        // disturb the newer one.
        if (flight == _flight) FlyAway(GetTransform().Position(), flight).Forget();
    };

    const Engine::Vector3 carPosition = car->GetTransform().Position();
    // For a car at (3, 0, 7) and a flying height of 10, this is (3, 10, 7), straight above the
    // car.
    const Engine::Vector3 pickup{carPosition.x, _flyHeight, carPosition.z};
    co_await MoveToPosition(pickup, true);
    if (!IsSameCar(carController, life)) {
        abandon();
        co_return;
    }
    co_await PullingCarToHelicopter(carController);
    if (!IsSameCar(carController, life)) {
        abandon();
        co_return;
    }
    // From here the car is carried simply by being a child of the stick point.
    if (Engine::Transform* stick = CarStickPoint()) carController->GetTransform().SetParent(stick, true);
    // The helicopter is normally still at the pickup point, so this takes no time and serves to
    // bring the facing model back to its neutral rotation.
    co_await MoveToPosition(pickup, false);
    vip = vipParkingSlotController.Get();
    if (!IsSameCar(carController, life) || !vip) {
        abandon();
        co_return;
    }
    const Engine::Vector3 slotPosition = vip->GetTransform().Position();
    const Engine::Vector3 drop{slotPosition.x, _flyHeight, slotPosition.z};
    ReportPhase("lift");
    carController->ON_CAR_PICKED_BY_HELICOPTER.Invoke(carController.Get());

    co_await MoveToPosition(drop, true);
    vip = vipParkingSlotController.Get();
    if (!IsSameCar(carController, life) || !vip) {
        abandon();
        co_return;
    }
    // The car is turned while it still hangs above the slot, so it already has the slot's rotation
    // when it drops.
    co_await RotateToDirection(carController, vip->GetTransform().Rotation());
    if (!IsSameCar(carController, life)) {
        abandon();
        co_return;
    }
    co_await DropCarToParkingSlot(carController, vipParkingSlotController);
    vip = vipParkingSlotController.Get();
    if (!IsSameCar(carController, life) || !vip) {
        abandon();
        co_return;
    }
    Engine::Transform& carTransform = carController->GetTransform();
    // The old parent is restored only after landing; if there was none, or it is gone, the car is
    // left without a parent. The pose is set afterwards, so the car ends exactly on the slot.
    carTransform.SetParent(carParent ? &carParent->GetTransform() : nullptr, true);
    carTransform.SetPositionAndRotation(vip->GetTransform().Position(), vip->GetTransform().Rotation());
    ReportPhase("drop");
    // Not awaited: the caller gets control back as soon as the car is parked, while the helicopter
    // is still flying home.
    FlyAway(drop, flight).Forget();
}

Engine::Task<> HelicopterController::FlyAway(Engine::Vector3 dropPoint, int flight) {
    const Engine::Transform* start = StartPoint();
    const Engine::Vector3 home = start ? start->Position() : _originalPosition;
    // The first leg goes straight up or down to the flying height, since an abandoned flight can
    // leave the helicopter at a lower one.
    co_await MoveToPosition(Engine::Vector3{dropPoint.x, _flyHeight, dropPoint.z}, false);
    // MoveToPosition also returns early when a newer flight has begun, so a finished wait does not
    // mean the helicopter arrived. The check is repeated after the other legs.
    if (flight != _flight) co_return;
    co_await MoveToPosition(Engine::Vector3{home.x, _flyHeight, home.z}, true);
    if (flight != _flight) co_return;
    // Starts the resting pose, twice the size and tilted by 60 degrees, alongside the descent.
    SetModelsScaleAndRotation(Engine::Vector3{2.f}, Engine::Vector3{60.f, 0.f, 0.f}, 1.f).Forget();
    co_await MoveToPosition(home, false);
    if (flight != _flight) co_return;
    if ((start = StartPoint())) GetTransform().SetPositionAndRotation(start->Position(), start->Rotation());
    // Only a flight that was not replaced gets here, so the button does not reappear in the middle
    // of a newer flight.
    SetCanvasActive(true);
    _isMoving = false;
    ReportPhase("home");
}

Engine::Task<> HelicopterController::MoveToPosition(Engine::Vector3 targetPosition, bool rotateToDirection) {
    // The number is copied at the call, and a change during a wait ends the move short of the
    // target. Callers that go on steering must compare their own number.
    const int flight = _flight;
    Engine::Transform& t = GetTransform();
    if (!rotateToDirection)
        if (Engine::GameObject* facing = _facingModel.Get()) facing->GetTransform().SetLocalRotation(Engine::Math::Identity());
    while (Engine::Math::Distance(t.Position(), targetPosition) > kArrivalDistance) {
        const float dt = Engine::Time::DeltaTime();
        if (rotateToDirection) {
            Engine::Vector3 direction = targetPosition - t.Position();
            direction.y = 0.f;
            Engine::GameObject* facing = _facingModel.Get();
            // On a vertical leg the flattened direction is almost zero and gives no heading, so
            // the model keeps the one it has. The limit is on the squared length, which means
            // 0.0001 units.
            if (facing && glm::dot(direction, direction) > 1e-8f) {
                Engine::Transform& f = facing->GetTransform();
                // The factor is a share of the angle still left, so the turn is quick at first and
                // then eases out. A rotation speed of 5 over a 0.02 s frame closes a tenth of it.
                f.SetRotation(Engine::Math::Slerp(f.Rotation(), Engine::Math::LookRotation(direction), _rotationSpeed * dt));
            }
        }
        t.SetPosition(Engine::Math::MoveTowards(t.Position(), targetPosition, _speed * dt));
        co_await Engine::NextFrame();
        // A newer mission has taken the helicopter over.
        if (flight != _flight) co_return;
    }
    t.SetPosition(targetPosition);
}

Engine::Task<> HelicopterController::PullingCarToHelicopter(Engine::Ref<CarController> carController) {
    const CarController* car = carController.Get();
    const Engine::Transform* stick = CarStickPoint();
    if (!car) co_return;
    const int life = car->Generation();
    // Taken once, as the helicopter waits at the pickup point during the pull.
    const Engine::Vector3 target = stick ? stick->Position() : GetTransform().Position();
    // The generation test has to come first, because the second half uses the car without checking
    // it.
    while (IsSameCar(carController, life) &&
           Engine::Math::Distance(carController->GetTransform().Position(), target) > kArrivalDistance) {
        Engine::Transform& c = carController->GetTransform();
        c.SetPosition(Engine::Math::MoveTowards(c.Position(), target, _speed * Engine::Time::DeltaTime()));
        co_await Engine::NextFrame();
    }
    if (IsSameCar(carController, life)) carController->GetTransform().SetPosition(target);
    // Reached both when the car has arrived and when it was taken back during the pull, so the
    // effect ends either way.
    ShowVfx(_pullingVFX.Get(), false);
}

Engine::Task<> HelicopterController::RotateToDirection(Engine::Ref<CarController> carController,
                                                       Engine::Quaternion targetRotation) {
    const CarController* car = carController.Get();
    if (!car) co_return;
    const int life = car->Generation();
    while (IsSameCar(carController, life) &&
           Engine::Math::Angle(carController->GetTransform().Rotation(), targetRotation) > kArrivalDegrees) {
        Engine::Transform& c = carController->GetTransform();
        // The turn has a constant rate: at a flying speed of 4 it is 10 degrees per second, and a
        // quarter turn takes 9 s.
        c.SetRotation(Engine::Math::RotateTowards(c.Rotation(), targetRotation,
                                                  _speed * kTurnDegreesPerSpeed * Engine::Time::DeltaTime()));
        co_await Engine::NextFrame();
    }
    if (IsSameCar(carController, life)) carController->GetTransform().SetRotation(targetRotation);
}

Engine::Task<> HelicopterController::DropCarToParkingSlot(Engine::Ref<CarController> carController,
                                                          Engine::Ref<ParkingSlotController> parkingSlotController) {
    const CarController* car = carController.Get();
    const ParkingSlotController* slot = parkingSlotController.Get();
    if (!car || !slot) co_return;
    const int life = car->Generation();
    const Engine::Vector3 target = slot->GetTransform().Position();
    while (IsSameCar(carController, life) &&
           Engine::Math::Distance(carController->GetTransform().Position(), target) > kArrivalDistance) {
        Engine::Transform& c = carController->GetTransform();
        // The car alone moves down, in world space, while the helicopter keeps its height. At a
        // flying speed of 4, a fall of 10 units takes a quarter of a second.
        c.SetPosition(Engine::Math::MoveTowards(c.Position(), target, _speed * kDropSpeedFactor * Engine::Time::DeltaTime()));
        co_await Engine::NextFrame();
    }
    if (IsSameCar(carController, life)) carController->GetTransform().SetPosition(target);
}

Engine::Task<> HelicopterController::SetModelsScaleAndRotation(Engine::Vector3 targetScale, Engine::Vector3 targetAngle,
                                                               float duration) {
    const int flight = _flight;
    Engine::Transform& t = GetTransform();
    const Engine::Quaternion initial = t.LocalRotation();
    const Engine::Quaternion target = Engine::Math::Euler(targetAngle);
    float elapsed = 0.f;
    // Recorded anew at the start, so a change that follows an interrupted one goes on from the
    // sizes the models have now and does not jump.
    RecordModelScales();
    while (elapsed < duration) {
        // Taken before elapsed is advanced, so the first pass shows the starting pose.
        const float progress = elapsed / duration;
        t.SetLocalRotation(Engine::Math::Lerp(initial, target, progress));
        // Tilting the body may tilt the stick point with it, so it is levelled again at once.
        KeepCarStickPointLevel();
        elapsed += Engine::Time::DeltaTime();
        const float k = Engine::Math::Clamp01(progress);
        // The target is an absolute scale, not a factor on the recorded one: from 1 to 2, a
        // quarter of the way gives 1.25.
        for (const auto& [model, recorded] : _originalModelLocalScale)
            if (Engine::GameObject* m = model.Get()) m->GetTransform().SetLocalScale(recorded + k * (targetScale - recorded));
        co_await Engine::NextFrame();
        // A newer mission sets its own scale and angle.
        if (flight != _flight) co_return;
    }
    // The loop ends before progress reaches 1, so the final angle is set here.
    t.SetLocalRotation(target);
    KeepCarStickPointLevel();
}
