/*
 * Takes one level through a chain in which each step feeds the next: layout, model, search, script
 * and, if asked, a replay. The first step that fails or finds no win ends the chain, and the
 * report keeps what was filled in up to then. Reading a level file stands apart and shares no
 * state with it.
 */
#include "tools/solver/LevelSolve.h"

#include <fstream>
#include <sstream>

LevelSolveReport SolveLevel(const LevelConfig& level, const std::string& levelFile, const SolveLimits& limits,
                            bool replay, std::uint64_t seed) {
    LevelSolveReport report;
    std::string error;
    const BoardLayout* layout = BoardLayout::Shared(&error);
    if (!layout) {
        report.Error = error;
        return report;
    }
    std::optional<BoardModel> model;
    try {
        model = BoardModel::Build(level, *layout);
    } catch (const std::exception& e) {
        report.Error = e.what();
        return report;
    }
    const Puzzle puzzle(*model);
    Solver solver(puzzle);
    report.Search = solver.Solve(puzzle.Start(), limits);
    // Error stays empty here: a missing win is a result of the search, told by Search.Result.
    if (report.Search.Result != SolveResult::Outcome::Win) return report;
    report.Script = MakeScript(puzzle, report.Search.Taps, *layout).Text();
    report.Taps = static_cast<int>(report.Search.Taps.size());
    if (replay)
        report.Replayed =
            levelFile.empty() ? Replay(level, report.Script, seed) : Replay(levelFile, report.Script, seed);
    return report;
}

std::shared_ptr<LevelConfig> ReadLevelFile(const std::string& path, std::string& error) {
    std::vector<std::string> problems;
    auto level = LevelConfig::ReadFile(path, problems);
    // Text left over from the caller goes first; two problems then give two lines, each starting
    // with the path.
    error.clear();
    for (const std::string& p : problems) error += (error.empty() ? "" : "\n") + path + ": " + p;
    return level;
}
