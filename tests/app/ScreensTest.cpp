// The screen manager: switching between screens by name, the copies it keeps and clears, the play
// screen the board reaches, the coin flight to the gold counter, and the layout and animation helpers.
#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "app/Screens/GUIManager.h"
#include "app/Screens/PemmelAspectFitter.h"
#include "board/IScreenPlay.h"
#include "app/Screens/PemmelUtils.h"
#include "app/Screens/PopupBase.h"
#include "app/Screens/PopupManager.h"
#include "app/Screens/ScreenBase.h"
#include "app/Screens/ToggleFollow.h"
#include "app/Screens/TweenRectTran.h"
#include "app/Screens/UiTemplates.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Storage.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Toggle.h"
#include "engine/Ui/UiFactory.h"
#include "engine/World.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using Engine::GameObject;
using Engine::Ref;
using Engine::Vector2;
using Engine::Vector3;
using namespace Pemmel::GUI;

namespace {

// A screen that counts what the manager tells it; OnActiveHook lets a test make it misbehave.
class ProbeScreen : public ScreenBase {
public:
    // Both counts start at zero for each copy, so a test can tell a rebuilt screen (Active is 1)
    // from an earlier copy shown again (Active is 2).
    int Active = 0;
    int Deactive = 0;
    std::function<void()> OnActiveHook;
    void OnActive() override {
        // Counted before the hook runs, because the hook may clear this very screen. No member is
        // touched after the hook returns.
        ++Active;
        if (OnActiveHook) OnActiveHook();
    }
    void OnDeactive() override { ++Deactive; }
};

// The play screen as the board sees it.
class PlayProbe : public ProbeScreen, public IScreenPlay {
public:
    // One entry per call, in call order, so a test sees how often the board ended the game as well
    // as with what result.
    std::vector<bool> Ends;
    void ShowEndGamePopup(bool isWin) override { Ends.push_back(isWin); }
    void ShowMessageBox(const std::string&) override {}
    void ShowMessageBox(const std::string&, float) override {}
    void HideMessageBox() override {}
    void SetAvailableFeatureBtns(bool) override {}
};

// Adds nothing to PopupBase. It exists so that a template can carry a popup which PopupManager
// opens by the name "OpenPopup".
class OpenPopup : public PopupBase {};

class ScreensTest : public ::testing::Test {
protected:
    ScreensTest() {
        Engine::TemplateRegistry& templates = World().Templates();
        templates.Register("Prefabs/UI/Screens/ScreenMainGame", [this](GameObject& root) {
            root.AddComponent<Engine::RectTransform>()->Stretch();
            // The hook is copied when the screen is built, not when the template is registered. A
            // test must therefore set mainOnActive before the first "MainGame" copy is made; a
            // later change reaches only copies built after it.
            root.AddComponent<ProbeScreen>()->OnActiveHook = mainOnActive;
        });
        templates.Register("Prefabs/UI/Screens/ScreenPlay", [](GameObject& root) {
            root.AddComponent<Engine::RectTransform>()->Stretch();
            root.AddComponent<PlayProbe>();
        });
        // A template whose copy carries no screen component.
        templates.Register("Prefabs/UI/Screens/ScreenBare",
                           [](GameObject& root) { root.AddComponent<Engine::RectTransform>()->Stretch(); });
        templates.Register("Prefabs/UI/Popups/OpenPopup", [](GameObject& root) {
            root.AddComponent<Engine::RectTransform>()->Stretch();
            root.AddComponent<OpenPopup>();
        });
        manager = UiTemplates::CreateUiRoot(World());
    }
    // The locator is static and outlives the fixture. Without this reset the next test could find
    // a pointer into a world that has been destroyed.
    ~ScreensTest() override { ScreenPlayLocator::Set(nullptr); }

    Engine::World& World() { return headless.World(); }
    double Now() { return World().Clock().UnscaledTime; }
    // Takes a moment on the clock, not a span. Several calls measured from one start time
    // therefore don't add up their overshoot, since each one waits only for what is left.
    void RunUntil(double t) { headless.Seconds(t - Now()); }
    // Null when the manager holds no copy under that name, and also when the copy it holds is not
    // a ProbeScreen.
    ProbeScreen* Screen(const std::string& name) const { return dynamic_cast<ProbeScreen*>(manager->GetScreen(name)); }
    // Screens that still exist under the container, whatever the manager remembers.
    int LiveScreens() {
        // Children already marked as destroyed are skipped, so the count does not depend on
        // whether the world has taken them out of the list yet.
        int n = 0;
        for (const Engine::Transform* c : manager->ScreenContainer->GetTransform().Children())
            if (!c->GetGameObject().IsDestroyed()) ++n;
        return n;
    }

    TestSupport::HeadlessWorld headless;
    std::function<void()> mainOnActive;
    // A plain pointer into the world that headless owns. It must not be used once a test has
    // destroyed the manager's object.
    GUIManager* manager = nullptr;
};

// The screen left behind is switched off, not destroyed. That is why two screens are alive at the
// end and why the main screen's Active count reaches 2 on the same object.
TEST_F(ScreensTest, SwitchingAwayDeactivatesTheScreenAndSwitchingBackShowsTheSameCopy) {
    manager->SetScreen("MainGame");
    ProbeScreen* main = Screen("MainGame");
    ASSERT_NE(main, nullptr);
    manager->SetScreen("Play");
    EXPECT_EQ(main->Deactive, 1);
    EXPECT_FALSE(main->GetGameObject().ActiveSelf());
    EXPECT_EQ(manager->LastScreen(), "MainGame");

    EXPECT_EQ(manager->SetScreen("MainGame"), main);
    EXPECT_TRUE(main->GetGameObject().ActiveSelf());
    EXPECT_EQ(main->Active, 2);
    EXPECT_EQ(Screen("Play")->Deactive, 1);
    EXPECT_EQ(manager->CurrentScreen(), "MainGame");
    EXPECT_EQ(manager->LastScreen(), "Play");
    EXPECT_EQ(LiveScreens(), 2);
}

// ClearScreen drops the copies but keeps the current name. Asking for "MainGame" again is then a
// rebuild under the same name, so LastScreen stays at "Play", the screen shown before it.
TEST_F(ScreensTest, ShowingTheCurrentScreenAfterAClearBuildsAFreshCopyAndLeavesLastScreen) {
    manager->SetScreen("Play");
    manager->SetScreen("MainGame");
    // Held as a Ref because it can still be asked whether the screen exists after the clear. A
    // plain pointer would only dangle.
    const Ref<ProbeScreen> old = Screen("MainGame");
    manager->ClearScreen();
    EXPECT_EQ(manager->GetScreen("MainGame"), nullptr);

    ProbeScreen* fresh = dynamic_cast<ProbeScreen*>(manager->SetScreen("MainGame"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(old) << "the cleared copy is gone";
    EXPECT_EQ(fresh->Active, 1);
    // A fresh copy must not be taken for the screen being left, even though it carries the current
    // name.
    EXPECT_EQ(fresh->Deactive, 0);
    EXPECT_EQ(manager->CurrentScreen(), "MainGame");
    EXPECT_EQ(manager->LastScreen(), "Play") << "showing the current screen again is not a switch";
    headless.Frame();
    EXPECT_EQ(LiveScreens(), 1);
}

// Showing "Play" by name again would keep its copy, while GotoPlay replaces it. An Active count of
// 1 shows that the replacement is not activated a second time on the way.
TEST_F(ScreensTest, GoingToPlayWhilePlayIsShownGivesANewPlayScreenActivatedOnce) {
    manager->SetScreen("Play");
    const Ref<ProbeScreen> old = Screen("Play");
    manager->GotoPlay();
    ProbeScreen* play = Screen("Play");
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(old);
    EXPECT_EQ(play->Active, 1);
    headless.Frame();
    EXPECT_EQ(LiveScreens(), 1);
}

TEST_F(ScreensTest, AMainScreenThatMovesOnToPlayInItsOwnOnActiveLeavesPlayShown) {
    // The game's own flow: the main screen starts the level, clears the screens and shows "Play".
    mainOnActive = [this] {
        // This runs inside the outer SetScreen("MainGame"), from the OnActive of the screen that
        // it clears. When the inner switch returns, the outer call has to notice that its screen
        // is gone and must not make "MainGame" current again.
        manager->ClearScreen();
        manager->SetScreen("Play");
    };
    int callbacks = 0;
    manager->GoToMain();  // from the loading screen
    EXPECT_FALSE(manager->LoadingScreen->ActiveSelf());
    EXPECT_EQ(manager->CurrentScreen(), "Play");
    // The inner switch still counts as leaving the main screen, although its copy had been cleared
    // by then.
    EXPECT_EQ(manager->LastScreen(), "MainGame");
    ASSERT_NE(Screen("Play"), nullptr);
    EXPECT_EQ(Screen("Play")->Active, 1);

    // Again from play, as the end-of-level popup does; the callback runs once, for the main screen.
    manager->ClearScreen();
    // The result is null because the copy that was asked for no longer exists when the outer call
    // returns. Its callback still runs, and only once, since the inner switch to "Play" was given
    // none.
    EXPECT_EQ(manager->SetScreen("MainGame", [&callbacks] { ++callbacks; }), nullptr)
        << "the main screen took itself away";
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(manager->CurrentScreen(), "Play");
    headless.Frame();
    EXPECT_EQ(LiveScreens(), 1);
}

// One way in which a requested screen cannot be shown: there is no template, or the built copy has
// no screen component.
struct UnusableCase {
    const char* Name;
    const char* Screen;
    // True when an object was built before the lack of a component was noticed. That copy stays in
    // the container and is counted by LiveScreens.
    bool CopyStays;
};

class UnusableScreenTest : public ScreensTest, public ::testing::WithParamInterface<UnusableCase> {};

// The old screen is deactivated before the new one proves unusable, so nothing is visible
// afterwards. The departure is recorded and the arrival is not, which leaves "MainGame" as both
// the current and the last name.
TEST_P(UnusableScreenTest, LeavesNoScreenShownAndKeepsTheCurrentName) {
    manager->SetScreen("MainGame");
    ProbeScreen* main = Screen("MainGame");
    EXPECT_EQ(manager->SetScreen(GetParam().Screen), main) << "the screen that was switched off comes back";
    EXPECT_EQ(main->Deactive, 1);
    EXPECT_FALSE(main->GetGameObject().ActiveSelf());
    EXPECT_EQ(manager->CurrentScreen(), "MainGame");
    EXPECT_EQ(manager->LastScreen(), "MainGame");
    // For "Bare" the count is 2, the hidden main screen plus the copy without a component. For
    // "Missing" nothing was built, so only the main screen remains.
    EXPECT_EQ(LiveScreens(), GetParam().CopyStays ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableScreenTest,
                         ::testing::Values(UnusableCase{"NoTemplate", "Missing", false},
                                           UnusableCase{"NoScreenComponent", "Bare", true}),
                         [](const auto& p) { return std::string(p.param.Name); });

// Covers both sides of a switch. First the destroyed screen is the one asked for and has to be
// rebuilt; then the destroyed screen is the one being left, and the manager must not call
// OnDeactive on it.
TEST_F(ScreensTest, AScreenDestroyedByOtherCodeIsNeverTouchedAndIsBuiltAgainWhenAskedFor) {
    manager->SetScreen("MainGame");
    manager->SetScreen("Play");
    World().Destroy(&Screen("Play")->GetGameObject());
    headless.Frame();  // freed: touching it now would be a use after free

    ProbeScreen* play = dynamic_cast<ProbeScreen*>(manager->SetScreen("Play"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->Active, 1);

    World().Destroy(&play->GetGameObject());
    headless.Frame();
    ProbeScreen* main = dynamic_cast<ProbeScreen*>(manager->SetScreen("MainGame"));
    ASSERT_NE(main, nullptr);
    // The main screen was never destroyed, so its kept copy returns with a second activation.
    EXPECT_EQ(main->Active, 2);
    // The name of the screen being left is remembered apart from its object, so it is still known
    // after the object has been freed.
    EXPECT_EQ(manager->LastScreen(), "Play");
}

TEST_F(ScreensTest, TheBoardReachesThePlayScreenUntilTheScreensAreCleared) {
    manager->SetScreen("Play");
    auto* play = dynamic_cast<PlayProbe*>(Screen("Play"));
    // PlayProbe has two bases, and its IScreenPlay part has its own address inside the object. The
    // comparison is made on interface pointers, which is what the locator hands out.
    ASSERT_EQ(ScreenPlayLocator::Get(), static_cast<IScreenPlay*>(play));
    ScreenPlayLocator::Get()->ShowEndGamePopup(false);
    EXPECT_EQ(play->Ends, std::vector<bool>{false});

    manager->ClearScreen();
    EXPECT_EQ(ScreenPlayLocator::Get(), nullptr) << "no handle to a cleared screen is left for the board";
    manager->GotoPlay();
    EXPECT_EQ(ScreenPlayLocator::Get(), static_cast<IScreenPlay*>(dynamic_cast<PlayProbe*>(Screen("Play"))));
}

// Popups are tracked apart from screens. A plain switch and the rebuild done by GotoPlay are both
// tried, because the latter destroys screen copies and could take a popup along.
TEST_F(ScreensTest, SwitchingAndClearingScreensLeavesOpenPopupsAlone) {
    manager->SetScreen("MainGame");
    PopupBase* popup = PopupManager::Instance()->Open("OpenPopup");
    ASSERT_NE(popup, nullptr);
    manager->SetScreen("Play");
    manager->GotoPlay();
    headless.Frame();
    EXPECT_FALSE(popup->IsDestroyed());
    EXPECT_TRUE(popup->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(PopupManager::Instance()->ActivePopups(), std::vector<PopupBase*>{popup});
}

// Creating a second root yields null. The frame that follows lets the duplicate be freed, and the
// first manager must still be the instance and still able to show screens after that.
TEST_F(ScreensTest, ASecondManagerDestroysItselfAndTheFirstStaysInCharge) {
    EXPECT_EQ(UiTemplates::CreateUiRoot(World()), nullptr);
    EXPECT_EQ(GUIManager::Instance(), manager);
    headless.Frame();
    manager->SetScreen("Play");
    EXPECT_EQ(LiveScreens(), 1);
}

TEST_F(ScreensTest, TheLoadingBarFollowsStartUpAndAManagerWithoutOneSkipsIt) {
    headless.Frame();
    manager->UpdateSliderLoading(0.35f);
    EXPECT_FLOAT_EQ(manager->SliderLoading->Value(), 0.35f);

    // Both fields are optional. With them null, UpdateSliderLoading has to do nothing and GoToMain
    // has to skip hiding the loading screen but still show the main one.
    manager->SliderLoading = nullptr;
    manager->LoadingScreen = nullptr;
    manager->UpdateSliderLoading(0.5f);
    manager->GoToMain();
    EXPECT_EQ(manager->CurrentScreen(), "MainGame");
}

// ---------------------------------------------------------------------------- coin flight

class CoinsToCounterTest : public ScreensTest {
protected:
    // Notes the gold as it stands at the moment of each notice. The length of Seen gives the
    // number of notices and its values show what a counter on screen would have displayed.
    struct Watcher : Core::IObserver {
        std::vector<float> Seen;
        // Read without a check on each notice, so SetUp fills it in before it registers the
        // watcher.
        Game::Domain::GameModel* Model = nullptr;
        void OnObjectChanged(Core::Observable&) override { Seen.push_back(Model->GetGold()); }
    };

    void SetUp() override {
        Engine::Log::SetStderrEnabled(false);
        // Set before the GameManager is created, so that the model loads and saves in this test's
        // own directory.
        Engine::Storage::SetDataDirectory(TestSupport::MakeTempDir("screens"));
        // Woken after the screen manager, as start-up may do: the manager binds the flight on its first
        // frame all the same.
        game = World().CreateGameObject("GameManager")->AddComponent<GameManager>();
        model = game->GameModel();
        ASSERT_NE(model, nullptr);
        watcher.Model = model;
        model->GameData().Gold.AddObserver(&watcher);
        Engine::Transform& canvas = manager->GetTransform();
        pay = Engine::UiFactory::CreateRect(canvas, "Pay", {200.f, 100.f});
        pay->SetAnchoredPosition({0.f, -600.f});
        counter = Engine::UiFactory::CreateRect(canvas, "Counter", {200.f, 100.f});
        // The counter is pinned to another place than the pay button, so the two differ on both
        // axes and a coin's start cannot be mistaken for its landing place.
        counter->SetAnchors({0.f, 1.f}, {0.f, 1.f});
        counter->SetAnchoredPosition({150.f, -80.f});
        headless.Frame();
    }
    // The watcher belongs to this derived fixture and is destroyed before the world in the base
    // class. It has to be taken off the model here, or the model would keep a pointer to a dead
    // observer.
    void TearDown() override {
        model->GameData().Gold.RemoveObserver(&watcher);
        Engine::Storage::SetDataDirectory({});
        Engine::Log::SetStderrEnabled(true);
    }

    // Reads the save file itself and not the model, which proves that a payment has been written
    // and not just added in memory.
    float GoldOnDisk() const {
        std::ifstream in(Game::Domain::GameModel::GetGameSavePath());
        return nlohmann::json::parse(in)["Gold"]["Value"].get<float>();
    }
    // Effects still under the effect root.
    int LiveEffects() {
        int n = 0;
        for (const Engine::Transform* c : manager->RootFx->GetTransform().Children())
            if (!c->GetGameObject().IsDestroyed()) ++n;
        return n;
    }
    // When the last coin lands, counted from the payment: the start delay, then each coin a gap and a
    // frame apart, then its flight.
    double LastLanding() const {
        // Every coin waits one interval, the first included, but the extra frame falls only
        // between coins. With 3 coins this would be the start delay, 3 intervals, 2 frames and one
        // flight.
        const double frame = headless.FrameSeconds();
        return GUIManager::CoinStartDelay + UiTemplates::CoinCount * GUIManager::CoinInterval +
               (UiTemplates::CoinCount - 1) * frame + GUIManager::CoinFlightSeconds;
    }
    // The coins start at the first transform and land on the second.
    void Pay(float gold) { model->AddGold(gold, true, &pay->GetTransform(), &counter->GetTransform()); }

    GameManager* game = nullptr;
    Game::Domain::GameModel* model = nullptr;
    Watcher watcher;
    Engine::RectTransform* pay = nullptr;
    Engine::RectTransform* counter = nullptr;
};

// Gold is saved at once, while observers hear of it late. A crash during the flight therefore
// costs no gold, and the number on screen does not run ahead of the coins.
TEST_F(CoinsToCounterTest, TheCounterHearsOfTheGoldOnlyWhenTheLastCoinHasLanded) {
    const float before = model->GetGold();
    const double paid = Now();
    Pay(100.f);
    EXPECT_FLOAT_EQ(GoldOnDisk(), before + 100.f) << "the file holds the new gold at once";
    ASSERT_NE(manager->GoldFx(), nullptr);
    EXPECT_EQ(manager->GoldFx()->GetTransform().Parent(), &manager->RootFx->GetTransform());
    const Vector3 start = manager->GoldFx()->GetTransform().Position();
    EXPECT_NEAR(start.x, pay->GetTransform().Position().x, 0.01f);
    EXPECT_NEAR(start.y, pay->GetTransform().Position().y, 0.01f);

    // The checks sit 0.1 seconds before and after the computed landing. That leaves room for frame
    // rounding but still catches a notice sent with an earlier coin.
    RunUntil(paid + LastLanding() - 0.1);
    EXPECT_TRUE(watcher.Seen.empty()) << "coins are still in the air";
    ASSERT_NE(manager->GoldFx(), nullptr);
    // A coin is switched off on the target when it lands and stays a child of the effect until the
    // last one is down, so it can still be looked up here.
    const Engine::Transform& first = *manager->GoldFx()->GetTransform().GetChild(0);
    EXPECT_FALSE(first.GetGameObject().ActiveSelf()) << "the first coin has landed";
    EXPECT_NEAR(first.Position().x, counter->GetTransform().Position().x, 0.01f);
    EXPECT_NEAR(first.Position().y, counter->GetTransform().Position().y, 0.01f);

    RunUntil(paid + LastLanding() + 0.1);
    // Comparing the whole list also proves that there was one notice and not one for each coin.
    EXPECT_EQ(watcher.Seen, std::vector<float>{before + 100.f});
    EXPECT_EQ(manager->GoldFx(), nullptr);
    headless.Frame();
    EXPECT_EQ(LiveEffects(), 0) << "the effect is destroyed, not left behind";
}

// The second payment neither spawns coins nor moves the landing time, which is still measured from
// the first payment. Its notice waits for the coins already flying.
TEST_F(CoinsToCounterTest, ASecondPaymentWhileCoinsFlyJoinsThemInsteadOfSpawningMore) {
    const float before = model->GetGold();
    const double paid = Now();
    Pay(100.f);
    RunUntil(paid + 0.3);
    Pay(50.f);
    EXPECT_FLOAT_EQ(GoldOnDisk(), before + 150.f);
    EXPECT_EQ(LiveEffects(), 1);

    RunUntil(paid + LastLanding() - 0.1);
    EXPECT_TRUE(watcher.Seen.empty());
    RunUntil(paid + LastLanding() + 0.1);
    // Two payments give two notices, both with the final sum, because all the gold was added
    // before either notice went out. Starting from 0, payments of 100 and 50 are seen as 150 and
    // 150, not as 100 and 150.
    EXPECT_EQ(watcher.Seen, (std::vector<float>{before + 150.f, before + 150.f})) << "no notice is lost";

    // The next payment starts a fresh effect with every coin in place.
    Pay(10.f);
    ASSERT_NE(manager->GoldFx(), nullptr);
    // In the flight before, the first coin was switched off when it landed. Finding it active
    // shows that the new effect does not begin with spent coins.
    EXPECT_TRUE(manager->GoldFx()->GetTransform().GetChild(0)->GetGameObject().ActiveSelf());
}

// The held-back notice must not die with the manager that runs the flight. Exactly one notice is
// expected, but the test leaves open whether it comes at once or at the planned landing.
TEST_F(CoinsToCounterTest, LosingTheScreenManagerMidFlightStillTellsTheCounter) {
    const double paid = Now();
    Pay(100.f);
    RunUntil(paid + 1.0);
    World().Destroy(&manager->GetGameObject());
    RunUntil(paid + LastLanding() + 0.5);
    EXPECT_EQ(watcher.Seen.size(), 1u);
}

// ---------------------------------------------------------------------------- helpers

class HelpersTest : public ScreensTest {
protected:
    // Built on first use and then shared within one test, so that repeated calls act on the same
    // object.
    Engine::RectTransform& Box() {
        if (!box) box = Engine::UiFactory::CreateRect(manager->GetTransform(), "Box", {100.f, 100.f});
        return *box;
    }
    Engine::RectTransform* box = nullptr;
};

TEST_F(HelpersTest, TheSizeTweenerJumpsToTheEndWithoutADurationAndBlendsWithOne) {
    Pemmel::UI::TweenRectTran* tween = Pemmel::UI::TweenRectTran::Begin(Box().GetGameObject(), 0.f, {300.f, 50.f});
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(Box().Size(), (Vector2{300.f, 50.f})) << "applied in the same call";
    EXPECT_FALSE(tween->Enabled());

    const double start = Now();
    // The blend starts from the size left by the first call. Going from 300x50 to 500x250 in one
    // second passes 400x150 at the half, and the tolerance of 4 units allows for about 0.02
    // seconds of linear change.
    Pemmel::UI::TweenRectTran::Begin(Box().GetGameObject(), 1.f, {500.f, 250.f});
    RunUntil(start + 0.5);
    EXPECT_NEAR(Box().Size().x, 400.f, 4.f);
    EXPECT_NEAR(Box().Size().y, 150.f, 4.f);
    RunUntil(start + 1.1);
    // Compared exactly: the last step must set the target itself and not stop at a rounded blend.
    EXPECT_EQ(Box().Size(), (Vector2{500.f, 250.f}));
    EXPECT_FALSE(tween->Enabled()) << "an idle tweener leaves the update list";
}

struct FollowCase {
    const char* Name;
    bool SwitchedOffDuringDelay;
    bool Slides;
};

class ToggleFollowTest : public HelpersTest, public ::testing::WithParamInterface<FollowCase> {};

// The toggle goes on at 0 and, in one case, off at 0.1. Nothing may have moved at 0.2, and the
// decision falls at 0.3 when the delay ends, so the slide has to look at the toggle's state at
// that point.
TEST_P(ToggleFollowTest, ADelayedSlideHappensOnlyIfTheToggleIsStillOn) {
    Engine::Toggle* tab = Engine::UiFactory::CreateToggle(manager->GetTransform(), "Tab", {120.f, 120.f});
    tab->GetComponent<Engine::RectTransform>()->SetAnchoredPosition({300.f, 0.f});
    auto* follow = tab->GetGameObject().AddComponent<Pemmel::UI::ToggleFollow>();
    follow->Follower = &Box().GetGameObject();
    follow->Delay = 0.3f;
    const Vector3 home = Box().GetTransform().Position();

    const double start = Now();
    tab->SetIsOn(true);
    RunUntil(start + 0.1);
    if (GetParam().SwitchedOffDuringDelay) tab->SetIsOn(false);
    RunUntil(start + 0.2);
    EXPECT_EQ(Box().GetTransform().Position(), home) << "nothing moves before the delay";
    RunUntil(start + 0.3 + Pemmel::UI::ToggleFollow::SlideSeconds + 0.1);
    // World positions are compared, because the slide carries the box onto the tab. If the toggle
    // was switched off in time, the box has to be where it began.
    const Vector3 target = GetParam().Slides ? tab->GetTransform().Position() : home;
    EXPECT_NEAR(Box().GetTransform().Position().x, target.x, 0.01f);
    EXPECT_NEAR(Box().GetTransform().Position().y, target.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToggleFollowTest,
                         ::testing::Values(FollowCase{"StaysOn", false, true}, FollowCase{"SwitchedOff", true, false}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST_F(HelpersTest, ADelayedActionIsDroppedWhenItsHostIsSwitchedOffEvenIfItComesBack) {
    int runs = 0;
    Engine::Component& host = Box();
    const double start = Now();
    Pemmel::UI::PemmelUtils::DoAction(&host, [&runs] { ++runs; }, 0.5f).Forget();
    RunUntil(start + 0.2);
    // Off at 0.2 seconds and on again a frame later, well before the action is due at 0.5. Waiting
    // until 1.0 shows that the action is dropped for good and not merely paused.
    host.GetGameObject().SetActive(false);
    headless.Frame();
    host.GetGameObject().SetActive(true);
    RunUntil(start + 1.0);
    EXPECT_EQ(runs, 0);

    Pemmel::UI::PemmelUtils::DoAction(&host, [&runs] { ++runs; }, 0.5f).Forget();
    RunUntil(Now() + 0.6);
    EXPECT_EQ(runs, 1) << "an undisturbed host runs it";

    host.GetGameObject().SetActive(false);
    // Even with no delay an inactive host is refused, and the invalid handle tells the caller.
    // Switching the host on afterwards must not bring the action back.
    EXPECT_FALSE(Pemmel::UI::PemmelUtils::DoAction(&host, [&runs] { ++runs; }, 0.f).IsValid());
    host.GetGameObject().SetActive(true);
    RunUntil(Now() + 0.2);
    EXPECT_EQ(runs, 1) << "an inactive host gets no routine at all";
}

}  // namespace

namespace {

// Tries a tall window (540 by 960, ratio 0.5625), a wide one (1280 by 720, about 1.78) and a
// squarer one (1536 by 2048, 0.75), so a ratio fixed at any one of these would fail.
TEST_F(ScreensTest, ScreenContainerKeepsTheWindowsShapeWhenTheWindowChanges) {
    const auto* fitter = manager->ScreenContainer->GetComponent<Pemmel::UI::PemmelAspectFitter>();
    ASSERT_NE(fitter, nullptr);
    Engine::Canvas* canvas = manager->ScreenContainer->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    for (const Engine::Vector2 window : {Engine::Vector2{540.f, 960.f}, Engine::Vector2{1280.f, 720.f},
                                         Engine::Vector2{1536.f, 2048.f}}) {
        canvas->SetScreenSize(window.x, window.y);
        // The fitter gets a frame to take up the new window size before its ratio and the
        // container's size are read.
        headless.Frame();
        EXPECT_FLOAT_EQ(fitter->AspectRatio(), window.x / window.y) << window.x << "x" << window.y;
        const Engine::Vector2 size = manager->ScreenContainer->Size();
        EXPECT_NEAR(size.x / size.y, window.x / window.y, 1e-3f) << "the container fills the window";
    }
}

}  // namespace
