/*
 * Moves a car through its four states, from a tap in the lot to its return to the pool. A tap
 * starts MoveForward, which steps the car ahead while contacts arrive separately through
 * OnTriggerEnter; a contact either changes the state and hands over a route, or cancels the drive
 * so that the car rolls back. Routes in both directions are queues of points in _movingPath that
 * MoveToTarget uses up. The coroutines share _carState, _isMoving and _generation; StopEverything
 * raises _generation, and a coroutine that finds another value after a wait leaves at once. Setup
 * has to come before Init, and Init before the first tap of a life.
 */
#include "vehicles/CarController.h"

#include "engine/Log.h"

#include "board/BoardEvents.h"
#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelBounding.h"
#include "board/LevelManager.h"
#include "board/ParkingSlotController.h"
#include "engine/Layers.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "services/PoolManager.h"
#include "services/SoundManager.h"
#include "services/Vibration.h"
#include "vehicles/CustomerController.h"

#include <algorithm>
#include <cmath>

namespace {

// Close enough to count as arrived. The loops that test it set the exact position afterwards, so a
// leftover gap of up to 0.1 does not add up over a route.
constexpr float kArrivalDistance = 0.1f;
constexpr float kTurnSeconds = 0.1f;
constexpr int kBumpVibrationMs = 20;

void PlaySound(SoundFXID id) {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(id);
}

// Shared by the real contact and by IsBlocked, so the forecast and the bump agree on what an
// obstacle is.
bool IsCarOrTunnel(const Engine::GameObject& object) {
    return object.CompareTag("Car") || object.CompareTag("Tunnel");
}

}  // namespace

// There is no default case, so a compiler can warn when a new state is missing here; a value
// outside the enum falls through to "Unknown".
const char* CarController::CarStateName(CarState state) {
    switch (state) {
        case CarState::Waiting: return "Waiting";
        case CarState::MovingToParking: return "MovingToParking";
        case CarState::Parking: return "Parking";
        case CarState::MovingToExit: return "MovingToExit";
    }
    return "Unknown";
}

// Replaces the renderer and seat lists instead of adding to them, so a second call leaves nothing
// of the first. The order of the seats matters: PlaceCustomerOnSeat matches them by index to the
// passenger list.
void CarController::Setup(const TemplateSetup& setup) {
    _carType = setup.CarType;
    _carMeshRenderers.assign(setup.CarMeshRenderers.begin(), setup.CarMeshRenderers.end());
    _fullCarRender = setup.FullCarRender;
    _cutTopCarRender = setup.CutTopCarRender;
    _arrowObject = setup.ArrowObject;
    _seats.assign(setup.Seats.begin(), setup.Seats.end());
    _fxSmoke = setup.FxSmoke;
    _fxImpactPfb = setup.FxImpactPfb;
    _hitPoint = setup.HitPoint;
    _rigidbody = setup.Rigidbody;
    _boxCollider = setup.BoxCollider;
    _speed = setup.Speed;
    _rollBackSpeed = setup.RollBackSpeed;
}

void CarController::Awake() {
    // What the template chose is kept; the search on the object fills in only what Setup left
    // empty.
    if (!_boxCollider) _boxCollider = GetComponent<Engine::BoxCollider>();
    if (!_rigidbody) _rigidbody = GetComponent<Engine::Rigidbody>();
}

void CarController::OnDisable() {
    // Taken back by the pool (or destroyed): whatever this car was doing ends here.
    StopEverything();
}

void CarController::StopEverything() {
    // Raised before the cancellation below, so a drive that wakes because of it already sees
    // another life. A drive started in life 3 compares 3 with 4 and leaves without a horn or a
    // roll back.
    ++_generation;
    if (_moveForwardCancellation) _moveForwardCancellation->Cancel();
    _moveForwardCancellation.reset();
    _isMovingBackToOriginalPosition = false;
    _movingPath.clear();
    // A shake killed in mid-swing would leave the car tilted. The resting pose is recorded when a
    // shake starts, so it is used only while one is active.
    if (_shakeTween.IsActive()) {
        _shakeTween.Kill();
        GetTransform().SetLocalRotation(_shakeRestRotation);
    }
    if (auto* smoke = _fxSmoke.Get()) smoke->Stop();
    // This also hands the engine loop back, so a car in the pool holds no audio source.
    SetMoving(false);
    // Passengers sitting in a car that the pool takes back early (the level restarts) go with this
    // life of the car instead of riding along into its next one.
    for (CustomerController* customer : Customers())
        if (customer->GetTransform().IsChildOf(GetTransform())) GetWorld().Destroy(&customer->GetGameObject());
    // The loop above ran over a separate vector from Customers(), so the list itself is emptied
    // only here. Passengers still walking are not children of the car: they are dropped from the
    // list but not destroyed.
    _customers.clear();
    // Whoever listened to this life of the car (a slot of the last try, a tunnel) must not hear the next.
    ON_FULL_CUSTOMER.Clear();
    ON_MOVE_TO_PARKING_SLOT.Clear();
    ON_CAR_PICKED_BY_HELICOPTER.Clear();
}

// ------------------------------------------------------------------ waiting, driving out, bumping

void CarController::Init(ColorType colorType) {
    // The colour goes in first because ChangeColor looks the material up by car type and colour.
    _colorType = colorType;
    ChangeColor();
    _customers.clear();
    // Before this runs the capacity is 0, for which IsFull answers true.
    _maxCustomer = LevelManager::GetMaxCustomer(_carType);
    _parkingSlotController = nullptr;
    // Besides the state, this undoes what the last life left behind: closed roof, arrow, solid box
    // and scale. Listeners are told from inside it, so colour, capacity and the empty passenger
    // list are set beforehand.
    SetState(CarState::Waiting);
    _carSize = GameAccess::Config().GetCarSize(_carType);
    // The two masks keep the queries apart: IsBlocked sweeps for cars and tunnels with this one,
    // while the searches for the edge of the lot use the one below.
    _carAndTunnelMask = Engine::Layers::MaskOf(Engine::Layers::NameToLayer("Touchable"));
    _levelPropMask = Engine::Layers::MaskOf(Engine::Layers::NameToLayer("LevelProp"));
}

// Each living body renderer gets the one material for this type and colour, which also replaces a
// blend material left by ShowColorChange.
void CarController::ChangeColor() {
    const auto material = GameAccess::Config().GetMaterial(_carType, _colorType);
    for (const auto& renderer : _carMeshRenderers)
        if (Engine::MeshRenderer* r = renderer.Get()) r->SetMaterial(material);
}

// The first living renderer with a material speaks for the whole body; with none the answer is
// white. During a colour blend this gives the mixed colour of that moment.
Engine::Vector4 CarController::BodyColor() const {
    for (const auto& renderer : _carMeshRenderers)
        if (const Engine::MeshRenderer* r = renderer.Get(); r && r->SharedMaterial) return r->SharedMaterial->Color;
    return Engine::Vector4{1.f};
}

// To be called after ChangeColor, because the target is read from the body as it looks now; the
// previous colour has to be fetched before the repaint.
void CarController::ShowColorChange(const Engine::Vector4& previous) {
    const Engine::Ref<CarController> self(this);
    const int life = _generation;
    const Engine::Vector4 target = BodyColor();
    // The blend writes a new colour each frame, so it works on a copy. Writing to the shared
    // material would tint whatever else uses it.
    auto blend = std::make_shared<Engine::Material>();
    if (const Engine::MeshRenderer* r = _carMeshRenderers.empty() ? nullptr : _carMeshRenderers.front().Get();
        r && r->SharedMaterial)
        *blend = *r->SharedMaterial;
    Engine::Tweens::Float(Engine::Ref<Engine::Object>(this), 0.f, 1.f, ColorChangeSeconds,
                          [self, life, previous, target, blend](float t) {
                              CarController* car = self.Get();
                              // The reference covers a destroyed car, the life number a recycled
                              // one, whose new colour this blend must not paint over.
                              if (!car || car->_generation != life) return;
                              if (t >= 1.f) {
                                  car->ChangeColor();  // back to the shared material of its colour
                                  car->GetTransform().SetLocalScale(Engine::Vec3::One);
                                  return;
                              }
                              // Halfway, at t = 0.5, the colour is an even mix and the scale below
                              // peaks at 1 + 0.2 x sin(1.57) = 1.2.
                              blend->Color = glm::mix(previous, target, t);
                              for (const auto& renderer : car->_carMeshRenderers)
                                  if (Engine::MeshRenderer* m = renderer.Get()) m->SetMaterial(blend);
                              // A hop: up to a fifth larger and back.
                              const float hop = 1.f + 0.2f * std::sin(t * 3.14159265f);
                              car->GetTransform().SetLocalScale(Engine::Vector3{hop});
                          })
        .SetEase(Engine::Ease::Linear);
}

// An empty or destroyed object is skipped, so a template may leave parts out.
void CarController::ShowIfPresent(const Engine::Ref<Engine::GameObject>& object, bool show) {
    if (Engine::GameObject* o = object.Get()) o->SetActive(show);
}

// Brings tappability, visible parts and the solid box in line with the state, and tells the
// listeners last so they see the finished change. It does not check whether the step from the old
// state makes sense; that is up to the caller.
void CarController::SetState(CarState carState) {
    _carState = carState;
    Engine::BoxCollider* collider = _boxCollider.Get();
    switch (carState) {
        case CarState::Waiting:
            _isInteractable = true;
            ShowIfPresent(_fullCarRender, true);
            ShowIfPresent(_arrowObject, true);
            ShowIfPresent(_cutTopCarRender, false);
            if (collider) collider->SetEnabled(true);
            // A colour hop cut off by recycling stops without restoring the scale, so the new life
            // would otherwise start enlarged.
            GetTransform().SetLocalScale(Engine::Vec3::One);
            break;
        // Both driving states leave the visible parts alone: on the way in the roof stays closed
        // until the top edge or the slot opens it, and on the way out it stays open.
        case CarState::MovingToParking:
        case CarState::MovingToExit:
            _isInteractable = false;
            if (collider) collider->SetEnabled(false);
            break;
        case CarState::Parking:
            _isInteractable = false;
            ShowIfPresent(_fullCarRender, false);
            ShowIfPresent(_arrowObject, false);
            ShowIfPresent(_cutTopCarRender, true);
            if (collider) collider->SetEnabled(false);
            break;
    }
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnCarStateChanged(*this); });
}

// The flag and the engine loop change together here, so code that starts or ends a drive should
// call this and not write _isMoving itself.
void CarController::SetMoving(bool isMoving) {
    _isMoving = isMoving;
    SoundManager* sound = SoundManager::Instance();
    // One engine loop per car: a loop still held is handed back before a new one is taken.
    if (Engine::AudioSource* held = _carEngineAudioSource.Get(); held && sound) sound->StopSoundFXLoop(held);
    _carEngineAudioSource.Reset();
    if (isMoving && sound) _carEngineAudioSource = sound->PlaySoundFXLoop(SoundFXID::SOUND_FX_CarEngine);
}

void CarController::OnTouched() {
    if (!_isInteractable) return;
    LevelManager* levelManager = LevelManager::Instance();
    if (levelManager && levelManager->IsPerformingHelicopterFeature()) {
        // Choosing a car for the helicopter: the car does not drive.
        if (_carState == CarState::Waiting && !_isMoving) {
            // Turned off at once, so a second tap cannot offer the same car again.
            _isInteractable = false;
            levelManager->OnCarChoosedForHelicopterFeature(this);
        }
        return;
    }
    // With every open slot taken a tap does nothing at all (no drive, no bump).
    if (!levelManager || !levelManager->GetFreeParkingSlot() || _isMoving) return;
    SetMoving(true);
    if (auto* smoke = _fxSmoke.Get()) smoke->Play();
    if (_moveForwardCancellation) _moveForwardCancellation->Cancel();
    // Each drive gets its own source, so the cancellation of an earlier drive cannot reach this
    // one.
    _moveForwardCancellation.emplace();
    // Nobody waits for the drive; it reports its outcome through the state and the flags.
    MoveForward().Forget();
}

Engine::Task<> CarController::MoveForward() {
    // The drive does not test for contacts itself. It ends when a contact has moved the state on
    // from Waiting, when a bump has cancelled the token, or at the distance limit; the last two
    // lead to the roll back.
    const int generation = _generation;
    _fxShowing = false;
    Engine::Transform& t = GetTransform();
    // Taken before the first move, since this is the pose the roll back returns to.
    const Engine::Vector3 startPosition = t.Position();
    const Engine::Quaternion startRotation = t.Rotation();
    const Engine::CancellationToken token =
        _moveForwardCancellation ? _moveForwardCancellation->Token() : Engine::CancellationToken{};
    bool bumped = false;
    // A car that already stands in an edge volume of the lot when it starts (a level that places it
    // across the edge) and drives out through it is met by no new contact: it takes its route from
    // that edge in the frame after the tap (after the tap's own frame, so what it sets off follows
    // the tap in time).
    {
        const bool cancelled = co_await Engine::NextFrame(token);
        if (generation != _generation) co_return;
        if (cancelled) bumped = true;
    }
    if (!bumped) {
        TakeRouteFromEdgeAlreadyTouched();
        if (token.IsCancellationRequested()) bumped = true;  // that edge had no free slot for it
    }
    while (_carState == CarState::Waiting && !token.IsCancellationRequested()) {
        if (Engine::Math::Distance(t.Position(), startPosition) > MaxForwardDistance) {
            // Nothing in the way and no edge met: never drive off for ever, go back instead.
            Engine::Log::Warning("Car " + GetGameObject().Name() + " met no edge of the lot; it rolls back");
            bumped = true;
            break;
        }
        // At the default speed of 150 and a physics step of 0.02 s this is 3 units per step, so
        // the limit of 120 is reached after about 40 steps.
        const Engine::Vector3 next = t.Position() + t.Forward() * (_speed * Engine::Time::FixedDeltaTime());
        if (Engine::Rigidbody* body = _rigidbody.Get()) {
            body->MovePosition(next);
        } else {
            t.SetPosition(next);
        }
        const bool cancelled = co_await Engine::NextPhysicsStep(token);
        // This test must come before the one for cancellation. StopEverything cancels the token
        // too, and a recycled car would otherwise take that for a bump and roll back to a place
        // from its old life.
        if (generation != _generation) co_return;
        if (cancelled) bumped = true;
    }
    if (bumped) {
        PlaySound(SoundFXID::SOUND_FX_CarHorn);
        _isInteractable = false;
        // Makes OnTriggerEnter ignore contacts during the roll back. A bump has set it already; a
        // drive that gave up at the distance limit or was met by no edge has not.
        _isMovingBackToOriginalPosition = true;
        co_await MovingBackToOriginalPosition(startPosition, startRotation);
        if (generation != _generation) co_return;
        _isMovingBackToOriginalPosition = false;
    }
    // The source exists only while a forward drive runs. If the car was given a route,
    // MoveToTarget is already under way and does not use this token.
    if (_moveForwardCancellation) _moveForwardCancellation->Cancel();
    _moveForwardCancellation.reset();
}

void CarController::TakeRouteFromEdgeAlreadyTouched() {
    Engine::BoxCollider* solid = _boxCollider.Get();
    if (!solid || _carState != CarState::Waiting) return;
    const Engine::Transform& t = GetTransform();
    // The centre of the box is given relative to the car, so it is turned with the car before it
    // is added to the position.
    const Engine::Vector3 centre = t.Position() + t.Rotation() * solid->Center;
    const Engine::Vector3 forward = t.Forward();
    for (Engine::BoxCollider* edge : GetWorld().Physics().OverlapBox(centre, solid->Size * 0.5f, t.Rotation(), _levelPropMask,
                                                                     Engine::QueryTriggers::Collide)) {
        const Engine::GameObject& object = edge->GetGameObject();
        if (!object.CompareTag("LevelBound")) continue;
        // Only an edge the car drives out through: ahead of it and across its way, not one it runs along.
        const Engine::Transform& e = object.GetTransform();
        const Engine::Vector3 size = edge->Size * e.LossyScale();
        // The thin side of an edge box shows the way through it. A box 1 wide in x and 40 long in
        // z is crossed along its right axis.
        const Engine::Vector3 across = size.x < size.z ? e.Right() : e.Forward();
        const Engine::Vector3 toEdge = e.Position() - t.Position();
        // The edge's centre must lie ahead, and the heading may be at most 60 degrees off the way
        // through (cosine 0.5). The absolute value lets the edge's axis point either in or out. A
        // car running along the edge gets about 0 and is skipped.
        if (glm::dot(forward, toEdge) <= 0.f || std::abs(glm::dot(forward, across)) < 0.5f) continue;
        HandleContactWhileDriving(*edge);
        // One edge is enough: the handler has by now either set the car on a route or cancelled
        // the drive.
        return;
    }
}

Engine::Task<> CarController::MovingBackToOriginalPosition(Engine::Vector3 originalPosition,
                                                           Engine::Quaternion originalRotation) {
    // The waits below take no token, because after a bump the drive's token is already cancelled;
    // only a change of life ends the roll back early. The pose comes in by value, so it stays
    // valid across the waits.
    const int generation = _generation;
    Engine::Transform& t = GetTransform();
    while (Engine::Math::Distance(t.Position(), originalPosition) > kArrivalDistance) {
        const float speed = _rollBackSpeed > 0.f ? _rollBackSpeed : _speed;
        // MoveTowards does not pass its target: 2 units away with a step of 3, the car lands
        // exactly on its place.
        const Engine::Vector3 next =
            Engine::Math::MoveTowards(t.Position(), originalPosition, speed * Engine::Time::FixedDeltaTime());
        if (Engine::Rigidbody* body = _rigidbody.Get()) {
            body->MovePosition(next);
        } else {
            t.SetPosition(next);
        }
        co_await Engine::NextPhysicsStep();
        if (generation != _generation) co_return;
    }
    // Closes the last gap of up to 0.1, so repeated bumps do not shift the car in the lot.
    t.SetPositionAndRotation(originalPosition, originalRotation);
    co_await Engine::Delay(0.1);
    if (generation != _generation) co_return;
    if (auto* smoke = _fxSmoke.Get()) smoke->Stop();
    // OnTouched needs this flag set and _isMoving off, so the car takes taps again only once both
    // lines have run.
    _isInteractable = true;
    SetMoving(false);
}

// The first thing ahead on the edge layer decides: a lot edge gives its distance, while anything
// else, or no hit, gives 100. Triggers are included in the search.
float CarController::CalculateMaxDetectionDistance() const {
    constexpr float kFarAway = 100.f;
    const Engine::Transform& t = GetTransform();
    Engine::RaycastHit hit;
    const bool found =
        GetWorld().Physics().Raycast(t.Position(), t.Forward(), hit, kFarAway, _levelPropMask, Engine::QueryTriggers::Collide);
    if (found && hit.Collider && hit.Collider->GetGameObject().CompareTag("LevelBound")) return hit.Distance;
    return kFarAway;
}

// The sweep stops at the distance of the edge, so that obstacles farther out do not count. Size
// and mask come from Init, and the size is halved because the cast takes half extents.
bool CarController::IsBlocked() const {
    const Engine::Transform& t = GetTransform();
    Engine::RaycastHit hit;
    const bool found = GetWorld().Physics().BoxCast(t.Position(), _carSize * 0.5f, t.Forward(), hit, t.Rotation(),
                                                    CalculateMaxDetectionDistance(), _carAndTunnelMask,
                                                    Engine::QueryTriggers::Collide);
    return found && hit.Collider && IsCarOrTunnel(hit.Collider->GetGameObject());
}

void CarController::BeHited(CarController* hittingCar) {
    // The solid box is off while the car shakes; the end of the shake started below switches it on
    // again if the car is still waiting.
    if (Engine::BoxCollider* collider = _boxCollider.Get()) collider->SetEnabled(false);
    Engine::Vector3 hitDir = GetTransform().Position() - (hittingCar ? hittingCar->GetTransform().Position()
                                                                     : GetTransform().Position());
    const float length = glm::length(hitDir);
    // Two cars at the same point, or no hitting car, give a zero vector here instead of a division
    // by zero. GetImpactDirection then falls through to Right.
    hitDir = length > 0.00001f ? hitDir / length : Engine::Vec3::Zero;
    ExecuteShake(GetImpactDirection(hitDir));
}

// The vector points from the hitting car to this one, so the side that was hit is opposite to the
// push. For a car facing +z and pushed by (0, 0, 1), f is 1 and r is 0: it was hit from the Back.
// A tie goes to the sides.
CarController::Direction CarController::GetImpactDirection(const Engine::Vector3& hitDir) const {
    const float f = glm::dot(hitDir, GetTransform().Forward());
    const float r = glm::dot(hitDir, GetTransform().Right());
    if (std::abs(f) > std::abs(r)) return f > 0.f ? Direction::Back : Direction::Front;
    return r > 0.f ? Direction::Left : Direction::Right;
}

void CarController::ExecuteShake(Direction direction) {
    ExecuteShake(direction, shakeIntensity, shakeEffectDuration, shakeVibrato);
}

void CarController::ExecuteShake(Direction direction, float intensity, float duration, int vibrato) {
    // Hits from the sides rock the car about its z axis, hits from front or back about its x axis,
    // with the sign giving the way. An intensity of 5 from the Left becomes (0, 0, -5).
    Engine::Vector3 strength{0.f};
    switch (direction) {
        case Direction::Left: strength = {0.f, 0.f, -intensity}; break;
        case Direction::Right: strength = {0.f, 0.f, intensity}; break;
        case Direction::Front: strength = {intensity, 0.f, 0.f}; break;
        case Direction::Back: strength = {-intensity, 0.f, 0.f}; break;
    }
    Engine::Transform& t = GetTransform();
    // A shake that is still running is cut short at its resting pose, so shakes one after another
    // (passengers boarding quickly) never leave the car tilted.
    if (_shakeTween.IsActive()) {
        _shakeTween.Kill();
        t.SetLocalRotation(_shakeRestRotation);
    }
    // Read only after a running shake has been undone above; otherwise a tilted pose would become
    // the new resting pose.
    _shakeRestRotation = t.LocalRotation();
    const Engine::Ref<CarController> self(this);
    _shakeTween = Engine::Tweens::ShakeRotation(t, duration, strength, vibrato, 90.f, true).OnComplete([self] {
        // The solid box comes back as the car's state has it: on only while the car waits in the lot.
        if (CarController* car = self.Get())
            if (Engine::BoxCollider* collider = car->_boxCollider.Get())
                collider->SetEnabled(car->_carState == CarState::Waiting);
    });
}

void CarController::SetParkingSlotController(ParkingSlotController* parkingSlotController) {
    _parkingSlotController = parkingSlotController;
}

ParkingSlotController* CarController::GetParkingSlotController() const { return _parkingSlotController.Get(); }

// Only a car under way reacts; one that is standing gets its shake from the car that ran into it.
// On the way to the slot just the top edge matters, and on the way out nothing does.
void CarController::OnTriggerEnter(Engine::BoxCollider& other) {
    if (_isMovingBackToOriginalPosition || !_isMoving) return;
    if (_carState == CarState::MovingToParking) {
        HandleTopEdge(other);
        return;
    }
    if (_carState != CarState::Waiting) return;
    HandleContactWhileDriving(other);
}

// Reached from a fresh contact and from TakeRouteFromEdgeAlreadyTouched. A car or tunnel ends in a
// bump, an edge gives a route or, without one, a bump as well, and other objects are ignored.
void CarController::HandleContactWhileDriving(Engine::BoxCollider& other) {
    Engine::GameObject& hitObject = other.GetGameObject();
    if (IsCarOrTunnel(hitObject)) {
        CarController* hitCar = hitObject.GetComponent<CarController>();
        // A tunnel, or a car that is itself moving, gives no shake, effect or vibration.
        if (hitCar && !hitCar->_isMoving) {
            hitCar->BeHited(this);
            if (!_fxShowing) {
                // MoveForward clears this at the start, so a drive that touches several cars shows
                // one impact effect.
                _fxShowing = true;
                if (_fxImpactPfb && _hitPoint)
                    PoolManager::Instance()->Spawn(_fxImpactPfb, _hitPoint->Position(), Engine::Math::Identity(), nullptr);
            }
            if (GameAccess::IsVibrateOn()) Vibration::Vibrate(kBumpVibrationMs);
        }
    } else if (hitObject.CompareTag("LevelBound")) {
        LevelManager* levelManager = LevelManager::Instance();
        _movingPath.clear();
        if (levelManager) {
            auto [path, slot] = levelManager->GetPath(this, hitObject.GetComponent<LevelBounding>());
            _movingPath = std::move(path);
            _parkingSlotController = slot;
            if (!_movingPath.empty() && slot) {
                // The state comes first: it ends the loop in MoveForward and switches the solid
                // box off before the manager and the listeners hear of the route.
                SetState(CarState::MovingToParking);
                levelManager->OnCardMovingToParkingSlot(this);
                ON_MOVE_TO_PARKING_SLOT.Invoke(this);
                const Engine::Vector3 first = _movingPath.front();
                _movingPath.pop_front();
                MoveToTarget(first).Forget();
                return;
            }
        }
    } else {
        return;
    }
    // Bump: the forward drive sees the cancellation at its next step and rolls the car back.
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnCarBump(*this, hitObject); });
    if (_moveForwardCancellation) {
        _moveForwardCancellation->Cancel();
        // Raised here already, not only when the drive wakes, so another contact before that is
        // not handled as a second bump.
        _isMovingBackToOriginalPosition = true;
    }
}

// Makes the same three changes as the Parking state, only earlier; a route that does not cross the
// top edge gets them on parking.
void CarController::HandleTopEdge(Engine::BoxCollider& other) {
    const Engine::GameObject& hitObject = other.GetGameObject();
    if (!hitObject.CompareTag("LevelBound")) return;
    const LevelBounding* bound = hitObject.GetComponent<LevelBounding>();
    if (!bound || bound->BoundType() != LevelBounding::BoundingType::Top) return;
    // Beyond the top edge the roof opens so the passengers can be seen sitting.
    ShowIfPresent(_fullCarRender, false);
    ShowIfPresent(_cutTopCarRender, true);
    ShowIfPresent(_arrowObject, false);
}

// ------------------------------------------------------------------ route, seats, leaving

Engine::Task<> CarController::MoveToTarget(Engine::Vector3 target) {
    // One call covers one point: turn, drive, then a nested call for the next point in the queue.
    const int generation = _generation;
    Engine::Transform& t = GetTransform();
    if (auto* smoke = _fxSmoke.Get()) smoke->Play();

    const Engine::Quaternion targetRotation = Engine::Math::LookRotation(target - t.Position());
    float elapsed = 0.f;
    while (elapsed < kTurnSeconds) {
        // The growing fraction is applied to what is left of the turn. With frames of 0.02 s it
        // runs 0, 0.2, 0.4, 0.6, 0.8, so of 90 degrees about 3.5 remain for the exact rotation set
        // after the loop.
        t.SetRotation(Engine::Math::Slerp(t.Rotation(), targetRotation, elapsed / kTurnSeconds));
        elapsed += Engine::Time::DeltaTime();
        co_await Engine::NextFrame();
        if (generation != _generation) co_return;
    }
    t.SetRotation(targetRotation);

    while (Engine::Math::Distance(t.Position(), target) > kArrivalDistance) {
        // On a route the car is placed directly each frame, without the rigidbody. At 60 frames
        // per second and speed 150 that is 2.5 units, and a long frame cannot carry it past the
        // point.
        t.SetPosition(Engine::Math::MoveTowards(t.Position(), target, _speed * Engine::Time::DeltaTime()));
        co_await Engine::NextFrame();
        if (generation != _generation) co_return;
    }
    t.SetPosition(target);

    if (_carState == CarState::MovingToExit)
        for (CustomerController* customer : Customers())
            customer->SetStateWithFacingDirection(CustomerState::SittingOnCar, CustomerFacingDirection::Right);

    if (!_movingPath.empty()) {
        const Engine::Vector3 next = _movingPath.front();
        _movingPath.pop_front();
        co_await MoveToTarget(next);
        // Leaving here means that only the call for the last point runs the arrival below.
        co_return;
    }

    SetMoving(false);
    LevelManager* levelManager = LevelManager::Instance();
    switch (_carState) {
        case CarState::MovingToParking:
            if (levelManager) levelManager->OnCardMovedToParkingSlot(this);
            // The car must be Parking before serving starts, because OnCustomerReached ignores
            // passengers in any other state.
            SetState(CarState::Parking);
            if (levelManager) levelManager->StartServingCustomer();
            if (auto* smoke = _fxSmoke.Get()) smoke->Stop();
            break;
        case CarState::MovingToExit:
            LeaveAtExit(generation).Forget();
            break;
        default:
            break;
    }
}

Engine::Task<> CarController::LeaveAtExit(int generation) {
    co_await Engine::Delay(0.1);
    if (generation != _generation) co_return;
    ReturnPassengersToPool();
    // StopEverything destroys listed passengers that are still children of the car. These have
    // just gone back to the pool, so the list is emptied before the car follows them.
    _customers.clear();
    co_await Engine::Delay(0.1);
    if (generation != _generation) co_return;
    ReturnToPool();
}

// Stands in for the drive out when there is no exit route: the full car stays where it is for one
// second and goes to the pool from there.
Engine::Task<> CarController::LeaveWithoutPath(int generation) {
    co_await Engine::Delay(1.0);
    if (generation != _generation) co_return;
    ReturnPassengersToPool();
    ReturnToPool();
}

void CarController::ReturnPassengersToPool() {
    for (CustomerController* customer : Customers()) PoolManager::Instance()->Kill(&customer->GetGameObject(), false);
}

void CarController::ReturnToPool() {
    // Listeners hear of it before the car is handed back, while its colour and state are still
    // those of this life.
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnCarLeft(*this); });
    PoolManager::Instance()->Kill(&GetGameObject(), false);
}

// Counts passengers from the moment they are assigned. With a capacity of 4, three seated and one
// still walking make the car full, with 0 places remaining.
bool CarController::IsFull() const { return static_cast<int>(_customers.size()) >= _maxCustomer; }

int CarController::GetRemainingCapacity() const { return _maxCustomer - static_cast<int>(_customers.size()); }

// Ignores null and a passenger already listed. The capacity is not checked here, and the order of
// the calls decides the seats.
void CarController::AddCustomer(CustomerController* customerController) {
    if (!customerController) return;
    const bool listed = std::any_of(_customers.begin(), _customers.end(),
                                    [customerController](const auto& c) { return c.Raw() == customerController; });
    if (!listed) _customers.emplace_back(customerController);
}

// Builds a new vector, so callers may destroy passengers while looping over it. Destroyed ones are
// left out, so an index in it need not match a seat.
std::vector<CustomerController*> CarController::Customers() const {
    std::vector<CustomerController*> out;
    out.reserve(_customers.size());
    for (const auto& c : _customers)
        if (CustomerController* customer = c.Get()) out.push_back(customer);
    return out;
}

void CarController::PlaceCustomerOnSeat(CustomerController* customerController) {
    if (_seats.empty() || !customerController) return;
    const auto it = std::find_if(_customers.begin(), _customers.end(),
                                 [customerController](const auto& c) { return c.Raw() == customerController; });
    if (it == _customers.end()) return;
    // The seat follows the order of assignment, not of arrival: the second passenger assigned sits
    // on _seats[1] even when arriving first. Without a seat at that index the passenger is not
    // placed.
    const auto index = static_cast<std::size_t>(it - _customers.begin());
    if (index >= _seats.size()) return;
    Engine::GameObject* seat = _seats[index].Get();
    if (!seat) return;
    Engine::Transform& passenger = customerController->GetTransform();
    passenger.SetParent(&seat->GetTransform(), true);
    passenger.SetLocalPosition(Engine::Vec3::Zero);
    passenger.SetLocalRotation(Engine::Math::Identity());
    const Direction direction = Engine::Random::Shared().Range(0, 2) == 0 ? Direction::Left : Direction::Right;
    // Three times the default intensity of a hit, to a random side. The solid box stays off
    // afterwards, since the car is not Waiting.
    ExecuteShake(direction, 15.f, 0.25f, 4);
}

void CarController::OnCustomerReached(CustomerController* customerController) {
    if (_carState != CarState::Parking || !customerController) return;
    PlaceCustomerOnSeat(customerController);
    PlaySound(SoundFXID::SOUND_FX_CUSTOMER_JUMP_ON_CAR);
    if (BoardEvents::HasListeners()) {
        // Counted by state, because the list also holds passengers who are still walking.
        const auto seated = std::count_if(_customers.begin(), _customers.end(), [](const auto& c) {
            const CustomerController* customer = c.Get();
            return customer && customer->GetCustomerState() == CustomerState::SittingOnCar;
        });
        BoardEvents::Tell([&](IBoardListener& listener) { listener.OnPassengerSeated(*this, static_cast<int>(seated)); });
    }
    // The car leaves when its list has reached capacity and the passenger arriving is the last
    // entry. With a capacity of 4, entries one to three end here and the fourth goes on.
    if (static_cast<int>(_customers.size()) < _maxCustomer || _customers.back().Raw() != customerController) return;

    // Leaving Parking first means that a further arrival is ignored from here on.
    SetState(CarState::MovingToExit);
    SetMoving(true);
    PlaySound(SoundFXID::SOUND_FX_FULL_CUSTOMER);
    for (CustomerController* customer : Customers())
        customer->SetStateWithFacingDirection(CustomerState::SittingOnCar, CustomerFacingDirection::Right);
    BoardEvents::Tell([&](IBoardListener& listener) { listener.OnCarFull(*this); });
    ON_FULL_CUSTOMER.Invoke();

    // An empty queue is the sign for LeaveWithoutPath, so no old point may remain if there is no
    // manager to ask.
    _movingPath.clear();
    if (LevelManager* levelManager = LevelManager::Instance())
        _movingPath = levelManager->GetMoveToExitPath(this, _parkingSlotController.Get());
    if (_movingPath.empty()) {
        // Takes back the engine loop started above, since the car will not drive.
        SetMoving(false);
        LeaveWithoutPath(_generation).Forget();
        return;
    }
    const Engine::Vector3 first = _movingPath.front();
    _movingPath.pop_front();
    // The state is MovingToExit by now, so the last point of this route ends in LeaveAtExit.
    MoveToTarget(first).Forget();
}
