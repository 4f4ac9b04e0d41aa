// The play screen's hint: the solver, run on the board as it stands, picks a car whose tap keeps the
// level winnable, and the tutorial hand points at it. The search runs on a worker thread and its
// answer comes back through the main-thread queue, so the board keeps its frame rate while it
// thinks; a board that changed meanwhile is read and searched again. When no win is left, the
// message box says so and a "Try Again" button offers the level afresh.
//
// Paying for a hint goes as for the power-ups (ScreenPlay, PopupPowerup): the player's own hints
// first (one is given by the first loss of each level), else gold (GameConfig.PriceHint) or a
// rewarded advert. A hint that could not be decided gives the hint back.
// Depends on HintSearch, LevelManager, TutorialHand, ScreenPlay, the player model, FirebaseManager.
#pragma once

#include "engine/Object.h"
#include "engine/Task.h"
#include "tools/solver/HintSearch.h"

#include <functional>
#include <string>

class CarController;

namespace Pemmel::GUI {

class ScreenPlay;

namespace PlayHint {

inline constexpr const char* NoWinText = "No winning move is left";
inline constexpr const char* UndecidedText = "No hint right now";
inline constexpr double MaxWaitSeconds = 10.0;  // for the board to come to rest before reading it

// The board takes a hint now or soon: a level is in play, not being set up, no helicopter in use.
bool CanRun();
// Finds the hint and shows it (the hand, or the no-win message with "Try Again"); `source` ("free",
// "coin" or "video") goes to the analytics event. The screen's Hint button stays locked until done.
Engine::Task<> Run(Engine::Ref<ScreenPlay> screen, std::string source);
// The same search, here and now on the calling thread (scripted play): the car to tap, or none when
// no win is left or the board cannot be read; `answer` tells which.
CarController* SearchNow(HintSearch::Answer* answer = nullptr);

}  // namespace PlayHint
}  // namespace Pemmel::GUI
