// A tunnel in the lot: a fixed obstacle (tag "Tunnel", layer "Touchable") that holds a queue of cars
// and lets them out one at a time in front of its mouth. A car comes out when the tunnel has been set
// up for half a second, the car it let out before has been sent to a slot (or lifted by the
// helicopter) at least half a second ago, no car recorded as standing in the way is still waiting, and
// the box a car of the next size needs in front of the mouth is empty on the "Touchable" layer. The
// count label shows the cars still inside; the body shakes each time one comes out.
//
// The tunnel template ("Prefabs/Tunnel") carries the solid box, the mouth ("SpawnStartPoint": its
// position, rotation and forward place the released car), the body that shakes and the count label.
// Tunnels are pooled: a tunnel handed out again never acts on a delay or a car of its previous life,
// and a car it watches that the pool hands out again counts as gone.
//
// Depends on the level manager (SpawnCar), the car's two "gone" events, the game configuration's car
// sizes, the physics overlap query, tweens and the sound service. Main thread only.
#pragma once

#include "engine/Delegate.h"
#include "board/LevelConfig.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Tween.h"
#include "engine/Ui/Text.h"

#include <vector>

class CarController;

class TunnelController : public Engine::Component {
public:
    using TunnelCar = TunnelData::TunnelCar;

    // What the tunnel template sets; the builder fills it in before the tunnel wakes.
    struct TemplateSetup {
        Engine::GameObject* SpawnStartPoint = nullptr;  // the mouth
        Engine::Text* TunnelCarCountText = nullptr;
        Engine::GameObject* TunnelTransform = nullptr;  // the body that shakes
        float ShakeDuration = 0.5f;
        float ShakeStrength = 0.1f;
        int ShakeVibrato = 10;
        float ShakeRandomness = 90.f;
    };
    void Setup(const TemplateSetup& setup);

    // ---- lifecycle
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    // Starts the tunnel with its queue (the level configuration's own list, copied); releasing is
    // allowed half a second later.
    void Init(const std::vector<TunnelCar>& tunnelCars);
    // Stops releasing until the tunnel is set up again (the level restarts).
    void DeactiveTunnel();
    // A watched car has gone (sent to a slot, or lifted by the helicopter): half a second later the
    // tunnel stops waiting for it.
    void OnCarMoveToParkingSlot(CarController* carController);

    // ---- reading
    const std::vector<TunnelCar>& TunnelCars() const { return tunnelCars; }
    // The cars still inside, next to come out first.
    const std::vector<TunnelCar>& TunnelCarsRemaining() const { return _tunnelCarsRemaining; }
    bool IsInitialized() const { return _isInitialized; }
    // The car let out last, until it has gone; null when the tunnel does not wait for one.
    CarController* CurrentCar() const;
    // The car found standing in front of the mouth, until it has gone.
    CarController* BlockingCar() const;
    Engine::Transform* SpawnStartPoint() const;
    Engine::Text* TunnelCarCountText() const { return _tunnelCarCountText.Get(); }
    Engine::Transform* TunnelTransform() const;

private:
    // A car the tunnel waits for, with its two event subscriptions and the life it was seen in.
    struct WatchedCar {
        Engine::Ref<CarController> Car;
        int CarGeneration = 0;
        Delegate<CarController*>::Subscription Moving = 0;
        Delegate<CarController*>::Subscription Picked = 0;
    };
    CarController* Watched(const WatchedCar& watched) const;
    void Watch(WatchedCar& watched, CarController* car);
    static void Unwatch(WatchedCar& watched);
    void SpawnCar(const TunnelCar& next, const Engine::Vector3& target);
    void EmergeFromTheMouth(CarController& car, const Engine::Vector3& target);
    void RefreshCount();
    Engine::Task<> InitializeLater(int generation, int activation);
    Engine::Task<> ForgetLater(Engine::Ref<CarController> car, bool current, int generation);

    // ---- set on the template
    std::vector<TunnelCar> tunnelCars;
    Engine::Ref<Engine::GameObject> _spawnStartPoint;
    Engine::Ref<Engine::Text> _tunnelCarCountText;
    Engine::Ref<Engine::GameObject> _tunnelTransform;
    float _shakeDuration = 0.5f;
    float _shakeStrength = 0.1f;
    int _shakeVibrato = 10;
    float _shakeRandomness = 90.f;

    // ---- state
    std::vector<TunnelCar> _tunnelCarsRemaining;
    WatchedCar _currentCar;
    WatchedCar _blockingCar;
    Engine::LayerMaskBits _carLayerMask = 0;
    bool _isInitialized = false;
    // Counts the tunnel's lives in the pool: a delay started in an earlier life does nothing.
    int _generation = 0;
    // Counts set-ups and stops: a pending start from before a restart does not start the old tunnel.
    int _activation = 0;
    Engine::Tween _shakeTween;
};
