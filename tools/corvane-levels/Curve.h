// The difficulty curve of the level set: for every level number the score (Difficulty.h) it should
// play at, the band around it that a level must stay in, and whether it is the Hard level of its
// stretch. docs/LEVELS.md shows the plan and `corvane-levels curve` draws it beside the shipped set.
//
//   - Levels 1 to 5 teach the tap: every car is free, nobody loses (about 1).
//   - Levels 6 to 19 bring the board's elements one at a time and stay gentle (1.5 rising to 3.5).
//   - Levels 20 to 60 follow the level sheet's own rhythm: a Hard level every fourth level (20, 24 ...
//     60), a breather after it, and ordinary levels rising from 4.4 to 6.2 between.
//   - From 61 a saw-tooth over each ten: the level after a Hard one is a breather, the ten rises to
//     its last level, the Hard one; the whole rises slowly (ordinary levels 5 to 6.9, Hard 8 to 8.8).
// A level's band is its target give or take CurveMargin. A level is Hard exactly when its score is
// in the top band (at least HardScore): from 61 the plan keeps ordinary levels below it and Hard
// ones above it; the authored levels' marker follows their score.
#pragma once

#include "board/BoardTypes.h"
#include "tools/corvane-levels/Difficulty.h"

#include <string>
#include <vector>

namespace Curve {

inline constexpr double Margin = 2.0;     // how far a level may stray from its target
inline constexpr double HardScore = 7.0;  // the top band: a Hard level scores at least this
inline constexpr int FirstGenerated = 61;
// From this level on, no level may be lost by every reader of the line while most first taps are
// fatal already: a player could not learn what went wrong.
inline constexpr int FirstFairnessLevel = 100;

struct Band {
    double Target = 0.0;
    double Low = 0.0, High = 10.0;  // the score must lie in [Low, High]
    bool Hard = false;              // the plan puts a Hard level here
};

Band For(int level);
// Plays as a riddle nobody can learn from: every reader of the line loses and most first taps are
// already fatal.
bool Unfair(const DifficultyMeasure& m);
// What keeps a level of this number, measured `m`, marked `marker`, off the curve; empty when none.
std::vector<std::string> Problems(int level, const DifficultyMeasure& m, LevelDifficulty marker);
// The marker a level of this score should carry: Hard in the top band, otherwise `current` (Easy or
// Medium, which the play screen does not show) or Medium for a level that was Hard.
LevelDifficulty MarkerFor(double score, LevelDifficulty current);

}  // namespace Curve
