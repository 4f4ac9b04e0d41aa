// One level, solved and checked: build the model, search for a win, turn it into a corvane-sim
// script and play that script through the real game. Shared by `corvane-sim --solve` and the
// corvane-levels commands, so that every tool reports the same thing for the same level.
#pragma once

#include "board/LevelConfig.h"
#include "tools/solver/Replay.h"
#include "tools/solver/Solver.h"

#include <cstdint>
#include <optional>
#include <string>

struct LevelSolveReport {
    std::string Error;  // the level could not be modelled: "CarDatas[2].CarType: ..."
    SolveResult Search;
    std::string Script;  // the winning taps, for corvane-sim --do
    int Taps = 0;
    std::optional<ReplayResult> Replayed;  // set when a win was found and replaying was asked for

    bool Found() const { return Error.empty() && Search.Result == SolveResult::Outcome::Win; }
    // A win the game itself has confirmed.
    bool Verified() const { return Found() && Replayed && Replayed->Won; }
};

// `levelFile` is replayed when given; otherwise the level is written to a temporary file for it.
LevelSolveReport SolveLevel(const LevelConfig& level, const std::string& levelFile, const SolveLimits& limits,
                            bool replay = true, std::uint64_t seed = 1);

// Reads a level file as the game does; nullptr with `error` naming the file and every field at fault.
std::shared_ptr<LevelConfig> ReadLevelFile(const std::string& path, std::string& error);
