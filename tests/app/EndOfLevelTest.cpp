// The game's own screens on the real board, headless on the virtual clock: the end-of-level popup
// (win, the loss boards and their order, the daily warning, paying to go on, every settling button
// acting once), the power-up buttons and popup (paid only for a power-up the board runs), the
// settings switches and the collection's pages.
#include "app/Domain/ChallengeConfig.h"
#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "app/Screens/GUIManager.h"
#include "board/IScreenPlay.h"
#include "app/Screens/MessageBox.h"
#include "app/Screens/PopupChallenge.h"
#include "app/Screens/PopupEndGame.h"
#include "app/Screens/PopupManager.h"
#include "app/Screens/PopupPowerup.h"
#include "app/Screens/PlayHint.h"
#include "app/Screens/PopupSettings.h"
#include "app/Screens/ScreenEvents.h"
#include "app/Screens/ScreenMainGame.h"
#include "app/Screens/ScreenPlay.h"
#include "app/Screens/UIResource.h"
#include "app/Screens/UiFind.h"
#include "app/Screens/UiTemplates.h"
#include "board/GameConfig.h"
#include "board/LevelManager.h"
#include "board/MainGameScene.h"
#include "board/ParkingSlotController.h"
#include "board/TutorialHand.h"
#include "vehicles/CarController.h"
#include "engine/Math.h"
#include "engine/Storage.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiSystem.h"
#include "monetization/FirebaseManager.h"
#include "monetization/MAXManager.h"
#include "services/SoundManager.h"
#include "support/HeadlessWorld.h"
#include "tools/corvane-sim/SimAdClient.h"
#include "vehicles/UITouchHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <string>
#include <thread>
#include <vector>

using namespace Pemmel::GUI;
using Game::Domain::GameModel;
using Game::Domain::SaveClock;

namespace {

SaveClock::time_point At(const char* text) { return *Game::Domain::ParseSaveTime(text); }

class ScreensOnBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Storage::SetDataDirectory(_dir);
        ScreenEvents::Listener().OnPopup = [this](const std::string& name, const int board) {
            if (name == "PopupEndGame" && board >= 0) boards.push_back(board);
        };
    }
    void TearDown() override {
        ScreenEvents::Listener() = {};
        Engine::Storage::SetDataDirectory({});
        std::filesystem::remove_all(_dir);
    }

    // The main screen held on show (in play it passes straight on into the level).
    ScreenMainGame* ShowMainScreen() {
        GUIManager* gui = GUIManager::Instance();
        auto* main = dynamic_cast<ScreenMainGame*>(gui->LoadScreen(GUIManager::MainScreenName));
        if (!main) return nullptr;
        main->StayOnActive = true;
        gui->SetScreen(GUIManager::MainScreenName);
        hw.Frame();
        return main;
    }

    // The game as start-up leaves it, at `level` (1-based) with `gold`, the ads as told.
    void Start(const int level = 20, const float gold = 0.f,
               const SimAdClient::Outcome ads = SimAdClient::Outcome::Watch) {
        Engine::World& world = hw.World();
        Engine::GameObject* managerObject = world.CreateGameObject("GameManager");
        managerObject->SetActive(false);
        game = managerObject->AddComponent<GameManager>();
        if (gameConfig) game->SetGameConfig(gameConfig);
        auto model = GameModel::Load(game->GameConfig(), [this] { return now; });
        model->GameData().Level = level - 1;
        model->GameData().Gold.Value = gold;
        game->SetGameModel(std::move(model));
        managerObject->SetActive(true);
        world.CreateGameObject("SoundManager")->AddComponent<SoundManager>();
        Engine::GameObject* adsObject = world.CreateGameObject("MAXManager");
        adsObject->SetActive(false);
        adsObject->AddComponent<Morrow::MAX::MAXManager>()->SetClient(std::make_shared<SimAdClient>(ads));
        adsObject->SetActive(true);
        UiTemplates::CreateUiRoot(world);
        Engine::LoadError error;
        ASSERT_TRUE(MainGameScene::Load(world, &error)) << error.Text();
        game->GoToMain();
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 600 && (Board()->IsSettingUp() || !UITouchHandler::EnabledTouch); ++i) hw.Frame();
    }
    GameModel& Model() { return *game->GameModel(); }
    LevelManager* Board() { return LevelManager::Instance(); }
    ScreenPlay* Play() {
        return dynamic_cast<ScreenPlay*>(GUIManager::Instance()->GetScreen(GUIManager::PlayScreenName));
    }
    template <class T>
    T* Popup() {
        for (PopupBase* popup : PopupManager::Instance()->ActivePopups())
            if (auto* p = dynamic_cast<T*>(popup)) return p;
        return nullptr;
    }
    // What the player presses.
    void Press(PopupBase* popup, const char* name) {
        ASSERT_TRUE(popup) << name;
        for (Engine::Button* button : popup->GetGameObject().GetComponentsInChildren<Engine::Button>()) {
            if (button->GetGameObject().Name() == name && button->GetGameObject().ActiveInHierarchy()) {
                button->Click();
                return;
            }
        }
        FAIL() << "no visible button " << name;
    }
    // The board decides the level; the loss boards follow the banner.
    PopupEndGame* End(const bool isWin) {
        ScreenPlayLocator::Get()->ShowEndGamePopup(isWin);
        hw.Seconds(isWin ? 0.1 : 2.0);
        return Popup<PopupEndGame>();
    }
    std::string Message(PopupEndGame* popup) { return popup->_txtMessage->GetText(); }

    const std::filesystem::path _dir = TestSupport::MakeTempDir("screens");
    TestSupport::HeadlessWorld hw;
    GameManager* game = nullptr;
    std::shared_ptr<const GameConfig> gameConfig;  // the shipped one when not set
    SaveClock::time_point now = At("2026-12-23T10:00:00");
    std::vector<int> boards;
};

// ---------------------------------------------------------------------------- loss boards

struct LossCase {
    bool Locked;       // a parking slot is still locked
    bool Items;        // the level puts an item at stake
    bool WarnedToday;  // the challenge warning was shown today already
    std::vector<int> Boards;
    const char* FirstMessage;
};
class LossBoardsTest : public ScreensOnBoardTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LossBoardsTest, CloseWalksTheBoardsThatApplyThenPlaysTheLevelAgain) {
    const LossCase& c = GetParam();
    Start();
    if (c.Items) {
        auto level = std::make_shared<LevelConfig>(*Board()->GetLevelConfig());
        level->ItemRewards = {3};
        ASSERT_TRUE(Board()->StartLevel(level, "items"));
        Settle();
    }
    while (!c.Locked && Board()->HasSlotLock()) Board()->Unlock1ParkingSlot();
    if (c.WarnedToday) Model().ShowPopupContinue4(true);
    const int gameId = game->GameId;

    PopupEndGame* popup = End(false);
    ASSERT_TRUE(popup);
    EXPECT_EQ(Message(popup), c.FirstMessage);
    for (std::size_t i = 1; i < c.Boards.size(); ++i) Press(popup, "Close");
    EXPECT_EQ(boards, c.Boards);
    EXPECT_EQ(popup->_txtMessageTryAgain->GetText(), "Level 20 Failed!");
    Press(popup, "Close");
    hw.Frame();
    EXPECT_FALSE(Popup<PopupEndGame>());
    EXPECT_EQ(GUIManager::Instance()->CurrentScreen(), GUIManager::PlayScreenName);
    EXPECT_EQ(game->GameId, gameId + 1);
    EXPECT_EQ(Model().CurLevel(), 19) << "the same level again";
}
INSTANTIATE_TEST_SUITE_P(
    Cases, LossBoardsTest,
    ::testing::Values(LossCase{true, false, false, {0, 2, 3}, PopupEndGame::NewSlotText},
                      LossCase{false, false, true, {0, 3}, PopupEndGame::SortText},
                      LossCase{true, true, false, {0, 1, 2, 3}, PopupEndGame::NewSlotText},
                      LossCase{false, true, true, {0, 1, 3}, PopupEndGame::SortText}));

TEST_F(ScreensOnBoardTest, TheChallengeWarningComesOncePerCalendarDayAndNotWhileTheClockIsBack) {
    Start();
    const auto lose = [this] {
        boards.clear();
        PopupEndGame* popup = End(false);
        for (int i = 0; i < 3 && popup && popup->CountBoard() < 3; ++i) Press(popup, "Close");
        Press(popup, "Close");
        hw.Frame();
        return boards;
    };
    EXPECT_EQ(lose(), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(Model().IsShowPopupContinue4());
    EXPECT_EQ(lose(), (std::vector<int>{0, 3})) << "later the same day";
    now = At("2026-12-24T00:00:05");
    EXPECT_EQ(lose(), (std::vector<int>{0, 2, 3})) << "the next day";
    EXPECT_EQ(Model().GameData().Time.substr(0, 10), "2026-12-24");
    // The device's clock set back before the saved day: no warning until the date catches up.
    Model().ShowPopupContinue4(false);
    now = At("2026-12-22T09:00:00");
    EXPECT_EQ(lose(), (std::vector<int>{0, 3}));
    EXPECT_EQ(Model().GameData().Time.substr(0, 10), "2026-12-24");
    now = At("2026-12-24T18:00:00");
    EXPECT_EQ(lose(), (std::vector<int>{0, 2, 3}));
}

TEST_F(ScreensOnBoardTest, PlayOnWithExactlyTheRevivePriceLeavesNoGoldAndActsOnce) {
    Start(20, 150.f);
    ASSERT_EQ(Board()->GetLevelConfig()->GoldRevive, 150.f);
    const int open = [this] {
        int n = 0;
        for (ParkingSlotController* slot : Board()->ParkingSlots()) n += slot->IsUnlocked() ? 1 : 0;
        return n;
    }();
    PopupEndGame* popup = End(false);
    ASSERT_TRUE(popup);
    Press(popup, "PlayOn");
    popup->OnPlayOnButtonClick();  // a second press while the popup goes
    hw.Frame();
    EXPECT_EQ(Model().GetGold(), 0.f);
    int nowOpen = 0;
    for (ParkingSlotController* slot : Board()->ParkingSlots()) nowOpen += slot->IsUnlocked() ? 1 : 0;
    EXPECT_EQ(nowOpen, open + 1);
    EXPECT_FALSE(Popup<PopupEndGame>());
}

TEST_F(ScreensOnBoardTest, PlayOnWithoutEnoughGoldSpendsNothingAndKeepsTheBoard) {
    Start(20, 149.f);
    PopupEndGame* popup = End(false);
    Press(popup, "PlayOn");
    hw.Frame();
    EXPECT_EQ(Model().GetGold(), 149.f);
    EXPECT_EQ(Popup<PopupEndGame>(), popup);
    EXPECT_EQ(popup->CountBoard(), 0);
}

TEST_F(ScreensOnBoardTest, AWatchedReviveContinuesOnceAndOneEndingAfterThePopupIsGoneTouchesNothing) {
    Start(20);
    PopupEndGame* popup = End(false);
    Press(popup, "FreeRevive");
    Press(popup, "FreeRevive");  // while the video plays
    hw.Seconds(1.5);
    EXPECT_FALSE(Popup<PopupEndGame>());
    // Another loss; the popup is taken away while its video plays.
    popup = End(false);
    Press(popup, "FreeRevive");
    PopupManager::Instance()->ClearAll();
    hw.Seconds(1.5);  // the completion finds no popup
    EXPECT_FALSE(Popup<PopupEndGame>());
}

TEST_F(ScreensOnBoardTest, TryAgainRestartsTheLevelOnce) {
    Start();
    Model().ShowPopupContinue4(true);
    PopupEndGame* popup = End(false);
    Press(popup, "Close");
    ASSERT_EQ(popup->CountBoard(), 3);
    const int gameId = game->GameId;
    Press(popup, "TryAgain");
    popup->OnTryAgainButtonClick();
    EXPECT_EQ(game->GameId, gameId + 1);
    hw.Frame();
    EXPECT_FALSE(Popup<PopupEndGame>());
}

// ---------------------------------------------------------------------------- win

TEST_F(ScreensOnBoardTest, AWinSavesTheLevelUpWithItsGoldAndWellDoneMovesOnOnce) {
    Start(1, 40.f);
    int writesWithLevelUp = 0;
    GameModel::SetSaveObserver([&writesWithLevelUp](const Game::Domain::GameData& data) {
        if (data.Level == 1 && data.Gold.Value == 140.f) ++writesWithLevelUp;
    });
    PopupEndGame* popup = End(true);
    ASSERT_TRUE(popup);
    EXPECT_EQ(writesWithLevelUp, 1) << "the level-up and its gold are one write";
    EXPECT_EQ(Model().CurLevel(), 1);
    EXPECT_EQ(Model().GetGold(), 140.f);
    Press(popup, "WellDone");
    popup->OnWellDoneButtonClick();  // a second press during the fade
    hw.Seconds(3.0);
    GameModel::SetSaveObserver(nullptr);
    EXPECT_FALSE(Popup<PopupEndGame>());
    EXPECT_EQ(Model().CurLevel(), 1) << "one level only";
    EXPECT_EQ(Model().GetGold(), 140.f) << "the reward once";
    EXPECT_EQ(Play()->_txtLevel->GetText(), "Level 2");
    EXPECT_EQ(Board()->GetLevelConfig()->Level, 2);
}

TEST_F(ScreensOnBoardTest, AWinCountsTheChallengesVehiclesAndUnlocksTheItemsOnce) {
    Start(1);
    auto level = std::make_shared<LevelConfig>(*Board()->GetLevelConfig());
    level->ItemRewards = {3, 3, 5};
    ASSERT_TRUE(Board()->StartLevel(level, "items"));
    Settle();
    Model().SetItemUnlock(5);
    Board()->SetValueChallenge(CarType::Slot4);
    Board()->SetValueChallenge(CarType::Slot4);
    Board()->SetValueChallenge(CarType::Slot10);  // challenge 0 counts cars of four seats only
    End(true);
    EXPECT_EQ(Model().ItemUnlocks(), (std::vector<int>{5, 3}));
    EXPECT_EQ(Model().GameData().Challenge.Value, 2.f);
}

// The game is killed right after the k-th write of the save that a win makes, started again from
// the file and, when the save does not hold the win, the level is won once more: the win counts
// once whatever k was.
class WinKilledTest : public ScreensOnBoardTest, public ::testing::WithParamInterface<int> {
protected:
    struct Killed {};

    // Level 1 with two items at stake and four cars of the challenge's kind filled.
    void PlayToTheEnd() {
        auto level = std::make_shared<LevelConfig>(*Board()->GetLevelConfig());
        level->ItemRewards = {3, 5};
        ASSERT_TRUE(Board()->StartLevel(level, "items"));
        Settle();
        for (int car = 0; car < 4; ++car) Board()->SetValueChallenge(CarType::Slot4);
    }
    // The win, with the game killed after the save's `killAfter`-th write (0: never).
    void Win(const int killAfter) {
        int writes = 0;
        GameModel::SetSaveObserver([&writes, killAfter](const Game::Domain::GameData&) {
            if (++writes == killAfter) throw Killed{};
        });
        try {
            ScreenPlayLocator::Get()->ShowEndGamePopup(true);
        } catch (const Killed&) {
        }
        GameModel::SetSaveObserver(nullptr);
    }
};

TEST_P(WinKilledTest, AfterTheRestartTheWinIsCountedOnce) {
    Start(1, 40.f);
    PlayToTheEnd();
    Win(GetParam());

    // The next start reads the save as the kill left it.
    if (PopupEndGame* popup = Popup<PopupEndGame>()) popup->Hide();
    game->SetGameModel(GameModel::Load(game->GameConfig(), [this] { return now; }));
    game->GoToMain();
    Settle();
    if (Model().CurLevel() == 0) {
        PlayToTheEnd();
        Win(0);
    }
    EXPECT_EQ(Model().CurLevel(), 1);
    EXPECT_EQ(Model().GameData().Challenge.Value, 4.f) << "four cars, counted once";
    EXPECT_EQ(Model().ItemUnlocks(), (std::vector<int>{3, 5}));
    EXPECT_EQ(Model().GetGold(), 140.f);
}

INSTANTIATE_TEST_SUITE_P(Screens, WinKilledTest, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& p) { return "AfterWrite" + std::to_string(p.param); });

// Claiming the last tier of a challenge starts the next one with the vehicles carried over, whose
// first tier may be reached at once: the open popup then lists the new challenge's rewards, and a
// row pays what it shows.
TEST_F(ScreensOnBoardTest, TheChallengePopupShowsTheNextChallengesRewardsOnceTheLastTierIsClaimed) {
    Start(1);
    Model().SetValueChallenge(38);  // challenge 0: three tiers of 10; 8 carried, a tier of challenge 1
    ASSERT_TRUE(Model().ClaimChallengeReward(0));
    ASSERT_TRUE(Model().ClaimChallengeReward(1));
    PopupManager::Instance()->GetPopup("PopupChallenge");
    hw.Frame();
    auto* popup = Popup<PopupChallenge>();
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->Rows().size(), 3u);
    popup->Rows()[2]->_btnClaim->Click();
    hw.Frame();
    ASSERT_EQ(Model().GameData().Challenge.Id, 1);

    const auto rows = popup->Rows();
    ASSERT_EQ(rows.size(), 3u);
    const auto next = *Game::Domain::ChallengeConfig::Load()->Find(1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->_txtAmount->GetText(), "X" + Engine::NumberText::General(next.Rewards[i].Value)) << "row " << i;
        EXPECT_EQ(rows[i]->_Icon->Sprite, next.Rewards[i].Icon) << "row " << i;
        EXPECT_EQ(rows[i]->_btnClaim->GetGameObject().ActiveSelf(), i == 0) << "row " << i;
    }
    const float shuffles = Model().GameData().Shuffle.Value;
    rows[0]->_btnClaim->Click();
    EXPECT_EQ(Model().GameData().Shuffle.Value, shuffles + static_cast<float>(next.Rewards[0].Value))
        << "the first tier of challenge 1 pays its " << next.Rewards[0].Icon;
}

// The game dies right after the first write of a win that holds any of it and starts again from
// that save: the win must be all there (level up, gold, challenge), or the level is replayed and
// its vehicles are counted for the challenge a second time.
TEST_F(ScreensOnBoardTest, ACrashAfterAWinsFirstWriteNeverCountsTheChallengeTwice) {
    Start(1, 40.f);
    const float reward = Board()->GetLevelConfig()->GoldReward;
    Board()->SetValueChallenge(CarType::Slot4);
    Board()->SetValueChallenge(CarType::Slot4);  // challenge 0 counts cars of four seats
    std::optional<Game::Domain::GameData> restartedFrom;
    GameModel::SetSaveObserver([&restartedFrom](const Game::Domain::GameData& data) {
        if (!restartedFrom && (data.Level != 0 || data.Challenge.Value != 0.f)) restartedFrom = data;
    });
    End(true);
    GameModel::SetSaveObserver(nullptr);
    ASSERT_TRUE(restartedFrom) << "the win was never written";
    EXPECT_EQ(restartedFrom->Level, 1) << "the save holds the challenge's count but not the level it was won on";
    EXPECT_EQ(restartedFrom->Challenge.Value, 2.f);
    EXPECT_EQ(restartedFrom->Gold.Value, 40.f + reward);
}

// Without collection items the win panel tells its gold, Well Done flies it and the next level
// comes up on the same play screen, its item hidden.
TEST_F(ScreensOnBoardTest, WithoutCollectionItemsWellDoneStaysInPlayAndTheNextLevelShowsNoItem) {
    Start(4, 40.f);  // level 5 puts an item at stake
    auto config = std::make_shared<GameConfig>(game->GameConfig());
    config->HasUnlockItems = false;
    game->SetGameConfig(config);
    const float reward = Board()->GetLevelConfig()->GoldReward;
    ASSERT_GT(reward, 0.f);
    std::vector<std::string> screens;
    ScreenEvents::Listener().OnScreen = [&screens](const std::string& name) { screens.push_back(name); };
    PopupEndGame* popup = End(true);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->_txtGoldReward->GetGameObject().ActiveSelf());
    EXPECT_EQ(popup->_txtGoldReward->GetText(), "+" + Engine::NumberText::General(reward));
    EXPECT_TRUE(Model().ItemUnlocks().empty());
    Press(popup, "WellDone");
    hw.Seconds(3.0);
    Settle();
    EXPECT_EQ(screens, std::vector<std::string>{GUIManager::PlayScreenName});
    EXPECT_EQ(Board()->GetLevelConfig()->Level, 5);
    EXPECT_FALSE(Board()->GetLevelConfig()->ItemRewards.empty());
    EXPECT_FALSE(Play()->_itemGroup->ActiveSelf());
    EXPECT_EQ(Play()->_uiGolds->_txtValue->GetText(), Engine::NumberText::General(40.f + reward)) << "the coins landed";
}

// The board decides a win when the line empties, while its last passengers still walk to their
// cars: those cars fill after the popup has credited the level, and must count all the same.
TEST_F(ScreensOnBoardTest, AWinPlayedOnTheBoardCountsTheCarsStillBoarding) {
    Start(1);  // two cars of four seats; challenge 0 counts cars of four seats
    for (CarController* car : Board()->Cars()) {
        ASSERT_TRUE(car && car->IsInteractable());
        car->OnTouched();
        hw.Seconds(0.3);
    }
    for (int i = 0; i < 900 && !Popup<PopupEndGame>(); ++i) hw.Frame();
    PopupEndGame* popup = Popup<PopupEndGame>();
    ASSERT_TRUE(popup && popup->IsWin());
    EXPECT_EQ(Model().GameData().Challenge.Value, 2.f);
    hw.Seconds(3.0);  // the last passengers sit down: nothing is counted twice
    EXPECT_EQ(Model().GameData().Challenge.Value, 2.f);
}

// ---------------------------------------------------------------------------- power-ups

TEST_F(ScreensOnBoardTest, AnEmptyStockOpensThePopupAndSpendsNothing) {
    Start(20);
    Play()->OnPowerupButtonClick(PowerupType::Sort);
    PopupPowerup* popup = Popup<PopupPowerup>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->_txtTitlePowerUp->GetText(), "Sort");
    EXPECT_EQ(popup->_txtPricePowerUp->GetText(), "USE <sprite name=icon_gold>900");
    EXPECT_EQ(Model().CurSort(), 0);
}

TEST_F(ScreensOnBoardTest, AStockIsSpentOnlyOnAPowerUpTheBoardRuns) {
    Start(20);
    Model().AddSort(1.f);
    Model().AddHelicopter(1.f);
    Play()->OnPowerupButtonClick(PowerupType::Sort);
    EXPECT_EQ(Model().CurSort(), 0);
    EXPECT_FALSE(Play()->_sortButton->Interactable()) << "locked while Sort runs";
    hw.Seconds(1.0);
    EXPECT_TRUE(Play()->_sortButton->Interactable());
    // The helicopter is refused while the VIP slot is held: the stock stays.
    Play()->OnPowerupButtonClick(PowerupType::Helicopter);
    hw.Seconds(0.2);
    ASSERT_TRUE(Board()->IsPerformingHelicopterFeature());
    Play()->OnPowerupButtonClick(PowerupType::Helicopter);
    EXPECT_EQ(Model().CurHelicopter(), 0);
    Model().AddHelicopter(1.f);
    Play()->OnPowerupButtonClick(PowerupType::Helicopter);
    EXPECT_EQ(Model().CurHelicopter(), 1);
}

// With no car left waiting in the lot and none parked, no power-up would change anything: none is
// sold, neither from the stock, nor for gold, nor for an advert.
class NothingToChangeTest : public ScreensOnBoardTest, public ::testing::WithParamInterface<PowerupType> {};

TEST_P(NothingToChangeTest, APowerUpThatWouldChangeNothingIsNotPaidFor) {
    const PowerupType type = GetParam();
    Start(20, 900.f);
    hw.Seconds(0.5);  // the rewarded video loads
    for (CarController* car : Board()->Cars()) car->GetGameObject().SetActive(false);
    int adverts = 0;
    Morrow::Firebase::FirebaseManager::SetObserver([&adverts](const std::string& name, const Platform::AnalyticsParams&) {
        adverts += name == "see_ad";
    });
    const struct Unobserve {
        ~Unobserve() { Morrow::Firebase::FirebaseManager::SetObserver(nullptr); }
    } unobserve;
    const auto stock = [this, type] {
        return type == PowerupType::Sort ? Model().CurSort() : type == PowerupType::Shuffle ? Model().CurShuffle() : Model().CurHelicopter();
    };

    Play()->OnPowerupButtonClick(type);  // an empty stock: the popup offers gold and an advert
    PopupPowerup* popup = Popup<PopupPowerup>();
    ASSERT_TRUE(popup);
    Press(popup, "Use");
    Press(popup, "WatchAd");
    hw.Seconds(1.5);
    EXPECT_EQ(Model().GetGold(), 900.f);
    EXPECT_EQ(adverts, 0);
    EXPECT_EQ(stock(), 0);

    switch (type) {
        case PowerupType::Sort: Model().AddSort(1.f); break;
        case PowerupType::Shuffle: Model().AddShuffle(1.f); break;
        case PowerupType::Helicopter: Model().AddHelicopter(1.f); break;
        case PowerupType::Hint: Model().AddHint(1.f); break;
    }
    Play()->OnPowerupButtonClick(type);
    hw.Seconds(1.0);
    EXPECT_EQ(stock(), 1) << "the stock is kept";
}

INSTANTIATE_TEST_SUITE_P(Screens, NothingToChangeTest,
                         ::testing::Values(PowerupType::Shuffle, PowerupType::Sort, PowerupType::Helicopter),
                         [](const ::testing::TestParamInfo<PowerupType>& p) { return std::string(PowerupName(p.param)); });

TEST_F(ScreensOnBoardTest, BuyingWithExactlyThePriceLeavesNoGoldAndTheStockUnchanged) {
    Start(20, 900.f);
    Play()->OnPowerupButtonClick(PowerupType::Shuffle);
    PopupPowerup* popup = Popup<PopupPowerup>();
    Press(popup, "Use");
    popup->OnUseGoldClick();
    hw.Frame();
    EXPECT_EQ(Model().GetGold(), 0.f);
    EXPECT_EQ(Model().CurShuffle(), 0);
    EXPECT_FALSE(Popup<PopupPowerup>());
    EXPECT_FALSE(Play()->_shuffleButton->Interactable()) << "the Shuffle runs";
}

TEST_F(ScreensOnBoardTest, AnAdvertEndingAfterThePlayScreenIsGoneGoesIntoTheStock) {
    Start(20);
    hw.Seconds(0.5);  // the rewarded video loads
    Play()->OnPowerupButtonClick(PowerupType::Helicopter);
    PopupPowerup* popup = Popup<PopupPowerup>();
    ASSERT_TRUE(popup && popup->_btnUseAds->Interactable());
    Press(popup, "WatchAd");
    GUIManager::Instance()->ClearScreen();
    hw.Seconds(1.5);
    EXPECT_EQ(Model().CurHelicopter(), 1);
}

// ---------------------------------------------------------------------------- the hint

// Frames until the hint's hand points at a car (the search runs on a worker thread), at most a few
// seconds of real time.
// Frames until the Hint button is free again: the hint in hand has been found and shown.
void HintFound(TestSupport::HeadlessWorld& hw, const Engine::Button& hint) {
    for (int i = 0; i < 3000 && !hint.Interactable(); ++i) {
        hw.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

CarController* HintedCar(TestSupport::HeadlessWorld& hw) {
    for (int i = 0; i < 3000; ++i) {
        if (TutorialHand* hand = TutorialHand::Instance(); hand && hand->HintTarget()) return hand->HintTarget();
        hw.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

TEST_F(ScreensOnBoardTest, TheHintIsBoughtLikeAPowerUpAndPointsTheHandAtACarThatCanLeave) {
    Start(20, 300.f);
    Play()->OnPowerupButtonClick(PowerupType::Hint);
    PopupPowerup* popup = Popup<PopupPowerup>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->_txtTitlePowerUp->GetText(), "Hint");
    EXPECT_EQ(popup->_txtPricePowerUp->GetText(), "USE <sprite name=icon_gold>300") << "GameConfig.PriceHint";
    Press(popup, "Use");
    EXPECT_EQ(Model().GetGold(), 0.f);
    EXPECT_EQ(Model().CurHint(), 0) << "bought and used at once";
    EXPECT_FALSE(Play()->_hintButton->Interactable()) << "locked while it thinks";
    CarController* car = HintedCar(hw);
    ASSERT_TRUE(car);
    EXPECT_TRUE(Play()->_hintButton->Interactable());
    const std::vector<CarController*> playable = Board()->GetPlayableCars();
    EXPECT_NE(std::find(playable.begin(), playable.end(), car), playable.end()) << "a car that can leave now";
    EXPECT_TRUE(TutorialHand::Instance()->IsShown());
    // Tapping it takes the hand away.
    car->OnTouched();
    hw.Seconds(0.1);
    EXPECT_FALSE(TutorialHand::Instance()->HintTarget());
}

TEST_F(ScreensOnBoardTest, TheFirstLossOfALevelGivesOneHintAndTheButtonShowsIt) {
    Start(20);
    Play()->ShowEndGamePopup(false);
    EXPECT_EQ(Model().CurHint(), 1);
    Play()->ShowEndGamePopup(false);
    EXPECT_EQ(Model().CurHint(), 1) << "one free hint a level";
    EXPECT_EQ(Model().GameData().HintLevel, 20);
    const auto& badge = Play()->_hintStatus->GetTransform().Children();
    ASSERT_EQ(badge.size(), 2u);
    EXPECT_TRUE(badge[1]->GetGameObject().ActiveSelf()) << "the owned look";
    // Spent from the stock without a popup.
    PopupManager::Instance()->ClearAll();
    hw.Frame();
    Play()->OnPowerupButtonClick(PowerupType::Hint);
    EXPECT_FALSE(Popup<PopupPowerup>());
    EXPECT_EQ(Model().CurHint(), 0);
    EXPECT_TRUE(HintedCar(hw));
    EXPECT_FALSE(badge[1]->GetGameObject().ActiveSelf());
}

TEST_F(ScreensOnBoardTest, NoWinLeftIsToldWithTryAgainWhichStartsTheLevelAfresh) {
    Start(20);
    const int attempt = game->GameId;
    Play()->ShowNoWinLeft();
    EXPECT_TRUE(Play()->_messageBox->IsShown());
    EXPECT_EQ(Play()->_messageBox->Message(), PlayHint::NoWinText);
    ASSERT_TRUE(Play()->_btnHintTryAgain->GetGameObject().ActiveInHierarchy());
    Play()->_btnHintTryAgain->Click();
    EXPECT_TRUE(Board()->IsSettingUp());
    EXPECT_EQ(game->GameId, attempt + 1);
    EXPECT_FALSE(Play()->_btnHintTryAgain->GetGameObject().ActiveSelf());
}

// ---------------------------------------------------------------------------- analytics

// The game's events as the player's actions send them: names, parameters in their order, and the
// values the catalogue gives them (the ad funnel's own events are left out here).
class CatalogueTest : public ScreensOnBoardTest {
protected:
    struct Logged {
        std::string Name;
        std::vector<std::string> Keys;
        std::map<std::string, std::string> Text;
    };
    void SetUp() override {
        ScreensOnBoardTest::SetUp();
        Morrow::Firebase::FirebaseManager::SetObserver([this](const std::string& name, const Platform::AnalyticsParams& params) {
            if (name.starts_with("fullads_") || name.starts_with("videoads_")) return;
            Logged l{name, {}, {}};
            for (const auto& [k, v] : params) {
                l.Keys.push_back(k);
                if (const auto* t = std::get_if<std::string>(&v)) l.Text[k] = *t;
            }
            logged.push_back(l);
        });
    }
    void TearDown() override {
        Morrow::Firebase::FirebaseManager::SetObserver(nullptr);
        ScreensOnBoardTest::TearDown();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Logged& l : logged) out.push_back(l.Name);
        return out;
    }
    std::vector<Logged> logged;
};

using Keys = std::vector<std::string>;
const Keys kPowerupKeys{"level", "game_id", "percent_customer_left", "type"};

TEST_F(CatalogueTest, PowerUpsFromStockGoldAndAdvertSayHowTheyWerePaid) {
    Start(20, 900.f);
    hw.Seconds(0.5);  // the rewarded video loads
    logged.clear();
    Model().AddSort(1.f);
    Play()->OnPowerupButtonClick(PowerupType::Sort);  // from stock
    hw.Seconds(1.0);
    Play()->OnPowerupButtonClick(PowerupType::Shuffle);  // bought with gold in the popup
    Press(Popup<PopupPowerup>(), "Use");
    hw.Seconds(1.0);
    Play()->OnPowerupButtonClick(PowerupType::Helicopter);  // for a rewarded video in the popup
    Press(Popup<PopupPowerup>(), "WatchAd");
    hw.Seconds(1.5);
    ASSERT_EQ(Names(), (Keys{"powerup_sort", "powerup_shuffle", "see_ad", "powerup_helicopter"}));
    EXPECT_EQ(logged[0].Keys, kPowerupKeys);
    EXPECT_EQ(logged[0].Text["type"], "free");
    EXPECT_EQ(logged[1].Text["type"], "coin");
    EXPECT_EQ(logged[2].Keys, (Keys{"level", "game_id", "place", "type"}));
    EXPECT_EQ(logged[2].Text["place"], "poup_powerup");
    EXPECT_EQ(logged[2].Text["type"], "reward");
    EXPECT_EQ(logged[3].Text["type"], "iaa");
    for (Logged& l : logged) {
        EXPECT_EQ(l.Text["level"], "20") << l.Name;
        EXPECT_EQ(l.Text["game_id"], std::to_string(game->GameId)) << l.Name;
    }
    EXPECT_EQ(logged[0].Text["percent_customer_left"], "100");  // nobody has boarded yet
}

TEST_F(CatalogueTest, AHintSaysWhoPaidForIt) {
    Start(20, 300.f);
    hw.Seconds(0.5);  // the rewarded video loads
    logged.clear();
    Model().AddHint(1.f);
    Play()->OnPowerupButtonClick(PowerupType::Hint);  // the player's own
    ASSERT_TRUE(HintedCar(hw));
    Play()->OnPowerupButtonClick(PowerupType::Hint);  // gold
    Press(Popup<PopupPowerup>(), "Use");
    hw.Frame();
    HintFound(hw, *Play()->_hintButton);
    Play()->OnPowerupButtonClick(PowerupType::Hint);  // a rewarded video
    Press(Popup<PopupPowerup>(), "WatchAd");
    hw.Seconds(1.5);
    HintFound(hw, *Play()->_hintButton);
    std::vector<std::string> sources;
    for (Logged& l : logged)
        if (l.Name == "use_hint") {
            EXPECT_EQ(l.Keys, (Keys{"level", "game_id", "source"}));
            EXPECT_EQ(l.Text["level"], "20");
            sources.push_back(l.Text["source"]);
        }
    EXPECT_EQ(sources, (std::vector<std::string>{"free", "coin", "video"}));
    const std::vector<std::string> names = Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "powerup_hint"), 0);
}

TEST_F(CatalogueTest, ALossThenPlayingOnForGoldAndForAVideo) {
    Start(20, 150.f);
    hw.Seconds(0.5);
    logged.clear();
    Press(End(false), "PlayOn");
    hw.Seconds(1.0);
    Press(End(false), "FreeRevive");
    hw.Seconds(1.5);
    // Each continue opens the next locked slot, which is reported as such.
    ASSERT_EQ(Names(), (Keys{"finish_level", "continue_after_lose", "powerup_unlock_slot", "finish_level", "see_ad",
                             "continue_after_lose", "powerup_unlock_slot"}));
    EXPECT_EQ(logged[0].Keys, (Keys{"level", "game_id", "result"}));
    EXPECT_EQ(logged[0].Text["result"], "lose");
    EXPECT_EQ(logged[1].Keys, (Keys{"level", "game_id", "percent_customer_left", "slot_unlock", "type"}));
    EXPECT_EQ(logged[1].Text["type"], "coin");
    EXPECT_TRUE(logged[1].Text["slot_unlock"] == "True" || logged[1].Text["slot_unlock"] == "False");
    EXPECT_EQ(logged[2].Keys, (Keys{"level", "game_id", "percent_customer_left"}));
    EXPECT_EQ(logged[4].Text["place"], "poup_endgame");
    EXPECT_EQ(logged[5].Text["type"], "iaa");
}

// Both ways to the next level (through the main screen when collection items are on, straight on
// otherwise) count the new level's first attempt as 1.
class NextLevelCatalogueTest : public CatalogueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NextLevelCatalogueTest, WinningLevelSevenAndGoingOnSendsOneStartForLevelEightAsItsFirstAttempt) {
    auto config = std::make_shared<GameConfig>(*GameConfig::Load());
    config->HasUnlockItems = GetParam();
    gameConfig = config;
    Start(7);
    const std::string attempt = std::to_string(game->GameId);
    logged.clear();
    PopupEndGame* popup = End(true);
    Press(popup, "WellDone");
    hw.Seconds(3.0);
    ASSERT_EQ(Names(), (Keys{"finish_level", "start_level"}));
    EXPECT_EQ(logged[0].Text["level"], "7");
    EXPECT_EQ(logged[0].Text["game_id"], attempt);
    EXPECT_EQ(logged[0].Text["result"], "win");
    EXPECT_EQ(logged[1].Keys, (Keys{"level", "game_id"}));
    EXPECT_EQ(logged[1].Text["level"], "8");
    EXPECT_EQ(logged[1].Text["game_id"], "1");
    EXPECT_EQ(game->GameId, 1);
}
INSTANTIATE_TEST_SUITE_P(Screens, NextLevelCatalogueTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& c) { return c.param ? "ThroughTheMainScreen" : "StraightOn"; });

// ---------------------------------------------------------------------------- play screen

TEST(ScreenPlayTest, PercentIsRoundedHalvesToEven) {
    for (const auto& [fraction, text] : std::vector<std::pair<float, const char*>>{
             {0.125f, "12%"}, {0.375f, "38%"}, {0.5f, "50%"}, {1.f, "100%"}, {0.f, "0%"}})
        EXPECT_EQ(ScreenPlay::PercentText(fraction), text) << fraction;
}

TEST_F(ScreensOnBoardTest, AnOlderTimedHideNeverHidesANewerMessage) {
    Start(20);
    ScreenPlay* play = Play();
    play->ShowMessageBox("Watch Ad fail", 1.f);
    hw.Seconds(0.6);
    play->ShowMessageBox("Rewarded Video not ready", 1.f);
    hw.Seconds(0.6);
    EXPECT_TRUE(play->_messageBox->IsShown());
    EXPECT_EQ(play->_messageBox->Message(), "Rewarded Video not ready");
    hw.Seconds(0.6);
    EXPECT_FALSE(play->_messageBox->IsShown());
}

// ---------------------------------------------------------------------------- settings and collection

TEST_F(ScreensOnBoardTest, SoundOffSilencesBothAndIsSaved) {
    Start(20);
    Play()->_settingsButton->Click();
    PopupSettings* popup = Popup<PopupSettings>();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->_btnExitPlay->GetGameObject().ActiveInHierarchy()) << "the play layout, with its exit";
    Press(popup, "Sound");
    EXPECT_FALSE(Model().IsSoundOn());
    EXPECT_EQ(SoundManager::Instance()->soundVolume, 0.f);
    EXPECT_EQ(SoundManager::Instance()->musicVolume, 0.f);
    Press(popup, "Vibrate");
    EXPECT_FALSE(Model().IsVibrateOn());
    Press(popup, "Sound");
    EXPECT_EQ(SoundManager::Instance()->musicVolume, 1.f);
    const auto reloaded = GameModel::Load(game->GameConfig());
    EXPECT_TRUE(reloaded->IsSoundOn());
    EXPECT_FALSE(reloaded->IsVibrateOn());
}

// The play layout's exit leaves the level for the main screen, which starts the same level again
// under a new attempt; a second press while it goes does nothing more.
TEST_F(ScreensOnBoardTest, LeavingThroughSettingsPlaysTheSameLevelAgainOnce) {
    Start(20);
    Play()->_settingsButton->Click();
    auto* popup = Popup<PopupSettings>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->_btnExitPlay->GetGameObject().ActiveInHierarchy());
    const int gameId = game->GameId;
    Press(popup, "ExitPlay");
    popup->OnExitPlayButtonClick();
    hw.Frame();
    EXPECT_FALSE(Popup<PopupSettings>());
    EXPECT_EQ(GUIManager::Instance()->CurrentScreen(), GUIManager::PlayScreenName);
    EXPECT_EQ(game->GameId, gameId + 1);
    EXPECT_EQ(Model().CurLevel(), 19);
    EXPECT_EQ(Board()->GetLevelConfig()->Level, 20);
}

// A counter shows its own resource as the model holds it and hears no other.
TEST_F(ScreensOnBoardTest, ACounterShowsItsResourceAndIgnoresTheOthers) {
    Start(20, 1250.f);
    Engine::GameObject* object = hw.World().CreateGameObject("SortCounter");
    auto* counter = object->AddComponent<UIResource>();
    counter->_type = Game::Domain::ResourceType::Sort;
    counter->_txtValue = Engine::UiFactory::CreateText(object->GetTransform(), "Value", "", 40.f, {100.f, 50.f});
    hw.Frame();
    EXPECT_EQ(counter->_txtValue->GetText(), "0");
    EXPECT_EQ(Play()->_uiGolds->_txtValue->GetText(), "1250");
    Model().AddShuffle(2.f);
    EXPECT_EQ(counter->_txtValue->GetText(), "0");
    Model().AddSort(3.f);
    EXPECT_EQ(counter->_txtValue->GetText(), "3");
    hw.World().Destroy(object);
    hw.Frame();
    Model().AddSort(1.f);  // a destroyed counter is no longer told
    Model().AddGold(-1250.f);
    EXPECT_EQ(Play()->_uiGolds->_txtValue->GetText(), "0");
}

TEST(CollectionPagesTest, PagesRunToTheLargestUnlockedItem) {
    struct Case {
        std::vector<int> Unlocks;
        int Pages;
    };
    for (const Case& c : std::vector<Case>{{{}, 1}, {{0, 1}, 1}, {{0, 1, 5}, 2}, {{9}, 3}, {{23}, 6}, {{99}, 1}, {{2, 17}, 5}})
        EXPECT_EQ(ScreenMainGame::PagesInUse(c.Unlocks, 4, 6), c.Pages) << c.Unlocks.size();
}

TEST_F(ScreensOnBoardTest, TheCollectionShowsUnlockedItemsAndPagesStopAtTheLast) {
    Start(20);
    Model().SetItemUnlock(0);
    Model().SetItemUnlock(1);
    Model().SetItemUnlock(7);  // page 1, slot 1
    Model().SetItemUnlock(77);  // not in the collection: shows nowhere
    ScreenMainGame* main = ShowMainScreen();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->PageCount(), 2);
    const auto shown = [](UICollectionView* view) {
        std::vector<bool> out;
        for (const auto& slot : view->_items) out.push_back(slot->_icon->GetGameObject().ActiveSelf());
        return out;
    };
    EXPECT_EQ(shown(main->_collectionViews[0].Get()), (std::vector<bool>{true, true, false, false, false, false}));
    EXPECT_EQ(shown(main->_collectionViews[1].Get()), (std::vector<bool>{false, true, false, false, false, false}));
    EXPECT_FALSE(main->_btnCollectionPrev->GetGameObject().ActiveSelf());
    main->_btnCollectionNext->Click();
    main->_btnCollectionNext->Click();
    EXPECT_EQ(main->CurrentPage(), 1);
    EXPECT_FALSE(main->_btnCollectionNext->GetGameObject().ActiveSelf());
    EXPECT_TRUE(main->_btnCollectionPrev->GetGameObject().ActiveSelf());
}

}  // namespace

// ---------------------------------------------------------------------------- layout at window sizes

namespace {

struct WindowCase {
    int Width, Height;
};
class ScreenLayoutTest : public ScreensOnBoardTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    // 48 dp in canvas units of the 1080 x 1920 reference (the default button, 150 units, is 57 dp).
    static constexpr float MinButtonUnits = 48.f * 150.f / 57.f;

    float Scale() {
        Engine::Canvas* root = GUIManager::Instance()->GetGameObject().GetComponent<Engine::Canvas>();
        return root->ScaleFactor();
    }
    void LayOut() {
        ui.SetScreenSize(static_cast<float>(GetParam().Width), static_cast<float>(GetParam().Height));
        ui.Layout();
    }
    // Every visible button inside the window, big enough for a thumb, and reached by a press at its
    // centre; every visible label fits its area.
    void CheckWhatThePlayerSees(const std::string& what) {
        LayOut();
        const float scale = Scale();
        const float w = static_cast<float>(GetParam().Width), h = static_cast<float>(GetParam().Height);
        int buttons = 0;
        const Engine::Transform& screens = GUIManager::Instance()->GetTransform();
        for (Engine::Button* button : hw.World().FindObjectsOfType<Engine::Button>()) {
            // The screens' own buttons (the board's signs over locked slots are the board's).
            if (!button->GetGameObject().ActiveInHierarchy() || !button->GetTransform().IsChildOf(screens)) continue;
            ++buttons;
            const std::string name = what + "/" + button->GetGameObject().Name();
            const Engine::Rect r = button->GetGameObject().GetComponent<Engine::RectTransform>()->ScreenRect();
            EXPECT_GE(r.X, 0.f) << name;
            EXPECT_GE(r.Y, 0.f) << name;
            EXPECT_LE(r.X + r.Width, w + 0.5f) << name;
            EXPECT_LE(r.Y + r.Height, h + 0.5f) << name;
            EXPECT_GE(r.Height / scale, MinButtonUnits - 0.5f) << name;
            const auto hit = ui.Raycast({r.X + r.Width * 0.5f, r.Y + r.Height * 0.5f});
            Engine::Button* reached = nullptr;
            for (Engine::Transform* t = hit ? &hit->Target->GetTransform() : nullptr; t && !reached; t = t->Parent())
                reached = t->GetGameObject().GetComponent<Engine::Button>();
            // Under a popup only the popup's own buttons are reached.
            if (what == "play" || PopupManager::Instance()->ActivePopups().empty() ||
                button->GetTransform().IsChildOf(PopupManager::Instance()->GetTransform())) {
                EXPECT_EQ(reached, button) << name << " is covered";
            }
        }
        EXPECT_GT(buttons, 0) << what;
        for (Engine::Text* text : hw.World().FindObjectsOfType<Engine::Text>()) {
            if (!text->GetGameObject().ActiveInHierarchy() || text->GetParsedText().empty() ||
                !text->GetTransform().IsChildOf(screens))
                continue;
            const auto& layout = text->Layout(scale);
            EXPECT_TRUE(layout.Fits && !layout.BrokeWords) << what << ": '" << text->GetText() << "' is cut";
        }
    }

    Engine::UiSystem ui{hw.World()};
};

// Relative luminance and contrast ratio (WCAG).
float Luminance(const Engine::Vector4& c) {
    const auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.x) + 0.7152f * lin(c.y) + 0.0722f * lin(c.z);
}
float Contrast(const Engine::Vector4& a, const Engine::Vector4& b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST_P(ScreenLayoutTest, ThePlayScreenAndEveryPopupShowWholeReachableButtons) {
    Start(20);
    CheckWhatThePlayerSees("play");

    // "Level 9999" fits its backing, never reaches the gold counter, and is readable on any ground.
    ScreenPlay* play = Play();
    play->_txtLevel->SetText("Level 9999");
    LayOut();
    const float scale = Scale();
    const Engine::Rect level = play->_txtLevel->GetGameObject().GetComponent<Engine::RectTransform>()->ScreenRect();
    const auto& laidOut = play->_txtLevel->Layout(scale);
    EXPECT_TRUE(laidOut.Fits && !laidOut.BrokeWords);
    EXPECT_GE(play->_txtLevel->ResolvedFontSize(scale), 36.f);
    const Engine::Rect gold = play->_uiGolds->GetGameObject().GetComponent<Engine::RectTransform>()->ScreenRect();
    auto* shop = FindDeep<Engine::Button>(play->_uiGolds->GetTransform(), "Shop");
    const Engine::Rect plus = shop->GetGameObject().GetComponent<Engine::RectTransform>()->ScreenRect();
    const float textLeft = level.X + (level.Width - laidOut.Extent.x) * 0.5f;
    EXPECT_GT(textLeft, std::max(gold.X + gold.Width, plus.X + plus.Width) + 4.f * scale);
    Engine::UiImage* backing = play->_txtLevel->GetTransform().Parent()->GetGameObject().GetComponent<Engine::UiImage>();
    for (const Engine::Vector4 ground : {Engine::Vector4{1.f, 1.f, 1.f, 1.f}, Engine::Vector4{0.55f, 0.85f, 0.45f, 1.f}}) {
        const float a = backing->Color.w;
        const Engine::Vector4 shown = backing->Color * a + ground * (1.f - a);
        EXPECT_GE(Contrast(play->_txtLevel->Color, shown), 4.5f);
    }

    play->OnPowerupButtonClick(PowerupType::Helicopter);
    CheckWhatThePlayerSees("powerup");
    PopupManager::Instance()->ClearAll();
    hw.Frame();
    play->_settingsButton->Click();
    CheckWhatThePlayerSees("settings");
    PopupManager::Instance()->ClearAll();
    hw.Frame();
    PopupEndGame* popup = End(false);
    for (int board = 0; board < 3 && popup->CountBoard() < 3; ++board) {
        CheckWhatThePlayerSees("board " + std::to_string(popup->CountBoard()));
        Press(popup, "Close");
    }
    CheckWhatThePlayerSees("board 3");
    PopupManager::Instance()->ClearAll();
    hw.Frame();

    // The challenge popup with a tier to claim, and the win panel.
    Model().SetValueChallenge(25);
    play->_btnChallenge->Click();
    CheckWhatThePlayerSees("challenge");
    PopupManager::Instance()->ClearAll();
    hw.Frame();
    End(true);
    CheckWhatThePlayerSees("win");
    PopupManager::Instance()->ClearAll();
    hw.Frame();

    // The main screen with its collection, held on show.
    Model().SetItemUnlock(7);
    ScreenMainGame* main = ShowMainScreen();
    ASSERT_TRUE(main);
    CheckWhatThePlayerSees("main");
    // "Level N" stands clear of the gold counter's "+", as on the play screen.
    LayOut();
    Engine::GameObject& mainPill = main->_txtLevel->GetTransform().Parent()->GetGameObject();
    const Engine::Rect mainLevel = mainPill.GetComponent<Engine::RectTransform>()->ScreenRect();
    auto* mainShop = FindDeep<Engine::Button>(main->GetTransform(), "Shop");
    ASSERT_TRUE(mainShop);
    const Engine::Rect mainPlus = mainShop->GetGameObject().GetComponent<Engine::RectTransform>()->ScreenRect();
    EXPECT_GE(mainLevel.X, mainPlus.X + mainPlus.Width) << "the level's backing covers the \"+\"";
}
INSTANTIATE_TEST_SUITE_P(Windows, ScreenLayoutTest,
                         ::testing::Values(WindowCase{540, 960}, WindowCase{1080, 1920}, WindowCase{1280, 720},
                                           WindowCase{720, 1600}));

}  // namespace
