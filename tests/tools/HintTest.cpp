// The hint on shipped levels, played through the game headless: from the start board and from boards
// after a few random taps, a board the solver calls winnable is won by tapping only what the hint
// points at, one hint after another (so no hinted tap ever turns it into a lost one), and a board
// with no win left is told so (the trace's hint names no car).
#include "board/LevelConfig.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "support/HeadlessWorld.h"
#include "tools/corvane-sim/SimOptions.h"
#include "tools/corvane-sim/SimRunner.h"
#include "tools/solver/BoardLayout.h"
#include "tools/solver/BoardModel.h"
#include "tools/solver/HintSearch.h"
#include "tools/solver/Solver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Played {
    int Exit = -1;
    std::vector<nlohmann::json> Hints;  // the "hint" events, in order
};

Played Play(const fs::path& level, const std::string& script, const fs::path& dir) {
    SimOptions options;
    options.LevelFile = level.string();
    std::string error;
    const auto actions = ParseSimActions(script, "test", false, error);
    EXPECT_TRUE(actions) << error;
    if (!actions) return {};
    options.Actions = *actions;
    options.UntilMode = SimOptions::Until::End;
    options.TracePath = (dir / "hint.trace").string();
    Played played;
    played.Exit = SimRunner(options).Run();
    std::ifstream in(*options.TracePath);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object() && event.value("event", "") == "hint") played.Hints.push_back(event);
    }
    return played;
}

class Hint : public ::testing::Test {
protected:
    void SetUp() override { _dir = TestSupport::MakeTempDir("hint"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    fs::path _dir;
};

TEST_F(Hint, HintedTapsWinEveryWinnableBoardAndANoWinBoardIsTold) {
    std::string error;
    const BoardLayout* layout = BoardLayout::Shared(&error);
    ASSERT_TRUE(layout) << error;
    struct Case {
        int Level;
        int RandomTaps;  // taps at random among the cars that can leave, before the hints
        std::uint64_t Seed;
    };
    // Teaching levels, remade ones, tunnels (105: three), long queues (131), three slots (150), the
    // densest (200); from the start and after random taps, which often leave no win.
    const std::vector<Case> cases{{1, 0, 1},   {6, 0, 1},   {6, 2, 3},   {12, 4, 5},   {20, 0, 1},  {20, 5, 2},
                                  {52, 6, 7},  {70, 0, 1},  {70, 4, 9},  {105, 0, 1},  {105, 6, 4}, {131, 5, 6},
                                  {150, 3, 8}, {150, 7, 2}, {200, 0, 1}, {200, 5, 11}, {200, 9, 3}};
    int winnable = 0, lost = 0;
    for (const Case& c : cases) {
        const fs::path file = Engine::Resources::PathOf("LevelConfig/Level" + std::to_string(c.Level));
        std::vector<std::string> problems;
        const auto level = LevelConfig::ReadFile(file, problems);
        ASSERT_TRUE(level) << file;
        const BoardModel model = BoardModel::Build(*level, *layout);
        const Puzzle puzzle(model);
        // Random taps on the model, among the cars of the lot (their numbers are the game's car list's).
        Engine::Random rng(c.Seed);
        Puzzle::State state = puzzle.Start();
        std::string script;
        std::vector<int> moves;
        for (int i = 0; i < c.RandomTaps && puzzle.StatusOf(state) == Puzzle::Status::Playing; ++i) {
            puzzle.Moves(state, moves);
            std::erase_if(moves, [&](int m) { return m >= model.LotCarCount; });
            if (moves.empty()) break;
            const int tap = moves[static_cast<std::size_t>(rng.Range(0, static_cast<int>(moves.size())))];
            const Puzzle::State next = puzzle.Tap(state, tap);
            if (puzzle.StatusOf(next) != Puzzle::Status::Playing) break;  // the hint wants a board in play
            state = next;
            script += "tap car " + std::to_string(tap) + "; ";
        }
        Solver solver(puzzle);
        const SolveResult verdict = solver.Solve(state);
        ASSERT_NE(verdict.Result, SolveResult::Outcome::Undecided);
        const bool canWin = verdict.Result == SolveResult::Outcome::Win;
        for (std::size_t i = 0; i < model.Cars.size() + 2; ++i) script += "hint; ";
        script.resize(script.size() - 2);

        SCOPED_TRACE("Level" + std::to_string(c.Level) + " after '" + script.substr(0, script.find("hint")) + "'");
        const Played played = Play(file, script, _dir);
        ASSERT_FALSE(played.Hints.empty());
        if (canWin) {
            ++winnable;
            EXPECT_EQ(played.Exit, SimRunner::Won) << "hinted taps lost a winnable board";
            for (const nlohmann::json& hint : played.Hints) EXPECT_TRUE(hint["car"].is_number_integer()) << hint.dump();
        } else {
            ++lost;
            EXPECT_TRUE(played.Hints.front()["car"].is_null()) << "no win is left, and the hint says so: "
                                                               << played.Hints.front().dump();
        }
    }
    // The table keeps both kinds of board.
    EXPECT_GE(winnable, 8);
    EXPECT_GE(lost, 1);
}

}  // namespace
