// Plays a script through the real game headless, on the code path of corvane-sim (SimRunner: the
// board scene, the level manager, cars, tunnels, passengers and the physics step, on a virtual clock),
// so that a win found by the model counts only once the game itself has given it.
#pragma once

#include "board/LevelConfig.h"

#include <cstdint>
#include <string>

struct ReplayResult {
    bool Won = false;
    int ExitCode = -1;   // SimRunner's: 0 won, 1 lost, 2 bad input, 3 undecided
    std::string Detail;  // for anything but a win: what the board looked like at the end
};

// A run of SimRunner turns the log's copy on stderr back on when it ends; a tool that keeps stderr for
// its own messages asks here for it to stay off after each replay.
void KeepLogQuietAfterReplay(bool quiet);

// Plays `actions` (corvane-sim --do syntax) on the level file at `levelFile`.
ReplayResult Replay(const std::string& levelFile, const std::string& actions, std::uint64_t seed = 1);
// The same for a level held in memory (written to a temporary file for the run).
ReplayResult Replay(const LevelConfig& level, const std::string& actions, std::uint64_t seed = 1);
