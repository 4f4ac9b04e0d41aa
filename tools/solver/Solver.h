// The rules of play over the abstract board (Puzzle) and the search for a winning sequence of taps
// without power-ups (Solver), with the script that plays it in corvane-sim.
//
// The rules, between two taps, once the board has come to rest:
//   - a tap sends a car out when it stands in the lot, nothing it would touch before the edge still
//     stands there, and an open slot is free; it parks in the first free open slot in slot order;
//   - serving takes the head of the line only: the head passenger boards the first parked car of
//     its colour with a free seat in slot order, and again, until the head has no such car;
//   - a car whose last seat is taken leaves and frees its slot;
//   - a tunnel lets its next car out when the car it let out before has gone and nothing stands in
//     the box in front of its mouth (tunnels let out in tunnel order; the first cars at the start);
//   - the level is won when the line is empty, lost when a serving ends with no free open slot, and
//     stuck when a slot is free but no car can be sent out.
// Waiting for the board to come to rest is what the script's waits are for: a full car frees its slot
// only when its last passenger has walked to it, and a tunnel's car takes a moment to roll out.
//
// The search is depth-first over taps with a memory of the states from which no win exists (the
// lot's cars gone, each open slot's colour and free seats, each tunnel's progress; the line's head
// follows from those), tries promising taps first (cars of the head's colour, cars standing in their
// way, cars whose passengers come soonest) and cuts states that cannot work out: when the head's
// colour has no parked car, every car that must leave before one of that colour can park takes a
// slot that nothing frees in the meantime, so when even the cheapest such car needs more cars out
// than slots are free, the state is lost.
#pragma once

#include "tools/solver/BoardLayout.h"
#include "tools/solver/BoardModel.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Puzzle {
public:
    static constexpr int kMaxCars = BoardModel::kMaxLotCars + BoardModel::kMaxTunnelCars;

    struct State {
        std::uint64_t Gone = 0;  // the lot's cars that have left the lot, bit by car number
        // Per open slot, in slot order: colour << 4 | free seats of its car; 0 for a free slot.
        std::array<std::uint8_t, BoardModel::kMaxOpenSlots> Slots{};
        // Per tunnel: cars let out << 1 | 1 while the last one let out still stands in the lot.
        std::array<std::uint8_t, BoardModel::kMaxTunnels> Tunnels{};
        std::uint16_t Head = 0;  // passengers served so far

        bool operator==(const State&) const = default;
    };

    enum class Status { Playing, Won, Lost, Stuck };

    // What one tap (or the start) did beside moving the car: whether some car filled up (its slot is
    // free only once its passengers have walked to it) and which cars tunnels let out, in order.
    struct Step {
        bool FilledACar = false;
        std::vector<int> Released;
    };

    explicit Puzzle(const BoardModel& model);

    const BoardModel& Model() const { return _model; }
    // The board when taps come on: tunnels have let out their first cars.
    State Start(Step* step = nullptr) const;
    // The cars a tap would send out now, by car number.
    void Moves(const State& state, std::vector<int>& out) const;
    State Tap(const State& state, int car, Step* step = nullptr) const;
    Status StatusOf(const State& state) const;
    // True when the head of the line can no longer be served (see above); false means "maybe".
    bool Hopeless(const State& state) const;

    bool Stands(const State& state, int car) const;  // in the lot now
    bool HasLeft(const State& state, int car) const;
    int FreeSlots(const State& state) const;
    // Cars that must leave before `car` can (itself included), given what stands now; -1 when one of
    // them never can.
    int ExitCost(const State& state, int car, std::bitset<kMaxCars>* cars = nullptr) const;

private:
    void Serve(State& state, Step* step) const;
    void Release(State& state, Step* step) const;

    const BoardModel& _model;
    std::vector<std::bitset<kMaxCars>> _blockers;  // drive and mouth blockers of each car
    std::vector<bool> _canEverLeave;
};

struct SolveLimits {
    std::size_t MaxStates = 3'000'000;  // states expanded before giving up
    double MaxSeconds = 0.0;            // 0: no time limit
    // Only wins that keep at least this many open slots free whenever a tapped car parks count.
    int KeepFree = 0;
};

struct SolveResult {
    enum class Outcome { Win, NoWin, Undecided };
    Outcome Result = Outcome::Undecided;
    std::vector<int> Taps;  // car numbers, for a win
    std::size_t States = 0;
    double Seconds = 0.0;
};

class Solver {
public:
    explicit Solver(const Puzzle& puzzle);
    ~Solver();
    // Searches from `from`. States found hopeless stay known for later calls on the same puzzle.
    SolveResult Solve(const Puzzle::State& from, const SolveLimits& limits = {});

private:
    struct Search;
    const Puzzle& _puzzle;
    std::unique_ptr<Search> _search;
};

SolveResult Solve(const BoardModel& model, const SolveLimits& limits = {});

// One action of a script: a tap on the car at this place of the level manager's car list (the lot's
// cars, then tunnel cars as they come out), and how long to wait before the next tap.
struct ScriptTap {
    int Car = 0;
    int ListIndex = 0;
    double WaitAfter = 0.0;
};
struct Script {
    double WaitFirst = 0.0;
    std::vector<ScriptTap> Taps;
    // "wait 1.5; tap car 0; tap car 2; wait 3.8; tap car 1", runnable with corvane-sim --do.
    std::string Text() const;
};
Script MakeScript(const Puzzle& puzzle, const std::vector<int>& taps, const BoardLayout& layout);
