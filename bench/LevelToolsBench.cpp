// The level tools: a dense level generated and proven (22 to 26 cars with two tunnels, the solver's
// proof and the difficulty measure, without the game's replay and with it), and the solver proving
// the densest shipped level and the whole shipped set. Each generation uses the next seed, so the
// median is over levels, not over one level made again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include "engine/Random.h"
#include <memory>
#include <string>
#include <vector>

#include "board/GameConfig.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "tools/corvane-levels/LevelGenerator.h"
#include "tools/solver/BoardLayout.h"
#include "tools/solver/BoardModel.h"
#include "tools/solver/HintSearch.h"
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

// The board a hint reads after `state`, as the play screen's snapshot has it: the cars still standing
// where they stand (those let out of tunnels too), the tunnels' remaining queues, the parked cars'
// free seats, the rest of the line.
HintSearch::BoardData BoardAt(const BoardModel& model, const Puzzle& puzzle, const Puzzle::State& state) {
    HintSearch::BoardData board;
    for (std::size_t c = 0; c < model.Cars.size(); ++c) {
        const BoardModel::Car& car = model.Cars[c];
        if (!puzzle.Stands(state, static_cast<int>(c))) continue;
        board.Placement.Cars.push_back({car.Type, car.Color, car.Position, car.Rotation});
    }
    for (std::size_t t = 0; t < model.Tunnels.size(); ++t) {
        const BoardModel::Tunnel& tunnel = model.Tunnels[t];
        BoardModel::Placement::TunnelAt at;
        at.Position = tunnel.Position;
        at.Rotation = tunnel.Rotation;
        for (std::size_t q = static_cast<std::size_t>(state.Tunnels[t] >> 1); q < tunnel.Queue.size(); ++q) {
            const BoardModel::Car& car = model.Cars[static_cast<std::size_t>(tunnel.Queue[q])];
            at.Queue.push_back({car.Type, car.Color});
        }
        board.Placement.Tunnels.push_back(std::move(at));
    }
    board.Placement.Line.assign(model.Line.begin() + state.Head, model.Line.end());
    board.Placement.OpenSlots = model.OpenSlots;
    board.Slots = state.Slots;
    return board;
}

// The hint on the densest shipped level: the search behind the Hint button, model and all, on the
// boards a player meets, from the start and after 1 to 12 random taps (64 plays), winnable or not.
// The p99 and the slowest of the boards are reported beside the mean.
void BM_HintOnDensestShippedLevel(benchmark::State& state) {
    const auto levels = ShippedLevels();
    std::shared_ptr<LevelConfig> densest;
    for (const auto& l : levels)
        if (l && (!densest || CarsOf(*l) > CarsOf(*densest))) densest = l;
    const BoardModel model = BoardModel::Build(*densest, Layout());
    const Puzzle puzzle(model);
    std::vector<HintSearch::BoardData> boards;
    Engine::Random rng(7);
    std::vector<int> moves;
    for (int play = 0; play < 64; ++play) {
        Puzzle::State s = puzzle.Start();
        const int taps = play % 13;
        for (int i = 0; i < taps; ++i) {
            puzzle.Moves(s, moves);
            if (moves.empty()) break;
            const Puzzle::State next = puzzle.Tap(s, moves[static_cast<std::size_t>(rng.Range(0, static_cast<int>(moves.size())))]);
            if (puzzle.StatusOf(next) != Puzzle::Status::Playing) break;
            s = next;
        }
        boards.push_back(BoardAt(model, puzzle, s));
    }
    std::vector<double> seconds;
    int answered = 0;
    for (auto _ : state) {
        for (const HintSearch::BoardData& board : boards) {
            const auto began = std::chrono::steady_clock::now();
            const HintSearch::Answer answer = HintSearch::Search(board, Layout());
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            answered += answer.Result != HintSearch::Answer::Outcome::Undecided ? 1 : 0;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["p99_ms"] = seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)] * 1000.0;
    state.counters["max_ms"] = seconds.back() * 1000.0;
    state.SetLabel("Level" + std::to_string(densest->Level) + ", " + std::to_string(boards.size()) + " boards a round, " +
                   std::to_string(answered) + " of " + std::to_string(seconds.size()) + " answered");
}

}  // namespace

BENCHMARK(BM_HintOnDensestShippedLevel)->Unit(benchmark::kMillisecond);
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
