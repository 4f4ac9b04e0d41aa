// The game's pictures are drawn when first shown, so the frame that first shows one pays for it: the
// cost of one passenger picture (the line shows a few poses of the level's colours) and of the other
// pictures (icons, panels, grounds, backgrounds), each drawn on its own, and of drawing all of them at
// once as the art tool does.
#include "app/Art/SpriteArt.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

void BM_PassengerPictureOnDemand(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine::ImageRegistry registry;
        Art::RegisterAll(registry);
        state.ResumeTiming();
        const auto color = static_cast<ColorType>(i % ColorTypeCount);
        const auto pose = i % 12;
        ++i;
        benchmark::DoNotOptimize(registry.Find(Art::PassengerSpriteName(
            color, static_cast<CustomerState>(pose / 4), static_cast<CustomerFacingDirection>(pose % 4))));
    }
}
BENCHMARK(BM_PassengerPictureOnDemand)->Unit(benchmark::kMillisecond);

// Every picture that is not a passenger, one after the other; per_picture_ms is their mean.
void BM_OtherPicturesOnDemand(benchmark::State& state) {
    std::size_t pictures = 0;
    double ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine::ImageRegistry registry;
        Art::RegisterAll(registry);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& name : registry.Names()) {
            if (name.rfind("Customer_", 0) == 0) continue;
            benchmark::DoNotOptimize(registry.Find(name));
            ++pictures;
        }
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["per_picture_ms"] = pictures ? ms / static_cast<double>(pictures) : 0.0;
}
BENCHMARK(BM_OtherPicturesOnDemand)->Unit(benchmark::kMillisecond);

void BM_EveryPictureAtOnce(benchmark::State& state) {
    for (auto _ : state) {
        Engine::ImageRegistry registry;
        Art::MakeAll(registry);
        benchmark::DoNotOptimize(registry.All().size());
    }
}
BENCHMARK(BM_EveryPictureAtOnce)->Unit(benchmark::kMillisecond);

}  // namespace
