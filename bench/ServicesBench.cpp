// The service backend's analytics ingest: batches of 50 events, each batch one request the way the
// game sends it (JSON body, parsed, stored once per (install id, sequence) in SQLite on disk with
// full synchronous commits). Target: 5,000 events/s on one core; memory flat over 100,000 events.
#include "backend/ServiceBackend.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

long ResidentKiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string BatchBody(std::int64_t firstSeq) {
    nlohmann::json events = nlohmann::json::array();
    for (int i = 0; i < 50; ++i)
        events.push_back({{"seq", firstSeq + i},
                          {"name", "powerup_sort"},
                          {"params", {{"level", "12"}, {"game_id", "3"}, {"percent_customer_left", "41.5"}, {"type", "coin"}}}});
    return nlohmann::json{{"install_id", "bench-install"}, {"events", events}}.dump();
}

void BM_AnalyticsIngest(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("corvane-bench-services-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    Backend::ServiceBackend backend;
    std::string error;
    if (!backend.Open(dir, Backend::Scenario::EverythingAnswers(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Backend::Request signIn;
    signIn.Method = "POST";
    signIn.Path = "/v1/auth/anonymous";
    signIn.Body = R"({"install_id":"bench-install"})";
    const auto session = nlohmann::json::parse(backend.Handle(signIn).Answer.Body, nullptr, false);
    Backend::Request request;
    request.Method = "POST";
    request.Path = "/v1/analytics/events";
    request.Headers["authorization"] = "Bearer " + session.value("token", std::string());
    std::int64_t seq = 1;
    long rssAt10k = 0;
    for (auto _ : state) {
        request.Body = BatchBody(seq);
        const Backend::Reply reply = backend.Handle(request);
        if (reply.Answer.Status != 200) state.SkipWithError("batch refused");
        seq += 50;
        if (seq == 10001) rssAt10k = ResidentKiB();
    }
    state.SetItemsProcessed(state.iterations() * 50);
    state.counters["events"] = static_cast<double>(seq - 1);
    state.counters["rss_growth_after_10k_KiB"] = rssAt10k > 0 ? static_cast<double>(ResidentKiB() - rssAt10k) : 0.0;
    state.counters["stored"] = static_cast<double>(backend.StoredEventCount());
    std::filesystem::remove_all(dir);
}
// 2,000 batches: 100,000 events in one run.
BENCHMARK(BM_AnalyticsIngest)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
