// Start-up on the virtual clock: what the player sees, in which order, and when the board takes
// taps, for a new install and later launches, the launch's advert and its rules, the consent
// region, the optional scenery, and backends that answer, stay silent, trickle, answer garbage or
// are not there at all; the loading bar; the banner rule.
#include "app/GameManager.h"
#include "app/Screens/ContentOffer.h"
#include "app/Screens/GUIManager.h"
#include "app/Screens/UiTemplates.h"
#include "assets/AddressableManager.h"
#include "assets/Addressables.h"
#include "board/LevelManager.h"
#include "board/TutorialHand.h"
#include "engine/Settings.h"
#include "engine/Ui/Button.h"
#include "monetization/AppFlyerManagerTessel.h"
#include "monetization/AppOpenAdController.h"
#include "monetization/AppOpenPolicy.h"
#include "monetization/BannerAdController.h"
#include "monetization/FirebaseManager.h"
#include "monetization/GoogleAdTessel.h"
#include "monetization/MAXManager.h"
#include "monetization/ServiceAdClient.h"
#include "monetization/ServiceTrace.h"
#include "services/PoolManager.h"
#include "tests/monetization/ServiceFixture.h"
#include "vehicles/UITouchHandler.h"

namespace {

using TestSupport::ServiceFixture;
using Pemmel::GUI::ContentOffer;

constexpr double Wall = 1'900'000'000.0;  // the wall clock of these launches

double UnscaledNow() {
    Engine::World* w = Engine::World::CurrentOrNull();
    return w ? w->Clock().UnscaledTime : 0.0;
}

// Hands `result` to `done` on the main thread in the first frame at or after `at` (unscaled time).
void DeliverAt(double at, Platform::HttpCallback done, Platform::HttpResult result) {
    struct Pending {
        double At;
        Platform::HttpCallback Done;
        Platform::HttpResult Result;
    };
    auto p = std::make_shared<Pending>(Pending{at, std::move(done), std::move(result)});
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [p, weak = std::weak_ptr<std::function<void()>>(poll)] {
        if (UnscaledNow() + 1e-9 < p->At) {
            if (auto again = weak.lock()) Engine::MainThreadQueue::Shared().Post([again] { (*again)(); });
            return;
        }
        if (p->Done) p->Done(p->Result);
    };
    Engine::MainThreadQueue::Shared().Post([poll] { (*poll)(); });
}

enum class Backend { Answers, Silent, Trickles, Garbage, Absent };

// The service backend as the game meets it: answering (the backend in process), accepting and never
// answering (each request runs into its own time limit), answering a byte a second (no answer within
// any time limit: the transport still reads), answering bytes that mean nothing, or not there.
class MisbehavingTransport : public Platform::IHttpTransport {
public:
    MisbehavingTransport(Backend mode, std::shared_ptr<Platform::IHttpTransport> inner) : _mode(mode), _inner(std::move(inner)) {}
    void Send(Platform::HttpRequest request, Platform::HttpCallback done) override {
        Platform::HttpResult r;
        switch (_mode) {
            case Backend::Answers: return _inner->Send(std::move(request), std::move(done));
            case Backend::Silent:
                r.Error = "Read timed out";
                return DeliverAt(UnscaledNow() + request.TimeoutMs / 1000.0, std::move(done), r);
            case Backend::Trickles: r.Error = "Read timed out"; return DeliverAt(UnscaledNow() + 600.0, std::move(done), r);
            case Backend::Garbage:
                r.Status = 200;
                r.Body = "\x16\x03\x01 <html>not what was asked";
                return DeliverAt(UnscaledNow() + 0.03, std::move(done), r);
            case Backend::Absent:
                r.Error = "Could not establish connection";
                r.Unreachable = true;
                return DeliverAt(UnscaledNow(), std::move(done), r);
        }
    }
    int InFlight() const override { return 0; }
    std::string Describe() const override { return "misbehaving"; }

private:
    Backend _mode;
    std::shared_ptr<Platform::IHttpTransport> _inner;
};

// A content server whose catalogue lists the scenery with `bytes` to download; its bundles never
// finish arriving (a download that is still going on).
class SceneryServer : public Platform::IHttpTransport {
public:
    explicit SceneryServer(std::int64_t bytes) : _bytes(bytes) {}
    void Send(Platform::HttpRequest request, Platform::HttpCallback done) override {
        if (request.Path.ends_with("catalog.json")) {
            const std::string sha(64, 'a');
            Platform::HttpResult r;
            r.Status = 200;
            r.Body = nlohmann::json{{"version", 1},
                                    {"entries", {{{"address", "scenery.skyline"}, {"type", "picture"}, {"labels", {"scenery"}},
                                                  {"bundle", sha}, {"size", _bytes}, {"sha256", sha}}}}}
                         .dump();
            return DeliverAt(UnscaledNow() + 0.05, std::move(done), r);
        }
        ++Bundles;
        Platform::HttpResult r;
        r.Error = "still downloading";
        DeliverAt(UnscaledNow() + 600.0, std::move(done), r);
    }
    int InFlight() const override { return 0; }
    std::string Describe() const override { return "scenery"; }
    int Bundles = 0;

private:
    std::int64_t _bytes;
};

class StartUpTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        Engine::Settings::Reload();
        Morrow::Admob::AppOpenPolicy::WallClock() = [] { return Wall; };
    }
    void TearDown() override {
        Morrow::ServiceTrace::SetSink(nullptr);
        Morrow::Admob::AppOpenPolicy::WallClock() = nullptr;
        Morrow::Addressables::Addressables::Reset();
        ServiceFixture::TearDown();
    }
    // This launch is number `launch` of the install.
    static void Launch(int launch) { Engine::Settings::SetInt(Morrow::Admob::AppOpenPolicy::LaunchCountKey, launch - 1); }

    void Build(int savedLevel = 0, bool withFirebase = true) {
        Morrow::ServiceTrace::SetSink([this](const std::string& type, const nlohmann::ordered_json& f) {
            if (type == "loading") loading.push_back(f["value"].get<double>());
            if (type == "service") phases.push_back(f["name"].get<std::string>() + ":" + f["phase"].get<std::string>());
        });
        Engine::World& w = world.World();
        Engine::GameObject* gmObject = w.CreateGameObject("GameManager");
        gmObject->SetActive(false);
        game = gmObject->AddComponent<GameManager>();
        game->RunStartUp = true;
        gmObject->SetActive(true);
        game->GameModel()->GameData().Level = savedLevel;
        if (withFirebase) w.CreateGameObject("FirebaseManager")->AddComponent<Morrow::Firebase::FirebaseManager>();
        auto* admob = w.CreateGameObject("GoogleAdTessel")->AddComponent<Morrow::Admob::GoogleAdTessel>();
        if (ads) admob->SetAds(ads);  // without a stand-in, the service's own parts run
        auto* max = w.CreateGameObject("MAXManager")->AddComponent<Morrow::MAX::MAXManager>();
        max->InitOnStart = false;
        max->SetClient(std::make_shared<Morrow::MAX::ServiceAdClient>());
        w.CreateGameObject("Attribution")->AddComponent<Morrow::AppFlyer::AppFlyerManagerTessel>();
        w.CreateGameObject("AddressableManager")->AddComponent<Morrow::Addressables::AddressableManager>();
        PoolManager::Instance();
        Pemmel::GUI::UiTemplates::CreateUiRoot(w);
    }
    bool Interactive() const {
        const LevelManager* lm = LevelManager::Instance();
        return lm && UITouchHandler::EnabledTouch && !lm->IsSettingUp() && game->IsStartUpFinished();
    }
    bool Finish(double seconds) {
        const double end = world.World().Clock().UnscaledTime + seconds;
        while (!game->IsStartUpFinished() && world.World().Clock().UnscaledTime < end) world.Frame();
        return game->IsStartUpFinished();
    }
    size_t Index(const std::string& phase) const {
        return static_cast<size_t>(std::find(phases.begin(), phases.end(), phase) - phases.begin());
    }
    // Presses the button `name` when it is on show and pressable; false while it is not.
    bool Press(const char* name) {
        Engine::GameObject* o = world.World().Find(name);
        if (!o || !o->ActiveInHierarchy()) return false;
        auto* button = o->GetComponent<Engine::Button>();
        if (!button || !button->IsInteractable()) return false;
        button->OnClick.Invoke();
        return true;
    }

    GameManager* game = nullptr;
    std::shared_ptr<Morrow::Admob::IAppOpenBannerAds> ads;
    std::vector<double> loading;
    std::vector<std::string> phases;
};

// ------------------------------------------------------------------ the table

struct LaunchCase {
    const char* Name;
    int Launch = 1;                 // the install's how-manieth launch
    const char* Scenario = "{}";
    Backend Services = Backend::Answers;
    double LastAdvertHoursAgo = -1;  // an app-open advert of an earlier launch; < 0: none yet
    std::int64_t SceneryBytes = -1;  // the content server's scenery still to download; < 0: no server
    const char* Answer = nullptr;    // the button the player presses as soon as it shows (CloseAd, Consent, NotNow)
    double AnswerAfter = 0;          // ... this long after it showed
    std::vector<std::string> Shown = {};  // what covers the loading screen, in order, before the board
    double InteractiveBy = 0;        // the board takes taps by then (seconds of the player's time excluded)
    double InteractiveAfter = 0;     // ... and not before (a deadline really waited for)
    bool Downloading = false;        // the scenery is coming in the background when the board is up
    bool BegunEarlier = false;       // an earlier launch began the scenery's download and did not finish
};
void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.Name; }

class Launches : public StartUpTest, public ::testing::WithParamInterface<LaunchCase> {};

// The game's own loading in these runs: a few frames of scene, its 200 ms, and the level's set-up.
constexpr double OwnWork = 1.0;
constexpr double Deadline = GameManager::StartUpDeadlineSeconds;

TEST_P(Launches, WhatIsShownInWhichOrderAndWhenTheBoardTakesTaps) {
    const LaunchCase c = GetParam();
    Launch(c.Launch);
    if (c.LastAdvertHoursAgo >= 0)
        Engine::Settings::SetString(Morrow::Admob::AppOpenPolicy::ShownAtKey,
                                    std::to_string(static_cast<long long>(Wall - c.LastAdvertHoursAgo * 3600.0)));
    if (c.BegunEarlier) Engine::Settings::SetString(ContentOffer::PendingKey, ContentOffer::Label);
    Platform::InProcessTransport& inProcess = InProcess(c.Scenario);
    if (c.Services != Backend::Answers) {
        auto inner = std::shared_ptr<Platform::IHttpTransport>(Platform::Services::Transport(), [](auto*) {});
        Platform::Services::SetTransport(std::make_shared<MisbehavingTransport>(c.Services, inner));
    }
    (void)inProcess;
    std::shared_ptr<SceneryServer> scenery;
    if (c.SceneryBytes >= 0) {
        scenery = std::make_shared<SceneryServer>(c.SceneryBytes);
        Morrow::Addressables::AddressablesSettings settings;
        settings.ContentUrl = "http://content.test/content";
        settings.DataDir = dataDir;
        settings.Transport = scenery;
        Morrow::Addressables::Addressables::Configure(settings);
    }
    Build();

    // Each frame: what covers the loading screen, and the player's answer once it has been up a while.
    std::vector<std::string> shown;
    double coverShownAt = -1, player = 0, closeOfferedAfter = -1, interactiveAt = -1;
    bool handOnBoard = false;
    auto* tessel = Morrow::Admob::GoogleAdTessel::Instance();
    while (world.World().Clock().UnscaledTime < 40.0) {
        world.Frame();
        const double now = world.World().Clock().UnscaledTime;
        const auto* offer = game->GetGameObject().GetComponent<ContentOffer>();
        std::string cover = tessel->IsConsentFormShown() ? "consent form"
                            : tessel->IsAppOpenAdShown() ? "advert"
                            : offer && offer->IsOfferShown() ? "scenery offer"
                                                             : "";
        if (!cover.empty() && (shown.empty() || shown.back() != cover)) {
            shown.push_back(cover);
            coverShownAt = now;
        }
        if (cover == "advert" && closeOfferedAfter < 0) {
            Engine::GameObject* close = world.World().Find("CloseAd");
            if (close && close->ActiveInHierarchy()) closeOfferedAfter = now - coverShownAt;
        }
        if (!cover.empty() && c.Answer && now - coverShownAt + 1e-9 >= c.AnswerAfter && Press(c.Answer)) player += now - coverShownAt;
        if (Interactive()) {
            interactiveAt = now;
            const auto* hand = world.World().FindObjectOfType<TutorialHand>();
            handOnBoard = hand && hand->IsShown();
            break;
        }
    }
    ASSERT_GE(interactiveAt, 0) << "the board never took taps";
    EXPECT_EQ(shown, c.Shown);
    EXPECT_LE(interactiveAt - player, c.InteractiveBy);
    EXPECT_GE(interactiveAt - player, c.InteractiveAfter);
    EXPECT_FALSE(tessel->IsAppOpenAdShown()) << "the board never starts under an advert";
    if (std::find(c.Shown.begin(), c.Shown.end(), "advert") != c.Shown.end()) {
        EXPECT_GE(closeOfferedAfter, 0.0);
        EXPECT_LE(closeOfferedAfter, Morrow::Admob::AppOpenAdController::CloseOfferedAfterSeconds + 0.05);
    }
    // The loading screen says an advert may follow exactly where one may.
    const bool mayFollow = game->LaunchAdvertAllowed();
    EXPECT_EQ(mayFollow, c.Launch >= 3 && (c.LastAdvertHoursAgo < 0 || c.LastAdvertHoursAgo >= 4)) << "advert notice";
    if (c.Launch == 1) {
        EXPECT_TRUE(handOnBoard) << "level 1 points at a car from the start";
    }
    if (scenery) {
        const ContentOffer* offer = game->GetGameObject().GetComponent<ContentOffer>();
        EXPECT_EQ(offer->CurrentPhase() == ContentOffer::Phase::Downloading, c.Downloading);
        world.Frames(10);  // the bundles are asked for over the next frames, behind the board
        EXPECT_EQ(scenery->Bundles > 0, c.Downloading);
        // Until it has finished, the next launch is told to go on with it.
        EXPECT_EQ(Engine::Settings::GetString(ContentOffer::PendingKey) == ContentOffer::Label, c.Downloading);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, Launches,
    ::testing::Values(
        // A new install: straight into level 1, no advert, no question.
        LaunchCase{.Name = "FirstLaunch", .Launch = 1, .InteractiveBy = OwnWork},
        LaunchCase{.Name = "SecondLaunch", .Launch = 2, .InteractiveBy = OwnWork},
        // From the third launch the advert comes over the loading screen; the level starts once it closed.
        LaunchCase{.Name = "ThirdLaunch", .Launch = 3, .Answer = "CloseAd", .AnswerAfter = 2.0, .Shown = {"advert"},
                   .InteractiveBy = OwnWork},
        LaunchCase{.Name = "ThirdLaunchAdvertShownToTheEnd", .Launch = 3, .Shown = {"advert"}, .InteractiveBy = OwnWork + 5.0},
        LaunchCase{.Name = "WithinTheIntervalOfTheLastAdvert", .Launch = 7, .LastAdvertHoursAgo = 3.5, .InteractiveBy = OwnWork},
        LaunchCase{.Name = "AfterTheIntervalOfTheLastAdvert", .Launch = 7, .LastAdvertHoursAgo = 4.5, .Answer = "CloseAd",
                   .AnswerAfter = 2.0, .Shown = {"advert"}, .InteractiveBy = OwnWork},
        LaunchCase{.Name = "AdvertNotFilled", .Launch = 3, .Scenario = R"({"admob":{"app_open":{"fill_rate":0}}})",
                   .InteractiveBy = OwnWork},
        LaunchCase{.Name = "ConsentRegion", .Launch = 1, .Scenario = R"({"consent":{"region":"EEA"}})", .Answer = "Consent",
                   .AnswerAfter = 4.0, .Shown = {"consent form"}, .InteractiveBy = OwnWork},
        LaunchCase{.Name = "ConsentRegionThirdLaunch", .Launch = 3, .Scenario = R"({"consent":{"region":"EEA"}})",
                   .Answer = "Consent", .AnswerAfter = 1.0, .Shown = {"consent form", "advert"}, .InteractiveBy = OwnWork + 5.0},
        // However the backend fails, the board comes within the one deadline; without one, at once.
        LaunchCase{.Name = "BackendSilent", .Launch = 3, .Services = Backend::Silent, .InteractiveBy = Deadline + 0.6,
                   .InteractiveAfter = Deadline},
        LaunchCase{.Name = "BackendTrickles", .Launch = 3, .Services = Backend::Trickles, .InteractiveBy = Deadline + 0.6,
                   .InteractiveAfter = Deadline},
        LaunchCase{.Name = "BackendAnswersGarbage", .Launch = 3, .Services = Backend::Garbage, .InteractiveBy = OwnWork},
        LaunchCase{.Name = "NoBackend", .Launch = 3, .Services = Backend::Absent, .InteractiveBy = OwnWork},
        LaunchCase{.Name = "SilentBackendFirstLaunch", .Launch = 1, .Services = Backend::Silent, .InteractiveBy = Deadline + 0.6},
        // The scenery: fetched quietly under the size, offered above it (never on the first launch),
        // and the board never waits for the download.
        LaunchCase{.Name = "SceneryUnderTheSize", .Launch = 2, .SceneryBytes = 5'000'000, .InteractiveBy = OwnWork,
                   .Downloading = true},
        LaunchCase{.Name = "SceneryUnderTheSizeFirstLaunch", .Launch = 1, .SceneryBytes = 5'000'000, .InteractiveBy = OwnWork,
                   .Downloading = true},
        LaunchCase{.Name = "SceneryOverTheSizeDeclined", .Launch = 2, .SceneryBytes = 45'000'000, .Answer = "NotNow",
                   .AnswerAfter = 1.0, .Shown = {"scenery offer"}, .InteractiveBy = OwnWork},
        LaunchCase{.Name = "SceneryOverTheSizeDownloaded", .Launch = 2, .SceneryBytes = 45'000'000, .Answer = "Download",
                   .AnswerAfter = 1.0, .Shown = {"scenery offer"}, .InteractiveBy = OwnWork, .Downloading = true},
        LaunchCase{.Name = "SceneryOverTheSizeFirstLaunch", .Launch = 1, .SceneryBytes = 45'000'000, .InteractiveBy = OwnWork},
        // A download cut short goes on in the next launch without asking again.
        LaunchCase{.Name = "SceneryBegunInAnEarlierLaunch", .Launch = 2, .SceneryBytes = 45'000'000, .InteractiveBy = OwnWork,
                   .Downloading = true, .BegunEarlier = true}),
    [](const ::testing::TestParamInfo<LaunchCase>& i) { return std::string(i.param.Name); });

// ------------------------------------------------------------------ beside the table

TEST_F(StartUpTest, TheBarShowsItsValuesAndTheServicesStartSideBySide) {
    InProcess(R"({"endpoints":{"health":{"latency_ms":300}}})");
    Build();
    EXPECT_EQ(LevelManager::Instance(), nullptr);  // it comes with the game scene
    ASSERT_TRUE(Finish(5.0));
    EXPECT_NE(LevelManager::Instance(), nullptr);
    ASSERT_GE(loading.size(), 8u);
    const std::vector<double> steps(loading.begin(), loading.begin() + 5);
    EXPECT_EQ(steps, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5}));
    EXPECT_EQ(loading.back(), 0.95);
    EXPECT_DOUBLE_EQ(loading[loading.size() - 2], 0.85);
    for (size_t i = 5; i + 1 < loading.size(); ++i) EXPECT_GE(loading[i], loading[i - 1]);
    // The mediation starts once the consent step has decided, beside the advert client's start, and
    // the two 300 ms health checks overlap rather than follow each other.
    EXPECT_LT(Index("consent:finished"), Index("ads:initialising"));
    EXPECT_LT(Index("ads:initialising"), Index("app_open_banner:ready"));
    EXPECT_LT(Index("attribution:starting"), Index("ads:ready"));  // attribution is not held back by them
    EXPECT_LT(world.World().Clock().UnscaledTime, 1.0);
    EXPECT_NE(LevelManager::Instance(), nullptr);
}

TEST_F(StartUpTest, AFailingStepIsLoggedAndSkipped) {
    InProcess();
    Build(0, false);  // no analytics wrapper in the scene
    ASSERT_TRUE(Finish(5.0));
    EXPECT_EQ(loading.back(), 0.95);
    EXPECT_NE(LevelManager::Instance(), nullptr);
}

// Killing the game does not reset the counters: they are in the settings file at once.
TEST_F(StartUpTest, TheLaunchCountAndTheLastAdvertSurviveAKill) {
    Launch(3);
    InProcess();
    Build();
    world.Seconds(1.0);
    ASSERT_TRUE(Morrow::Admob::GoogleAdTessel::Instance()->IsAppOpenAdShown());
    Engine::Settings::Reload();  // what a new process reads, were the game killed now
    EXPECT_EQ(Engine::Settings::GetInt(Morrow::Admob::AppOpenPolicy::LaunchCountKey), 3);
    EXPECT_EQ(Engine::Settings::GetString(Morrow::Admob::AppOpenPolicy::ShownAtKey), std::to_string(static_cast<long long>(Wall)));
}

struct CountingAds : Morrow::Admob::IAppOpenBannerAds {
    int BannerTests = 0;
    void Init(std::function<void()> done) override { done(); }
    bool IsAppOpenAdReady() const override { return false; }
    void ShowAppOpenAd() override {}
    void LoadAppOpenAd() override {}
    bool IsBannerReady() const override {
        ++const_cast<CountingAds*>(this)->BannerTests;
        return false;
    }
    void ShowBanner(const std::string&) override {}
};

struct BannerCase {
    int SavedLevel;
    bool Offered;
};
class BannerRule : public StartUpTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerRule, BannerIsOfferedOnlyFromTheConfiguredLevelOn) {
    auto counting = std::make_shared<CountingAds>();
    ads = counting;
    InProcess();
    Build(GetParam().SavedLevel);
    ASSERT_TRUE(Finish(5.0));
    world.Seconds(6.0);
    EXPECT_EQ(counting->BannerTests, GetParam().Offered ? 5 : 0);  // five tests about a second apart, then it gives up
}
// LevelShowBanner is 5: saved index 4 (level 5 shown) gets none, index 5 (level 6) gets it.
INSTANTIATE_TEST_SUITE_P(StartUp, BannerRule, ::testing::Values(BannerCase{4, false}, BannerCase{5, true}),
                         [](const ::testing::TestParamInfo<BannerCase>& c) { return "SavedIndex" + std::to_string(c.param.SavedLevel); });

class OwnBanner : public StartUpTest, public ::testing::WithParamInterface<BannerCase> {};

// LevelShowBanner is 5: at saved index 4 no view is made; at 5 it is loaded at start and shown at the end.
TEST_P(OwnBanner, TheViewIsLoadedAndShownFromTheConfiguredLevelOn) {
    InProcess(R"({"admob":{"app_open":{"fill_rate":0}}})");
    Build(GetParam().SavedLevel);
    ASSERT_TRUE(Finish(5.0));
    world.Seconds(2.0);
    auto* banner = Morrow::Admob::GoogleAdTessel::Instance()->Banner();
    EXPECT_EQ(banner->HasView(), GetParam().Offered);
    EXPECT_EQ(banner->IsShown(), GetParam().Offered);
    EXPECT_EQ(world.World().ScreenBottomInset() > 0.f, GetParam().Offered);
}
INSTANTIATE_TEST_SUITE_P(StartUp, OwnBanner, ::testing::Values(BannerCase{4, false}, BannerCase{5, true}),
                         [](const ::testing::TestParamInfo<BannerCase>& c) { return "SavedIndex" + std::to_string(c.param.SavedLevel); });

}  // namespace
