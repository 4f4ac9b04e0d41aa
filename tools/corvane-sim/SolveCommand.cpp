/*
 * Searches a level for a winning tap script and prints the outcome. RunSolve settles on one level
 * file, hands it to the solver and turns the report into text on stdout and an exit code, with
 * input errors going to stderr. A win counts only once the replay has confirmed it.
 */
#include "tools/corvane-sim/SolveCommand.h"

#include "engine/Resources.h"
#include "tools/corvane-sim/SimRunner.h"
#include "tools/solver/LevelSolve.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// 0.0003 seconds becomes "0.3 ms".
std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000.0);
    return text;
}

}  // namespace

int RunSolve(const SimOptions& options) {
    // Equal answers mean that neither or both were given, and both cases are refused. Past this
    // test, a missing LevelFile guarantees that Level holds a value.
    if (options.Level.has_value() == options.LevelFile.has_value()) {
        std::cerr << "corvane-sim: --solve: give exactly one of --level N and --level-file PATH\n";
        return SimRunner::BadInput;
    }
    const std::string file =
        options.LevelFile ? *options.LevelFile
                          : Engine::Resources::PathOf("LevelConfig/Level" + std::to_string(*options.Level)).string();
    std::string error;
    const auto level = ReadLevelFile(file, error);
    if (!level) {
        std::cerr << "corvane-sim: " << error << "\n";
        return SimRunner::BadInput;
    }
    const LevelSolveReport report = SolveLevel(*level, file, SolveLimits{}, true, options.Seed);
    if (!report.Error.empty()) {
        std::cerr << "corvane-sim: " << file << ": " << report.Error << "\n";
        return SimRunner::BadInput;
    }
    const std::string searched =
        "searched " + std::to_string(report.Search.States) + " states in " + Milliseconds(report.Search.Seconds);
    switch (report.Search.Result) {
        case SolveResult::Outcome::NoWin:
            std::cout << "no win without power-ups; " << searched << "\n";
            // A level without a win is a definite answer, so it gets a code apart from the
            // undecided one.
            return 1;
        case SolveResult::Outcome::Undecided:
            std::cout << "undecided: the search stopped at its budget; " << searched << "\n";
            return SimRunner::Undecided;
        case SolveResult::Outcome::Win:
            break;
    }
    // Printed before the check, so that a script the game did not confirm can still be replayed by
    // hand.
    std::cout << "script: " << report.Script << "\n";
    if (!report.Verified()) {
        std::cout << searched << "; " << report.Taps << " taps; the game did NOT confirm the win: "
                  << (report.Replayed ? report.Replayed->Detail : std::string("not replayed")) << "\n";
        return SimRunner::Undecided;
    }
    std::cout << searched << "; " << report.Taps << " taps; the game confirms the win\n";
    return 0;
}
