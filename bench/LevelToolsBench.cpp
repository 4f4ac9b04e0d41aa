// The level tools: a dense level generated and proven (22 to 26 cars with two tunnels, the solver's
// proof and the difficulty measure, without the game's replay and with it), and the solver proving
// the densest shipped level and the whole shipped set. Each generation uses the next seed, so the
// median is over levels, not over one level made again.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/GameConfig.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "tools/corvane-levels/LevelGenerator.h"
#include "tools/solver/BoardLayout.h"
#include "tools/solver/BoardModel.h"
#include "tools/solver/LevelSolve.h"
#include "tools/solver/Replay.h"
#include "tools/solver/Solver.h"

namespace {

const BoardLayout& Layout() {
    static const BoardLayout* layout = BoardLayout::Shared();
    return *layout;
}

void GenerateDense(benchmark::State& state, bool replay) {
    Engine::Log::SetStderrEnabled(false);
    KeepLogQuietAfterReplay(true);
    const auto config = GameConfig::Load();
    static std::uint64_t seed = 1;
    int made = 0;
    for (auto _ : state) {
        GenerateOptions options;
        options.Seed = seed++;
        options.Difficulty = 8;
        options.MinCars = 22;
        options.MaxCars = 26;
        options.Tunnels = 2;
        options.Replay = replay;
        const auto levels = GenerateLevels(options, *config, Layout());
        made += static_cast<int>(levels.size());
        benchmark::DoNotOptimize(levels);
    }
    state.counters["proven"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
}

void BM_GenerateDenseLevel(benchmark::State& state) { GenerateDense(state, false); }
void BM_GenerateDenseLevelWithReplay(benchmark::State& state) { GenerateDense(state, true); }

std::vector<std::shared_ptr<LevelConfig>> ShippedLevels() {
    std::vector<std::shared_ptr<LevelConfig>> levels;
    const auto folder = Engine::Resources::PathOf("LevelConfig/Level1").parent_path();
    for (int n = 1;; ++n) {
        const auto file = folder / ("Level" + std::to_string(n) + ".json");
        if (!std::filesystem::exists(file)) break;
        std::string error;
        levels.push_back(ReadLevelFile(file.string(), error));
    }
    return levels;
}

std::size_t CarsOf(const LevelConfig& level) {
    std::size_t n = level.CarDatas.size();
    for (const TunnelData& t : level.TunnelDatas) n += t.TunnelCars.size();
    return n;
}

void BM_SolveDensestShippedLevel(benchmark::State& state) {
    const auto levels = ShippedLevels();
    std::shared_ptr<LevelConfig> densest;
    for (const auto& l : levels)
        if (l && (!densest || CarsOf(*l) > CarsOf(*densest))) densest = l;
    const BoardModel model = BoardModel::Build(*densest, Layout());
    bool won = true;
    for (auto _ : state) won = won && Solve(model).Result == SolveResult::Outcome::Win;
    state.SetLabel("Level" + std::to_string(densest->Level) + ", " + std::to_string(CarsOf(*densest)) + " cars" +
                   (won ? "" : ", NOT PROVEN"));
}

void BM_SolveEveryShippedLevel(benchmark::State& state) {
    const auto levels = ShippedLevels();
    std::vector<BoardModel> models;
    for (const auto& l : levels) models.push_back(BoardModel::Build(*l, Layout()));
    int proven = 0;
    for (auto _ : state) {
        proven = 0;
        for (const BoardModel& m : models) proven += Solve(m).Result == SolveResult::Outcome::Win ? 1 : 0;
    }
    state.SetLabel(std::to_string(proven) + " of " + std::to_string(models.size()) + " proven");
}

}  // namespace

BENCHMARK(BM_GenerateDenseLevel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GenerateDenseLevelWithReplay)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SolveDensestShippedLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveEveryShippedLevel)->Unit(benchmark::kMillisecond);
