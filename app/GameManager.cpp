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
#include "monetization/AppOpenPolicy.h"
#include "monetization/FirebaseManager.h"
#include "monetization/GoogleAdTessel.h"
#include "monetization/MAXManager.h"
#include "app/GameBoardHost.h"
#include "monetization/ServiceTrace.h"
#include "services/PoolManager.h"
#include "services/SoundManager.h"

#include <algorithm>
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
    _hostsBoard = true;
}

void GameManager::OnDestroy() {
    if (_hostsBoard) {
        if (BoardHost::Current() == &GameBoardHost::Shared()) BoardHost::SetCurrent(nullptr);
        BoardEvents::Remove(&BoardAnalytics::Shared());
        _hostsBoard = false;
    }
    Singleton<GameManager>::OnDestroy();
}

void GameManager::Start() {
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
    Morrow::ServiceTrace::Emit("loading", {{"value", static_cast<double>(static_cast<int>(value * 1000.f + 0.5f)) / 1000.0}});
}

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

double GameManager::Now() const { return StartUpClock ? StartUpClock() : GetWorld().Clock().UnscaledTime; }

void GameManager::RevealBoard() {
    _boardBehindLoadingScreen = false;
    Pemmel::GUI::GUIManager* gui = Pemmel::GUI::GUIManager::Instance();
    if (!gui) return;
    gui->UpdateSliderLoading(1.f);
    if (Engine::GameObject* loading = gui->LoadingScreen.Get()) loading->SetActive(false);
}

void GameManager::TrackCover() {
    auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
    const auto* offer = GetGameObject().GetComponent<Pemmel::GUI::ContentOffer>();
    const bool covered = (ads && (ads->IsConsentFormShown() || ads->IsAppOpenAdShown())) || (offer && offer->IsOfferShown());
    const double now = Now();
    if (covered && _coverSince < 0.0) _coverSince = now;
    if (!covered && _coverSince >= 0.0) {
        _times.Covered += now - _coverSince;
        _coverSince = -1.0;
    }
    _heldByCover = covered;
}

bool GameManager::PastDeadline() const {
    const double covered = _times.Covered + (_coverSince >= 0.0 ? Now() - _coverSince : 0.0);
    return Now() - _startedAt - covered + 1e-9 >= StartUpDeadlineSeconds;
}

void GameManager::InitFirebase() {
    auto* fm = Morrow::Firebase::FirebaseManager::Instance();
    if (!fm) throw std::runtime_error("no analytics wrapper in the scene");
    fm->Init();
}

void GameManager::InitAdmob() {
    auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
    if (!ads) throw std::runtime_error("no app-open and banner service in the scene");
    // The banner is loaded at start only from the configured level on (the saved level, zero-based).
    ads->BannerFromSavedLevel = [gm = Engine::Ref<GameManager>(this)] {
        return gm && gm->GameModel() && gm->GameConfig().LevelShowBanner - 1.f < static_cast<float>(gm->GameModel()->CurLevel());
    };
    ads->Init();
}

Engine::Task<> GameManager::InitMAX() {
    const Engine::Ref<Morrow::MAX::MAXManager> max(Morrow::MAX::MAXManager::Instance());
    if (!max) {
        Engine::Log::Error("Start-up step 'ad mediation' failed and was skipped: no ad-mediation service in the scene");
        co_return;
    }
    // Its fill requests say whether adverts may be personalised: it starts once the consent step
    // has decided (the advert client's start follows it), or at the deadline without that.
    const Engine::Ref<Morrow::Admob::GoogleAdTessel> ads(Morrow::Admob::GoogleAdTessel::Instance());
    const bool hadAds = static_cast<bool>(ads);
    const Engine::Ref<GameManager> self(this);
    const std::function<bool()> decided = [ads, hadAds, self] {
        return !hadAds || !ads || ads->IsInit() || !self || self->PastDeadline();
    };
    Engine::WaitUntil consent(decided);
    co_await consent;
    if (max) max->Init();
}

void GameManager::InitAppsFlyer() {
    if (auto* attribution = Morrow::AppFlyer::AppFlyerManagerTessel::Instance()) attribution->Init();
}

void GameManager::InitIAPManager() {
    if (_iapManagerInitModule) _iapManagerInitModule(GetGameObject());
}

void GameManager::BeginOptionalContent() {
    auto* offer = GetGameObject().GetComponent<Pemmel::GUI::ContentOffer>();
    if (!offer) offer = GetGameObject().AddComponent<Pemmel::GUI::ContentOffer>();
    Pemmel::GUI::GUIManager* gui = Pemmel::GUI::GUIManager::Instance();
    offer->Begin(gui ? gui->LoadingScreen.Get() : nullptr, _firstLaunch);
}

void GameManager::WaitForPurchaseWork(const double seconds) { IAPManager::WaitForOutstanding(seconds); }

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
        SetLoading(0.5f + 0.35f * op->Progress());
        co_await Engine::NextFrame();
    }
    SetLoading(0.5f + 0.35f * op->Progress());
    if (!op->GetScene()) throw std::runtime_error(op->Error());
}

bool GameManager::ServicesSettled() const {
    const auto* fm = Morrow::Firebase::FirebaseManager::Instance();
    const auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
    const auto* max = Morrow::MAX::MAXManager::Instance();
    const auto* offer = GetGameObject().GetComponent<Pemmel::GUI::ContentOffer>();
    return (!fm || fm->IsInitProcessFinished()) && (!ads || ads->IsInitialized()) && (!max || max->IsInitFinished()) &&
           (!offer || offer->IsSettled());
}

bool GameManager::LaunchAdvertSettled() const {
    if (!_launchAdvertAllowed) return true;
    const auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
    if (!ads) return true;
    if (_launchAdvertShown) return !ads->IsAppOpenAdShown();
    // Not filled: the client is up, a load was asked for at launch and came back without an advert.
    return ads->IsInitialized() && _launchAdvertTried && !ads->IsAppOpenAdReady() && !ads->IsAppOpenAdLoading();
}

Engine::Task<> GameManager::WaitForServices() {
    const double settleUntil = Now() + SceneSettleSeconds;
    for (;;) {
        TrackCover();
        const bool settling = Now() + 1e-9 < settleUntil;
        if (!settling && !_heldByCover) {
            if (ServicesSettled() && LaunchAdvertSettled()) break;
            if (PastDeadline()) {
                const auto* fm = Morrow::Firebase::FirebaseManager::Instance();
                const auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
                const auto* max = Morrow::MAX::MAXManager::Instance();
                const auto* offer = GetGameObject().GetComponent<Pemmel::GUI::ContentOffer>();
                std::string late;
                const auto add = [&late](const char* name) {
                    late += (late.empty() ? "" : ", ") + std::string(name);
                    Morrow::ServiceTrace::Service(name, "timed_out");
                };
                if (fm && !fm->IsInitProcessFinished()) add("firebase");
                if (ads && !ads->IsInitialized()) add("app_open_banner");
                if (max && !max->IsInitFinished()) add("ads");
                if (offer && !offer->IsSettled()) add("content");
                if (!LaunchAdvertSettled()) add("app_open");
                Engine::Log::Warning("Start-up: " + late + " did not finish in time; going on without");
                break;
            }
        }
        co_await Engine::NextFrame();
    }
}

Engine::Task<> GameManager::StartUp() {
    Morrow::ServiceTrace::Service("start_up", "begin");
    // The deadline counts from the start of the clock: the world's first frame, or the process's
    // start where the game sets StartUpClock.
    _startedAt = 0.0;
    std::exception_ptr error;

    try {
        _firstLaunch = Morrow::Admob::AppOpenPolicy::CountLaunch() == 1;
        const std::string why = Morrow::Admob::AppOpenPolicy::AtLaunch();
        _launchAdvertAllowed = why.empty();
        if (!_launchAdvertAllowed) Engine::Log::Info("[AOA]: no app-open advert at this launch: " + why);
        // The loading screen says so when an advert may follow it.
        Pemmel::GUI::GUIManager* gui = Pemmel::GUI::GUIManager::Instance();
        if (Engine::GameObject* loading = gui ? gui->LoadingScreen.Get() : nullptr)
            if (Engine::Transform* notice = loading->GetTransform().Find(AdvertNoticeName))
                notice->GetGameObject().SetActive(_launchAdvertAllowed);
    } catch (...) {
        error = std::current_exception();
    }
    Step("launch count", std::exchange(error, nullptr));

    // Everything that goes over the network starts now, side by side.
    SetLoading(0.1f);
    try {
        InitFirebase();
    } catch (...) {
        error = std::current_exception();
    }
    Step("analytics", std::exchange(error, nullptr));

    SetLoading(0.2f);
    try {
        InitAdmob();
    } catch (...) {
        error = std::current_exception();
    }
    Step("app-open and banner adverts", std::exchange(error, nullptr));
    InitMAX().Forget();
    if (_launchAdvertAllowed) TryShowAOA().Forget();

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
    try {
        BeginOptionalContent();
    } catch (...) {
        error = std::current_exception();
    }
    Step("optional scenery", std::exchange(error, nullptr));

    // The game's own loading, while the services answer.
    SetLoading(0.5f);
    try {
        co_await WaitForPool();
    } catch (...) {
        error = std::current_exception();
    }
    Step("object pool", std::exchange(error, nullptr));

    try {
        co_await LoadGameScene();
    } catch (...) {
        error = std::current_exception();
    }
    Step("game scene", std::exchange(error, nullptr));
    TrackCover();
    _times.LoadingDone = Now() + SceneSettleSeconds;
    _times.CoveredBeforeLoadingDone = _times.Covered + (_coverSince >= 0.0 ? Now() - _coverSince : 0.0);

    // Where no advert can come at this launch, the level is set up behind the loading screen while
    // the services finish: its own short waits overlap theirs. Where one can, the level starts only
    // once it has closed, so nothing of the level plays on behind the advert.
    bool boardBehind = false;
    if (!_launchAdvertAllowed) {
        try {
            _boardBehindLoadingScreen = true;
            GoToMain(true);
            boardBehind = true;
            // Building the level's screens is the game's own loading, not a wait for the services.
            _times.LoadingDone = std::max(_times.LoadingDone, Now());
        } catch (...) {
            _boardBehindLoadingScreen = false;
            error = std::current_exception();
        }
        Step("main screen", std::exchange(error, nullptr));
    }

    try {
        co_await WaitForServices();
        for (;;) {
            auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
            TrackCover();
            if (!(ads && ads->IsAppOpenAdShown())) break;
            co_await Engine::NextFrame();
        }
    } catch (...) {
        error = std::current_exception();
    }
    Step("services", std::exchange(error, nullptr));
    _onLoadingScreen = false;
    _heldByCover = false;
    if (auto* offer = GetGameObject().GetComponent<Pemmel::GUI::ContentOffer>()) offer->LoadingScreenLeaves();

    SetLoading(0.95f);
    _times.LeftLoading = Now();
    try {
        if (boardBehind) {
            RevealBoard();
        } else {
            GoToMain();
        }
        if (SoundManager* sound = SoundManager::Instance()) sound->PlayMusic(SoundMusicID::BGM_MainPlay);
    } catch (...) {
        error = std::current_exception();
    }
    Step("main screen", std::exchange(error, nullptr));

    if (GameConfig().LevelShowBanner - 1.f < static_cast<float>(_gameModel ? _gameModel->CurLevel() : 0))
        TryShowBanner().Forget();
    _startUpFinished = true;
    Morrow::ServiceTrace::Service("start_up", "end");
}

Engine::Task<> GameManager::TryShowAOA() {
    // Only while the loading screen is up and the deadline has not come: never over the board.
    while (_onLoadingScreen && !PastDeadline()) {
        auto* ads = Morrow::Admob::GoogleAdTessel::Instance();
        if (!ads) co_return;
        if (ads->IsInitialized()) {
            if (ads->IsAppOpenAdReady()) {
                ads->ShowAppOpenAd();
                _launchAdvertShown = true;
                _launchAdvertTried = true;
                co_return;
            }
            // The client loads one when it starts; one more request if that came back empty.
            if (!ads->IsAppOpenAdLoading() && !_launchAdvertTried) {
                _launchAdvertTried = true;
                ads->LoadAppOpenAd();
            }
        }
        co_await Engine::NextFrame();
    }
}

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
