// Popups and their two records (the active list and the back stack), and the interim play overlay:
// its end panel, its power-up buttons, its message box and what its presses leave for the board.
#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "app/Screens/GUIManager.h"
#include "board/IScreenPlay.h"
#include "app/Screens/MessageBox.h"
#include "app/Screens/PopupBase.h"
#include "app/Screens/PopupManager.h"
#include "app/Screens/UIManagerTemp.h"
#include "app/Screens/UiTemplates.h"
#include "engine/GameObject.h"
#include "engine/Input/PointerEvents.h"
#include "engine/Log.h"
#include "engine/Storage.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/EventSystem.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiImage.h"
#include "engine/Ui/UiSystem.h"
#include "engine/World.h"
#include "services/SoundManager.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Engine::GameObject;
using Engine::Ref;
using Engine::Vector2;
using namespace Pemmel::GUI;

namespace {

// Opens and closes popups, and drives the interim overlay with simulated taps and clock time, in a
// headless world. The popup half registers small templates with chosen flags, opens them through
// the popup manager, and compares the active list and back stack with the popups expected, in
// order. The overlay half hands the overlay callbacks that write to a log, taps at positions
// worked out from the layout, and reads the log and the presses that got past the overlay.
// Destruction and routines need frames to take effect, so tests run one or more before checking
// them.
class PopupShop : public PopupBase {};
class PopupSettings : public PopupBase {};

// Popup flags per template name.
struct PopupKind {
    bool Modal = false;
    // Copied into AddToBackStack. PopupToast clears it and is then expected in Active() but not in
    // Stack().
    bool BackStack = true;
    // Copied into HideIsDestroy. When false, closing the popup leaves its object in place but
    // inactive, as the PopupKept case checks.
    bool Destroy = true;
};

// Sets up the manager and one template for each flag combination the tests need. The popup and
// sound pointers point into the headless world and are not owned here.
class PopupsTest : public ::testing::Test {
protected:
    PopupsTest() {
        Engine::Log::SetStderrEnabled(false);
        Kind("PopupShop", {}, [](GameObject& o) { return o.AddComponent<PopupShop>(); });
        Kind("PopupSettings", {}, [](GameObject& o) { return o.AddComponent<PopupSettings>(); });
        Kind("PopupModal", {.Modal = true});
        Kind("PopupToast", {.BackStack = false});
        Kind("PopupKept", {.Destroy = false});
        UiTemplates::CreateUiRoot(World());
        popups = PopupManager::Instance();
        sound = World().CreateGameObject("SoundManager")->AddComponent<SoundManager>();
    }
    // The locator and the log switch are static and outlive the fixture, so both are put back for
    // the next test. This body runs before the members are destroyed, so the locator is cleared
    // while the world still exists.
    ~PopupsTest() override {
        ScreenPlayLocator::Set(nullptr);
        Engine::Log::SetStderrEnabled(true);
    }

    // Registers a builder under the manager's prefix plus the name, so Open can be called with the
    // bare name. The builder outlives this call, so it captures the flags and the add function by
    // value. The add function picks the component type, with plain PopupBase as the default, and
    // the flags are written to whatever it returns, which must not be null.
    void Kind(const std::string& name, PopupKind kind,
              std::function<PopupBase*(GameObject&)> add = [](GameObject& o) { return o.AddComponent<PopupBase>(); }) {
        World().Templates().Register(PopupManager::PopupTemplatePrefix + name, [kind, add](GameObject& root) {
            root.AddComponent<Engine::RectTransform>()->Stretch();
            root.AddComponent<Engine::UiImage>();
            PopupBase* popup = add(root);
            popup->IsModal = kind.Modal;
            popup->AddToBackStack = kind.BackStack;
            popup->HideIsDestroy = kind.Destroy;
        });
    }

    Engine::World& World() { return headless.World(); }
    PopupBase* Open(const std::string& name) { return popups->Open(name); }
    std::vector<PopupBase*> Active() const { return popups->ActivePopups(); }
    std::vector<PopupBase*> Stack() const { return popups->BackStackPopups(); }

    TestSupport::HeadlessWorld headless;
    PopupManager* popups = nullptr;
    SoundManager* sound = nullptr;
};

using Popups = std::vector<PopupBase*>;

// Opening a name again must build a new instance rather than return the one already open, so both
// records hold two entries in opening order.
TEST_F(PopupsTest, OpeningTheShopTwiceGivesTwoShopsEachListedOnceAndEachOnTheBackStack) {
    PopupBase* first = Open("PopupShop");
    PopupBase* second = Open("PopupShop");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Active(), (Popups{first, second}));
    EXPECT_EQ(Stack(), (Popups{first, second}));
    EXPECT_EQ(first->GetTransform().Parent(), &popups->GetTransform());
    EXPECT_EQ(first->GetGameObject().Name(), "PopupShop(Clone)");

    popups->ClearAll();
    EXPECT_TRUE(Active().empty());
    // ClearAll empties the list at once, but the objects are only expected to be gone from the
    // manager's children after a frame.
    headless.Frame();
    EXPECT_EQ(popups->GetTransform().ChildCount(), 0);
}

// Starts from the stack a, b, c. Hiding b must leave a, c, and the next popup goes on the end,
// giving a, c, d.
TEST_F(PopupsTest, HidingAPopupInTheMiddleOfTheBackStackKeepsTheOthersInOrder) {
    PopupBase* a = Open("PopupShop");
    PopupBase* b = Open("PopupSettings");
    PopupBase* c = Open("PopupShop");
    b->Hide();
    EXPECT_EQ(Stack(), (Popups{a, c}));
    EXPECT_EQ(Active(), (Popups{a, c}));
    PopupBase* d = Open("PopupSettings");
    EXPECT_EQ(Stack(), (Popups{a, c, d}));
}

// Opened lists template names in opening order. LeftOpen is compared with the active list in
// order, so both the names and their sequence matter.
struct BackCase {
    const char* Name;
    std::vector<std::string> Opened;
    std::vector<std::string> LeftOpen;  // after one back action
};

class BackActionTest : public PopupsTest, public ::testing::WithParamInterface<BackCase> {};

// Each opened popup is remembered by its pointer, so the survivors can be turned back into
// template names. With PopupShop and PopupSettings open, back closes the settings, and the names
// read from Active() are just PopupShop. A closed popup's pointer stays in the map only as a key
// and is never dereferenced.
TEST_P(BackActionTest, ClosesOnlyWhatTheBackStackHasOnTop) {
    std::map<PopupBase*, std::string> names;
    for (const std::string& name : GetParam().Opened) names[Open(name)] = name;
    popups->OnBackBtnClick();
    headless.Frame();
    std::vector<std::string> open;
    for (PopupBase* popup : Active()) open.push_back(names[popup]);
    EXPECT_EQ(open, GetParam().LeftOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackActionTest,
    ::testing::Values(BackCase{"ClosesTheTop", {"PopupShop", "PopupSettings"}, {"PopupShop"}},
                      BackCase{"AModalTopStaysAndGuardsThoseBelow", {"PopupShop", "PopupModal"}, {"PopupShop", "PopupModal"}},
                      // Active but never reached by the back action.
                      BackCase{"SkipsAPopupOutsideTheStack", {"PopupShop", "PopupToast"}, {"PopupToast"}},
                      BackCase{"NothingOnTheStack", {"PopupToast"}, {"PopupToast"}},
                      BackCase{"NothingOpen", {}, {}}),
    [](const auto& p) { return std::string(p.param.Name); });

// HaveBackStackPopup must answer from the back stack and not from the active list, which does hold
// the toast here.
TEST_F(PopupsTest, APopupOutsideTheBackStackIsListedButLeavesHaveBackStackFalse) {
    PopupBase* toast = Open("PopupToast");
    EXPECT_EQ(Active(), Popups{toast});
    EXPECT_FALSE(popups->HaveBackStackPopup());
}

struct CloseCase {
    const char* Name;
    const char* Popup;
    // Whether the popup's object is expected to be gone one frame after closing.
    bool Destroyed;
};

class CloseTest : public PopupsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosingClicksFirstThenTakesThePopupOutOfBothRecordsAndTellsItsListeners) {
    PopupBase* popup = Open(GetParam().Popup);
    // Tells later whether the popup still exists, which the raw pointer cannot do once the object
    // is destroyed.
    const Ref<PopupBase> handle(popup);
    std::vector<std::string> order;
    // Reads the handle at the moment the click plays, so the log shows whether the popup still
    // existed then.
    sound->OnEffectPlayed = [&order, handle](SoundFXID id) {
        if (id == SoundFXID::SOUND_UI_BUTTON_CLICK) order.push_back(handle ? "click while shown" : "click after");
    };
    popup->OnPopupClosed.AddListener([&order] { order.push_back("closed"); });

    popup->OnCloseBtnClick();
    EXPECT_EQ(order, (std::vector<std::string>{"click while shown", "closed"}));
    EXPECT_TRUE(Active().empty());
    EXPECT_TRUE(Stack().empty());
    headless.Frame();
    // An empty handle means destroyed. Only in the other case may the raw popup pointer still be
    // used, as the block below does.
    EXPECT_EQ(!handle, GetParam().Destroyed);
    if (!GetParam().Destroyed) {
        EXPECT_FALSE(popup->GetGameObject().ActiveSelf());
        popup->Hide();  // hiding again does nothing more
        // The count stays at the click and the one "closed", so the second Hide told no listener
        // again.
        EXPECT_EQ(order.size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseTest,
                         ::testing::Values(CloseCase{"Destroyed", "PopupShop", true},
                                           CloseCase{"KeptHidden", "PopupKept", false}),
                         [](const auto& p) { return std::string(p.param.Name); });

// The listener adds a popup to the records while the shop is still closing. Both records must end
// with only the new one: the shop removed and the addition not lost.
TEST_F(PopupsTest, AListenerOpeningAnotherPopupAsOneClosesLeavesConsistentRecords) {
    PopupBase* shop = Open("PopupShop");
    PopupBase* next = nullptr;
    shop->OnPopupClosed.AddListener([this, &next] { next = Open("PopupSettings"); });
    shop->OnCloseBtnClick();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Active(), Popups{next});
    EXPECT_EQ(Stack(), Popups{next});
}

TEST_F(PopupsTest, CachedPopupsComeBackShownAndOnesDestroyedMeanwhileAreSkipped) {
    PopupBase* shop = Open("PopupShop");
    PopupBase* settings = Open("PopupSettings");
    // Both popups leave the records and turn inactive, but they are kept for ShowAllCachedPopups
    // to bring back.
    popups->HideAndCacheAllPreviousPopup();
    EXPECT_FALSE(shop->GetGameObject().ActiveSelf());
    EXPECT_FALSE(settings->GetGameObject().ActiveSelf());
    EXPECT_TRUE(Active().empty());
    EXPECT_TRUE(Stack().empty());

    // Destroys a cached popup behind the manager's back. The frame lets the destruction finish, so
    // the restore has to cope with an entry that no longer exists.
    World().Destroy(&settings->GetGameObject());
    headless.Frame();
    popups->ShowAllCachedPopups();
    EXPECT_TRUE(shop->GetGameObject().ActiveSelf());
    EXPECT_EQ(Active(), Popups{shop});
    EXPECT_EQ(Stack(), Popups{shop});
}

TEST_F(PopupsTest, AnUnknownPopupGivesNothingUntilItsTemplateExists) {
    EXPECT_EQ(popups->GetPopup("PopupLater"), nullptr);
    Kind("PopupLater", {});
    // Of the position passed in, only the depth is expected to be kept: x 30 and y 40 end up as an
    // anchored position of 0, 0, while z stays 5.
    GameObject* later = popups->GetPopup("PopupLater", false, {30.f, 40.f, 5.f});
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetComponent<Engine::RectTransform>()->AnchoredPosition(), (Vector2{0.f, 0.f}));
    EXPECT_FLOAT_EQ(later->GetTransform().LocalPosition().z, 5.f);
}

// ---------------------------------------------------------------------------- the interim overlay

Engine::Task<> WaitFor(const std::shared_ptr<bool> done) {
    // The condition holds its own share of the flag, so the flag lives as long as the wait does,
    // even if the test has let go of it.
    Engine::WaitUntil until([done] { return *done; });
    co_await until;
}

// Builds the overlay on a 540 by 960 screen with recording callbacks. Clicks and board actions
// share one log, so tests can check their order as well as their number.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetStderrEnabled(false);
        // Redirected before GameManager is created, so that what it loads or saves through Storage
        // stays in a temporary directory.
        Engine::Storage::SetDataDirectory(TestSupport::MakeTempDir("overlay"));
        game = World().CreateGameObject("GameManager")->AddComponent<GameManager>();
        sound = World().CreateGameObject("SoundManager")->AddComponent<SoundManager>();
        sound->OnEffectPlayed = [this](SoundFXID id) {
            if (id == SoundFXID::SOUND_UI_BUTTON_CLICK) log.push_back("click");
        };
        ui.SetScreenSize(540.f, 960.f);
        events.OnWorldPress.AddListener([this](Vector2 p) { boardPresses.push_back(p); });
        overlay = UiTemplates::CreateInterimOverlay(World());
        ASSERT_NE(overlay, nullptr);
        // Only three actions are filled in. The shuffle button is left without one, which the
        // power-up test relies on when it expects a click and nothing else.
        UIManagerTemp::BoardActions actions;
        actions.StartLevel = [this] { log.push_back("start level"); };
        actions.PayGoldOrWatchAds = [this] { log.push_back("continue"); };
        actions.SortFeature = [this] {
            log.push_back("sort");
            // The returned task ends only when a test sets the flag, so the test decides how long
            // the sort runs.
            return WaitFor(sortDone);
        };
        overlay->SetBoardActions(actions);
        headless.Frame();
        ui.Layout();
    }
    // The locator, the data directory and the log switch are static, so they are reset here and do
    // not carry over into the next test.
    void TearDown() override {
        ScreenPlayLocator::Set(nullptr);
        Engine::Storage::SetDataDirectory({});
        Engine::Log::SetStderrEnabled(true);
    }

    Engine::World& World() { return headless.World(); }
    Engine::Transform& Root() { return overlay->GetTransform(); }
    GameObject& Panel() { return Root().Find("PopupEndGame")->GetGameObject(); }
    // Paths are relative to the overlay's root. The result is dereferenced unchecked, so a path
    // must name an existing child.
    Engine::Transform& Find(const std::string& path) { return *Root().Find(path); }
    Engine::Button& ButtonAt(const std::string& path) { return *Find(path).GetGameObject().GetComponent<Engine::Button>(); }
    MessageBox& Box() { return *Find("MessageBox(Clone)").GetGameObject().GetComponent<MessageBox>(); }
    // Lays out first so that the rectangle is current. A control at X 100 with width 80 has its
    // centre at 140.
    Vector2 CentreOf(const std::string& path) {
        ui.Layout();
        const Engine::Rect r = Find(path).GetGameObject().GetComponent<Engine::RectTransform>()->ScreenRect();
        return {r.X + 0.5f * r.Width, r.Y + 0.5f * r.Height};
    }
    // Sends a press and then a release at the same point through the event system, so whatever
    // lies on top there gets the tap, as with a real pointer.
    void Tap(Vector2 p) {
        ui.Layout();
        for (const auto kind : {Engine::PointerEvent::Press, Engine::PointerEvent::Release}) {
            Engine::PointerEvent e;
            e.Type = kind;
            e.Position = p;
            events.Dispatch(e);
        }
    }
    void Tap(const std::string& path) { Tap(CentreOf(path)); }
    std::string MessageText() { return Find("PopupEndGame/Message").GetGameObject().GetComponent<Engine::Text>()->GetText(); }
    double Now() { return World().Clock().UnscaledTime; }
    // Takes a time on the same unscaled clock as Now() and runs for the difference: asked for 1.3
    // at 0.6, it runs 0.7 seconds.
    void RunUntil(double t) { headless.Seconds(t - Now()); }

    TestSupport::HeadlessWorld headless;
    // The event system needs the UI system, which needs the world. Members are built in the order
    // declared and destroyed in reverse, so this order must stay.
    Engine::UiSystem ui{headless.World()};
    Engine::EventSystem events{ui};
    GameManager* game = nullptr;
    SoundManager* sound = nullptr;
    UIManagerTemp* overlay = nullptr;
    std::shared_ptr<bool> sortDone = std::make_shared<bool>(false);
    std::vector<std::string> log;
    std::vector<Vector2> boardPresses;
};

// No frame runs between Destroy and the last check, so the locator must be cleared by Destroy
// itself.
TEST_F(OverlayTest, ItIsWhatTheBoardReachesWhileItExists) {
    EXPECT_EQ(ScreenPlayLocator::Get(), static_cast<IScreenPlay*>(overlay));
    EXPECT_FALSE(Panel().ActiveSelf()) << "nothing is shown before the board asks";
    EXPECT_FALSE(Box().IsShown());
    World().Destroy(&overlay->GetGameObject());
    EXPECT_EQ(ScreenPlayLocator::Get(), nullptr) << "cleared at once, not when the memory goes";
}

struct EndCase {
    const char* Name;
    bool IsWin;
    const char* Message;
    bool ContinueShown;
};

class EndPanelTest : public OverlayTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndPanelTest, ShowsTheOutcomeAndTheButtonsThatFitIt) {
    // After the other outcome first: the panel must not keep anything from it.
    ScreenPlayLocator::Get()->ShowEndGamePopup(!GetParam().IsWin);
    ScreenPlayLocator::Get()->ShowEndGamePopup(GetParam().IsWin);
    EXPECT_TRUE(Panel().ActiveSelf());
    EXPECT_EQ(MessageText(), GetParam().Message);
    EXPECT_TRUE(Find("PopupEndGame/ButtonRestart").GetGameObject().ActiveSelf());
    // In the Win case the loss shown first has turned the continue button on, so the win must
    // actively turn it off. The Loss case checks the reverse.
    EXPECT_EQ(Find("PopupEndGame/ButtonRestartWithGold").GetGameObject().ActiveSelf(), GetParam().ContinueShown);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndPanelTest,
                         ::testing::Values(EndCase{"Win", true, "You Win", false}, EndCase{"Loss", false, "You Lose", true}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST_F(OverlayTest, EachPressActsOnceHoweverOftenThePanelWasShown) {
    // Showing the panel repeatedly must not add another press handler each time, or the single tap
    // below would log "start level" three times.
    for (int i = 0; i < 3; ++i) overlay->ShowEndGamePopup(false);
    Tap("PopupEndGame/ButtonRestart");
    EXPECT_EQ(log, (std::vector<std::string>{"click", "start level"}));
    EXPECT_FALSE(Panel().ActiveSelf());

    log.clear();
    overlay->ShowEndGamePopup(false);
    overlay->ShowEndGamePopup(false);
    Tap("PopupEndGame/ButtonRestartWithGold");
    EXPECT_EQ(log, (std::vector<std::string>{"click", "continue"}));
    EXPECT_FALSE(Panel().ActiveSelf());

    // After a win the continue button is gone: a press where it was lands on the panel and does nothing.
    log.clear();
    const Vector2 where = CentreOf("PopupEndGame/ButtonRestartWithGold");
    overlay->ShowEndGamePopup(true);
    Tap(where);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(Panel().ActiveSelf());
    // This list is never cleared in the test, so it covers all three taps: none of them reached
    // the board.
    EXPECT_TRUE(boardPresses.empty());
}

struct PressCase {
    const char* Name;
    std::function<void(UIManagerTemp&)> Setup;
    const char* Target;  // a control's path, or null for Point
    Vector2 Point;
    bool ReachesBoard;
};

class OverlayPressTest : public OverlayTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(OverlayPressTest, OnlyPressesBesideItsControlsReachTheBoard) {
    GetParam().Setup(*overlay);
    Tap(GetParam().Target ? CentreOf(GetParam().Target) : GetParam().Point);
    // A tap sends a press and a release, yet only one entry is expected, because the press alone
    // is reported to the board.
    EXPECT_EQ(boardPresses.size(), GetParam().ReachesBoard ? 1u : 0u);
}

// Setups that put the overlay into the state a case needs before its tap: untouched, with the loss
// panel open, or with a message showing.
const auto nothing = [](UIManagerTemp&) {};
const auto endPanel = [](UIManagerTemp& o) { o.ShowEndGamePopup(false); };
const auto message = [](UIManagerTemp& o) { o.ShowMessageBox("Choose a vehicle to move to the VIP space"); };

// The backdrop case taps near the left edge, away from the panel's buttons, and must still be
// blocked. The board case taps the exact centre of the 540 by 960 screen with no panel open.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayPressTest,
    ::testing::Values(
        PressCase{"PowerUpButton", nothing, "ButtonSort", {}, false},
        PressCase{"EndPanelButton", endPanel, "PopupEndGame/ButtonRestart", {}, false},
        PressCase{"EndPanelBackdrop", endPanel, nullptr, {20.f, 480.f}, false},
        PressCase{"TheBoardBetweenTheControls", nothing, nullptr, {270.f, 480.f}, true},
        // The player picks a car under the message that asks for one.
        PressCase{"TheMessageBox", message, "MessageBox(Clone)", {}, true}),
    [](const auto& p) { return std::string(p.param.Name); });

// The sort routine waits on a flag that is still false, so the button must stay locked over
// several frames and a second tap must add neither a click nor a run.
TEST_F(OverlayTest, APowerUpButtonStaysLockedWhileItsRoutineRuns) {
    Engine::Button& sort = ButtonAt("ButtonSort");
    Tap("ButtonSort");
    EXPECT_EQ(log, (std::vector<std::string>{"click", "sort"}));
    EXPECT_FALSE(sort.Interactable());
    Tap("ButtonSort");
    headless.Frames(3);
    EXPECT_EQ(log.size(), 2u) << "no second run while the first is going";

    *sortDone = true;
    // Gives the waiting routine time to see the flag and the overlay time to unlock the button
    // after it.
    headless.Frames(2);
    EXPECT_TRUE(sort.Interactable());

    overlay->SetAvailableFeatureBtns(false);  // the board locks every power-up while one runs
    Tap("ButtonSort");
    Tap("ButtonShuffle");
    EXPECT_EQ(log.size(), 2u);
    // A locked button still swallows its tap; otherwise a press on it would act on the board
    // underneath.
    EXPECT_TRUE(boardPresses.empty());
    overlay->SetAvailableFeatureBtns(true);
    Tap("ButtonShuffle");
    EXPECT_EQ(log.back(), "click") << "a power-up the board does not offer yet only clicks";
    EXPECT_TRUE(ButtonAt("ButtonShuffle").Interactable());
}

TEST_F(OverlayTest, TheTopBarShowsTheLevelAndFollowsTheGold) {
    Game::Domain::GameModel& model = *game->GameModel();
    EXPECT_EQ(Find("Level").GetGameObject().GetComponent<Engine::Text>()->GetText(), "Level " + model.CurLevelStr());
    // Adds whatever is missing to reach 1234, so the starting amount does not matter: from 250 it
    // adds 984.
    model.AddGold(-model.GetGold() + 1234.f);
    EXPECT_EQ(Find("GoldCounter/Value").GetGameObject().GetComponent<Engine::Text>()->GetText(), "1234");
}

// Something done to the overlay at a time in unscaled seconds, counted from the start of the case.
struct Step {
    double At;
    std::function<void(IScreenPlay&)> Act;
};
struct Expect {
    double At;
    const char* Shown;  // null: hidden
};
// Steps and Checks must each be in ascending time order, since the test walks both once, forwards.
struct MessageCase {
    const char* Name;
    float TimeScale;
    std::vector<Step> Steps;
    std::vector<Expect> Checks;
};

class MessageTimingTest : public OverlayTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTimingTest, AnAutomaticHideNeverTakesALaterMessage) {
    // Scales game time only. The test's own times are unscaled, so at 0.5 a message of one second
    // lasts two seconds here.
    World().Clock().TimeScale = GetParam().TimeScale;
    const double start = Now();
    size_t step = 0;
    for (const Expect& check : GetParam().Checks) {
        // Runs each step due by the time of this check, in order, before moving on to it. A step
        // later than the last check would never run.
        while (step < GetParam().Steps.size() && GetParam().Steps[step].At <= check.At) {
            RunUntil(start + GetParam().Steps[step].At);
            GetParam().Steps[step].Act(*ScreenPlayLocator::Get());
            ++step;
        }
        RunUntil(start + check.At);
        if (check.Shown) {
            EXPECT_TRUE(Box().IsShown()) << "at " << check.At;
            EXPECT_EQ(Box().Message(), check.Shown) << "at " << check.At;
        } else {
            EXPECT_FALSE(Box().IsShown()) << "at " << check.At;
        }
    }
}

// Makes a step that shows the text for one second of game time. Only the pointer is captured, so
// the text must outlive the case, as a string literal does.
const auto timed = [](const char* text) {
    return [text](IScreenPlay& s) { s.ShowMessageBox(text, 1.f); };
};
// Gives no duration, so the message is expected to stay until something hides it.
const auto untimed = [](const char* text) {
    return [text](IScreenPlay& s) { s.ShowMessageBox(text); };
};
const auto hide = [](IScreenPlay& s) { s.HideMessageBox(); };

// The times straddle the moment a stale hide would strike. In the second case the first message is
// due to go at 1.0 and the second at 1.6, so the checks at 1.3 and 1.5 fail if the old hide still
// fires. In the cancel case the second message starts at 0.4 and ends at 1.4, so it must survive
// the check at 1.2 and be gone at 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTimingTest,
    ::testing::Values(
        MessageCase{"HidesWhenItsTimeIsUp", 1.f, {{0.0, timed("Watch Ad fail")}},
                    {{0.9, "Watch Ad fail"}, {1.1, nullptr}}},
        MessageCase{"ASecondTimedMessageStaysItsFullTime", 1.f,
                    {{0.0, timed("Watch Ad fail")}, {0.6, timed("Rewarded Video not ready")}},
                    {{1.3, "Rewarded Video not ready"}, {1.5, "Rewarded Video not ready"}, {1.7, nullptr}}},
        MessageCase{"AnUntimedMessageStaysUntilHidden", 1.f,
                    {{0.0, timed("Watch Ad fail")}, {0.5, untimed("Choose a vehicle to move to the VIP space")}},
                    {{2.0, "Choose a vehicle to move to the VIP space"}}},
        MessageCase{"HidingCancelsThePendingHide", 1.f,
                    {{0.0, timed("Watch Ad fail")}, {0.2, hide}, {0.4, timed("Rewarded Video not ready")}},
                    {{0.3, nullptr}, {1.2, "Rewarded Video not ready"}, {1.5, nullptr}}},
        // Game time: a slowed game keeps the message longer on the clock.
        MessageCase{"CountsGameTime", 0.5f, {{0.0, timed("Watch Ad fail")}}, {{1.9, "Watch Ad fail"}, {2.1, nullptr}}}),
    [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
