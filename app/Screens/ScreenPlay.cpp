/*
 * Runs the play screen: OnActive fills in the level, the stock counts, the volumes and the item at
 * stake, and the power-up buttons lead to a payment and a run. A click with an empty stock opens
 * the power-up popup; otherwise it goes through PowerupPayment::FromStock to RunPowerup, which
 * starts RunFeature without waiting for it. CanRunPowerup is asked before the payment and again
 * before the run. The _hinting flag marks a hint in progress, so that a second cannot start. The
 * routines hold the screen by Ref and look it up again after a wait.
 */
#include "app/Screens/ScreenPlay.h"
#include "app/Screens/ScreenActions.h"

#include "app/Domain/GameModel.h"
#include "app/Domain/ItemsConfig.h"
#include "app/GameManager.h"
#include "app/LevelOutcome.h"
#include "app/Screens/GUIManager.h"
#include "app/Screens/MessageBox.h"
#include "app/Screens/PopupEndGame.h"
#include "app/Screens/PopupManager.h"
#include "app/Screens/PopupPowerup.h"
#include "app/Screens/PopupSettings.h"
#include "app/Screens/PlayHint.h"
#include "app/Screens/PowerupPayment.h"
#include "app/Screens/ScreenEvents.h"
#include "app/Screens/UIChallengeProgress.h"
#include "app/Screens/UIResource.h"
#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelManager.h"
#include "engine/Log.h"
#include "monetization/FirebaseManager.h"
#include "services/SoundManager.h"
#include "vehicles/CustomerLineController.h"

#include <cmath>
#include <exception>

namespace Pemmel::GUI {

const char* PowerupName(const PowerupType type) {
    switch (type) {
        case PowerupType::Shuffle: return "Shuffle";
        case PowerupType::Sort: return "Sort";
        case PowerupType::Helicopter: return "Helicopter";
        case PowerupType::Hint: return "Hint";
    }
    return "";
}

void ScreenPlay::Start() {
    if (Engine::Button* button = _btnChallenge.Get()) {
        button->OnClick.RemoveAllListeners();
        button->OnClick.AddListener(*this, [] {
            PlayClick();
            if (PopupManager* popups = PopupManager::Instance()) popups->GetPopup("PopupChallenge");
        });
    }
}

void ScreenPlay::OnActive() {
    GameManager* game = GameManager::Instance();
    if (game) game->InGame = true;
    if (UIChallengeProgress* progress = _challengeProgress.Get()) progress->Setup(UIChallengeProgress::CurrentChallenge());
    // Set on each activation, because a recreated play screen brings its own gold counter.
    if (GUIManager* gui = GUIManager::Instance()) gui->UIGold = Engine::Ref<Engine::Component>(_uiGolds.Get());
    // OnActive can run again while the screen is current, but the listeners need to be added only
    // once.
    if (!_inited) {
        Bind();
        _inited = true;
    }
    HideMessageBox();
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    if (Engine::Text* level = _txtLevel.Get()) level->SetText("Level " + (model ? model->CurLevelStr() : std::string("1")));
    LevelManager* board = LevelManager::Instance();
    if (board) {
        // The board keeps this callback and may outlive the screen, so it captures a Ref and not
        // this; once the screen is gone, a car's exit changes nothing.
        board->CarExitEventCallback = [screen = Engine::Ref<ScreenPlay>(this)](const float fraction) {
            if (ScreenPlay* s = screen.Get()) s->OnCarExit(fraction);
        };
    }
    // Read once: they show what the player owned when the screen came up.
    const auto status = [](const Engine::Ref<Engine::GameObject>& indicator, const int stock) {
        Engine::GameObject* object = indicator.Get();
        if (!object) return;
        // The order of the children matters: the first is shown for an empty stock, the second,
        // which carries the count, for any other. A stock of 3 hides the first and shows the
        // second with "3".
        const auto& children = object->GetTransform().Children();
        if (children.size() > 0) children[0]->GetGameObject().SetActive(stock <= 0);
        if (children.size() > 1) children[1]->GetGameObject().SetActive(stock > 0);
        if (children.size() > 1) {
            if (auto* count = children[1]->GetGameObject().GetComponentInChildren<Engine::Text>())
                count->SetText(std::to_string(stock));
        }
    };
    status(_sortStatus, model ? model->CurSort() : 0);
    status(_shuffleStatus, model ? model->CurShuffle() : 0);
    status(_helicoperStatus, model ? model->CurHelicopter() : 0);
    RefreshHintStock();
    if (Engine::Button* again = _btnHintTryAgain.Get()) again->GetGameObject().SetActive(false);
    if (SoundManager* sound = SoundManager::Instance()) {
        // The || is evaluated before the ?:, so without a player model the volume is 1.
        const float volume = !model || model->IsSoundOn() ? 1.f : 0.f;
        sound->SetSoundVolume(volume);
        sound->SetMusicVolume(volume);
    }
    // The item at stake in this level.
    const LevelConfig* level = board ? board->GetLevelConfig() : nullptr;
    // True only with a level and at least one reward, which is what makes
    // level->ItemRewards.front() below valid. Only that first reward is shown.
    const bool hasItem = level && GameAccess::Config().HasUnlockItems && !level->ItemRewards.empty();
    if (Engine::GameObject* group = _itemGroup.Get()) group->SetActive(hasItem);
    if (Engine::UiImage* icon = _iconReward.Get()) {
        icon->GetGameObject().SetActive(hasItem);
        if (hasItem) {
            const auto items = Game::Domain::ItemsConfig::Load();
            const Game::Domain::ItemData* item = items ? items->GetItemData(level->ItemRewards.front()) : nullptr;
            // An id the collection does not know shows no icon rather than a broken one.
            icon->GetGameObject().SetActive(item != nullptr);
            if (Engine::GameObject* group = _itemGroup.Get()) group->SetActive(item != nullptr);
            if (item) {
                icon->SetSprite(item->Icon);
                if (Engine::UiImage* fill = _iconRewardFill.Get()) fill->SetSprite(item->Icon);
            }
        }
    }
    // The fill and the percentage start at zero on each activation; OnCarExit then moves them
    // through the callback set above.
    if (Engine::UiImage* fill = _iconRewardFill.Get()) fill->SetFillAmount(0.f);
    if (Engine::Text* percent = _txtPercentReward.Get()) percent->SetText(PercentText(0.f));
    // Hidden until PlaceHardMarker has decided, so a marker from an earlier activation does not
    // stay on show.
    if (Engine::GameObject* hard = _hardObj.Get()) hard->SetActive(false);
    PlaceHardMarker(Engine::Ref<ScreenPlay>(this)).Forget();
    ScreenEvents::Screen(GUIManager::PlayScreenName);
}

// Waits frame by frame until the marker's position is active in the hierarchy, then shows the
// marker only for a hard level. It ends quietly when the screen or the position object is gone. If
// the position is already active, no frame is waited.
Engine::Task<> ScreenPlay::PlaceHardMarker(const Engine::Ref<ScreenPlay> screen) {
    for (;;) {
        ScreenPlay* s = screen.Get();
        if (!s) co_return;
        Engine::GameObject* position = s->_hardPosition.Get();
        if (!position) co_return;
        if (position->ActiveInHierarchy()) break;
        co_await Engine::NextFrame();
    }
    // Needs no null check: the loop has just found the screen, and there is no wait between that
    // and here.
    ScreenPlay* s = screen.Get();
    LevelManager* board = LevelManager::Instance();
    const LevelConfig* level = board ? board->GetLevelConfig() : nullptr;
    if (Engine::GameObject* hard = s->_hardObj.Get())
        hard->SetActive(level && level->Difficulty == LevelDifficulty::Hard);
}

void ScreenPlay::Bind() {
    if (Engine::Button* settings = _settingsButton.Get()) {
        settings->OnClick.RemoveAllListeners();
        settings->OnClick.AddListener(*this, [] {
            PlayClick();
            // During play the popup shows its play layout, with the button that leaves the level.
            PopupManager* popups = PopupManager::Instance();
            if (auto* popup = popups ? popups->Open<PopupSettings>("PopupSettings") : nullptr) popup->Setup(true);
        });
    }
    // The type is copied into each listener, as the loop variable no longer exists when a click
    // comes. A power-up without a button is skipped.
    for (const PowerupType type : {PowerupType::Sort, PowerupType::Helicopter, PowerupType::Shuffle, PowerupType::Hint}) {
        Engine::Button* button = ButtonOf(type);
        if (!button) continue;
        button->OnClick.RemoveAllListeners();
        button->OnClick.AddListener(*this, [this, type] { OnPowerupButtonClick(type); });
    }
    if (Engine::Button* again = _btnHintTryAgain.Get()) {
        again->OnClick.RemoveAllListeners();
        again->OnClick.AddListener(*this, [this] { OnHintTryAgainClick(); });
    }
}

Engine::Button* ScreenPlay::ButtonOf(const PowerupType type) const {
    switch (type) {
        case PowerupType::Sort: return _sortButton.Get();
        case PowerupType::Shuffle: return _shuffleButton.Get();
        case PowerupType::Helicopter: return _helicoperButton.Get();
        case PowerupType::Hint: return _hintButton.Get();
    }
    return nullptr;
}

// Static, so it asks about the board and not about one screen. A running hint, kept in _hinting,
// therefore has to be checked separately by OnPowerupButtonClick and RunPowerup.
bool ScreenPlay::CanRunPowerup(const PowerupType type) {
    LevelManager* board = LevelManager::Instance();
    // Nothing runs while a level is being set up or when the board has no level config.
    if (!board || board->IsSettingUp() || !board->GetLevelConfig()) return false;
    // A power-up that would change nothing on the board is not sold.
    switch (type) {
        case PowerupType::Sort: return board->CanPerformSortFeature();
        case PowerupType::Shuffle: return board->CanPerformShuffleFeature();
        case PowerupType::Helicopter: return board->CanPerformHelicopterFeature();
        case PowerupType::Hint: return PlayHint::CanRun();
    }
    return false;
}

void ScreenPlay::OnPowerupButtonClick(const PowerupType type) {
    PlayClick();
    if (!GameManager::CurrentModel()) return;
    // With nothing in stock the popup takes over; it gets this screen as a Ref, since it may still
    // be open when the screen goes.
    if (PowerupPayment::Stock(type) <= 0) {
        PopupManager* popups = PopupManager::Instance();
        if (auto* popup = popups ? popups->Open<PopupPowerup>("PopupPowerup") : nullptr) {
            popup->Setup(type);
            popup->RegisterUseButton(Engine::Ref<ScreenPlay>(this));
        }
        return;
    }
    // The stock is spent only on a power-up the board runs now.
    if (type == PowerupType::Hint && _hinting) {
        Engine::Log::Info("Hint cannot run now; the stock is kept");
        return;
    }
    if (!PowerupPayment::FromStock(type)) return;
    // Follows the payment so that the label shows the new count: a stock of 2 now reads 1.
    if (type == PowerupType::Hint) RefreshHintStock();
    RunPowerup(type, "free");
}

// True means the power-up has started, not that it has finished. On false nothing was begun, and
// PowerupPayment::Grant then puts the use into the stock.
bool ScreenPlay::RunPowerup(const PowerupType type, const char* source) {
    if (!CanRunPowerup(type) || (type == PowerupType::Hint && _hinting)) return false;
    // Set before the routine starts, so that a second request is refused at once. RunFeature
    // clears it when the hint finishes, is cancelled or fails.
    if (type == PowerupType::Hint) _hinting = true;
    RunFeature(Engine::Ref<ScreenPlay>(this), Engine::Ref<Engine::Button>(ButtonOf(type)), type, source).Forget();
    return true;
}

// The Refs and the source text are taken by value, because the routine goes on after RunPowerup
// has returned. Only the hint uses the source.
Engine::Task<> ScreenPlay::RunFeature(const Engine::Ref<ScreenPlay> screen, const Engine::Ref<Engine::Button> button,
                                      const PowerupType type, const std::string source) {
    // Locked for the whole run, so that another click cannot start the same power-up meanwhile.
    if (Engine::Button* b = button.Get()) b->SetInteractable(false);
    std::exception_ptr failure;
    try {
        LevelManager* board = LevelManager::Instance();
        Engine::Task<> running;
        if (board) {
            switch (type) {
                case PowerupType::Sort: running = board->PerformSortFeature(); break;
                case PowerupType::Shuffle: running = board->PerformShuffleFeature(); break;
                case PowerupType::Helicopter: running = board->PerformHelicopterFeature(); break;
                case PowerupType::Hint: running = PlayHint::Run(screen, source); break;
            }
        }
        // The task stays empty without a board, and an empty one must not be awaited.
        if (running.IsValid()) co_await running;
    } catch (const Engine::TaskCanceled&) {
        // Cancellation is not kept as a failure: the hint flag is freed and the cancellation is
        // passed on at once.
        if (ScreenPlay* s = screen.Get(); s && type == PowerupType::Hint) s->_hinting = false;
        throw;
    } catch (...) {
        // Kept and not thrown here, so that the flag and the button below are restored first; it
        // is thrown again at the end.
        failure = std::current_exception();
    }
    // The screen is looked up anew, since it may have been destroyed while the power-up ran.
    if (ScreenPlay* s = screen.Get(); s && type == PowerupType::Hint) s->_hinting = false;
    // Unlocked even when the routine failed, or the power-up could never be used again.
    if (Engine::Button* b = button.Get()) b->SetInteractable(true);
    if (failure) std::rethrow_exception(failure);
}

// Uses the same two children as the other power-ups' indicators, but is also called during play,
// after a hint is spent and after a loss, so the hint's count stays current.
void ScreenPlay::RefreshHintStock() {
    Engine::GameObject* object = _hintStatus.Get();
    if (!object) return;
    const int stock = PowerupPayment::Stock(PowerupType::Hint);
    const auto& children = object->GetTransform().Children();
    if (children.size() > 0) children[0]->GetGameObject().SetActive(stock <= 0);
    if (children.size() > 1) {
        children[1]->GetGameObject().SetActive(stock > 0);
        if (auto* count = children[1]->GetGameObject().GetComponentInChildren<Engine::Text>())
            count->SetText(std::to_string(stock));
    }
}

// The message and the button belong together: OnHintTryAgainClick takes both away again.
void ScreenPlay::ShowNoWinLeft() {
    ShowMessageBox(PlayHint::NoWinText);
    if (Engine::Button* again = _btnHintTryAgain.Get()) again->GetGameObject().SetActive(true);
}

void ScreenPlay::OnHintTryAgainClick() {
    PlayClick();
    if (Engine::Button* again = _btnHintTryAgain.Get()) again->GetGameObject().SetActive(false);
    HideMessageBox();
    LevelManager* board = LevelManager::Instance();
    // The button and the message are already hidden by now, even if the board is missing or still
    // being set up and no restart follows.
    if (!board || board->IsSettingUp()) return;
    // A restart counts as a new game, so the id goes up before the level is reset, just as it does
    // before StartLevel on the main screen.
    if (GameManager* game = GameManager::Instance()) ++game->GameId;
    board->ResetLevel();
}

void ScreenPlay::OnCarExit(const float fraction) {
    if (Engine::UiImage* fill = _iconRewardFill.Get()) fill->SetFillAmount(fraction);
    if (Engine::Text* percent = _txtPercentReward.Get()) {
        std::string text = PercentText(fraction);
        // The text is set only when it changes: 0.501 and 0.504 both give "50%", so the second
        // leaves the label alone.
        if (percent->GetText() != text) percent->SetText(std::move(text));
    }
}

std::string ScreenPlay::PercentText(const float fraction) {
    // In the default rounding mode 0.125 gives 12.5 and so "12%", while 0.375 gives 37.5 and so
    // "38%".
    const double percent = std::nearbyint(static_cast<double>(fraction) * 100.0);  // halves to even
    return std::to_string(static_cast<long long>(percent)) + "%";
}

void ScreenPlay::ShowEndGamePopup(const bool isWin) {
    ScreenEvents::End(isWin);
    if (!isWin) {
        // Given before the refresh below, so that the count already includes the hint from this
        // loss.
        PowerupPayment::GiveHintForLoss();
        RefreshHintStock();
    }
    if (Engine::Button* again = _btnHintTryAgain.Get()) again->GetGameObject().SetActive(false);
    PopupManager* popups = PopupManager::Instance();
    // Taken before the popup opens and applied only after Init, so that the popup is filled before
    // Apply can change the game.
    LevelOutcome outcome = LevelOutcome::Of(isWin, GameManager::Instance(), LevelManager::Instance());
    auto* popup = popups ? popups->Open<PopupEndGame>("PopupEndGame") : nullptr;
    if (popup) popup->Init(isWin);
    // Applied even when no popup could be opened; only the sound below depends on the popup.
    if (GameManager* game = GameManager::Instance()) outcome.Apply(*game);
    if (!popup) return;
    if (SoundManager* sound = SoundManager::Instance())
        sound->PlaySoundFX(isWin ? SoundFXID::SOUND_WIN_POPUP : SoundFXID::SOUND_LOSE_POPUP);
}

// The message is reported to the listener even when the screen has no message box to show it in.
void ScreenPlay::ShowMessageBox(const std::string& message) {
    ScreenEvents::Message(message);
    if (MessageBox* box = _messageBox.Get()) box->Show(message);
}

void ScreenPlay::ShowMessageBox(const std::string& message, const float autoHideTime) {
    ScreenEvents::Message(message);
    if (MessageBox* box = _messageBox.Get()) box->Show(message, autoHideTime);
}

void ScreenPlay::HideMessageBox() {
    if (MessageBox* box = _messageBox.Get()) box->Hide();
}

// The three board power-ups follow isAvailable directly. During a hint its button is left alone,
// because RunFeature locked it and unlocks it at the end.
void ScreenPlay::SetAvailableFeatureBtns(const bool isAvailable) {
    for (const PowerupType type : {PowerupType::Sort, PowerupType::Helicopter, PowerupType::Shuffle})
        if (Engine::Button* button = ButtonOf(type)) button->SetInteractable(isAvailable);
    // The hint's button follows the board too, unless a hint is being found.
    if (Engine::Button* hint = _hintButton.Get(); hint && !_hinting) hint->SetInteractable(isAvailable);
}

}  // namespace Pemmel::GUI
