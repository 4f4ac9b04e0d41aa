// corvane-sim: plays a level of Corvane headless from a script of taps and writes what happened.
// See SimOptions.h for the command line and the script.
#include "tools/corvane-sim/SimOptions.h"
#include "tools/corvane-sim/SimRunner.h"
#include "tools/corvane-sim/SolveCommand.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseSimOptions(args, error);
    if (!options) {
        std::cerr << "corvane-sim: " << error << "\n" << SimUsage();
        return SimRunner::BadInput;
    }
    if (options->Help) {
        std::cout << SimUsage();
        return 0;
    }
    if (options->Solve) return RunSolve(*options);
    return SimRunner(std::move(*options)).Run();
}
