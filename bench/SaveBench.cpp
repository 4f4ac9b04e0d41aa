// One write of the save as the game does it after every change: the record as text, a temporary
// file, fsync, rename over the save, fsync of the directory. Runs in a fresh directory under
// $CORVANE_BENCH_DIR (default: the system temporary directory), which decides what fsync costs.
#include "app/Domain/GameModel.h"

#include "board/GameConfig.h"
#include "engine/Log.h"
#include "engine/Storage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using Game::Domain::GameModel;

namespace {

class TempDataDirectory {
public:
    TempDataDirectory() {
        const char* base = std::getenv("CORVANE_BENCH_DIR");
        std::string pattern = ((base && *base ? fs::path(base) : fs::temp_directory_path()) / "save-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _dir = pattern;
        Engine::Storage::SetDataDirectory(_dir);
    }
    ~TempDataDirectory() {
        Engine::Storage::SetDataDirectory({});
        fs::remove_all(_dir);
    }
    TempDataDirectory(const TempDataDirectory&) = delete;
    TempDataDirectory& operator=(const TempDataDirectory&) = delete;

private:
    fs::path _dir;
};

// A player with `unlocks` collection items and a challenge of five tiers.
std::unique_ptr<GameModel> Player(const int unlocks) {
    Engine::Log::SetStderrEnabled(false);
    GameConfig config;
    config.GoldDefault = 250.f;
    auto model = GameModel::Load(config);
    for (int id = 0; id < unlocks; ++id) model->GameData().ItemUnlocks.push_back(id);
    model->GameData().Challenge.RewardClaims.resize(5);
    return model;
}

void BM_SaveGame(benchmark::State& state) {
    const TempDataDirectory dir;
    const auto model = Player(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        model->GameData().Gold.Value += 1.f;  // a change, as every save follows one
        if (!model->SaveGame()) state.SkipWithError("the save could not be written");
    }
    state.counters["bytes"] = static_cast<double>(Game::Domain::WriteGameSave(model->GameData()).size());
}
BENCHMARK(BM_SaveGame)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

// The text alone, to show what of a save is the disk.
void BM_SaveText(benchmark::State& state) {
    const TempDataDirectory dir;
    const auto model = Player(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        model->GameData().Gold.Value += 1.f;
        benchmark::DoNotOptimize(Game::Domain::WriteGameSave(model->GameData()));
    }
}
BENCHMARK(BM_SaveText)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

// Start-up with a damaged save whose unlock list repeats one id 6.5 million times (about 46 MB in the
// save's own layout): read, parse, one summary line, the backup and the rewrite.
void BM_LoadSaveOfRepeatedUnlocks(benchmark::State& state) {
    const TempDataDirectory dir;
    Engine::Log::SetStderrEnabled(false);
    std::string text = Game::Domain::WriteGameSave(Game::Domain::GameData());
    std::string unlocks = "[\n";
    for (long i = 0; i < state.range(0); ++i) unlocks += "    3,\n";
    unlocks += "    3\n  ]";
    text.replace(text.find("[]", text.find("\"ItemUnlocks\"")), 2, unlocks);
    const fs::path save = GameModel::GetGameSavePath();
    GameConfig config;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : fs::directory_iterator(save.parent_path())) fs::remove(e.path());
        if (!Engine::Storage::WriteFileAtomically(save, text)) state.SkipWithError("the save could not be written");
        state.ResumeTiming();
        benchmark::DoNotOptimize(GameModel::Load(config));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadSaveOfRepeatedUnlocks)->Arg(6'500'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
