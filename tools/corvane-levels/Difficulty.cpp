#include "tools/corvane-levels/Difficulty.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

#include "engine/Random.h"
#include "tools/solver/Solver.h"

namespace {

constexpr int kPlays = 200;
constexpr SolveLimits kFirstWin{400'000, 0.0};
// The searches behind the finer figures: a move whose search runs out counts as alive.
constexpr std::size_t kProbeStates = 40'000;

int Pick(Engine::Random& rng, const std::vector<int>& from) {
    return from[static_cast<std::size_t>(rng.Range(0, static_cast<int>(from.size())))];
}

bool RandomPlayWins(const Puzzle& puzzle, Engine::Random& rng) {
    Puzzle::State state = puzzle.Start();
    std::vector<int> moves;
    while (true) {
        const Puzzle::Status status = puzzle.StatusOf(state);
        if (status != Puzzle::Status::Playing) return status == Puzzle::Status::Won;
        puzzle.Moves(state, moves);
        state = puzzle.Tap(state, Pick(rng, moves));
    }
}

// The player who reads the line: of the cars that can leave, one of the colour of the first passenger
// who has no seat waiting in a parked car (the head, or the next one after the seats already parked),
// chosen at random among them; any car that can leave when no such car can.
bool GreedyPlayWins(const Puzzle& puzzle, Engine::Random& rng) {
    const BoardModel& model = puzzle.Model();
    Puzzle::State state = puzzle.Start();
    std::vector<int> moves, matching;
    while (true) {
        const Puzzle::Status status = puzzle.StatusOf(state);
        if (status != Puzzle::Status::Playing) return status == Puzzle::Status::Won;
        puzzle.Moves(state, moves);
        std::array<int, ColorTypeCount> parked{};
        for (int i = 0; i < model.OpenSlots; ++i) {
            const std::uint8_t slot = state.Slots[static_cast<std::size_t>(i)];
            if (slot) parked[static_cast<std::size_t>(slot >> 4)] += slot & 0x0f;
        }
        matching.clear();
        for (std::size_t i = state.Head; i < model.Line.size() && matching.empty(); ++i) {
            const auto colour = static_cast<std::size_t>(model.Line[i]);
            if (parked[colour] > 0) {
                --parked[colour];
                continue;
            }
            for (const int m : moves)
                if (static_cast<std::size_t>(model.Cars[static_cast<std::size_t>(m)].Color) == colour)
                    matching.push_back(m);
            // The passenger's colour cannot be reached now: the player looks no further down the line.
            break;
        }
        state = puzzle.Tap(state, Pick(rng, matching.empty() ? moves : matching));
    }
}

}  // namespace

std::string DifficultyMeasure::Text() const {
    if (!Winnable) return "no win found";
    char text[240];
    std::snprintf(text, sizeof text,
                  "score %.1f: %d tap%s, greedy-loss %.2f, random-loss %.2f, first-tap-dead %.2f, spare slots %d of %d, "
                  "chain depth %d",
                  Score, Taps, Taps == 1 ? "" : "s", GreedyLoss, RandomLoss, FirstTapDead, SpareSlots, OpenSlots,
                  ChainDepth);
    return text;
}

int BlockingChainDepth(const BoardModel& model) {
    const std::size_t n = model.Cars.size();
    std::vector<int> depth(n, 0);  // 0: not yet known; -1: being followed
    std::function<int(int)> follow = [&](int c) -> int {
        int& d = depth[static_cast<std::size_t>(c)];
        if (d > 0) return d;
        if (d < 0) return 0;  // a ring of cars in each other's way: none of them ever leaves
        d = -1;
        const BoardModel::Car& car = model.Cars[static_cast<std::size_t>(c)];
        int deepest = 0;
        for (const int b : car.Blockers) deepest = std::max(deepest, follow(b));
        for (const int b : car.MouthBlockers) deepest = std::max(deepest, follow(b));
        if (car.Tunnel >= 0 && car.QueueIndex > 0)
            deepest = std::max(deepest, follow(model.Tunnels[static_cast<std::size_t>(car.Tunnel)]
                                                   .Queue[static_cast<std::size_t>(car.QueueIndex - 1)]));
        d = deepest + 1;
        return d;
    };
    int longest = 0;
    for (std::size_t c = 0; c < n; ++c) longest = std::max(longest, follow(static_cast<int>(c)));
    return longest;
}

DifficultyMeasure MeasureDifficulty(const BoardModel& model, std::uint64_t seed) {
    DifficultyMeasure m;
    m.OpenSlots = model.OpenSlots;
    m.ChainDepth = BlockingChainDepth(model);
    const Puzzle puzzle(model);
    Solver solver(puzzle);
    const Puzzle::State start = puzzle.Start();
    const SolveResult first = solver.Solve(start, kFirstWin);
    m.States = first.States;
    m.Winnable = first.Result == SolveResult::Outcome::Win;
    m.Taps = static_cast<int>(first.Taps.size());
    if (!m.Winnable) return m;

    std::vector<int> moves;
    puzzle.Moves(start, moves);
    int dead = 0;
    for (const int tap : moves) {
        const Puzzle::State next = puzzle.Tap(start, tap);
        const Puzzle::Status status = puzzle.StatusOf(next);
        if (status == Puzzle::Status::Won) continue;
        if (status != Puzzle::Status::Playing ||
            solver.Solve(next, {kProbeStates, 0.0}).Result == SolveResult::Outcome::NoWin)
            ++dead;
    }
    m.FirstTapDead = moves.empty() ? 0.0 : static_cast<double>(dead) / static_cast<double>(moves.size());

    Engine::Random rng(seed);
    int randomLosses = 0, greedyLosses = 0;
    for (int i = 0; i < kPlays; ++i) randomLosses += RandomPlayWins(puzzle, rng) ? 0 : 1;
    for (int i = 0; i < kPlays; ++i) greedyLosses += GreedyPlayWins(puzzle, rng) ? 0 : 1;
    m.RandomLoss = static_cast<double>(randomLosses) / kPlays;
    m.GreedyLoss = static_cast<double>(greedyLosses) / kPlays;

    // The best line keeps as many slots free as any win can; each extra free slot asked for is a
    // search of its own (a fresh one: what is hopeless depends on it).
    for (int keep = 1; keep < model.OpenSlots; ++keep) {
        Solver spare(puzzle);
        if (spare.Solve(start, {kProbeStates, 0.0, keep}).Result != SolveResult::Outcome::Win) break;
        m.SpareSlots = keep;
    }

    const double tight =
        model.OpenSlots > 1 ? 1.0 - static_cast<double>(m.SpareSlots) / static_cast<double>(model.OpenSlots - 1) : 1.0;
    const double chain = std::min(1.0, std::max(0, m.ChainDepth - 1) / 5.0);
    const double length = std::min(1.0, m.Taps / 30.0);
    m.Score = 10.0 * (0.30 * m.GreedyLoss + 0.20 * m.RandomLoss + 0.15 * m.FirstTapDead + 0.15 * tight + 0.10 * chain +
                      0.10 * length);
    return m;
}

std::pair<double, double> ScoreBand(int difficulty) {
    const double d = std::clamp(difficulty, 1, 10);
    return {std::max(0.0, d - 1.0), d + 0.5};
}
