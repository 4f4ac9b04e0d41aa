// How hard a level plays, measured on its model (BoardModel, Puzzle, Solver) in terms a player
// recognises:
//   Taps          taps of the shortest win (every car has to leave once, so it is the level's length);
//   GreedyLoss    share of plays that lose by a player who taps a car of the colour the line asks for
//                 next whenever one can leave (any car that can leave otherwise);
//   RandomLoss    share of plays that lose when every tap is any car that can leave;
//   FirstTapDead  share of the first taps after which no win is left;
//   SpareSlots    open slots that stay free all along the best line (0: the level needs every slot);
//   ChainDepth    the longest chain of cars each standing in the way of the next (a car out of a
//                 tunnel stands behind the cars in its mouth and the car let out before it);
//   Score         0 (nobody loses) to 10, from the figures above (docs/LEVELS.md).
// Every figure is decided by the level and the seed alone: the plays are seeded and the searches are
// bounded by states, not by time. A search that runs out of its states counts the move as alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/solver/BoardModel.h"

struct DifficultyMeasure {
    bool Winnable = false;
    int Taps = 0;
    int OpenSlots = 0;
    double GreedyLoss = 0.0;
    double RandomLoss = 0.0;
    double FirstTapDead = 0.0;
    int SpareSlots = 0;
    int ChainDepth = 0;
    std::size_t States = 0;  // states the solver expanded for the first win
    double Score = 0.0;

    // "score 6.2: 24 taps, greedy-loss 0.55, random-loss 0.91, first-tap-dead 0.40, spare slots 0 of 4,
    // chain depth 5"
    std::string Text() const;
};

DifficultyMeasure MeasureDifficulty(const BoardModel& model, std::uint64_t seed = 1);

// The longest chain of cars that must leave one after another before the last of them can: 1 for a
// car nothing stands in front of; 0 for a level without cars. A car that can never leave counts alone.
int BlockingChainDepth(const BoardModel& model);

// The score a difficulty (1 to 10) asks for: [low, high].
std::pair<double, double> ScoreBand(int difficulty);
