// The end-of-level popup ("PopupEndGame"). It settles a level the board has decided.
//
// Win: the level's vehicles count for the challenge, its items are unlocked, and the level-up is
// written together with the gold reward, so nothing earned is lost whatever happens next. "Well
// Done" (named "WellDone") only lets the coins fly and moves on to the next level.
//
// Loss: the out-of-space banner, then up to four boards. 0: a new parking space (or a Sort when no
// slot is locked); 1: the item at stake ("You will lose this item!"), when the level has one; 2: the
// challenge's vehicles ("You will lose all the vehicles you've collected!"), at most once per
// calendar day and never while the device's date is before the saved day; 3: "Level N Failed!" with
// "Try Again". Boards 0-2 offer "Play On" for GoldRevive gold and a free revive for an advert; Close
// moves to the next board, and past board 3 to the main screen (the level again).
//
// Every button that settles the level (WellDone, PlayOn, FreeRevive, TryAgain) acts once; a press
// during a fade or after another settled the level does nothing. An advert that completes after the
// popup is gone reaches no freed object.
// Depends on PopupBase, GUIManager, LevelManager, the player model, ChallengeConfig, ItemsConfig,
// MAXManager, FirebaseManager, SoundManager.
#pragma once

#include "app/Screens/PopupBase.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiImage.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct GameConfig;

namespace Pemmel::GUI {

class PopupEndGame : public PopupBase {
public:
    static constexpr const char* NewSlotText = "Get a new parking space to keep playing!";
    static constexpr const char* SortText = "Sort the passengers according to color to keep playing!";
    static constexpr const char* LoseItemText = "You will lose this item!";
    static constexpr const char* LoseVehiclesText = "You will lose all the vehicles you've collected!";

    // ---- set by the template
    Engine::Ref<Engine::GameObject> _winBoard, _outOfSpace, _playOnFreeReviveBoard, _tryAgainBoard;
    std::vector<Engine::Ref<Engine::GameObject>> _icons;
    Engine::Ref<Engine::Text> _txtMessage, _txtMessageTryAgain, _txtPricePlayOn, _txtPercent, _txtGoldReward;
    Engine::Ref<Engine::UiImage> _iconUnlock, _iconWellDone, _bgLight, _iconChallenge;

    void Start() override;
    void Init(bool isWin);
    void OnOutOfSpaceCompleted();
    void Showinfo();
    void SetActionContinue();
    void OnWellDoneButtonClick();
    void OnCloseButtonClick();
    void OnPlayOnButtonClick();
    void OnFreeReviveButttonClick();
    void OnTryAgainButtonClick();

    int CountBoard() const { return _countBoard; }
    bool IsWin() const { return _isWin; }
    // The calendar day of a moment, local time: "2026-12-24".
    static std::string DayOf(std::chrono::system_clock::time_point time);

private:
    void Bind();
    bool Settle();  // true the first time only
    static void EventtrackingContinueAfterLose(bool hasUnlock, const std::string& type);
    static Engine::Task<> OutOfSpace(Engine::Ref<PopupEndGame> popup);
    static Engine::Task<> BoardsAfter(Engine::Ref<PopupEndGame> popup);
    static Engine::Task<> FadeToMain(Engine::Ref<PopupEndGame> popup, float goldReward);
    bool DailyWarningDue() const;

    int _countBoard = 0;
    float _goldreward = 0.f;
    bool _isWin = false;
    bool _settled = false;
    bool _bound = false;
    std::string _spriteUnlock;
    std::shared_ptr<const ::GameConfig> _gameConfig;
};

}  // namespace Pemmel::GUI
