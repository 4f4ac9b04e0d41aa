/*
 * Takes the start time before parsing, so that ProcessStart covers it, then prints the help,
 * refuses a bad command line or runs the game.
 */
#include "GameApp.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    bool help = false;
    auto options = ParseGameOptions(argc, argv, error, help);
    if (help) {
        std::fputs(GameUsage(), stdout);
        return 0;
    }
    if (!options) {
        std::fprintf(stderr, "corvane: %s\n%s", error.c_str(), GameUsage());
        return 2;
    }
    options->ProcessStart = start;
    return RunGame(*options);
}
