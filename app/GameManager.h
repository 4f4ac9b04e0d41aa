// The game's first scene singleton: it holds the game configuration and the player model for the
// whole run, counts the attempts at the current level (sent with analytics events), and runs the
// start-up sequence once before its first frame. Start-up starts what it needs at once and lets it
// run side by side with the game's own loading:
//   the analytics and remote-configuration wrapper (its dependency check);
//   the app-open and banner advert service (its consent step, then the client's start);
//   the ad-mediation service, as soon as the consent step has decided (its requests say whether
//   adverts may be personalised), or at the deadline;
//   attribution and the purchase module (never waited for);
//   the optional scenery's size (ContentOffer);
// while the bar goes 0.1 .. 0.5 over the object pool and 0.5 .. 0.85 over the game scene "MainGame",
// loaded additively over frames, and its 200 ms run alongside. Then it waits for what is still out,
// all of it under ONE deadline of StartUpDeadlineSeconds: services that never answer, answer a byte
// a second or answer garbage delay the board by at most that much, and no backend at all (every
// request refused at once) not at all. The consent form, the launch's app-open advert and the
// scenery's offer are the player's time: the deadline stands still while one of them is up.
// The launch's app-open advert is offered only where AppOpenPolicy allows one at launch (then the
// loading screen says that an advert may follow), only while the loading screen is up, and the
// level starts once it has closed; at a launch where none can come, the level is set up behind the
// loading screen while the services finish. At bar 0.95 the loading screen goes, the music starts,
// and from the configured level on the banner is offered (not awaited). A step that fails is logged
// and skipped.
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
    static constexpr double StartUpDeadlineSeconds = 3.0;
    static constexpr double PoolWaitLimitSeconds = 5.0;
    static constexpr double SceneSettleSeconds = 0.2;
    static constexpr const char* AdvertNoticeName = "AdvertNotice";

    // Where start-up's time went, in seconds on the StartUpClock (negative: not yet).
    struct StartUpTimes {
        double LoadingDone = -1.0;  // the game's own loading (pool, scene and its settling) ended
        double LeftLoading = -1.0;  // the loading screen went (GoToMain)
        double CoveredBeforeLoadingDone = 0.0;  // the player's time (form, advert, offer) within loading
        double Covered = 0.0;                   // all of the player's time until the loading screen went
    };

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
    // saved level (defined where the screens are). Behind the loading screen: the screens and the
    // level are set up and the loading screen stays over them until RevealBoard.
    void GoToMain(bool behindLoadingScreen = false);
    void RevealBoard();
    bool IsStartUpFinished() const { return _startUpFinished; }
    // A normal exit: outstanding purchase work (a confirmation in flight) may finish for `seconds`.
    static void WaitForPurchaseWork(double seconds = 2.0);
    float LoadingValue() const { return _loading; }
    // Start-up waits for the consent form's answer, the scenery's offer or the launch's app-open advert.
    bool IsHeldByCover() const { return _heldByCover; }
    const StartUpTimes& Times() const { return _times; }
    // Whether this launch may show an app-open advert (the loading screen says so).
    bool LaunchAdvertAllowed() const { return _launchAdvertAllowed; }
    bool LaunchAdvertShown() const { return _launchAdvertShown; }
    // The level was set up behind the loading screen, which still covers it.
    bool BoardBehindLoadingScreen() const { return _boardBehindLoadingScreen; }
    // The clock start-up's deadline runs on, in seconds from 0, where the deadline counts from: the
    // world's unscaled time unless set (the game sets the seconds since its process started).
    std::function<double()> StartUpClock;

private:
    bool _hostsBoard = false;
    Engine::Task<> StartUp();
    void InitFirebase();
    void InitAdmob();
    // Starts the mediation once the consent step has decided, or at the deadline.
    Engine::Task<> InitMAX();
    void InitAppsFlyer();
    void InitIAPManager();
    void BeginOptionalContent();
    Engine::Task<> WaitForPool();
    Engine::Task<> LoadGameScene();
    // Offers the launch's app-open advert while the loading screen is up.
    Engine::Task<> TryShowAOA();
    Engine::Task<> TryShowBanner();
    // Waits once per frame until everything start-up waits on has settled or the deadline has come.
    Engine::Task<> WaitForServices();
    bool ServicesSettled() const;
    bool LaunchAdvertSettled() const;
    // Counts the player's time while the consent form, the offer or the launch's advert is up.
    void TrackCover();
    double Now() const;
    bool PastDeadline() const;
    void SetLoading(float value);
    void Step(const char* name, const std::exception_ptr& error);

    std::shared_ptr<const ::GameConfig> _gameConfig;
    std::unique_ptr<Game::Domain::GameModel> _gameModel;
    float _loading = 0.f;
    bool _startUpFinished = false;
    bool _heldByCover = false;
    bool _onLoadingScreen = true;
    bool _boardBehindLoadingScreen = false;
    bool _launchAdvertAllowed = false;
    bool _launchAdvertShown = false;
    bool _launchAdvertTried = false;
    bool _firstLaunch = false;
    bool _deadlineTold = false;
    double _startedAt = 0.0;  // where the deadline counts from, on Now()'s clock
    double _coverSince = -1.0;
    StartUpTimes _times;
};
