// Plays one level headless: builds a world with the board scene, a headless play screen, a simulated
// rewarded video and the game's services, starts the level, feeds the script's actions through the
// frame loop at 60 frames per game second on a virtual clock (as fast as the machine allows), and
// writes the trace and the final state. A seed and a script give the same trace every time.
#pragma once

#include "tools/corvane-sim/SimOptions.h"

#include <string>

class SimRunner {
public:
    enum ExitCode { Won = 0, Lost = 1, BadInput = 2, Undecided = 3 };

    explicit SimRunner(SimOptions options) : _options(std::move(options)) {}
    // The exit code; messages about bad input go to stderr.
    int Run();

private:
    SimOptions _options;
};
