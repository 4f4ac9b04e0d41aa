// The play screen ("Play"): the heads-up display over the board. Top bar: the gold counter with its
// "+", "Level N" on a dark backing, the hard-level marker, the challenge button and settings. Bottom
// band: the item at stake with its fill and percentage, the three power-up buttons with their stock
// badges, and the challenge progress. The message box sits under the top bar.
//
// The board reports to it (IScreenPlay): the end of a level opens "PopupEndGame", messages go to the
// message box (a newer timed message is never hidden by an older timer), and the power-up routines
// lock the buttons while they run.
//
// Power-up buttons: with a stock, one is taken only when the board will run the power-up now (the
// helicopter is refused while passengers are served or the VIP slot is held); without one,
// "PopupPowerup" offers it for gold or an advert. Each press locks its button until the routine ends.
// Depends on GUIManager, PopupManager, MessageBox, UIResource, UIChallengeProgress, LevelManager,
// the player model, SoundManager, FirebaseManager.
#pragma once

#include "board/IScreenPlay.h"
#include "app/Screens/ScreenBase.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiImage.h"

#include <string>

namespace Pemmel::GUI {

class MessageBox;
class UIResource;
class UIChallengeProgress;

// Hint: the fourth button, paid for as the power-ups are (PlayHint.h).
enum class PowerupType : int { Shuffle = 0, Sort = 1, Helicopter = 2, Hint = 3 };
const char* PowerupName(PowerupType type);

class ScreenPlay : public ScreenBase, public IScreenPlay {
public:
    // ---- set by the template
    Engine::Ref<Engine::Text> _txtLevel;
    Engine::Ref<UIResource> _uiGolds;
    Engine::Ref<Engine::Button> _btnChallenge;
    Engine::Ref<UIChallengeProgress> _challengeProgress;
    Engine::Ref<Engine::Button> _settingsButton;
    Engine::Ref<Engine::Button> _sortButton, _shuffleButton, _helicoperButton;
    Engine::Ref<Engine::GameObject> _sortStatus, _shuffleStatus, _helicoperStatus;
    Engine::Ref<Engine::Button> _hintButton;
    Engine::Ref<Engine::GameObject> _hintStatus;
    Engine::Ref<Engine::Button> _btnHintTryAgain;  // shown with the message that no win is left
    Engine::Ref<Engine::UiImage> _iconReward, _iconRewardFill;
    Engine::Ref<Engine::GameObject> _itemGroup;  // the item's whole column, hidden with the item
    Engine::Ref<Engine::Text> _txtPercentReward;
    Engine::Ref<Engine::GameObject> _hardObj, _hardPosition;
    Engine::Ref<MessageBox> _messageBox;

    void Start() override;
    void OnActive() override;

    // ---- IScreenPlay
    void ShowEndGamePopup(bool isWin) override;
    void ShowMessageBox(const std::string& message) override;
    void ShowMessageBox(const std::string& message, float autoHideTime) override;
    void HideMessageBox() override;
    void SetAvailableFeatureBtns(bool isAvailable) override;

    // The power-up button's press (what a player's tap does).
    void OnPowerupButtonClick(PowerupType type);
    // Runs the power-up on the board with its button locked; false, and nothing runs, when the board
    // would refuse it now. The power-up popup calls it after a purchase.
    // `source` names who paid, for a hint's analytics event: "free", "coin" or "video".
    bool RunPowerup(PowerupType type, const char* source = "free");
    // The board would run this power-up now.
    static bool CanRunPowerup(PowerupType type);
    // The car-exit handler: `fraction` of the level's cars have filled up.
    void OnCarExit(float fraction);
    // "12%" for 0.125: rounded to the nearest whole percent, halves to even.
    static std::string PercentText(float fraction);
    // The hint found no win left: the message box says so and "Try Again" is offered.
    void ShowNoWinLeft();
    void OnHintTryAgainClick();
    // The hint's badge follows its stock as it changes (a loss gives one, a press spends one).
    void RefreshHintStock();

private:
    void Bind();
    Engine::Button* ButtonOf(PowerupType type) const;
    static Engine::Task<> RunFeature(Engine::Ref<ScreenPlay> screen, Engine::Ref<Engine::Button> button,
                                     PowerupType type, std::string source);
    static Engine::Task<> PlaceHardMarker(Engine::Ref<ScreenPlay> screen);

    bool _inited = false;
    bool _hinting = false;  // a hint is being found
};

}  // namespace Pemmel::GUI
