// A seeded, scripted win of a shipped level, run headless at 60 frames per game second: how many game
// seconds one wall-clock second simulates, and the cost of a frame at the median and the 99th percentile.
#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "board/BoardEvents.h"
#include "board/BoardQuery.h"
#include "board/LevelManager.h"
#include "board/MainGameScene.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "services/SoundManager.h"
#include "vehicles/CarController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Plays a fixed list of taps on a new world in each iteration and times the frames. The probe
// receives the level's result through BoardEvents, and that result ends the frame loop. Taps go in
// only once the board has settled and any scripted wait is over, after which the world advances by
// one fixed step. Frame times, game seconds, wall seconds and wins add up over the iterations and
// become counters after the last one.
struct EndProbe : IBoardListener {
    int Result = -1;  // -1 undecided, 0 lost, 1 won
    void OnLevelEnd(bool isWin) override { Result = isWin ? 1 : 0; }
};

// Level 12's winning taps ("wait" steps are the -1 entries: three game seconds each).
const std::vector<int> kScript = {0, 1, 2, 3, -1, 4, 5, 6, 7, -1, 8, 9};
constexpr int kLevel = 12;

void BM_ScriptedWinLevel12(benchmark::State& state) {
    Engine::Log::SetStderrEnabled(false);
    std::vector<double> frameUs;
    double gameSeconds = 0.0, wallSeconds = 0.0;
    int wins = 0;
    for (auto _ : state) {
        Engine::Random::Shared().Seed(7);
        EndProbe probe;
        BoardEvents::Add(&probe);
        Engine::World world;
        Engine::GameObject* managerObject = world.CreateGameObject("GameManager");
        // The object stays inactive until the model is set, so the manager is not activated
        // without its level.
        managerObject->SetActive(false);
        GameManager* gm = managerObject->AddComponent<GameManager>();
        auto model = std::make_unique<Game::Domain::GameModel>([] { return Game::Domain::SaveClock::time_point{}; });
        model->GameData().Level = kLevel - 1;
        gm->SetGameModel(std::move(model));
        managerObject->SetActive(true);
        world.CreateGameObject("SoundManager")->AddComponent<SoundManager>();
        MainGameScene::Load(world);
        LevelManager* lm = LevelManager::Instance();
        lm->StartLevel();

        size_t next = 0;
        double waitUntil = -1.0;
        const auto start = std::chrono::steady_clock::now();
        // The cap is 7,200 frames, or 120 game seconds; a run that reaches it undecided adds no
        // win.
        for (int frame = 0; frame < 60 * 120 && probe.Result < 0; ++frame) {
            if (next < kScript.size() && world.Clock().GameTime >= waitUntil && BoardQuery::Settled(*lm)) {
                const int step = kScript[next++];
                if (step < 0) {
                    // A wait read at game time 10.0 holds the next step back until at least 13.0.
                    waitUntil = world.Clock().GameTime + 3.0;
                } else if (CarController* car = lm->Cars()[static_cast<size_t>(step)]; car && car->IsInteractable()) {
                    car->OnTouched();
                }
            }
            const auto t0 = std::chrono::steady_clock::now();
            world.Step(1.f / 60.f);
            frameUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        // This span also covers the taps and settled checks, which the per-frame samples leave
        // out.
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += world.Clock().GameTime;
        wins += probe.Result == 1;
        // The probe lives on this iteration's stack, so it must be unregistered before it goes out
        // of scope.
        BoardEvents::Remove(&probe);
    }
    std::sort(frameUs.begin(), frameUs.end());
    // The index is rounded down: with 1,000 samples, p = 0.5 gives 499.5 and so element 499.
    auto pct = [&frameUs](double p) { return frameUs.empty() ? 0.0 : frameUs[static_cast<size_t>(p * (frameUs.size() - 1))]; };
    state.counters["game_s_per_wall_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0.0;
    state.counters["frame_p50_us"] = pct(0.5);
    state.counters["frame_p99_us"] = pct(0.99);
    state.counters["wins"] = wins;
}
BENCHMARK(BM_ScriptedWinLevel12)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
