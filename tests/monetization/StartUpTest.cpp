// Start-up on the virtual clock: the order of the services, the loading bar's values, the time
// limit on services that never answer, a failing step, the app-open advert and the banner rule.
#include "app/GameManager.h"
#include "app/Screens/GUIManager.h"
#include "app/Screens/UiTemplates.h"
#include "board/LevelManager.h"
#include "engine/Ui/Button.h"
#include "monetization/AppFlyerManagerTessel.h"
#include "monetization/BannerAdController.h"
#include "monetization/FirebaseManager.h"
#include "monetization/GoogleAdTessel.h"
#include "monetization/MAXManager.h"
#include "monetization/ServiceAdClient.h"
#include "monetization/ServiceTrace.h"
#include "services/PoolManager.h"
#include "tests/monetization/ServiceFixture.h"

namespace {

using TestSupport::ServiceFixture;

// Stands in for the app-open and banner service and counts what is asked of it. Its initialisation
// finishes within the call, so it takes up none of the start-up time.
struct CountingAds : Morrow::Admob::IAppOpenBannerAds {
    bool AppOpenReady = false;
    int AppOpenShown = 0, BannerTests = 0, Loads = 0;
    void Init(std::function<void()> done) override { done(); }
    bool IsAppOpenAdReady() const override { return AppOpenReady; }
    void ShowAppOpenAd() override { ++AppOpenShown; }
    void LoadAppOpenAd() override { ++Loads; }
    bool IsBannerReady() const override {
        // The count has to change in a const method. Casting the const away is allowed because the
        // fixture creates the object as non-const.
        ++const_cast<CountingAds*>(this)->BannerTests;
        // A banner that is never ready makes the caller go on testing until it gives up, which is
        // the number the banner tests check.
        return false;
    }
    void ShowBanner(const std::string&) override {}
};

// Builds the start-up scene with its services and records what they trace. A test sets its backend
// scenario and the ads member first, then calls Build, then steps the world, mostly through
// Finish.
class StartUpTest : public ServiceFixture {
protected:
    void Build(bool withFirebase = true, int savedLevel = 0) {
        // Progress values and service phases are kept in the order they arrive. A phase is stored
        // as name and phase joined by a colon, such as "ads:ready".
        Morrow::ServiceTrace::SetSink([this](const std::string& type, const nlohmann::ordered_json& f) {
            if (type == "loading") loading.push_back(f["value"].get<double>());
            if (type == "service") phases.push_back(f["name"].get<std::string>() + ":" + f["phase"].get<std::string>());
        });
        Engine::World& w = world.World();
        Engine::GameObject* gmObject = w.CreateGameObject("GameManager");
        // Inactive while it is set up, so that RunStartUp is already true when the manager comes
        // to life.
        gmObject->SetActive(false);
        game = gmObject->AddComponent<GameManager>();
        game->RunStartUp = true;
        gmObject->SetActive(true);
        // The saved level is a zero-based index. It is set before the first frame, so start-up
        // sees it when it decides about the banner.
        game->GameModel()->GameData().Level = savedLevel;
        if (withFirebase) w.CreateGameObject("FirebaseManager")->AddComponent<Morrow::Firebase::FirebaseManager>();
        auto* admob = w.CreateGameObject("GoogleAdTessel")->AddComponent<Morrow::Admob::GoogleAdTessel>();
        if (ads) admob->SetAds(ads);  // without a stand-in, the service's own parts run
        auto* max = w.CreateGameObject("MAXManager")->AddComponent<Morrow::MAX::MAXManager>();
        // The start-up sequence is meant to start the mediation in its turn, so the component must
        // not do so by itself.
        max->InitOnStart = false;
        // A client that asks the backend, so that the latencies in a scenario really hold up the
        // ad service.
        max->SetClient(std::make_shared<Morrow::MAX::ServiceAdClient>());
        w.CreateGameObject("Attribution")->AddComponent<Morrow::AppFlyer::AppFlyerManagerTessel>();
        PoolManager::Instance();
        Pemmel::GUI::UiTemplates::CreateUiRoot(w);
    }
    void TearDown() override {
        // The sink captures this fixture, so it is removed before the rest is taken down.
        Morrow::ServiceTrace::SetSink(nullptr);
        ServiceFixture::TearDown();
    }
    // The limit is in the world's unscaled time, not real time as in RunUntil, so the result does
    // not depend on the machine's speed.
    bool Finish(double seconds) {
        const double end = world.World().Clock().UnscaledTime + seconds;
        while (!game->IsStartUpFinished() && world.World().Clock().UnscaledTime < end) world.Frame();
        return game->IsStartUpFinished();
    }
    // A phase that was not traced gives the length of the list, which is greater than any real
    // position.
    size_t Index(const std::string& phase) const {
        return static_cast<size_t>(std::find(phases.begin(), phases.end(), phase) - phases.begin());
    }
    GameManager* game = nullptr;
    std::shared_ptr<CountingAds> ads = std::make_shared<CountingAds>();
    std::vector<double> loading;
    std::vector<std::string> phases;
};

TEST_F(StartUpTest, ServicesStartInOrderWhileTheBarShowsItsValues) {
    // The ad service's start waits for the health answer, so this delay shows whether the next
    // service waits for it in turn.
    InProcess(R"({"endpoints":{"health":{"latency_ms":300}}})");
    Build();
    EXPECT_EQ(LevelManager::Instance(), nullptr);  // it comes with the game scene
    ASSERT_TRUE(Finish(5.0));
    EXPECT_NE(LevelManager::Instance(), nullptr);
    // Five fixed steps, at least one value in between, then 0.85 and 0.95 make eight.
    ASSERT_GE(loading.size(), 8u);
    const std::vector<double> steps(loading.begin(), loading.begin() + 5);
    EXPECT_EQ(steps, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5}));
    EXPECT_EQ(loading.back(), 0.95);
    EXPECT_DOUBLE_EQ(loading[loading.size() - 2], 0.85);
    // Values between the fixed steps and the end may vary but must not fall. The loop begins by
    // comparing the sixth value with the fifth and leaves out the last, which is checked above.
    for (size_t i = 5; i + 1 < loading.size(); ++i) EXPECT_GE(loading[i], loading[i - 1]);
    EXPECT_LT(Index("firebase:available"), Index("app_open_banner:initialising"));
    EXPECT_LT(Index("app_open_banner:ready"), Index("ads:initialising"));
    EXPECT_LT(Index("ads:ready"), Index("attribution:starting"));  // the ad service took 300 ms and was waited for
    EXPECT_NE(LevelManager::Instance(), nullptr);
    EXPECT_EQ(ads->Loads, 1);  // the app-open routine asked for an advert once so far
}

TEST_F(StartUpTest, ServicesThatNeverAnswerDelayTheBoardByAtMostThreeSeconds) {
    // Five silent endpoints share one budget. If each had its own, the waits would add up far
    // beyond the limit below.
    InProcess(R"({"endpoints":{"health":{"never_answer":true},"config":{"never_answer":true},
        "auth":{"never_answer":true},"ads":{"never_answer":true},"attribution":{"never_answer":true}}})");
    Build();
    // The ten seconds only keep the test from hanging. The real bound is the next check.
    ASSERT_TRUE(Finish(10.0));
    // The scene takes a few frames and 200 ms after it; everything else is the services' budget.
    EXPECT_LT(world.World().Clock().UnscaledTime, GameManager::ServiceWaitBudgetSeconds + 0.5);
    EXPECT_NE(LevelManager::Instance(), nullptr);
}

TEST_F(StartUpTest, AFailingStepIsLoggedAndSkipped) {
    InProcess();
    // Without a Firebase manager in the world that step has nothing to work with. The bar must
    // still reach its last value and the board must still appear.
    Build(false);
    ASSERT_TRUE(Finish(5.0));
    EXPECT_EQ(loading.back(), 0.95);
    EXPECT_NE(LevelManager::Instance(), nullptr);
}

TEST_F(StartUpTest, AppOpenAdvertReadyAtFirstTestIsShownAtOnce) {
    // Holds the ad service in its start for half a second, longer than the ten frames below take.
    InProcess(R"({"endpoints":{"health":{"latency_ms":500}}})");
    ads->AppOpenReady = true;
    Build();
    world.Frames(10);
    EXPECT_EQ(ads->AppOpenShown, 1);  // while the ad-mediation service is still starting
    EXPECT_FALSE(Morrow::MAX::MAXManager::Instance()->IsInitFinished());
    // An advert was ready already, so none is requested, unlike in the ordered start above.
    EXPECT_EQ(ads->Loads, 0);
}

struct BannerCase {
    int SavedLevel;
    bool Offered;
};
// Runs the same start-up on either side of the level at which banners begin.
class BannerRule : public StartUpTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerRule, BannerIsOfferedOnlyFromTheConfiguredLevelOn) {
    InProcess();
    Build(true, GetParam().SavedLevel);
    ASSERT_TRUE(Finish(5.0));
    // Covers all five tests with time to spare, so a sixth would be counted too.
    world.Seconds(6.0);
    EXPECT_EQ(ads->BannerTests, GetParam().Offered ? 5 : 0);  // five tests about a second apart, then it gives up
}
// LevelShowBanner is 5: saved index 4 (level 5 shown) gets none, index 5 (level 6) gets it.
INSTANTIATE_TEST_SUITE_P(StartUp, BannerRule, ::testing::Values(BannerCase{4, false}, BannerCase{5, true}),
                         [](const ::testing::TestParamInfo<BannerCase>& c) { return "SavedIndex" + std::to_string(c.param.SavedLevel); });

// ------------------------------------------------------------------ with the service's own parts

TEST_F(StartUpTest, AConsentServiceThatNeverAnswersDelaysTheBoardByAtMostThreeSeconds) {
    // Has to come before Build, which replaces the service's own parts only when this pointer is
    // set.
    ads.reset();
    // The region makes consent necessary, and its endpoint stays silent. A fill rate of 0 keeps
    // the launch advert out, which would add its own time.
    InProcess(R"({"consent":{"region":"EEA"},"endpoints":{"consent":{"never_answer":true}},"admob":{"app_open":{"fill_rate":0}}})");
    Build();
    ASSERT_TRUE(Finish(10.0));
    EXPECT_LT(world.World().Clock().UnscaledTime, GameManager::ServiceWaitBudgetSeconds + 0.5);
    // Without an answer there is no consent, so adverts are not personalised.
    EXPECT_FALSE(Morrow::Admob::GoogleAdTessel::CanPersonaliseAds());
}

TEST_F(StartUpTest, TheConsentFormHoldsStartUpUntilAnsweredWithoutSpendingTheServicesBudget) {
    ads.reset();
    // The mediation needs 1.5 seconds, which fits the budget only if the time spent on the form is
    // not taken from it.
    InProcess(R"({"consent":{"region":"EEA"},"endpoints":{"ads":{"latency_ms":1500}},"admob":{"app_open":{"fill_rate":0}}})");
    Build();
    world.Seconds(10.0);  // the player reads the form for a while
    auto* tessel = Morrow::Admob::GoogleAdTessel::Instance();
    ASSERT_TRUE(tessel->IsConsentFormShown());
    // Ten seconds is far more than the services' budget, so start-up is being held by the form
    // itself.
    EXPECT_FALSE(game->IsStartUpFinished());
    world.World().Find("Consent")->GetComponent<Engine::Button>()->OnClick.Invoke();
    // Time is measured from the answer, since the wait for the player has no limit of its own.
    const double answered = world.World().Clock().UnscaledTime;
    ASSERT_TRUE(Finish(5.0));
    // The mediation's 1.5 s are still waited for: the form's ten seconds came out of no budget.
    EXPECT_LT(Index("app_open_banner:ready"), Index("ads:ready"));
    EXPECT_LT(Index("ads:ready"), Index("attribution:starting"));
    EXPECT_LT(world.World().Clock().UnscaledTime - answered, GameManager::ServiceWaitBudgetSeconds + 0.5);
    EXPECT_TRUE(Morrow::Admob::GoogleAdTessel::CanPersonaliseAds());
}

TEST_F(StartUpTest, TheLaunchAdvertComesOverTheLoadingScreenAndTheLevelStartsOnceItHasClosed) {
    ads.reset();
    InProcess();
    Build();
    ASSERT_TRUE(Finish(10.0));
    EXPECT_LT(Index("app_open:shown"), Index("ads:ready"));  // while the mediation was still starting
    // The level waits for the advert to close, so the end of start-up is traced after it.
    EXPECT_LT(Index("app_open:closed"), Index("start_up:end"));
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "app_open:shown"), 1);
}

class OwnBanner : public StartUpTest, public ::testing::WithParamInterface<BannerCase> {};

// LevelShowBanner is 5: at saved index 4 no view is made; at 5 it is loaded at start and shown at the end.
TEST_P(OwnBanner, TheViewIsLoadedAndShownFromTheConfiguredLevelOn) {
    ads.reset();
    InProcess(R"({"admob":{"app_open":{"fill_rate":0}}})");
    Build(true, GetParam().SavedLevel);
    ASSERT_TRUE(Finish(5.0));
    // The banner is shown at the end of start-up, so it is given a little time to appear.
    world.Seconds(2.0);
    auto* banner = Morrow::Admob::GoogleAdTessel::Instance()->Banner();
    EXPECT_EQ(banner->HasView(), GetParam().Offered);
    EXPECT_EQ(banner->IsShown(), GetParam().Offered);
    // A shown banner takes room at the bottom of the screen. Without one the inset has to stay at
    // zero, or the layout would leave an empty strip.
    EXPECT_EQ(world.World().ScreenBottomInset() > 0.f, GetParam().Offered);
}
INSTANTIATE_TEST_SUITE_P(StartUp, OwnBanner, ::testing::Values(BannerCase{4, false}, BannerCase{5, true}),
                         [](const ::testing::TestParamInfo<BannerCase>& c) { return "SavedIndex" + std::to_string(c.param.SavedLevel); });

}  // namespace
