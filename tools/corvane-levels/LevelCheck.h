// The checks a level must pass before it ships, each problem one line "Field: what is wrong":
//   - it reads (LevelConfig's own checks);
//   - every car stands inside the lot, clear of its edges, and no car or tunnel overlaps another
//     (the game's oriented collider boxes: configured sizes, authored rotations);
//   - every car colour and passenger colour is a key of the level's ColorMapping (otherwise the
//     colour remapping could paint two colours alike), and each colour has as many seats as passengers;
//   - every palette the game may draw for the level has enough colours;
//   - every slot count is one the board has (1 to the number of slots);
//   - every tunnel's mouth (the box it keeps clear for each of its cars) lies in the lot, clear of
//     every tunnel and of other tunnels' mouths, and clear of the lot's cars: a car of the lot standing
//     in a mouth is the game's "car in front of the mouth" (the tunnel waits until that car has gone),
//     so it is a note, not a problem, unless the check is strict about mouths;
//   - every car can drive out at all (its way does not end in a tunnel or miss every edge);
//   - the level is winnable without power-ups: the solver finds a win and the game confirms it when
//     the script is played headless.
// Checks of a set of levels add: level files numbered 1, 2, 3 ... without gaps, the Level field
// matching the file's number, and every item reward given by one level only.
#pragma once

#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "tools/solver/BoardLayout.h"
#include "tools/solver/LevelSolve.h"

#include <optional>
#include <string>
#include <vector>

struct LevelCheckOptions {
    bool Winnable = true;  // run the solver (and the replay)
    bool Replay = true;
    // A car of the lot standing in a tunnel's mouth counts as a problem, not a note.
    bool StrictMouths = false;
    SolveLimits Limits;
};

struct LevelCheck {
    std::vector<std::string> Problems;  // "CarDatas[3]: overlaps CarDatas[1]"
    std::vector<std::string> Notes;     // worth knowing, not wrong
    std::optional<LevelSolveReport> Solution;
};

// `levelFile` is the file the level was read from (replayed as it is), or empty.
LevelCheck CheckLevel(const LevelConfig& level, const GameConfig& config, const BoardLayout& layout,
                      const std::string& levelFile, const LevelCheckOptions& options = {});

struct LevelSetEntry {
    std::string File;                          // path
    std::shared_ptr<const LevelConfig> Level;  // null when it did not read
};
// Problems of the set as a whole, each "File: Field: what".
std::vector<std::string> CheckLevelSet(const std::vector<LevelSetEntry>& levels);
