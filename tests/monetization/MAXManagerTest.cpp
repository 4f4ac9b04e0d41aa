// Ad mediation: retry delays on the virtual clock, the callbacks each outcome reaches, and the
// backend's ad client with its test advert.
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"
#include "monetization/FirebaseManager.h"
#include "monetization/MAXManager.h"
#include "monetization/ServiceAdClient.h"
#include "tests/monetization/ServiceFixture.h"

namespace {

using namespace Morrow::MAX;
using Platform::AdFormat;
using TestSupport::ServiceFixture;

// A client whose loads and shows the test settles by hand.
struct ManualAdClient : Platform::IAdClient {
    // Loading holds the callbacks of an unsettled load for each format, indexed by the enum, and
    // is empty when there is none. Shown keeps those of the last displayed advert until a test
    // resets it.
    std::optional<Platform::AdCallbacks> Loading[3], Shown;
    bool Loaded[3] = {false, false, false};
    int Loads[3] = {0, 0, 0};
    // Counts and remembers the request but does not answer it, so a load stays pending until Fill
    // or Fail is called.
    void Load(AdFormat f, const Platform::AdCallbacks& cb) override {
        ++Loads[static_cast<int>(f)];
        Loading[static_cast<int>(f)] = cb;
    }
    bool IsLoaded(AdFormat f) const override { return Loaded[static_cast<int>(f)]; }
    bool FailDisplay = false;
    void Show(AdFormat f, const Platform::AdCallbacks& cb) override {
        // An advert is used up by the attempt to show it, even when the display fails, so the
        // manager has to load another.
        Loaded[static_cast<int>(f)] = false;
        if (FailDisplay) {
            if (cb.OnDisplayFailed) cb.OnDisplayFailed("playback");
            return;
        }
        // Stored before the callback, so that IsShowing is already true for code that runs inside
        // OnDisplayed.
        Shown = cb;
        if (cb.OnDisplayed) cb.OnDisplayed();
    }
    void Tick(float) override {}
    // Calling OnHidden by hand does not clear this. Only resetting Shown does.
    bool IsShowing() const override { return Shown.has_value(); }
    // Needs a pending load for this format, since the stored callbacks are dereferenced unchecked.
    // The slot is copied and emptied before the callback runs, because the callback may request
    // the next load and a later reset would wipe that request out.
    void Fill(AdFormat f) {
        Loaded[static_cast<int>(f)] = true;
        auto cb = *Loading[static_cast<int>(f)];
        Loading[static_cast<int>(f)].reset();
        if (cb.OnLoaded) cb.OnLoaded();
    }
    // The same precondition and order as in Fill. The advert stays unloaded.
    void Fail(AdFormat f) {
        auto cb = *Loading[static_cast<int>(f)];
        Loading[static_cast<int>(f)].reset();
        if (cb.OnLoadFailed) cb.OnLoadFailed("no fill");
    }
};

class MAXManagerTest : public ServiceFixture {
protected:
    // The object stays inactive until the client is set, so the manager does not start up without
    // the client the test controls. Init is then called explicitly.
    MAXManager* Create(std::shared_ptr<Platform::IAdClient> client) {
        Engine::GameObject* o = world.World().CreateGameObject("MAXManager");
        o->SetActive(false);
        o->AddComponent<MAXAnalytics>();
        o->AddComponent<MAXEvents>();
        auto* max = o->AddComponent<MAXManager>();
        max->SetClient(std::move(client));
        o->SetActive(true);
        max->Init();
        return max;
    }
};

TEST_F(MAXManagerTest, FailedLoadsRetryAfterDoublingDelaysUpTo64SecondsAndASuccessStartsAgain) {
    auto client = std::make_shared<ManualAdClient>();
    MAXManager* max = Create(client);
    world.Frame();
    ASSERT_TRUE(max->IsInitFinished());
    const int i = static_cast<int>(AdFormat::Interstitial);
    // The delay doubles from 2 and is held at 64: the seventh failure would give 128 but still
    // waits 64.
    const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
    for (double delay : expected) {
        client->Fail(AdFormat::Interstitial);
        ASSERT_TRUE(max->RetryIn(AdFormat::Interstitial).has_value());
        EXPECT_NEAR(*max->RetryIn(AdFormat::Interstitial), delay, 1e-6);
        const int loads = client->Loads[i];
        // Checks both sides of the due time. For a delay of 8 seconds nothing is loaded at 7.9,
        // and exactly one load has been made by 8.1.
        world.Seconds(delay - 0.1);
        EXPECT_EQ(client->Loads[i], loads);  // not before its time
        world.Seconds(0.2);
        EXPECT_EQ(client->Loads[i], loads + 1);
    }
    // The load that succeeds is the one the last retry started. Success clears both the attempt
    // count and the planned retry.
    client->Fill(AdFormat::Interstitial);
    EXPECT_EQ(max->RetryAttempt(AdFormat::Interstitial), 0);
    EXPECT_FALSE(max->RetryIn(AdFormat::Interstitial).has_value());
    max->ShowInterstitial(nullptr, nullptr);
    client->Shown->OnHidden();  // the close loads the next one
    client->Fail(AdFormat::Interstitial);
    // Back to 2 seconds rather than 64, so the earlier failures are forgotten.
    EXPECT_NEAR(*max->RetryIn(AdFormat::Interstitial), 2.0, 1e-6);
}

TEST_F(MAXManagerTest, RewardedOutcomesReachTheRightCallbackOnce) {
    auto client = std::make_shared<ManualAdClient>();
    MAXManager* max = Create(client);
    world.Frame();
    struct Case {
        const char* Name;
        // Plays the client's side of one advert by calling its callbacks in the order under test.
        std::function<void(const Platform::AdCallbacks&)> Play;
        int Complete, Fail;
    };
    // In the third case the reward comes after the close and still counts, with no failure
    // reported. So the manager cannot decide at the close: it has to wait a little before it
    // treats the advert as abandoned.
    const Case cases[] = {
        {"reward then close", [](const auto& cb) { cb.OnReward(); cb.OnHidden(); }, 1, 0},
        {"closed early", [](const auto& cb) { cb.OnHidden(); }, 0, 1},
        {"reward just after the close", [](const auto& cb) { cb.OnHidden(); cb.OnReward(); }, 1, 0},
        {"display failed", [](const auto& cb) { cb.OnDisplayFailed("playback"); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Settles a load the previous case may have left open. The flag is then set in any case,
        // so every case begins with an advert ready.
        if (client->Loading[1]) client->Fill(AdFormat::Rewarded);
        client->Loaded[1] = true;
        int complete = 0, fail = 0, notReady = 0;
        max->ShowRewardedVideo([&] { ++complete; }, [&] { ++fail; }, [&] { ++notReady; });
        ASSERT_TRUE(client->Shown);
        // The callbacks are copied out because Shown is cleared next. With that, the assertion
        // above proves a new display in the following case and not a leftover.
        const auto cb = *client->Shown;
        client->Shown.reset();
        c.Play(cb);
        // Long enough for the wait after an early close to run out, so that the failure has been
        // reported.
        world.Seconds(1.0);
        if (cb.OnReward) cb.OnReward();  // a stray second reward grants nothing more
        EXPECT_EQ(complete, c.Complete);
        EXPECT_EQ(fail, c.Fail);
        EXPECT_EQ(notReady, 0);
    }
}

TEST_F(MAXManagerTest, NothingLoadedCallsOnlyNotReadyAndKeepsNoCallback) {
    auto client = std::make_shared<ManualAdClient>();
    MAXManager* max = Create(client);
    world.Frame();
    int done = 0, notReady = 0;
    // The first load is still pending at this point, so the request is turned down within the
    // call.
    max->ShowInterstitial([&] { ++done; }, [&] { ++notReady; });
    EXPECT_EQ(notReady, 1);
    client->Fill(AdFormat::Interstitial);
    int second = 0;
    max->ShowInterstitial([&] { ++second; }, nullptr);
    client->Shown->OnHidden();
    EXPECT_EQ(done, 0);  // the earlier request's callback was not kept for this advert
    EXPECT_EQ(second, 1);
    int rewardedNotReady = 0, watched = 0;
    // No rewarded load has been filled, and the missing failure callback must do no harm.
    max->ShowRewardedVideo([&] { ++watched; }, nullptr, [&] { ++rewardedNotReady; });
    EXPECT_EQ(rewardedNotReady, 1);
    EXPECT_EQ(watched, 0);
}

TEST_F(MAXManagerTest, AFailedInterstitialDisplayReachesTheCallersFailurePathAndKeepsNothing) {
    auto client = std::make_shared<ManualAdClient>();
    MAXManager* max = Create(client);
    world.Frame();
    client->Fill(AdFormat::Interstitial);
    // Show now reports the failure from inside the call, so the results can be checked without
    // stepping a frame.
    client->FailDisplay = true;
    int done = 0, failed = 0;
    max->ShowInterstitial([&] { ++done; }, [&] { ++failed; });
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(max->IsAdsShown());
    // One load from initialisation and one right after the failed display, with no retry delay
    // between them.
    EXPECT_EQ(client->Loads[static_cast<int>(AdFormat::Interstitial)], 2);  // loaded again at once
    // The next advert's close calls only its own callback.
    client->FailDisplay = false;
    // Settles that second load, so the next request finds an advert ready.
    client->Fill(AdFormat::Interstitial);
    int next = 0;
    max->ShowInterstitial([&] { ++next; }, nullptr);
    client->Shown->OnHidden();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(next, 1);
}

TEST_F(MAXManagerTest, BackendAdvertShowsTheNetworkCountsDownAndCloseAdGivesNoReward) {
    InProcess(R"({"ads":{"rewarded":{"network":"Heron Media","show_seconds":3,"revenue_micros":2500}}})");
    auto* fm = world.World().CreateGameObject("FirebaseManager")->AddComponent<Morrow::Firebase::FirebaseManager>();
    fm->Init();
    std::vector<std::string> events;
    // The observer belongs to the class, not to one manager, and it captures a local list by
    // reference. It has to be removed before this test returns.
    Morrow::Firebase::FirebaseManager::SetObserver(
        [&events](const std::string& name, const Platform::AnalyticsParams&) { events.push_back(name); });
    auto client = std::make_shared<ServiceAdClient>();
    MAXManager* max = Create(client);
    ASSERT_TRUE(RunUntil([&] { return max->IsRewardedReady(); }));

    int complete = 0, fail = 0;
    max->ShowRewardedVideo([&] { ++complete; }, [&] { ++fail; }, nullptr);
    ASSERT_TRUE(client->IsShowing());
    Engine::GameObject* ad = world.World().Find("TestAdvert");
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->GetTransform().Find("Card")->Find("Network")->GetGameObject().GetComponent<Engine::Text>()->GetText(),
              "Heron Media");
    // Just past the advert's three seconds, so it has run its full length and closed by itself.
    world.Seconds(3.1);
    EXPECT_FALSE(client->IsShowing());
    // Leaves a little time for the reward and the close to reach the caller.
    world.Frames(2);
    EXPECT_EQ(complete, 1);
    EXPECT_NE(std::find(events.begin(), events.end(), "ad_impression"), events.end());

    ASSERT_TRUE(RunUntil([&] { return max->IsRewardedReady(); }));
    max->ShowRewardedVideo([&] { ++complete; }, [&] { ++fail; }, nullptr);
    // One second into three, so the advert is still up and its reward has not been earned.
    world.Seconds(1.0);
    Engine::Transform* close = world.World().Find("TestAdvert")->GetTransform().Find(TestAdvert::CloseButtonName);
    ASSERT_NE(close, nullptr);
    close->GetGameObject().GetComponent<Engine::Button>()->OnClick.Invoke();
    world.Seconds(1.0);
    // Both adverts add to the same counters: the 1 is from the first, and the early close adds
    // only a failure.
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(world.World().Find("TestAdvert"), nullptr);
    Morrow::Firebase::FirebaseManager::SetObserver(nullptr);
}

TEST_F(MAXManagerTest, BannerIsLoadedFromTheBackendShownAlongTheBottomAndHidden) {
    InProcess(R"({"ads":{"banner":{"network":"Gull Ads"}}})");
    auto client = std::make_shared<ServiceAdClient>();
    MAXManager* max = Create(client);
    ASSERT_TRUE(RunUntil([&] { return max->IsInitFinished(); }));
    max->ShowBanner();
    // The banner is asked for without checking whether it has loaded. It appears once the
    // backend's answer is in.
    ASSERT_TRUE(RunUntil([&] { return client->IsBannerShown(); }));
    Engine::GameObject* banner = world.World().Find("TestBanner");
    ASSERT_NE(banner, nullptr);
    // Looks for the name within the text, as the label may hold more than the network's name.
    EXPECT_NE(banner->GetTransform().Find("Banner")->Find("Network")->GetGameObject().GetComponent<Engine::Text>()->GetText().find(
                  "Gull Ads"),
              std::string::npos);
    max->HideBanner();
    // The banner's object is looked up only after a frame, when the world has had its turn to
    // remove it.
    world.Frame();
    EXPECT_FALSE(client->IsBannerShown());
    EXPECT_EQ(world.World().Find("TestBanner"), nullptr);
}

}  // namespace
