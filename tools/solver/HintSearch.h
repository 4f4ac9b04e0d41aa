// The hint: which car to tap now so that the level stays winnable, found by the solver on the board
// as it stands (the cars still in the lot where they stand now, the tunnels' remaining queues, the
// parked cars with their free seats, the line as it is after any Sort, the open slots as unlocked).
//
// Two halves, so that the search can run off the main thread:
//   - Snapshot (main thread): reads the live board into plain data, and keeps a handle to each car
//     of the lot so that the answer can be pointed at;
//   - Search (any thread): builds the model of that data and searches it; touches nothing of the game.
// The search is bounded by states, never by time, so an answer depends on the board alone.
#pragma once

#include "engine/Object.h"
#include "tools/solver/BoardLayout.h"
#include "tools/solver/BoardModel.h"
#include "tools/solver/Solver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CarController;
class LevelManager;

namespace HintSearch {

// The board as the search sees it: plain data, safe to hand to another thread.
struct BoardData {
    BoardModel::Placement Placement;
    // Per open slot, in slot order: colour << 4 | free seats of its parked car; 0 for a free slot.
    std::array<std::uint8_t, BoardModel::kMaxOpenSlots> Slots{};
    bool operator==(const BoardData&) const = default;
};

struct Snapshot {
    BoardData Data;
    // The car of the lot behind each of Data.Placement.Cars (main thread only).
    std::vector<Engine::Ref<CarController>> Cars;
    std::vector<int> Generations;  // each car's life in the pool when the snapshot was taken
};

// The board waits for the player (BoardQuery::Settled), a level is in play, no helicopter is in use,
// and no slot is held by a car whose seats are all taken (its passengers still walking to it).
bool CanSnapshot(const LevelManager& board);
// nullopt with `why` when the board cannot be read now (not settled, no level).
std::optional<Snapshot> Take(const LevelManager& board, std::string* why = nullptr);

struct Answer {
    enum class Outcome {
        Car,        // tapping Car keeps a win in reach
        NoWin,      // no sequence of taps wins from here
        Undecided,  // the search ran out of its states
    };
    Outcome Result = Outcome::Undecided;
    int Car = -1;  // index into Snapshot::Cars for Outcome::Car
    std::size_t States = 0;
    std::string Error;  // the board could not be modelled (Outcome::Undecided)
};

// The search's budget: generous for a board in play (the densest level from its start takes a few
// hundred states), bounded so that an answer always comes.
inline constexpr std::size_t MaxStates = 2'000'000;

Answer Search(const BoardData& board, const BoardLayout& layout, std::size_t maxStates = MaxStates);

// The car behind an answer, if it still stands where it stood (same life, still waiting in the lot).
CarController* CarOf(const Snapshot& snapshot, const Answer& answer);

}  // namespace HintSearch
