// The interim play overlay: until the play screen exists it is what the board talks to. It registers
// itself with ScreenPlayLocator while it is active, so the board's end-of-level call, its messages and
// its locking of the power-up buttons reach it.
//
//   power-up buttons  Sort, Helicopter and Shuffle: a press locks the button, runs the board's routine
//                     and unlocks it; they neither check nor spend the stocks. Until the board offers
//                     the routines (BoardActions) a press only clicks.
//   message box       the board's messages, timed or not (MessageBox).
//   end panel         "PopupEndGame": the child "Message" says "You Win" or "You Lose"; the child
//                     "ButtonRestart" hides the panel and starts the current level again; after a loss
//                     the child "ButtonRestartWithGold" is shown too and continues the level (the parked
//                     cars are filled and one more slot opens), after a win it is hidden. Each press
//                     acts once however often the panel was shown.
//   top bar           the level and the player's gold, redrawn when the gold changes.
// Every button plays the click sound before it acts.
// Depends on the UI kit, MessageBox, LevelManager, GameManager and its player model, SoundManager.
#pragma once

#include "app/Core/Observable.h"
#include "board/IScreenPlay.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"
#include "services/Singleton.h"

#include <functional>
#include <string>

class GameManager;
namespace Game::Domain {
class GameModel;
}
namespace Pemmel::GUI {
class MessageBox;
}

class UIManagerTemp : public Singleton<UIManagerTemp>, public IScreenPlay, public Core::IObserver {
public:
    static constexpr const char* WinText = "You Win";
    static constexpr const char* LoseText = "You Lose";

    // What the scene binds (before the component wakes, or later through Setup).
    struct SceneSetup {
        Engine::GameObject* PopupEndGame = nullptr;
        Engine::Button* SortButton = nullptr;
        Engine::Button* HelicoperButton = nullptr;
        Engine::Button* ShuffleButton = nullptr;
        Pemmel::GUI::MessageBox* MessageBox = nullptr;
        Engine::Text* LevelText = nullptr;
        Engine::Text* GoldText = nullptr;
    };
    // What the buttons ask of the board. The level manager's operations unless a tool sets its own.
    struct BoardActions {
        std::function<void()> StartLevel;
        std::function<void()> PayGoldOrWatchAds;
        std::function<Engine::Task<>()> SortFeature;
        std::function<Engine::Task<>()> HelicopterFeature;
        std::function<Engine::Task<>()> ShuffleFeature;
    };
    static BoardActions LevelManagerActions();

    void Setup(const SceneSetup& setup);
    void SetBoardActions(BoardActions actions) { _actions = std::move(actions); }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // ---- IScreenPlay
    void ShowEndGamePopup(bool isWin) override;
    void ShowMessageBox(const std::string& message) override;
    void ShowMessageBox(const std::string& message, float autoHideTime) override;
    void HideMessageBox() override;
    void SetAvailableFeatureBtns(bool isAvailable) override;

    // The gold changed.
    void OnObjectChanged(Core::Observable& observable) override;

private:
    using FeatureRoutine = std::function<Engine::Task<>()>;
    void Bind();
    void AttachFeatureButton(Engine::Button* button, FeatureRoutine BoardActions::*routine);
    Engine::Task<> RunFeature(Engine::Ref<Engine::Button> button, FeatureRoutine routine);
    void HideEndPanel();
    void RefreshLevel();
    void RefreshGold();
    void Observe(bool on);
    static void PlayClick();

    Engine::Ref<Engine::GameObject> _popupEndGame;
    Engine::Ref<Engine::Button> _sortButton;
    Engine::Ref<Engine::Button> _helicoperButton;
    Engine::Ref<Engine::Button> _shuffleButton;
    Engine::Ref<Pemmel::GUI::MessageBox> _messageBox;
    Engine::Ref<Engine::Text> _levelText;
    Engine::Ref<Engine::Text> _goldText;
    BoardActions _actions = LevelManagerActions();
    bool _awake = false;
    // The model whose gold is watched and the manager that owns it: the observer leaves only a model
    // that still exists.
    Game::Domain::GameModel* _observedModel = nullptr;
    Engine::Ref<GameManager> _observedOwner;
};
