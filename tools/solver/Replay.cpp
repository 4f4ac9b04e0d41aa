/*
 * Plays a script of actions on a level through SimRunner and reports whether it was won, with a
 * description when it was not. The overload taking a LevelConfig writes the level to a temporary
 * file and passes it to the overload taking a path, which does the parsing and the run.
 */
#include "tools/solver/Replay.h"

#include "engine/Log.h"
#include "tools/corvane-sim/SimOptions.h"
#include "tools/corvane-sim/SimRunner.h"
#include "tools/solver/LevelJson.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Shared by the whole process and read after a run. Setting it back to false does not switch the
// log on again.
bool quietAfterReplay = false;

fs::path TemporaryPath(const std::string& what) {
    static std::atomic<int> counter{0};
    // The process id keeps concurrent tools apart and the counter keeps calls within one process
    // apart, for example "corvane-levels-812-0-state.json" and then
    // "corvane-levels-812-1-level.json".
    return fs::temp_directory_path() /
           ("corvane-levels-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + what);
}

// "lost: 12 passengers wait (head Red); slots: Blue 2 free, Red 0 free; cars in the lot: 3".
std::string Describe(int exitCode, const fs::path& stateFile) {
    std::string text = exitCode == SimRunner::Lost        ? "the game declared a loss"
                       : exitCode == SimRunner::Undecided ? "the game neither won nor lost"
                                                          : "the game refused the run";
    std::ifstream in(stateFile);
    if (!in) return text;
    nlohmann::json state;
    try {
        state = nlohmann::json::parse(in);
    } catch (const std::exception&) {
        return text;
    }
    // The state is not const, so a missing key is added as null, which counts as zero passengers
    // or no cars.
    const nlohmann::json& line = state["line"];
    text += "; " + std::to_string(line.size()) + " passengers wait";
    if (!line.empty()) text += " (head " + line[0].get<std::string>() + ")";
    int waiting = 0;
    for (const nlohmann::json& car : state["cars"])
        if (car["on_board"] == true && car["state"] == "Waiting") ++waiting;
    text += "; " + std::to_string(waiting) + " cars still in the lot";
    return text;
}

}  // namespace

void KeepLogQuietAfterReplay(bool quiet) { quietAfterReplay = quiet; }

ReplayResult Replay(const std::string& levelFile, const std::string& actions, std::uint64_t seed) {
    ReplayResult result;
    std::string error;
    // Parsed first, so a malformed script returns before any temporary name is taken or the game
    // is started.
    auto parsed = ParseSimActions(actions, "script", false, error);
    if (!parsed) {
        result.ExitCode = SimRunner::BadInput;
        result.Detail = error;
        return result;
    }
    const fs::path stateFile = TemporaryPath("state.json");
    SimOptions options;
    options.LevelFile = levelFile;
    options.Seed = seed;
    options.Actions = std::move(*parsed);
    options.UntilMode = SimOptions::Until::End;
    options.StatePath = stateFile.string();
    result.ExitCode = SimRunner(std::move(options)).Run();
    if (quietAfterReplay) Engine::Log::SetStderrEnabled(false);
    result.Won = result.ExitCode == SimRunner::Won;
    // Has to come before the removal below, because Describe reads the state file.
    if (!result.Won) result.Detail = Describe(result.ExitCode, stateFile);
    std::error_code ec;
    fs::remove(stateFile, ec);
    return result;
}

ReplayResult Replay(const LevelConfig& level, const std::string& actions, std::uint64_t seed) {
    const fs::path levelFile = TemporaryPath("level.json");
    std::string error;
    if (!WriteLevelFile(level, levelFile.string(), &error)) {
        ReplayResult result;
        result.ExitCode = SimRunner::BadInput;
        result.Detail = error;
        return result;
    }
    // The level file must stay in place until this call returns, since the run is given only its
    // path.
    ReplayResult result = Replay(levelFile.string(), actions, seed);
    std::error_code ec;
    fs::remove(levelFile, ec);
    return result;
}
