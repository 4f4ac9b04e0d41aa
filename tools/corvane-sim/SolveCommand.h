// corvane-sim --solve: searches the level for a winning sequence of taps without power-ups, plays it
// through the game headless to confirm the win, and prints it as a script for --do:
//   script: tap car 0; tap car 2; wait 3.8; tap car 1
//   searched 41 states in 0.3 ms; 3 taps; the game confirms the win
// Exit 0 when a confirmed win was found, 1 when the level has none, 2 on bad input, 3 when the
// search ran out of budget or the game did not confirm the win (a fault of the model, reported).
#pragma once

#include "tools/corvane-sim/SimOptions.h"

int RunSolve(const SimOptions& options);
