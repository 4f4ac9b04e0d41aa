// New levels for the board scene's lot, winnable by construction and confirmed by the solver and a
// replay in the game, with a difficulty measure for each.
//
// A level is made in three steps:
//   1. cars (and tunnels, when asked for) are placed at random on a half-unit grid of the lot, facing
//      one of the four edges, apart from each other and from the lot's edges; a car whose way out
//      ends in a tunnel is placed elsewhere, and the layout is redrawn until every car can leave in
//      some order;
//   2. an order in which the cars could leave is drawn (each car free when its turn comes), the cars
//      get colours, and the passenger line is written by playing that order with a window of cars
//      parked at once: the line asks only for colours parked at that moment, in runs whose length
//      shrinks as the difficulty rises, so the line can be served by tapping the cars in that order;
//   3. the level is measured; candidates are drawn until one falls in the band of the difficulty
//      asked for (or the best of the attempts is taken).
// Everything random comes from one Engine::Random seeded with the seed and the level's place, so a
// seed gives the same levels on every machine; the generator keeps its own generator because the
// replays it runs reseed the game's shared one.
#pragma once

#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "tools/solver/BoardLayout.h"
#include "tools/solver/BoardModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How hard a level plays, from its model:
//   AttentiveWin  share of 200 seeded plays by a player who taps a car of the colour the line asks
//                 for first and errs one tap in four, that win;
//   RandomWin     share of 200 seeded random plays (each tap chosen at random among the cars that
//                 can leave) that win; 1 is a level nobody can lose;
//   FirstTapDead  share of the possible first taps after which no win is left;
//   Slack         how many of the open slots the level could do without and still be winnable;
//   Blocking      (car, car or tunnel in its way) pairs;
//   States        states the solver expanded to find a win;
//   Score         0 (trivial) to 10, rising as attentive and random play lose more often, as more
//                 first taps are fatal and as the slack shrinks.
struct DifficultyMeasure {
    double AttentiveWin = 1.0;
    double RandomWin = 1.0;
    double FirstTapDead = 0.0;
    int Slack = 0;
    int Blocking = 0;
    std::size_t States = 0;
    int Taps = 0;
    double Score = 0.0;
    bool Winnable = false;

    // "score 6.2: attentive-win 0.55, random-win 0.31, first-tap-dead 0.40, slack 0, blocking 9, 14 taps, 52 states"
    std::string Text() const;
};

DifficultyMeasure MeasureDifficulty(const BoardModel& model, std::uint64_t seed = 1);

struct GenerateOptions {
    std::uint64_t Seed = 1;
    int Difficulty = 3;  // 1 to 10
    int Count = 1;
    int MinCars = 0, MaxCars = 0;  // lot cars; 0: from the difficulty
    int Tunnels = 0;               // tunnels, each with 2 to 4 cars
    int Slots = 0;                 // open slots; 0: from the difficulty
    int Colours = 0;               // 0: from the difficulty
    std::vector<CarType> Sizes;    // empty: all three, 10-seat cars from difficulty 3 on
    int FirstNumber = 1;           // the Level field of the first level
    int Attempts = 60;             // candidates per level at most
};

struct GeneratedLevel {
    std::shared_ptr<LevelConfig> Level;
    DifficultyMeasure Measure;
    std::string Script;  // a confirmed winning script
    int Attempts = 0;
};

// Empty with `error` set when the options cannot be met (no layout found, the game refuses the
// levels). Each level is confirmed by a replay in the game.
std::vector<GeneratedLevel> GenerateLevels(const GenerateOptions& options, const GameConfig& config,
                                           const BoardLayout& layout, std::string* error = nullptr);

// The band of scores a difficulty asks for.
std::pair<double, double> ScoreBand(int difficulty);
