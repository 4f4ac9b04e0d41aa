// What every screen and popup of the game does alike: the click before a button acts, and how much of
// the passenger line is still waiting (sent with the analytics of power-ups and of the end of a level).
// Depends on SoundManager and LevelManager.
#pragma once

namespace Pemmel::GUI {

// Plays the button click (nothing without a sound manager).
void PlayClick();
// The share of the level's passengers still waiting, 0 to 1; 0 without a board.
float PercentLeft();

}  // namespace Pemmel::GUI
