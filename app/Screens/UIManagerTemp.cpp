/*
 * Connects the play overlay's buttons, popups and labels with the board and the player's data.
 * Setup and Awake may come in either order; the later one makes the binding that counts. A press
 * goes through _actions to the level manager, and the board's answers come in through the
 * IScreenPlay methods. Gold changes arrive as observer calls, but the level label is rewritten
 * only by Start, by a Setup after waking and by a restart press.
 */
#include "app/Screens/UIManagerTemp.h"

#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "app/Screens/MessageBox.h"
#include "board/LevelManager.h"
#include "engine/Math.h"
#include "engine/Transform.h"
#include "services/SoundManager.h"

#include <exception>
#include <utility>

namespace {

// Null both when the child is missing and when it has no button, so callers need a single test.
Engine::Button* ChildButton(Engine::Transform& parent, const char* name) {
    Engine::Transform* child = parent.Find(name);
    return child ? child->GetGameObject().GetComponent<Engine::Button>() : nullptr;
}

}  // namespace

// Each action looks up the level manager when it is called, not here. The defaults can therefore
// be built along with the overlay, before a board exists, and they follow a board that is
// replaced.
UIManagerTemp::BoardActions UIManagerTemp::LevelManagerActions() {
    BoardActions actions;
    actions.StartLevel = [] {
        if (LevelManager* board = LevelManager::Instance()) board->StartLevel();
    };
    actions.PayGoldOrWatchAds = [] {
        if (LevelManager* board = LevelManager::Instance()) board->PayGoldOrWatchAds();
    };
    // Plain functions returning the board's routines (not coroutines themselves).
    actions.SortFeature = []() -> Engine::Task<> {
        if (LevelManager* board = LevelManager::Instance()) return board->PerformSortFeature();
        // Without a board an empty task is returned; RunFeature awaits only valid tasks.
        return {};
    };
    actions.ShuffleFeature = []() -> Engine::Task<> {
        if (LevelManager* board = LevelManager::Instance()) return board->PerformShuffleFeature();
        return {};
    };
    actions.HelicopterFeature = []() -> Engine::Task<> {
        // The board is asked first; if it refuses, the press ends without a flight and the button
        // is unlocked again.
        if (LevelManager* board = LevelManager::Instance(); board && board->CanPerformHelicopterFeature())
            return board->PerformHelicopterFeature();
        return {};
    };
    return actions;
}

void UIManagerTemp::Setup(const SceneSetup& setup) {
    _popupEndGame = setup.PopupEndGame;
    _sortButton = setup.SortButton;
    _helicoperButton = setup.HelicoperButton;
    _shuffleButton = setup.ShuffleButton;
    _messageBox = setup.MessageBox;
    _levelText = setup.LevelText;
    _goldText = setup.GoldText;
    // Before waking, the references are only stored; Awake binds them.
    if (!_awake) return;
    Bind();
    if (IsActiveAndEnabled()) {
        // OnEnable may have run before there was a gold label, and Observe(true) does nothing
        // without one. Detaching first prevents a double registration.
        Observe(false);
        Observe(true);
    }
    // Start may have run already with the earlier labels, so the texts are written here as well.
    RefreshLevel();
    RefreshGold();
}

void UIManagerTemp::Awake() {
    Singleton<UIManagerTemp>::Awake();
    _awake = true;
    Bind();
}

// Can run more than once: AttachFeatureButton clears a button before adding its handler, so
// repeated binding does not stack presses.
void UIManagerTemp::Bind() {
    HideMessageBox();
    HideEndPanel();
    AttachFeatureButton(_sortButton.Get(), &BoardActions::SortFeature);
    AttachFeatureButton(_helicoperButton.Get(), &BoardActions::HelicopterFeature);
    AttachFeatureButton(_shuffleButton.Get(), &BoardActions::ShuffleFeature);
}

void UIManagerTemp::Start() {
    RefreshLevel();
    RefreshGold();
}

// Paired with OnDisable: while inactive, the overlay is neither registered in the locator nor told
// about gold.
void UIManagerTemp::OnEnable() {
    ScreenPlayLocator::Set(this);
    Observe(true);
}

void UIManagerTemp::OnDisable() {
    // Runs when the overlay is destroyed too, before its memory goes: the board never reaches a
    // freed overlay.
    if (ScreenPlayLocator::Get() == this) ScreenPlayLocator::Set(nullptr);
    Observe(false);
}

// ------------------------------------------------------------------ power-up buttons

void UIManagerTemp::AttachFeatureButton(Engine::Button* const button, FeatureRoutine BoardActions::*const routine) {
    if (!button) return;
    button->OnClick.RemoveAllListeners();
    button->OnClick.AddListener(*this, [this, target = Engine::Ref<Engine::Button>(button), routine] {
        PlayClick();
        // The member pointer is resolved against _actions at each press, so SetBoardActions also
        // reaches buttons that are already attached. The routine is passed as a copy, and changing
        // the actions leaves a running one alone.
        RunFeature(target, _actions.*routine).Forget();
    });
}

// Takes its arguments by value because the coroutine can outlive the click that started it. The
// button is fetched from its Ref again after the wait, when it may be gone.
Engine::Task<> UIManagerTemp::RunFeature(const Engine::Ref<Engine::Button> button, const FeatureRoutine routine) {
    if (Engine::Button* b = button.Get()) b->SetInteractable(false);
    // Holds an error until the button is unlocked, so that success and failure share one unlocking
    // step.
    std::exception_ptr failure;
    try {
        if (routine) {
            Engine::Task<> running = routine();
            if (running.IsValid()) co_await running;
        }
    } catch (const Engine::TaskCanceled&) {
        throw;  // this overlay is gone: nothing left to unlock
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlocked even when the routine failed, or the power-up could never be used again.
    if (Engine::Button* b = button.Get()) b->SetInteractable(true);
    if (failure) std::rethrow_exception(failure);
}

// Missing buttons are passed over one by one, so an overlay with only some of them can still be
// locked.
void UIManagerTemp::SetAvailableFeatureBtns(const bool isAvailable) {
    for (const Engine::Ref<Engine::Button>* ref : {&_sortButton, &_helicoperButton, &_shuffleButton}) {
        if (Engine::Button* button = ref->Get()) button->SetInteractable(isAvailable);
    }
}

// ------------------------------------------------------------------ end panel

void UIManagerTemp::ShowEndGamePopup(const bool isWin) {
    Engine::GameObject* panel = _popupEndGame.Get();
    if (!panel) return;
    panel->SetActive(true);
    Engine::Transform& root = panel->GetTransform();
    if (Engine::Transform* message = root.Find("Message")) {
        if (auto* text = message->GetGameObject().GetComponent<Engine::Text>()) text->SetText(isWin ? WinText : LoseText);
    }
    if (Engine::Button* restart = ChildButton(root, "ButtonRestart")) {
        restart->OnClick.RemoveAllListeners();
        restart->OnClick.AddListener(*this, [this] {
            PlayClick();
            // Hidden before the level starts; the other way round, a panel shown during StartLevel
            // would be closed again.
            HideEndPanel();
            // A tool may leave some actions unset, and calling an empty std::function throws.
            if (_actions.StartLevel) _actions.StartLevel();
            // Comes after StartLevel so that the label shows the level as it stands once the board
            // has started.
            RefreshLevel();
        });
    }
    if (Engine::Button* withGold = ChildButton(root, "ButtonRestartWithGold")) {
        // Cleared after a win too, so no handler from an earlier loss stays on the hidden button.
        withGold->OnClick.RemoveAllListeners();
        withGold->GetGameObject().SetActive(!isWin);
        if (!isWin) {
            withGold->OnClick.AddListener(*this, [this] {
                PlayClick();
                HideEndPanel();
                if (_actions.PayGoldOrWatchAds) _actions.PayGoldOrWatchAds();
            });
        }
    }
}

void UIManagerTemp::HideEndPanel() {
    if (Engine::GameObject* panel = _popupEndGame.Get()) panel->SetActive(false);
}

// ------------------------------------------------------------------ message box

void UIManagerTemp::ShowMessageBox(const std::string& message) {
    if (Pemmel::GUI::MessageBox* box = _messageBox.Get()) box->Show(message);
}

void UIManagerTemp::ShowMessageBox(const std::string& message, const float autoHideTime) {
    if (Pemmel::GUI::MessageBox* box = _messageBox.Get()) box->Show(message, autoHideTime);
}

void UIManagerTemp::HideMessageBox() {
    if (Pemmel::GUI::MessageBox* box = _messageBox.Get()) box->Hide();
}

// ------------------------------------------------------------------ top bar

void UIManagerTemp::Observe(const bool on) {
    if (!on) {
        GameManager* owner = _observedOwner.Get();
        // The stored model may have been freed, so its pointer is only compared until the living
        // manager confirms that it still owns that model.
        if (owner && _observedModel && owner->GameModel() == _observedModel) {
            _observedModel->GameData().Gold.RemoveObserver(this);
        }
        // Cleared in both cases, which makes a second Observe(false) harmless.
        _observedModel = nullptr;
        _observedOwner.Reset();
        return;
    }
    GameManager* owner = GameManager::Instance();
    Game::Domain::GameModel* model = owner ? owner->GameModel() : nullptr;
    if (!model || !_goldText) return;
    model->GameData().Gold.AddObserver(this);
    _observedModel = model;
    _observedOwner = owner;
}

// The argument is not needed: RefreshGold reads the current amount from the model.
void UIManagerTemp::OnObjectChanged(Core::Observable& /*observable*/) { RefreshGold(); }

void UIManagerTemp::RefreshGold() {
    Engine::Text* text = _goldText.Get();
    GameManager* owner = GameManager::Instance();
    const Game::Domain::GameModel* model = owner ? owner->GameModel() : nullptr;
    if (!text || !model) return;
    text->SetText(Engine::NumberText::General(model->GetGold()));
}

void UIManagerTemp::RefreshLevel() {
    Engine::Text* text = _levelText.Get();
    GameManager* owner = GameManager::Instance();
    const Game::Domain::GameModel* model = owner ? owner->GameModel() : nullptr;
    // Without a model the label keeps the text it has.
    if (!text || !model) return;
    text->SetText("Level " + model->CurLevelStr());
}

void UIManagerTemp::PlayClick() {
    // Without a sound manager the press is silent, but its action still follows.
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
}
