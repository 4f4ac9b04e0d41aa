// The game's first scene singleton: it holds the game configuration and the player model for the
// whole run, counts the attempts at the current level (sent with analytics events), and runs the
// start-up sequence once before its first frame:
//   bar 0.1  the analytics and remote-configuration wrapper (its dependency check)
//   bar 0.2  the app-open and banner advert service (and its consent form, outside the time limit);
//            then the app-open advert is offered (not awaited), shown as soon as it is ready
//            the ad-mediation service
//   bar 0.3  attribution (not awaited)
//   bar 0.4  the purchase module, when one is set (not awaited)
//   bar 0.5  the object pool's preloading
//   0.5-0.85 the game scene "MainGame", loaded additively over frames, then 200 ms
//   bar 0.95 once the launch's app-open advert has closed, GoToMain, the music, and from the
//            configured level on the banner (not awaited)
// Every wait on a service has a time limit: together they delay the board by at most
// ServiceWaitBudgetSeconds of real time, however the services behave. A step that fails is logged
// and skipped; the loading screen never stays up for ever.
#pragma once

#include "app/Domain/GameModel.h"
#include "board/GameConfig.h"
#include "engine/Task.h"
#include "services/Singleton.h"

#include <functional>
#include <memory>
#include <string>

class GameManager : public Singleton<GameManager> {
public:
    static constexpr double ServiceWaitBudgetSeconds = 3.0;
    static constexpr double PoolWaitLimitSeconds = 5.0;

    GameManager() { IsPersistence = true; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The configuration; loaded again if the reference has gone. Never null once awake: a missing
    // or malformed asset falls back to a fresh default configuration (and the error is logged).
    const ::GameConfig& GameConfig();
    std::shared_ptr<const ::GameConfig> GameConfigPtr();
    Game::Domain::GameModel* GameModel() { return _gameModel.get(); }
    // The running game's player model, or null without a GameManager (or before it has one).
    static Game::Domain::GameModel* CurrentModel() {
        GameManager* manager = Instance();
        return manager ? manager->GameModel() : nullptr;
    }

    // Replaces the configuration or the model (tools and tests set their own).
    void SetGameConfig(std::shared_ptr<const ::GameConfig> config) { _gameConfig = std::move(config); }
    void SetGameModel(std::unique_ptr<Game::Domain::GameModel> model) { _gameModel = std::move(model); }

    int GameId = 0;
    bool InGame = false;

    // ---- set in the scene
    // Runs the start-up sequence when the component starts: set by the start-up scene (the game's);
    // tools and tests that build the board themselves leave it off.
    bool RunStartUp = false;
    // The purchase module's initialiser; may be absent.
    std::function<void(Engine::GameObject& host)> _iapManagerInitModule;

    // ---- start-up
    // Leaves the loading screen for the game: "MainGame" is shown and passes on to "Play" of the
    // saved level (defined where the screens are).
    void GoToMain();
    bool IsStartUpFinished() const { return _startUpFinished; }
    // A normal exit: outstanding purchase work (a confirmation in flight) may finish for `seconds`.
    static void WaitForPurchaseWork(double seconds = 2.0);
    float LoadingValue() const { return _loading; }
    // Start-up waits for the consent form's answer or for the launch's app-open advert to close.
    bool IsHeldByCover() const { return _heldByCover; }

private:
    bool _hostsBoard = false;
    Engine::Task<> StartUp();
    Engine::Task<> InitFirebase();
    Engine::Task<> InitAdmob();
    Engine::Task<> InitMAX();
    void InitAppsFlyer();
    void InitIAPManager();
    Engine::Task<> WaitForPool();
    Engine::Task<> LoadGameScene();
    // The loading screen offers the optional scenery when the content server has it (ContentOffer).
    Engine::Task<> OfferOptionalContent();
    Engine::Task<> TryShowAOA();
    Engine::Task<> TryShowBanner();
    // Waits once per frame until `done` or the rest of the service budget is spent; false on time-out.
    Engine::Task<bool> WaitForService(std::string name, std::function<bool()> done);
    void SetLoading(float value);
    void Step(const char* name, const std::exception_ptr& error);

    std::shared_ptr<const ::GameConfig> _gameConfig;
    std::unique_ptr<Game::Domain::GameModel> _gameModel;
    double _serviceWaitSpent = 0.0;
    float _loading = 0.f;
    bool _startUpFinished = false;
    bool _heldByCover = false;
};
