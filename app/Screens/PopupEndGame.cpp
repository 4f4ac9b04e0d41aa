/*
 * Runs the end of a level, from the result to whatever the player does next. Init sets the popup
 * up for a win or a loss. A win waits for Well Done, which starts the next level or fades to the
 * main screen. A loss shows a banner, then a series of boards counted by `_countBoard` from 0 to
 * 3: Close moves on, boards 0 to 2 sell a continuation for gold or a video, and board 3 restarts
 * the level. `_settled` lets one outcome through, and steps that run after a wait hold a Ref and
 * check that the popup still exists.
 */
#include "app/Screens/PopupEndGame.h"
#include "app/Screens/ScreenActions.h"

#include "app/Domain/ChallengeConfig.h"
#include "app/Domain/GameModel.h"
#include "app/Domain/ItemsConfig.h"
#include "app/GameManager.h"
#include "app/Screens/GUIManager.h"
#include "app/Screens/PopupManager.h"
#include "app/Screens/ScreenEvents.h"
#include "app/Screens/ScreenMainGame.h"
#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelManager.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "monetization/FirebaseManager.h"
#include "monetization/MAXManager.h"
#include "services/SoundManager.h"
#include "vehicles/CustomerLineController.h"

namespace Pemmel::GUI {
namespace {

using Game::Domain::GameModel;
using Morrow::Firebase::FirebaseManager;

std::string LevelStr() {
    const GameModel* model = GameManager::CurrentModel();
    return model ? model->CurLevelStr() : std::string();
}

std::string GameIdStr() { return std::to_string(GameAccess::GameId()); }

const LevelConfig* Level() {
    LevelManager* board = LevelManager::Instance();
    return board ? board->GetLevelConfig() : nullptr;
}

void Show(const Engine::Ref<Engine::GameObject>& object, const bool on) {
    if (Engine::GameObject* o = object.Get()) o->SetActive(on);
}

}  // namespace

// The first ten characters of the saved-time text serve as the day. Callers compare days as
// strings with < and >, which is only right while that format puts the larger units first and pads
// them with zeros.
std::string PopupEndGame::DayOf(const std::chrono::system_clock::time_point time) {
    return Game::Domain::FormatSaveTime(time).substr(0, 10);
}

void PopupEndGame::Start() { Bind(); }

// Called from both Init and Start, in whichever order they come; the flag makes the second call do
// nothing.
void PopupEndGame::Bind() {
    if (_bound) return;
    _bound = true;
    // Every button of that name: each board has its own Close.
    const std::vector<Engine::Button*> buttons = GetGameObject().GetComponentsInChildren<Engine::Button>(true);
    const auto bind = [this, &buttons](const char* name, void (PopupEndGame::*handler)()) {
        for (Engine::Button* button : buttons) {
            if (button->GetGameObject().Name() != name) continue;
            // Clearing first leaves one handler per button, so a press cannot run an action twice.
            button->OnClick.RemoveAllListeners();
            button->OnClick.AddListener(*this, [this, handler] { (this->*handler)(); });
        }
    };
    bind("WellDone", &PopupEndGame::OnWellDoneButtonClick);
    bind("Close", &PopupEndGame::OnCloseButtonClick);
    bind("PlayOn", &PopupEndGame::OnPlayOnButtonClick);
    bind("FreeRevive", &PopupEndGame::OnFreeReviveButttonClick);
    bind("TryAgain", &PopupEndGame::OnTryAgainButtonClick);
}

// True for the caller that gets to act, false for later ones. A rewarded video that grants nothing
// clears the flag again, so the boards can be used once more.
bool PopupEndGame::Settle() {
    if (_settled) return false;
    _settled = true;
    return true;
}

void PopupEndGame::Init(const bool isWin) {
    Bind();
    _isWin = isWin;
    _gameConfig = GameAccess::ConfigPtr();
    GameModel* model = GameManager::CurrentModel();
    const LevelConfig* level = Level();
    // Off and fully transparent is the state FadeToMain starts from when it raises the alpha from
    // 0 to 1.
    if (Engine::UiImage* light = _bgLight.Get()) {
        light->GetGameObject().SetActive(false);
        light->Color = {1.f, 1.f, 1.f, 0.f};
    }
    Show(_winBoard, isWin);
    Show(_playOnFreeReviveBoard, false);
    Show(_tryAgainBoard, false);
    Show(_outOfSpace, false);

    const bool hasItems = _gameConfig->HasUnlockItems && level && !level->ItemRewards.empty();
    if (Engine::UiImage* icon = _iconWellDone.Get()) {
        const auto items = Game::Domain::ItemsConfig::Load();
        const Game::Domain::ItemData* item =
            hasItems && items ? items->GetItemData(level->ItemRewards.front()) : nullptr;
        // An empty `_spriteUnlock` also means that no item is on show. If the level lists an item
        // the config does not know, the string stays empty, the icon falls back to gold and the
        // gold label below is switched on.
        _spriteUnlock = item ? item->Icon : std::string();
        // Without an item the win panel shows the gold it pays; an unknown item shows no broken icon.
        icon->SetSprite(item ? item->Icon : std::string("icon_gold"));
    }
    if (level && level->GoldReward > 0.f) {
        // Kept for Well Done, which reads it to decide whether there are coins to show.
        _goldreward = level->GoldReward;
        if (Engine::Text* label = _txtGoldReward.Get()) {
            // Shown whenever no item is on show, so a win always tells what it paid.
            label->GetGameObject().SetActive(!hasItems || _spriteUnlock.empty());
            label->SetText("+" + Engine::NumberText::General(_goldreward));
        }
    } else if (Engine::Text* label = _txtGoldReward.Get()) {
        label->GetGameObject().SetActive(false);
    }
    // The daily warning's day: the first end of a level on a later day clears its marker.
    if (model && DayOf(model->CurrentTime()) > DayOf(model->GetTime())) {
        // Saving the time moves the stored day forward, so further level ends on the same day
        // leave the marker alone. With the 9th saved, the first end on the 10th clears it and the
        // second does not.
        model->SaveTime();
        model->ShowPopupContinue4(false);
    }
    FirebaseManager::EventFinishLevel(LevelStr(), GameIdStr(), isWin ? "win" : "lose");
    // -1 reports the popup itself; Showinfo reports the boards with their own numbers, 0 to 3.
    ScreenEvents::Popup("PopupEndGame", -1);
    if (!isWin) {
        Show(_outOfSpace, true);
        OutOfSpace(Engine::Ref<PopupEndGame>(this)).Forget();
        return;
    }
    // The win itself is credited by its LevelOutcome once the popup is up: only the coins wait for
    // Well Done.
}

// Static and given a Ref rather than `this`, because the popup can be destroyed during the wait;
// it is looked up again afterwards.
Engine::Task<> PopupEndGame::OutOfSpace(const Engine::Ref<PopupEndGame> popup) {
    // The banner pops in, then the first board follows.
    if (PopupEndGame* p = popup.Get()) {
        if (Engine::GameObject* banner = p->_outOfSpace.Get()) {
            Engine::Transform& t = banner->GetTransform();
            t.SetLocalScale({0.6f, 0.6f, 1.f});
            Engine::Tweens::Scale(t, 1.f, 0.35f).SetEase(Engine::Ease::OutBack);
        }
    }
    // The wait outlasts the 0.35 s pop by a quarter of a second, so the banner has settled before
    // the next step is started.
    co_await Engine::Delay(0.6);
    if (PopupEndGame* p = popup.Get()) p->OnOutOfSpaceCompleted();
}

void PopupEndGame::OnOutOfSpaceCompleted() { BoardsAfter(Engine::Ref<PopupEndGame>(this)).Forget(); }

Engine::Task<> PopupEndGame::BoardsAfter(const Engine::Ref<PopupEndGame> popup) {
    // Together with the 0.6 s before it, the first board comes about 1.6 s after Init.
    co_await Engine::Delay(1.0);
    PopupEndGame* p = popup.Get();
    // A popup that was settled during the wait must not bring up a board any more.
    if (!p || p->_settled) co_return;
    Show(p->_outOfSpace, false);
    p->_countBoard = 0;
    p->Showinfo();
}

// Board 2 is due when the player's challenge exists in the config, the device date is not before
// the saved day, and the marker for this day is not set yet.
bool PopupEndGame::DailyWarningDue() const {
    const GameModel* model = GameManager::CurrentModel();
    const auto config = Game::Domain::ChallengeConfig::Load();
    if (!model || !config || !config->Find(model->GameData().Challenge.Id)) return false;
    // A device date before the saved day hides the warning until the date catches up.
    if (DayOf(model->CurrentTime()) < DayOf(model->GetTime())) return false;
    return !model->IsShowPopupContinue4();
}

// Shows the board `_countBoard` stands at, first moving past boards that do not apply. With no
// item to unlock and the daily warning already given, a count of 1 goes to 2 and then 3, so Try
// Again follows the first board directly.
void PopupEndGame::Showinfo() {
    GameModel* model = GameManager::CurrentModel();
    const LevelConfig* level = Level();
    LevelManager* board = LevelManager::Instance();
    // Boards whose condition fails hand over to the next one.
    for (;;) {
        if (_countBoard == 1) {
            const bool hasItems = _gameConfig && _gameConfig->HasUnlockItems && level && !level->ItemRewards.empty();
            if (!hasItems) {
                ++_countBoard;
                continue;
            }
        }
        if (_countBoard == 2 && !DailyWarningDue()) {
            ++_countBoard;
            continue;
        }
        break;
    }
    Show(_playOnFreeReviveBoard, _countBoard < 3);
    Show(_tryAgainBoard, _countBoard == 3);
    // Icons are matched to boards by position: entry 0 belongs to board 0, and so on.
    for (std::size_t i = 0; i < _icons.size(); ++i) Show(_icons[i], static_cast<int>(i) == _countBoard);
    if (Engine::Text* price = _txtPricePlayOn.Get())
        price->SetText("Play On <sprite name=icon_gold>" + Engine::NumberText::General(level ? level->GoldRevive : 0.f));
    Engine::Text* message = _txtMessage.Get();
    switch (_countBoard) {
        case 0: {
            // The offer depends on whether a slot is still locked. SetActionContinue asks the same
            // question to choose what it does, so the two must stay in step for the player to get
            // what the text offers.
            const bool locked = board && board->HasSlotLock();
            if (message) message->SetText(locked ? NewSlotText : SortText);
            if (!_icons.empty()) {
                if (Engine::GameObject* icon = _icons[0].Get()) {
                    // Relies on the order of children in the template: the first is the picture
                    // for a new slot, the second the one for sorting.
                    const auto& children = icon->GetTransform().Children();
                    if (children.size() > 0) children[0]->GetGameObject().SetActive(locked);
                    if (children.size() > 1) children[1]->GetGameObject().SetActive(!locked);
                }
            }
            break;
        }
        case 1: {
            if (message) message->SetText(LoseItemText);
            const auto items = Game::Domain::ItemsConfig::Load();
            // `front()` needs a non-empty list; the loop above has already skipped this board for
            // a level without item rewards.
            const Game::Domain::ItemData* item = items && level ? items->GetItemData(level->ItemRewards.front()) : nullptr;
            if (Engine::UiImage* icon = _iconUnlock.Get()) {
                icon->GetGameObject().SetActive(item != nullptr);
                if (item) icon->SetSprite(item->Icon);
            }
            if (Engine::Text* percent = _txtPercent.Get())
                percent->SetText(Engine::NumberText::General(board ? board->CurPercentUnlock : 0.f) + "%");
            break;
        }
        case 2: {
            if (message) message->SetText(LoseVehiclesText);
            const auto config = Game::Domain::ChallengeConfig::Load();
            const auto challenge = config && model ? config->Find(model->GameData().Challenge.Id) : std::nullopt;
            if (Engine::UiImage* icon = _iconChallenge.Get(); icon && challenge) icon->SetSprite(challenge->IconRequire);
            // Showing the board is enough to use up the day's warning, whatever the player presses
            // next. DailyWarningDue then stays false until Init clears the marker on a later day.
            if (model) model->ShowPopupContinue4(true);
            break;
        }
        case 3:
            if (Engine::Text* failed = _txtMessageTryAgain.Get()) failed->SetText("Level " + LevelStr() + " Failed!");
            break;
        default: break;
    }
    if (_countBoard <= 3) ScreenEvents::Popup("PopupEndGame", _countBoard);
}

// Both callers send this before SetActionContinue, so the lock state and the percentage describe
// the board as it was lost. `type` is "coin" for gold and "iaa" for a video.
void PopupEndGame::EventtrackingContinueAfterLose(const bool hasUnlock, const std::string& type) {
    FirebaseManager::EventContinueAfterLose(LevelStr(), GameIdStr(), PercentLeft(), hasUnlock, type);
}

// Carries out the continuation offered by the board on show. The price is the caller's business:
// Play On has taken the gold and Free Revive has seen the video through by the time this runs.
// Board 3 has nothing to continue and falls to the default.
void PopupEndGame::SetActionContinue() {
    LevelManager* board = LevelManager::Instance();
    if (!board) return;
    switch (_countBoard) {
        case 0:
            if (board->HasSlotLock()) {
                board->PayGoldOrWatchAds();
            } else {
                board->PerformSortFeature().Forget();
            }
            break;
        case 1: board->PayGoldOrWatchAds(); break;
        case 2:
            if (GameModel* model = GameManager::CurrentModel()) model->SetValueChallenge(3);
            board->PayGoldOrWatchAds();
            break;
        default: break;
    }
}

// Each press gives up one board, and Showinfo may skip more. Closing board 3 makes the count 4,
// which leaves the level for the main screen.
void PopupEndGame::OnCloseButtonClick() {
    PlayClick();
    if (_settled || _isWin) return;
    ++_countBoard;
    if (_countBoard <= 3) {
        Showinfo();
        return;
    }
    _settled = true;
    if (GUIManager* gui = GUIManager::Instance()) {
        gui->ClearScreen();
        gui->SetScreen(GUIManager::MainScreenName);
    }
    const GameModel* model = GameManager::CurrentModel();
    // Worked out before Hide, which may destroy the popup; the advert call after it uses locals
    // only. With LevelShowInter at 5 the test is CurLevel > 4, so level 4 shows no advert and
    // level 5 does.
    const bool inter = model && _gameConfig && static_cast<float>(model->CurLevel()) > _gameConfig->LevelShowInter - 1.f;
    Hide();
    if (Morrow::MAX::MAXManager* max = Morrow::MAX::MAXManager::Instance(); max && inter) max->ShowInterstitial([] {});
}

void PopupEndGame::OnPlayOnButtonClick() {
    PlayClick();
    if (_settled || _isWin || _countBoard > 2) return;
    GameModel* model = GameManager::CurrentModel();
    const LevelConfig* level = Level();
    if (!model || !level) return;
    // Too little gold opens the shop and leaves the popup unsettled, so the player can come back
    // and press again.
    if (model->GetGold() < level->GoldRevive) {
        if (PopupManager* popups = PopupManager::Instance()) popups->GetPopup("PopupShop");
        return;
    }
    // Settled before the gold is taken, so a second press cannot pay twice.
    Settle();
    LevelManager* board = LevelManager::Instance();
    EventtrackingContinueAfterLose(board && board->HasSlotLock(), "coin");
    model->AddGold(-level->GoldRevive);
    SetActionContinue();
    Hide();
}

void PopupEndGame::OnFreeReviveButttonClick() {
    PlayClick();
    if (_settled || _isWin || _countBoard > 2) return;
    // Sent when the video is asked for, so it counts requests and not videos watched to the end.
    FirebaseManager::EventSeeAd(LevelStr(), GameIdStr(), "poup_endgame", "reward");
    Morrow::MAX::MAXManager* max = Morrow::MAX::MAXManager::Instance();
    if (!max) return;
    // The popup stays while the video plays; a second press meanwhile asks for nothing more.
    _settled = true;
    // Only the first callback grants anything; the other two release `_settled` so that Close and
    // both revive buttons work again. All three hold a Ref, since the popup may be gone when the
    // video ends.
    max->ShowRewardedVideo(
        [popup = Engine::Ref<PopupEndGame>(this)] {
            PopupEndGame* p = popup.Get();
            if (!p) {
                Engine::Log::Info("Rewarded video completed after the end-of-level popup was gone");
                return;
            }
            LevelManager* board = LevelManager::Instance();
            EventtrackingContinueAfterLose(board && board->HasSlotLock(), "iaa");
            p->SetActionContinue();
            p->Hide();
        },
        [popup = Engine::Ref<PopupEndGame>(this)] {
            if (PopupEndGame* p = popup.Get()) p->_settled = false;  // nothing granted: the board stays
        },
        [popup = Engine::Ref<PopupEndGame>(this)] {
            if (PopupEndGame* p = popup.Get()) p->_settled = false;
        });
}

void PopupEndGame::OnTryAgainButtonClick() {
    // Settle comes last in the test on purpose: a press on a win or on another board stops before
    // it and does not use up the popup's single outcome.
    if (_isWin || _countBoard != 3 || !Settle()) {
        PlayClick();
        return;
    }
    // Raised before the reset, so the new attempt runs under its own id.
    if (GameManager* game = GameManager::Instance()) ++game->GameId;
    PlayClick();
    if (LevelManager* board = LevelManager::Instance()) board->ResetLevel();
    Hide();
}

void PopupEndGame::OnWellDoneButtonClick() {
    PlayClick();
    if (!_isWin || !Settle()) return;
    // No "start_level" here: the next level's start sends it, once. The attempt counter goes up
    // once too: by the main screen when the way to the next level passes it, else here.
    if (_gameConfig && _gameConfig->HasUnlockItems) {
        // The reward is passed on to the main screen, which shows the gold there instead of flying
        // it from this popup.
        FadeToMain(Engine::Ref<PopupEndGame>(this), _goldreward).Forget();
        return;
    }
    GameModel* model = GameManager::CurrentModel();
    if (_goldreward > 0.f && model) {
        // The coins start from the icon, which is switched off only after the flight has been
        // given its transform.
        Engine::Transform* from = _iconWellDone ? &_iconWellDone->GetTransform() : nullptr;
        model->FlyGold(from, nullptr);
        if (Engine::UiImage* icon = _iconWellDone.Get()) icon->GetGameObject().SetActive(false);
    }
    if (GameManager* game = GameManager::Instance()) ++game->GameId;
    // The play screen is set before the level starts, and the popup hides last, once nothing more
    // needs its members.
    if (GUIManager* gui = GUIManager::Instance()) gui->SetScreen(GUIManager::PlayScreenName);
    if (LevelManager* board = LevelManager::Instance()) board->StartLevel();
    Hide();
}

// Fades the light in, changes to the main screen behind it and then hides the popup. If the popup
// is destroyed during the fade, the screen change and the gold display are dropped with it.
Engine::Task<> PopupEndGame::FadeToMain(const Engine::Ref<PopupEndGame> popup, const float goldReward) {
    if (PopupEndGame* p = popup.Get()) {
        if (Engine::UiImage* light = p->_bgLight.Get()) {
            light->GetGameObject().SetActive(true);
            Engine::Tweens::Float(Engine::Ref<Engine::Object>(light), 0.f, 1.f, 1.f,
                                  [l = Engine::Ref<Engine::UiImage>(light)](const float a) {
                                      if (Engine::UiImage* i = l.Get()) i->SetAlpha(a);
                                  })
                .SetEase(Engine::Ease::Linear);
        }
    }
    // Matches the length of the fade above; a shorter wait would change screens before the light
    // is fully opaque.
    co_await Engine::Delay(1.0);
    PopupEndGame* p = popup.Get();
    if (!p) co_return;
    if (GUIManager* gui = GUIManager::Instance()) {
        gui->ClearScreen();
        gui->SetScreen(GUIManager::MainScreenName);
    }
    // Comes after SetScreen because the gold is shown by the main screen.
    if (goldReward > 0.f) ScreenMainGame::ShowGoldReward(goldReward);
    p->Hide();
}

}  // namespace Pemmel::GUI
