// The app-open and banner service against the backend in process, on the virtual clock: consent in
// both regions with both answers (what is kept and what the backend was asked for), the app-open
// advert on a return to the foreground and the rules of when it may come, its close button, its four
// hours on a monotonic clock, the banner from the
// configured level, its size and its backed-off retries, and where paid values go.
#include "engine/Settings.h"
#include "engine/Ui/Button.h"
#include "monetization/AppOpenAdController.h"
#include "monetization/AppOpenPolicy.h"
#include "monetization/BannerAdController.h"
#include "monetization/FirebaseManager.h"
#include "monetization/GoogleAdTessel.h"
#include "monetization/GoogleAdsConsentManager.h"
#include "monetization/MAXManager.h"
#include "monetization/ServiceAdClient.h"
#include "tests/monetization/ServiceFixture.h"

#include <optional>

namespace {

using Morrow::Admob::AppOpenAdController;
using Morrow::Admob::AppOpenPolicy;
using Morrow::Admob::BannerAdController;
using Morrow::Admob::GoogleAdsConsentManager;
using Morrow::Admob::GoogleAdTessel;
using TestSupport::ServiceFixture;

// The tests share two clocks and one event list. `clock` feeds the app-open controller's monotonic
// time and `wall` feeds the policy's wall clock, and `Away` moves both. Virtual frame time is a
// third measure, moved only by `world.Frames` and `world.Seconds`. A test that needs a saved
// setting writes it before `Start`, because start-up reads it.
class AppOpenBannerTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        Engine::Settings::Reload();
        // The observer captures `this`, so it must be taken off again before the fixture is
        // destroyed; `TearDown` does that.
        Morrow::Firebase::FirebaseManager::SetObserver([this](const std::string& name, const Platform::AnalyticsParams& p) {
            events.emplace_back(name, p);
        });
        // The lambda reads `wall` on each call instead of copying it, so a later change in `Away`
        // is seen at once.
        AppOpenPolicy::WallClock() = [this] { return wall; };
    }
    // These hooks are static and outlive a test. Two of them capture the fixture, and the purchase
    // query captures a local variable of its test which is already gone here, so they are cleared
    // before the base class takes the world down.
    void TearDown() override {
        AppOpenPolicy::WallClock() = nullptr;
        Morrow::Firebase::FirebaseManager::SetObserver(nullptr);
        Morrow::Admob::AppOpenAdController::SetPurchaseInFlightQuery(nullptr);
        ServiceFixture::TearDown();
    }
    // Builds the service in the order it depends on: backend, Firebase object, advert object,
    // replaced hooks, then `Init`. The hooks must be in place before `Init`, since the first
    // app-open load is stamped with the monotonic clock and the banner decision is taken at start.
    GoogleAdTessel* Start(const std::string& scenario, bool bannerLevel = false) {
        InProcess(scenario);
        world.World().CreateGameObject("FirebaseManager")->AddComponent<Morrow::Firebase::FirebaseManager>();
        tessel = world.World().CreateGameObject("GoogleAdTessel")->AddComponent<GoogleAdTessel>();
        tessel->BannerFromSavedLevel = [bannerLevel] { return bannerLevel; };
        tessel->AppOpen()->MonotonicNow = [this] { return clock; };
        tessel->Init();
        // Answers from the backend are delivered on frames, so a few must run before a test can
        // look at the consent form or a loaded advert.
        world.Frames(3);
        return tessel;
    }
    // Presses the button `name` if it is on show; false when it is not.
    bool Press(const char* name) {
        Engine::GameObject* o = world.World().Find(name);
        if (!o || !o->ActiveInHierarchy()) return false;
        // Invokes the handler directly without any pointer input, so the check above for an active
        // object is what stands in for "the player can see it".
        o->GetComponent<Engine::Button>()->OnClick.Invoke();
        world.Frames(3);
        return true;
    }
    // Counts on the backend's side, so a test proves what was really sent and not just what the
    // client believes it sent.
    std::int64_t Requests(const char* format, bool personalised) {
        return backend->AdmobFillRequests(format, personalised);
    }
    // The game goes to the background for `seconds` and comes back.
    void Away(double seconds) {
        // No frame runs in here: the absence exists on the two replaced clocks only, and game time
        // stands still. An advert due on return is shown inside the `Foreground` call, which is
        // why tests can check for it straight after `Away`.
        Engine::ApplicationState& app = world.World().Application();
        app.Set(Engine::AppState::Background);
        clock += seconds;
        wall += seconds;
        app.Set(Engine::AppState::Foreground);
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.first == name; }));
    }

    GoogleAdTessel* tessel = nullptr;
    double clock = 1000.0;
    double wall = 1'900'000'000.0;
    // Kept in order of arrival; the paid-value test relies on the last entry being the newest.
    std::vector<std::pair<std::string, Platform::AnalyticsParams>> events;
};

// ------------------------------------------------------------------ consent

struct ConsentCase {
    const char* Name;
    const char* Scenario;
    std::vector<const char*> Presses;  // the buttons pressed on the form; none: no form expected
    const char* Stored;  // the answer kept in the settings afterwards
    // Also picks the counter that must read 1; the opposite counter must read 0.
    bool Personalised;
};
// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of its
// raw bytes.
void PrintTo(const ConsentCase& c, std::ostream* os) { *os << c.Name; }

class Consent : public AppOpenBannerTest, public ::testing::WithParamInterface<ConsentCase> {};

// Follows one answer all the way through: form, stored answer, personalisation flag, and the
// requests that leave the client. For `EeaRefuses` the form waits, `DoNotConsent` is pressed,
// "do_not_consent" is stored, and the backend sees one non-personalised request per format and no
// personalised one.
TEST_P(Consent, TheRegionAndTheAnswerDecideWhetherAdvertsArePersonalised) {
    const ConsentCase c = GetParam();
    // The banner level is switched on so that start-up asks for a banner as well as an app-open
    // advert, and both formats can be counted.
    Start(c.Scenario, true);
    if (!c.Presses.empty()) {
        ASSERT_TRUE(tessel->IsConsentFormShown());
        EXPECT_FALSE(tessel->IsInitialized());  // the client waits for the answer
        // The order of the presses matters: `ConfirmChoices` is pressed after `ManageOptions`, and
        // each press fails the test if its button is not on show at that moment.
        for (const char* button : c.Presses) ASSERT_TRUE(Press(button)) << button;
    }
    EXPECT_FALSE(tessel->IsConsentFormShown());
    ASSERT_TRUE(tessel->IsInitialized());
    world.Frames(3);
    EXPECT_EQ(Engine::Settings::GetString(GoogleAdsConsentManager::AnswerKey), c.Stored);
    EXPECT_EQ(GoogleAdTessel::CanPersonaliseAds(), c.Personalised);
    // What the backend was asked for: the app-open and the banner request, personalised or not.
    EXPECT_EQ(Requests("app_open", c.Personalised), 1);
    EXPECT_EQ(Requests("app_open", !c.Personalised), 0);
    EXPECT_EQ(Requests("banner", c.Personalised), 1);
    EXPECT_EQ(Requests("banner", !c.Personalised), 0);
}

// The first and last cases both show no form and keep no answer, yet they end differently: a
// region that needs no consent allows personalised adverts, while a consent service that fails
// does not. A failure must never count as permission.
INSTANTIATE_TEST_SUITE_P(
    Regions, Consent,
    ::testing::Values(ConsentCase{"NoConsentRegion", "{}", {}, "", true},
                      ConsentCase{"EeaConsents", R"({"consent":{"region":"EEA"}})", {"Consent"}, "consent", true},
                      ConsentCase{"EeaRefuses", R"({"consent":{"region":"EEA"}})", {"DoNotConsent"}, "do_not_consent", false},
                      ConsentCase{"EeaManagesOptionsAndConfirmsWithoutPersonalisation", R"({"consent":{"region":"EEA"}})",
                                  {"ManageOptions", "ConfirmChoices"}, "do_not_consent", false},
                      ConsentCase{"ConsentServiceDown", R"({"endpoints":{"consent":{"failure_rate":1}}})", {}, "", false}),
    [](const ::testing::TestParamInfo<ConsentCase>& i) { return std::string(i.param.Name); });

// The answer is written before `Start`, as if left by an earlier launch. The region still requires
// consent, so the privacy button stays available although the form is not shown again.
TEST_F(AppOpenBannerTest, AnEarlierAnswerIsKeptAndNoFormIsShownAgain) {
    Engine::Settings::SetString(GoogleAdsConsentManager::AnswerKey, "consent");
    Start(R"({"consent":{"region":"EEA"}})");
    EXPECT_FALSE(tessel->IsConsentFormShown());
    EXPECT_TRUE(tessel->IsInitialized());
    EXPECT_TRUE(GoogleAdTessel::CanPersonaliseAds());
    EXPECT_TRUE(tessel->IsShowBtnPrivacyPolice());
}

// The backend reports no special region, so "EEA" can only come from the setting. With the switch
// on, the form opens and the step stays unfinished because nobody answers; with it off, the region
// is "other" and the step finishes without a form.
TEST_F(AppOpenBannerTest, TheDebugRegionAsksForTheFormOnlyWhereTheBuildAllowsIt) {
    Engine::Settings::SetString(GoogleAdsConsentManager::DebugRegionKey, "EEA");
    InProcess("{}");
    for (const bool allowed : {true, false}) {
        auto* o = world.World().CreateGameObject("Consent");
        auto* consent = o->AddComponent<GoogleAdsConsentManager>();
        consent->AllowDebugRegion = allowed;
        bool finished = false;
        consent->StartConsent([&finished] { finished = true; });
        world.Frames(3);
        EXPECT_EQ(consent->IsFormShown(), allowed) << allowed;
        EXPECT_EQ(consent->Region(), allowed ? "EEA" : "other");
        EXPECT_EQ(finished, !allowed);
        // `finished` is captured by reference and lives for one pass of the loop, so the object is
        // destroyed, and a frame run, while the variable still exists.
        world.World().Destroy(o);
        world.Frames(1);
    }
#ifdef NDEBUG
    EXPECT_FALSE(GoogleAdsConsentManager::BuildAllowsDebugRegion);
#else
    EXPECT_TRUE(GoogleAdsConsentManager::BuildAllowsDebugRegion);
#endif
}

// The two waits bracket the request's own time limit: after about two seconds the client is still
// off, after about three it has started. Until an answer is known, and after the limit as well,
// personalisation reads as not allowed.
TEST_F(AppOpenBannerTest, AConsentServiceThatNeverAnswersLeavesTheClientOffAndAdvertsNonPersonalised) {
    Start(R"({"endpoints":{"consent":{"never_answer":true}}})");
    world.Seconds(2.0);
    EXPECT_FALSE(tessel->IsInitialized());  // start-up's time limit goes on without it
    EXPECT_FALSE(GoogleAdTessel::CanPersonaliseAds());
    world.Seconds(1.0);  // the request's own limit ends the step; the client starts, non-personalised
    EXPECT_TRUE(tessel->IsInitialized());
    world.Frames(3);
    EXPECT_EQ(Requests("app_open", true), 0);
    EXPECT_EQ(Requests("app_open", false), 1);
}

// ------------------------------------------------------------------ app-open

TEST_F(AppOpenBannerTest, ReturningToTheForegroundShowsTheAdvertButNotWhileARewardedVideoRuns) {
    // Launches one and two never show an app-open advert, as the `ReturnPolicy` cases check, so
    // three is the lowest count with which this test can see one.
    Engine::Settings::SetInt(AppOpenPolicy::LaunchCountKey, 3);
    Start("{}");
    auto* maxObject = world.World().CreateGameObject("MAXManager");
    auto* max = maxObject->AddComponent<Morrow::MAX::MAXManager>();
    // The client is handed over before `Init`, which starts the loading that the readiness checks
    // below wait for.
    max->SetClient(std::make_shared<Morrow::MAX::ServiceAdClient>());
    max->Init();
    world.Frames(5);
    ASSERT_TRUE(tessel->IsAppOpenAdReady());
    ASSERT_TRUE(max->IsRewardedReady());

    bool rewarded = false;
    max->ShowRewardedVideo([&rewarded] { rewarded = true; }, nullptr, nullptr);
    ASSERT_TRUE(max->Client()->IsShowing());
    Away(300.0);  // back from the video's click-through
    world.Frames(2);
    EXPECT_FALSE(tessel->IsAppOpenAdShown());
    world.Seconds(6.0);
    EXPECT_TRUE(rewarded);  // the video went on to its end undisturbed
    // Waits out the gap required after another advert. Otherwise that rule could cause the next
    // refusal and the purchase check would prove nothing.
    world.Seconds(AppOpenPolicy::NotAfterOtherAdvertSeconds);

    // A purchase in flight holds it back too.
    bool purchasing = true;
    // Captured by reference, so changing `purchasing` below changes the answer without registering
    // the query again.
    AppOpenAdController::SetPurchaseInFlightQuery([&purchasing] { return purchasing; });
    Away(300.0);
    EXPECT_FALSE(tessel->IsAppOpenAdShown());

    purchasing = false;
    Away(300.0);
    EXPECT_TRUE(tessel->IsAppOpenAdShown());
    EXPECT_EQ(Count("ad_impression"), 1);  // the app-open advert's paid impression, once
    // The press returns false before it runs any frames, so the wait that follows is measured from
    // the moment the advert appeared.
    EXPECT_FALSE(Press("CloseAd")) << "the close button is offered only after a moment";
    world.Seconds(AppOpenAdController::CloseOfferedAfterSeconds);
    EXPECT_TRUE(Press("CloseAd"));
    EXPECT_FALSE(tessel->IsAppOpenAdShown());
    EXPECT_TRUE(tessel->IsAppOpenAdReady());  // the close loaded the next one
}

// The defaults describe a plain return with nothing in its history, so a case names only what
// differs. Designated initialisers must follow the order of these fields.
struct ReturnCase {
    const char* Name;
    int Launch;
    double AwaySeconds;
    std::optional<double> LastShownHoursAgo = {};  // an app-open advert shown earlier (another launch)
    double PlayedSinceInterstitial = -1;       // the game's own seconds since an interstitial closed; < 0: none
    const char* MinBackgroundValue = nullptr;  // the remote value of the absence, when set
    bool Shown = false;
};
void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.Name; }

class ReturnPolicy : public AppOpenBannerTest, public ::testing::WithParamInterface<ReturnCase> {};

// Sets up one history, makes one return and compares the result. Where the advert was shown, a
// second return checks that showing it started the interval anew.
TEST_P(ReturnPolicy, AReturnShowsTheAdvertOnlyAfterARealAbsenceAndNeverTooOften) {
    const ReturnCase c = GetParam();
    Engine::Settings::SetInt(AppOpenPolicy::LaunchCountKey, c.Launch);
    // Stored as whole seconds in text. 3.5 hours ago gives 1,900,000,000 - 12,600 = 1,899,987,400;
    // -24 hours gives a stamp 86,400 seconds in the future, which is how a clock set back looks.
    if (c.LastShownHoursAgo)
        Engine::Settings::SetString(AppOpenPolicy::ShownAtKey, std::to_string(static_cast<long long>(wall - *c.LastShownHoursAgo * 3600.0)));
    Start("{}");
    // Has to come after `Start`, which creates the Firebase object that `Instance()` returns.
    if (c.MinBackgroundValue)
        Morrow::Firebase::FirebaseManager::Instance()->SetRemoteConfigValue(AppOpenPolicy::MinBackgroundConfig, c.MinBackgroundValue);
    if (c.PlayedSinceInterstitial >= 0) {
        auto* max = world.World().CreateGameObject("MAXManager")->AddComponent<Morrow::MAX::MAXManager>();
        max->SetClient(std::make_shared<Morrow::MAX::ServiceAdClient>());
        max->Init();
        world.Frames(5);
        ASSERT_TRUE(max->IsInterstitialReady());
        max->ShowInterstitial([] {});
        world.Seconds(8.0);  // it plays to its end and closes
        ASSERT_FALSE(max->Client()->IsShowing());
        // This passes in game time, unlike the absence. With 10 seconds played and 600 away the
        // advert is still refused, so time in the background does not count towards the gap after
        // an interstitial.
        world.Seconds(c.PlayedSinceInterstitial);
    }
    // Without a loaded advert, a case that expects none would pass for the wrong reason.
    ASSERT_TRUE(tessel->IsAppOpenAdReady());
    Away(c.AwaySeconds);
    EXPECT_EQ(tessel->IsAppOpenAdShown(), c.Shown);
    if (!c.Shown) return;
    // Shown now: the next return within the interval shows none, however long the absence.
    Press("CloseAd");
    // The press above comes too early to close anything, so this waits until the button is
    // offered, with a tenth of a second to spare.
    world.Seconds(AppOpenAdController::CloseOfferedAfterSeconds + 0.1);
    Press("CloseAd");
    world.Frames(3);
    ASSERT_TRUE(tessel->IsAppOpenAdReady());
    // An hour is far beyond the required absence but well inside the interval between two app-open
    // adverts, so only the interval can refuse here. The advert is known to be ready from the
    // check above.
    Away(3600.0);
    EXPECT_FALSE(tessel->IsAppOpenAdShown());
}

INSTANTIATE_TEST_SUITE_P(
    AppOpenBanner, ReturnPolicy,
    ::testing::Values(ReturnCase{.Name = "FirstLaunchNever", .Launch = 1, .AwaySeconds = 600},
                      ReturnCase{.Name = "SecondLaunchNever", .Launch = 2, .AwaySeconds = 600},
                      ReturnCase{.Name = "ASecondInAnotherWindow", .Launch = 3, .AwaySeconds = 1},
                      ReturnCase{.Name = "JustUnderFourMinutes", .Launch = 3, .AwaySeconds = 235},
                      ReturnCase{.Name = "ARealAbsence", .Launch = 3, .AwaySeconds = 245, .Shown = true},
                      ReturnCase{.Name = "WithinTheInterval", .Launch = 5, .AwaySeconds = 600, .LastShownHoursAgo = 3.5},
                      ReturnCase{.Name = "AfterTheInterval", .Launch = 5, .AwaySeconds = 600, .LastShownHoursAgo = 4.1, .Shown = true},
                      ReturnCase{.Name = "AClockSetBackADay", .Launch = 5, .AwaySeconds = 600, .LastShownHoursAgo = -24.0, .Shown = true},
                      ReturnCase{.Name = "RightAfterAnInterstitial", .Launch = 3, .AwaySeconds = 600, .PlayedSinceInterstitial = 10},
                      ReturnCase{.Name = "LongAfterAnInterstitial", .Launch = 3, .AwaySeconds = 600, .PlayedSinceInterstitial = 90,
                                 .Shown = true},
                      ReturnCase{.Name = "RemoteAbsenceOfTenSeconds", .Launch = 3, .AwaySeconds = 20, .MinBackgroundValue = "10",
                                 .Shown = true},
                      ReturnCase{.Name = "RemoteAbsenceThatIsNoNumber", .Launch = 3, .AwaySeconds = 20, .MinBackgroundValue = "soon"}),
    [](const ::testing::TestParamInfo<ReturnCase>& i) { return std::string(i.param.Name); });

// Only `clock` moves and `wall` stays put, so the age must come from the monotonic clock. At
// 14,340 seconds the advert is still ready and at 14,460 it is not. No frame runs in between: the
// age is worked out when readiness is asked for.
TEST_F(AppOpenBannerTest, AHeldAdvertExpiresAfterFourHoursOnTheMonotonicClock) {
    Start("{}");
    ASSERT_TRUE(tessel->IsAppOpenAdReady());
    clock += 4 * 3600.0 - 60.0;  // 13:59 for an advert loaded at 10:00
    EXPECT_TRUE(tessel->IsAppOpenAdReady());
    clock += 120.0;  // 14:01
    EXPECT_FALSE(tessel->IsAppOpenAdReady());
    world.World().Application().Set(Engine::AppState::Background);
    world.World().Application().Set(Engine::AppState::Foreground);
    EXPECT_FALSE(tessel->IsAppOpenAdShown());
}

// ------------------------------------------------------------------ banner

struct BannerLevelCase {
    int SavedIndex;
    bool Loaded;
};

class BannerLevel : public AppOpenBannerTest, public ::testing::WithParamInterface<BannerLevelCase> {};

// LevelShowBanner 3: saved index 2 (level 3 shown) gets no view; index 3 gets it loaded at start.
TEST_P(BannerLevel, TheViewIsLoadedAtStartOnlyFromTheConfiguredLevel) {
    // The comparison is strict: 3 - 1 = 2, and 2 < 2 is false for saved index 2, while 2 < 3 is
    // true for index 3.
    const float levelShowBanner = 3.f;
    Start("{}", levelShowBanner - 1.f < static_cast<float>(GetParam().SavedIndex));
    EXPECT_EQ(tessel->Banner()->HasView(), GetParam().Loaded);
    EXPECT_EQ(tessel->IsBannerReady(), GetParam().Loaded);
    EXPECT_FALSE(tessel->Banner()->IsShown());  // shown only when asked
    if (!GetParam().Loaded) return;
    tessel->ShowBanner(GoogleAdTessel::TypePlacementBanner::LoadingScreenOff);
    world.Frames(2);
    EXPECT_TRUE(tessel->Banner()->IsShown());
    EXPECT_GT(world.World().ScreenBottomInset(), 0.f);  // the screens keep its band free
    // Hiding must give the reserved band back at once; no frame runs before the inset is read
    // again.
    tessel->Banner()->HideBanner();
    EXPECT_EQ(world.World().ScreenBottomInset(), 0.f);
}

INSTANTIATE_TEST_SUITE_P(AppOpenBanner, BannerLevel, ::testing::Values(BannerLevelCase{2, false}, BannerLevelCase{3, true}),
                         [](const ::testing::TestParamInfo<BannerLevelCase>& c) {
                             return "SavedIndex" + std::to_string(c.param.SavedIndex);
                         });

// The expected widths fit seven tenths of the scaled screen: 1080 / 2.625 * 0.7 = 288. A scale of
// zero or below is treated as 1, giving 1080 * 0.7 = 756. Height does not grow in proportion:
// about seven times the width goes from 50 only to 90.
TEST(BannerSize, WidthFollowsThePixelScaleAndAScaleOfZeroDividesNothing) {
    EXPECT_EQ(BannerAdController::WidthUnits(1080.f, 2.625f), 288);
    EXPECT_EQ(BannerAdController::WidthUnits(1080.f, 0.f), 756);
    EXPECT_EQ(BannerAdController::WidthUnits(1080.f, -1.f), 756);
    EXPECT_EQ(BannerAdController::AdaptiveHeightUnits(288), 50);
    EXPECT_EQ(BannerAdController::AdaptiveHeightUnits(2000), 90);
}

TEST_F(AppOpenBannerTest, FailedBannerLoadsBackOffUpToAMinuteAndASuccessStartsAgain) {
    Start(R"({"admob":{"banner":{"fill_rate":0}}})", true);
    BannerAdController* banner = tessel->Banner();
    // Each wait doubles the one before: 1.1, 2.2 and so on to 35.2. The next would be 70.4 and is
    // cut to 60, and the repeated 60 shows that it stays there.
    const double expected[] = {1.1, 2.2, 4.4, 8.8, 17.6, 35.2, 60.0, 60.0};
    for (double delay : expected) {
        // Asserted before the value is read, since an empty optional means no retry is planned.
        ASSERT_TRUE(banner->RetryIn().has_value());
        // The tolerance covers the part of the wait that has already run off in the frames since
        // the failure.
        EXPECT_NEAR(*banner->RetryIn(), delay, 0.1);
        world.Seconds(*banner->RetryIn() + 0.05);
        world.Frames(2);
    }
    backend->SetScenario(TestSupport::ScenarioOf("{}"));
    // Longer than the capped wait of 60 seconds, so the pending retry is sure to fall due and meet
    // the backend that now fills.
    world.Seconds(61.0);
    EXPECT_TRUE(banner->IsBannerLoaded());
    // Success clears the count as well as the timer, so a later failure would begin at the
    // shortest wait again.
    EXPECT_EQ(banner->Failures(), 0);
    EXPECT_FALSE(banner->RetryIn().has_value());
}

// ------------------------------------------------------------------ paid values

struct PaidCase {
    // Millionths of a currency unit: 250,000 is 0.25.
    long long Micros;
    bool Attribution, Analytics;
};

class PaidValue : public AppOpenBannerTest, public ::testing::WithParamInterface<PaidCase> {};

// Calls the paid handlers directly with chosen amounts. Both limits are tested at their edge:
// exactly 1.0 goes to analytics but not to attribution, and 1.5 goes to neither.
TEST_P(PaidValue, ReachesAttributionBelowOneAndAnalyticsUpToOne) {
    Start("{}");
    Morrow::Admob::AdmobAd ad;
    ad.Value.ValueMicros = GetParam().Micros;
    ad.LoadedAdapterResponseInfo = Morrow::Admob::AdapterResponseInfo{"Corvane Direct", "adapter"};
    // Drops whatever start-up reported, so the counts below belong to this one call.
    events.clear();
    tessel->OnRevenuePaidAOA("unit", ad, "adsOpenRevenue", "APP_OPEN_AD");
    EXPECT_EQ(Count("af_ad_revenue"), GetParam().Attribution ? 1 : 0);
    ASSERT_EQ(Count("ad_impression"), GetParam().Analytics ? 1 : 0);
    if (GetParam().Analytics) {
        const auto& p = events.back().second;
        // Parameters are checked by position, so their order is part of what this test fixes.
        // `std::get` also requires the amount to be a double; 250,000 micros must arrive as 0.25.
        EXPECT_EQ(std::get<double>(p[0].second), static_cast<double>(GetParam().Micros) / 1e6);
        EXPECT_EQ(std::get<std::string>(p[5].second), "APP_OPEN_AD");
    }
    ad.LoadedAdapterResponseInfo.reset();  // no adapter response: nothing is reported
    events.clear();
    tessel->OnRevenuePaidBanner("unit", ad, "adsBannerRevenue", "BANNER");
    EXPECT_TRUE(events.empty());
}

// Zero is the special case: it lies below one, yet attribution gets nothing, while analytics still
// records the impression.
INSTANTIATE_TEST_SUITE_P(AppOpenBanner, PaidValue,
                         ::testing::Values(PaidCase{1'500'000, false, false}, PaidCase{1'000'000, false, true},
                                           PaidCase{0, false, true}, PaidCase{250'000, true, true}),
                         [](const ::testing::TestParamInfo<PaidCase>& c) { return "Micros" + std::to_string(c.param.Micros); });

}  // namespace
