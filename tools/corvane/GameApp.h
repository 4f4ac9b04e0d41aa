// The game in a window: the window, the renderer, audio, the UI and event system, the game's services
// and the board, driven by the real clock — or, for tests and measurements, by a virtual 1/60 s clock
// (screenshots, frame statistics and scripted play).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct GameOptions {
    std::optional<std::filesystem::path> DataDir;
    std::optional<int> Level;
    std::optional<std::uint64_t> Seed;
    std::optional<std::filesystem::path> Screenshot;
    int Frames = 0;  // with Screenshot: frames to render first
    int FrameStats = 0;
    bool ExitWhenInteractive = false;
    std::optional<std::string> Play;
    std::optional<std::filesystem::path> Probe;  // with Screenshot: what the board shows, as JSON
    std::optional<std::filesystem::path> Trace;
    int Width = 540, Height = 960;
    std::optional<std::string> Services;                   // --services URL
    std::optional<std::filesystem::path> ServicesScenario;  // --services-scenario FILE
    std::optional<std::filesystem::path> Content;           // --content DIR (served by the embedded backend)
    std::chrono::steady_clock::time_point ProcessStart = std::chrono::steady_clock::now();
};

// Parses the command line; nullopt with `error` set for a bad flag. `help` is set for --help.
std::optional<GameOptions> ParseGameOptions(int argc, char** argv, std::string& error, bool& help);
const char* GameUsage();

// Runs the game; the process exit code.
int RunGame(const GameOptions& options);
