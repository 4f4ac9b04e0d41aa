// New levels for the board scene's lot, winnable by construction, proven by the solver and by a
// replay in the game, each with its difficulty measure.
//
// A level is built backwards from its solution:
//   1. tunnels stand against the lot's border, mouths inward, each mouth and the lane in front of it
//      clear of every other tunnel and mouth;
//   2. starting from an empty lot, cars are added in the reverse of the order in which they will
//      leave: each new car (a car of the lot, or the next car from the back of a tunnel's queue) goes
//      where its way out to the edge is clear of everything added before it, so only cars added after
//      it can stand in its way, and those leave before it. Cars of the lot go where they pack the lot
//      tightly (deep in their lane, touching their neighbours and the border), on a 0.05 grid, facing
//      one of the four edges; past about twenty cars, small ones lying mostly across the lot. A tunnel's lane stays
//      free until its queue is complete; no car's way out crosses a mouth from which a car may come while it still
//      stands;
//   3. the reverse of the building order is the intended win. The cars get colours and the line is
//      written by playing that order with the level's open slots: each next passenger either boards a
//      car already parked or asks for a colour that is still to come, which the player then digs out
//      by tapping the next cars of the order into the free slots; the harder the level, the deeper
//      the digs and the shorter the runs, so the slots that suffice for that order are tight for
//      others;
//   4. the intended win is played on the model, the solver proves the level (a level it cannot prove
//      is dropped, never returned), the difficulty is measured, and the solver's win is replayed in
//      the game. Candidates are drawn until one falls in the difficulty band asked for (or the nearest
//      of the attempts is taken).
// `MinCars`/`MaxCars` and `Tunnels` bound the lot whatever the difficulty asks for. Everything random
// comes from one Engine::Random seeded with the seed and the level's place, so a seed gives the same
// levels on every machine (the replays reseed the game's shared generator, so the generator keeps its
// own).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "tools/corvane-levels/Difficulty.h"
#include "tools/solver/BoardLayout.h"
#include "tools/solver/BoardModel.h"
#include "tools/solver/Solver.h"

struct GenerateOptions {
    std::uint64_t Seed = 1;
    int Difficulty = 3;  // 1 to 10
    int Count = 1;
    int MinCars = 0, MaxCars = 0;  // cars of the level, in the lot and in its tunnels; 0: from the difficulty
    double Fill = 0.0;             // share of the lot the lot's cars cover at most; 0: no bound
    int Tunnels = 0;               // tunnels, each with 2 to 4 cars
    int Slots = 0;                 // open slots; 0: from the difficulty
    int Colours = 0;               // 0: from the difficulty
    // Weights of the car sizes (Slot4, Slot6, Slot10); all zero: from the difficulty.
    std::array<double, 3> SizeMix{0.0, 0.0, 0.0};
    int FirstNumber = 1;  // the Level field of the first level
    int Background = -1;  // 0 to 2; -1: the three in turn by level number
    std::vector<std::int32_t> ItemRewards;  // collection items that winning each level unlocks
    int Attempts = 40;    // candidates per level at most
    bool Replay = true;   // confirm each level by playing the solver's win in the game
    // The solver's budget for proving a candidate; a candidate it cannot prove within it is dropped.
    std::size_t ProofStates = 300'000;
    // Aim at the level set's curve (Curve.h) for each level's number instead of the difficulty's
    // band: the candidate nearest the target within the curve's band is taken, a level that plays as
    // a riddle nobody learns from (Curve::Unfair) only when nothing else is found, and the Hard
    // marker follows the score.
    bool OnCurve = false;
};

struct GeneratedLevel {
    std::shared_ptr<LevelConfig> Level;
    DifficultyMeasure Measure;
    std::string Script;          // the solver's win, confirmed by the game
    std::vector<int> PlayOrder;  // the reverse of the building order, by car number (BoardModel)
    std::string PlayScript;      // PlayOrder as a corvane-sim script
    int Attempts = 0;
};

// Why candidates were dropped; shown when no level could be made.
struct GenerateStats {
    int Crowded = 0;      // the lot could not hold the cars asked for
    int Refused = 0;      // the level checks refused the candidate
    int NotIntended = 0;  // the intended win did not play as a win on the model
    int Unproven = 0;     // the solver found no win within its budget
    int GameRefused = 0;  // the game did not confirm the solver's win (a fault of the model)
    std::string Text() const;
};

// Called after each level with its place (from 0) and the number asked for.
using GenerateProgress = std::function<void(int done, int count, const GeneratedLevel&)>;

// Empty with `error` set when the options cannot be met.
std::vector<GeneratedLevel> GenerateLevels(const GenerateOptions& options, const GameConfig& config,
                                           const BoardLayout& layout, std::string* error = nullptr,
                                           const GenerateProgress& progress = {});
