/*
 * Brings the game from a bare scene to the main screen. Awake prepares the configuration, the
 * saved model and the board's link to the game; Start then launches StartUp, a coroutine that runs
 * the services, the object pool, the optional content and the game scene one after another while
 * moving the loading bar. A step that fails is logged and skipped, so the game still reaches the
 * main screen without it; only cancellation ends the sequence early. The three network services
 * draw on one shared waiting budget, and the launch advert and the banner run as detached tasks
 * beside the sequence.
 */
#include "app/GameManager.h"
#include "app/Screens/ContentOffer.h"

#include "app/Screens/GUIManager.h"
#include "app/Shop/IAPManager.h"
#include "board/MainGameScene.h"
#include "engine/Async/FrameRate.h"
#include "engine/Async/SceneLoader.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "monetization/AppFlyerManagerTessel.h"
#include "monetization/FirebaseManager.h"
#include "monetization/GoogleAdTessel.h"
#include "monetization/MAXManager.h"
#include "app/GameBoardHost.h"
#include "monetization/ServiceTrace.h"
#include "services/PoolManager.h"
#include "services/SoundManager.h"

#include <stdexcept>

void GameManager::Awake() {
    Singleton<GameManager>::Awake();
    if (Instance() != this) return;  // a duplicate: its object is on its way out
    Engine::FrameRate::TargetFrameRate = 60;
    Engine::FrameRate::VSyncCount = 0;
    GameConfigPtr();
    if (!_gameModel) _gameModel = Game::Domain::GameModel::Load(*_gameConfig);
    // The board asks the game through its host and reports to the game's analytics.
    BoardHost::SetCurrent(&GameBoardHost::Shared());
    BoardEvents::Add(&BoardAnalytics::Shared());
    // Remembers that this instance made the registrations. A duplicate leaves Awake before this
    // point, so its OnDestroy does not disconnect the board from the surviving manager.
    _hostsBoard = true;
}

void GameManager::OnDestroy() {
    if (_hostsBoard) {
        // The host is cleared only while it is still this one, so a different host set in the
        // meantime stays in place.
        if (BoardHost::Current() == &GameBoardHost::Shared()) BoardHost::SetCurrent(nullptr);
        BoardEvents::Remove(&BoardAnalytics::Shared());
        _hostsBoard = false;
    }
    Singleton<GameManager>::OnDestroy();
}

void GameManager::Start() {
    // With RunStartUp off the manager still has its configuration, model and board link from
    // Awake, but no service is started and no scene is loaded.
    if (Instance() != this || !RunStartUp) return;
    StartUp().Forget();
}

std::shared_ptr<const ::GameConfig> GameManager::GameConfigPtr() {
    if (!_gameConfig) {
        Engine::LoadError error;
        _gameConfig = ::GameConfig::Load(&error);
        if (!_gameConfig) {
            Engine::Log::Error("Game configuration could not be loaded: " + error.Text());
            _gameConfig = ::GameConfig::StandIn(error.Text());
        }
    }
    return _gameConfig;
}

const ::GameConfig& GameManager::GameConfig() { return *GameConfigPtr(); }

// ------------------------------------------------------------------ start-up

void GameManager::SetLoading(float value) {
    _loading = value;
    if (auto* gui = Pemmel::GUI::GUIManager::Instance()) gui->UpdateSliderLoading(value);
    // The traced value is rounded to three decimals by adding a half and truncating: 0.6754
    // becomes 675.9, then 675, then 0.675. This works for values of zero and above, which is what
    // the start-up passes.
    Morrow::ServiceTrace::Emit("loading", {{"value", static_cast<double>(static_cast<int>(value * 1000.f + 0.5f)) / 1000.0}});
}

// Sorts the outcome of one start-up step. A null error means success; otherwise the exception is
// rethrown to find its type. Cancellation is caught first and passed on to StartUp, where no
// handler surrounds the call, so it ends the whole routine. Other exceptions go no further than
// the log.
void GameManager::Step(const char* name, const std::exception_ptr& error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const Engine::TaskCanceled&) {
        throw;  // the manager is gone: the routine ends here
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Start-up step '") + name + "' failed and was skipped: " + e.what());
    } catch (...) {
        Engine::Log::Error(std::string("Start-up step '") + name + "' failed and was skipped");
    }
}

// Polls `done` once a frame and returns true when it holds, false when the budget shared by all
// services runs out. If the budget were 10 seconds and an earlier service had used 4, this one
// could wait 6. `done` is tested before the time, so a service that is already finished succeeds
// even with nothing left. Unscaled time is used, so the game's time scale does not stretch the
// limit.
Engine::Task<bool> GameManager::WaitForService(std::string name, std::function<bool()> done) {
    const double start = GetWorld().Clock().UnscaledTime;
    for (;;) {
        const bool finished = done();
        if (finished) break;
        const double spent = _serviceWaitSpent + (GetWorld().Clock().UnscaledTime - start);
        if (spent + 1e-9 >= ServiceWaitBudgetSeconds) {
            // Marks the budget as fully used, so a later service that is not finished at its first
            // check times out at once instead of waiting again.
            _serviceWaitSpent = ServiceWaitBudgetSeconds;
            Engine::Log::Warning("Start-up: " + name + " did not finish in time; going on without it");
            Morrow::ServiceTrace::Service(name, "timed_out");
            co_return false;
        }
        co_await Engine::NextFrame();
    }
    _serviceWaitSpent += GetWorld().Clock().UnscaledTime - start;
    co_return true;
}

Engine::Task<> GameManager::InitFirebase() {
    auto* fm = Morrow::Firebase::FirebaseManager::Instance();
    if (!fm) throw std::runtime_error("no analytics wrapper in the scene");
    fm->Init();
    const Engine::Ref<Morrow::Firebase::FirebaseManager> ref(fm);
    // The ref turns empty when the wrapper is destroyed during the wait. That counts as finished,
    // so the wait neither touches a dead object nor uses up the budget.
    auto finished = [ref] { return !ref || ref->IsInitProcessFinished(); };
    // Running out of time is not a failure of the step: WaitForService has already logged it, and
    // the result is dropped so that start-up goes on.
    const bool ok = co_await WaitForService("firebase", finished);
    (void)ok;
}

Engine::Task<> GameManager::InitAdmob() {
    auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
    if (!ads) throw std::runtime_error("no app-open and banner service in the scene");
    // The banner is loaded at start only from the configured level on (the saved level, zero-based).
    ads->BannerFromSavedLevel = [gm = Engine::Ref<GameManager>(this)] {
        // The service keeps this predicate, so it holds a ref and answers false once the manager
        // or its model is gone. With LevelShowBanner at 3, a stored level of 2 gives false and 3
        // gives true.
        return gm && gm->GameModel() && gm->GameConfig().LevelShowBanner - 1.f < static_cast<float>(gm->GameModel()->CurLevel());
    };
    ads->Init();
    const Engine::Ref<Morrow::Admob::GoogleAdTessel> ref(ads);
    // The time the player spends reading the consent form is not a wait on the network: the
    // services' budget stops while the form is up and goes on once it has been answered.
    for (;;) {
        // The wait also ends when the consent form appears, so a true result has three possible
        // causes, which the check below tells apart. Only the form leads on to the frame loop,
        // which runs outside WaitForService and so costs no budget; the outer loop then waits
        // again with what is left.
        auto settled = [ref] { return !ref || ref->IsInitialized() || ref->IsConsentFormShown(); };
        const bool ok = co_await WaitForService("app_open_banner", settled);
        if (!ok || !ref || ref->IsInitialized()) break;
        _heldByCover = true;
        while (ref && ref->IsConsentFormShown()) co_await Engine::NextFrame();
        _heldByCover = false;
    }
    co_await Engine::NextFrame();
}

Engine::Task<> GameManager::InitMAX() {
    auto* max = Morrow::MAX::MAXManager::Instance();
    if (!max) throw std::runtime_error("no ad-mediation service in the scene");
    max->Init();
    const Engine::Ref<Morrow::MAX::MAXManager> ref(max);
    auto finished = [ref] { return !ref || ref->IsInitFinished(); };
    const bool ok = co_await WaitForService("ads", finished);
    (void)ok;
}

void GameManager::InitAppsFlyer() {
    if (auto* attribution = Morrow::AppFlyer::AppFlyerManagerTessel::Instance()) attribution->Init();
}

void GameManager::InitIAPManager() {
    // With no module set, the purchases step does nothing and counts as successful.
    if (_iapManagerInitModule) _iapManagerInitModule(GetGameObject());
}

void GameManager::WaitForPurchaseWork(const double seconds) { IAPManager::WaitForOutstanding(seconds); }

// Has its own time limit, apart from the services' budget. A pool that does not exist yet is
// waited for just like one still preloading, and running out of time throws, so that Step logs it.
Engine::Task<> GameManager::WaitForPool() {
    const double start = GetWorld().Clock().UnscaledTime;
    for (;;) {
        PoolManager* pool = PoolManager::Instance();
        const bool ready = pool && pool->IsInitialized();
        if (ready) co_return;
        if (GetWorld().Clock().UnscaledTime - start >= PoolWaitLimitSeconds)
            throw std::runtime_error("the object pool did not finish preloading");
        co_await Engine::NextFrame();
    }
}

Engine::Task<> GameManager::LoadGameScene() {
    std::vector<Engine::SceneLoadStep> steps;
    steps.push_back([](std::string& error) {
        Engine::LoadError e;
        if (MainGameScene::Register(Engine::World::Current(), &e)) return true;
        error = e.Text();
        return false;
    });
    auto op = Engine::LoadSceneAsync(GetWorld(), MainGameScene::SceneName, Engine::LoadSceneMode::Additive, std::move(steps));
    while (!op->IsDone()) {
        // The scene load fills the stretch of the bar from 0.5 to 0.85: a progress of 0.4 shows as
        // 0.5 + 0.14 = 0.64.
        SetLoading(0.5f + 0.35f * op->Progress());
        co_await Engine::NextFrame();
    }
    // The loop stops as soon as the load is done without showing the last progress, so it is set
    // once more here. A failed load also ends as done, and only the absent scene reveals it.
    SetLoading(0.5f + 0.35f * op->Progress());
    if (!op->GetScene()) throw std::runtime_error(op->Error());
    co_await Engine::Delay(0.2);
}

Engine::Task<> GameManager::OfferOptionalContent() {
    Pemmel::GUI::GUIManager* gui = Pemmel::GUI::GUIManager::Instance();
    Engine::GameObject* loading = gui ? gui->LoadingScreen.Get() : nullptr;
    // Without a GUI or a loading screen there is nowhere to show the offer, so the step ends
    // quietly as a success.
    if (!loading) co_return;
    auto* offer = loading->AddComponent<Pemmel::GUI::ContentOffer>();
    co_await offer->Run();
}

Engine::Task<> GameManager::StartUp() {
    Morrow::ServiceTrace::Service("start_up", "begin");
    std::exception_ptr error;

    SetLoading(0.1f);
    try {
        co_await InitFirebase();
    } catch (...) {
        error = std::current_exception();
    }
    // The exchange hands the error over and leaves null behind. Without that reset, a later step
    // that succeeds would be reported with this step's failure.
    Step("analytics", std::exchange(error, nullptr));

    SetLoading(0.2f);
    try {
        co_await InitAdmob();
    } catch (...) {
        error = std::current_exception();
    }
    Step("app-open and banner adverts", std::exchange(error, nullptr));
    // Not awaited, so the launch advert can appear over the loading screen while the following
    // steps run. The loop before GoToMain holds the level back if it is still up.
    TryShowAOA().Forget();

    try {
        co_await InitMAX();
    } catch (...) {
        error = std::current_exception();
    }
    Step("ad mediation", std::exchange(error, nullptr));

    SetLoading(0.3f);
    try {
        InitAppsFlyer();
    } catch (...) {
        error = std::current_exception();
    }
    Step("attribution", std::exchange(error, nullptr));

    SetLoading(0.4f);
    try {
        InitIAPManager();
    } catch (...) {
        error = std::current_exception();
    }
    Step("purchases", std::exchange(error, nullptr));

    SetLoading(0.5f);
    try {
        co_await WaitForPool();
    } catch (...) {
        error = std::current_exception();
    }
    Step("object pool", std::exchange(error, nullptr));

    try {
        co_await OfferOptionalContent();
    } catch (...) {
        error = std::current_exception();
    }
    Step("optional scenery", std::exchange(error, nullptr));

    try {
        co_await LoadGameScene();
    } catch (...) {
        error = std::current_exception();
    }
    Step("game scene", std::exchange(error, nullptr));

    SetLoading(0.95f);
    try {
        // The level starts once the app-open advert shown at launch has closed: nothing of it
        // plays on behind the advert.
        for (;;) {
            // Looked up again each frame because the service may go away while the loop is
            // suspended; a missing service counts as not covered, so the loop cannot hang on it.
            auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
            const bool covered = ads && ads->IsAppOpenAdShown();
            _heldByCover = covered;
            if (!covered) break;
            co_await Engine::NextFrame();
        }
        GoToMain();
        if (SoundManager* sound = SoundManager::Instance()) sound->PlayMusic(SoundMusicID::BGM_MainPlay);
    } catch (...) {
        error = std::current_exception();
    }
    Step("main screen", std::exchange(error, nullptr));

    if (GameConfig().LevelShowBanner - 1.f < static_cast<float>(_gameModel ? _gameModel->CurLevel() : 0))
        TryShowBanner().Forget();
    // Reached even when steps failed, since their errors stop at Step; a cancelled routine does
    // not get here.
    _startUpFinished = true;
    Morrow::ServiceTrace::Service("start_up", "end");
}

// Makes up to three tries of about one second each. A try shows an advert that is ready, otherwise
// requests a load and checks every frame until its second is over. When no advert has arrived
// after the third, it gives up silently. The service is fetched again after each frame, as the
// earlier pointer may no longer be valid.
Engine::Task<> GameManager::TryShowAOA() {
    int count = 0;
    while (count < 3) {
        auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
        if (ads && ads->IsInitialized()) {
            if (ads->IsAppOpenAdReady()) {
                ads->ShowAppOpenAd();
                co_return;
            }
            ads->LoadAppOpenAd();
        }
        // An advert whose load was on its way at the test is shown as soon as it arrives within
        // the second, so it comes over the loading screen rather than a second into the level.
        const double until = GetWorld().Clock().GameTime + 1.0;
        while (GetWorld().Clock().GameTime + 1e-9 < until) {
            co_await Engine::NextFrame();
            auto* now = Morrow::Admob::GoogleAdTessel::Instance();
            const bool arrived = now && now->IsInitialized() && now->IsAppOpenAdReady();
            if (arrived) {
                now->ShowAppOpenAd();
                co_return;
            }
        }
        ++count;
    }
}

// Checks at most five times, a second apart, so at roughly 0, 1, 2, 3 and 4 seconds, and gives up
// after that. It requests no load itself and only shows a banner that has become ready.
Engine::Task<> GameManager::TryShowBanner() {
    int count = 0;
    while (count < 5) {
        auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
        if (ads && ads->IsInitialized() && ads->IsBannerReady()) {
            ads->ShowBanner(Morrow::Admob::GoogleAdTessel::TypePlacementBanner::LoadingScreenOff);
            co_return;
        }
        co_await Engine::Delay(1.0);
        ++count;
    }
}
