// Downloading a 20 MB label (twenty 1 MB bundles) from the backend on loopback into a fresh cache,
// with every byte hashed (SHA-256) and written atomically, while a world steps frames as the game
// does. Targets: at least 100 MB/s of wall time; the main thread's CPU time per frame within 2 ms
// at the 99th percentile (the workers hash and write; the frame only reads counters).
// Reports MB/s and the per-frame CPU time (p50, p99, max) of the main thread.
#include "assets/AddressableManager.h"
#include "assets/ContentBuild.h"
#include "backend/HttpServer.h"
#include "backend/ServiceBackend.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

// Builds a set of random files into content, serves it over HTTP and downloads it through
// AddressableManager while stepping a world. The content must be built before the backend is
// pointed at it, and the server must be running before its address goes into the settings. Each
// iteration has its own world and data directory, while the server and the sample lists last for
// the whole benchmark. This clock counts only the calling thread's CPU time, so work on other
// threads and time spent asleep stay out of the frame figures.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_DownloadLabel20MB(benchmark::State& state) {
    Engine::Log::SetStderrMinLevel(Engine::LogLevel::Warning);
    const auto root = std::filesystem::temp_directory_path() / ("corvane-bench-content-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "src");
    nlohmann::json list = nlohmann::json::array();
    // The fixed seed makes the same bytes on every run, and one continuing stream gives each file
    // different data.
    std::mt19937_64 bytes(7);
    for (int i = 0; i < 20; ++i) {
        std::string data(1'000'000, '\0');
        for (size_t k = 0; k < data.size(); k += 8) {
            const auto v = bytes();
            // The minimum keeps the last copy inside the buffer; 1,000,000 divides by 8, so here
            // even the copy at 999,992 is a full one.
            std::memcpy(data.data() + k, &v, std::min<size_t>(8, data.size() - k));
        }
        const std::string file = "blob" + std::to_string(i);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the build reads it.
        std::ofstream(root / "src" / file, std::ios::binary) << data;
        list.push_back({{"address", "bench." + file}, {"type", "text"}, {"labels", {"bench"}}, {"file", file}});
    }
    std::ofstream(root / "src" / "content.json") << nlohmann::json{{"assets", list}}.dump();
    std::string error;
    if (!Morrow::Addressables::BuildContent(root / "src", root / "out", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Backend::ServiceBackend backend;
    if (!backend.OpenInMemory(Backend::Scenario::EverythingAnswers(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    backend.SetContentDirectory(root / "out");
    Backend::HttpServer server(backend);
    if (!server.Start(0, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> frameCpu;
    double seconds = 0.0;
    std::int64_t downloaded = 0;
    int run = 0;
    for (auto _ : state) {
        Engine::World world;
        Morrow::Addressables::AddressablesSettings settings;
        settings.ContentUrl = server.Url() + "/content";
        // A new directory per iteration (data0, data1 and so on) keeps an earlier download from
        // being found in the cache.
        settings.DataDir = root / ("data" + std::to_string(run++));
        Morrow::Addressables::Addressables::Configure(settings);
        auto* manager = world.CreateGameObject("AddressableManager")->AddComponent<Morrow::Addressables::AddressableManager>();
        // One frame passes before the clock starts, which keeps the manager's first step out of
        // the figures.
        world.Step(1.f / 60.f);
        bool done = false, failed = false;
        const auto start = std::chrono::steady_clock::now();
        // Once progress has reached 1, done stays true whatever a later call reports.
        manager->DownloadRemoteAssets(
            "bench", [&done](float p) { done = done || p >= 1.f; }, [&failed](const std::string&) { failed = true; });
        while (!done && !failed) {
            const double before = ThreadCpuSeconds();
            world.Step(1.f / 60.f);
            frameCpu.push_back((ThreadCpuSeconds() - before) * 1000.0);
            // The sleep adds to the wall time behind MB/s, but hardly to the CPU samples.
            std::this_thread::sleep_for(std::chrono::microseconds(500));  // the rest of a frame (render, vsync)
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failed) {
            state.SkipWithError("the download failed");
            break;
        }
        downloaded += 20'000'000;
        // The configuration and the queue are shared beyond this world, so they are cleared before
        // the next iteration.
        Morrow::Addressables::Addressables::Reset();
        Engine::MainThreadQueue::Shared().Clear();
        std::filesystem::remove_all(settings.DataDir);
    }
    server.Stop();
    std::filesystem::remove_all(root);
    std::sort(frameCpu.begin(), frameCpu.end());
    // With 200 samples, q = 0.5 picks element 100; the clamp keeps q = 1 on the last element.
    auto at = [&](double q) { return frameCpu.empty() ? 0.0 : frameCpu[std::min(frameCpu.size() - 1, static_cast<size_t>(q * frameCpu.size()))]; };
    state.counters["MB_per_s"] = seconds > 0 ? static_cast<double>(downloaded) / 1e6 / seconds : 0.0;
    state.counters["frame_cpu_ms_p50"] = at(0.5);
    state.counters["frame_cpu_ms_p99"] = at(0.99);
    state.counters["frame_cpu_ms_max"] = frameCpu.empty() ? 0.0 : frameCpu.back();
    state.counters["frames"] = static_cast<double>(frameCpu.size());
}
// Real time is used because the main thread's CPU time would miss the workers and the sleeps.
BENCHMARK(BM_DownloadLabel20MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
