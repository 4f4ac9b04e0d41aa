// The backend's store confirming purchases the way the game asks for it: one POST /v1/store/confirm
// per transaction, parsed, checked against its owner and committed to store.sqlite on disk with
// full synchronous commits (WAL). Target: 1,000 confirmations a second on one core. A second
// figure is the whole purchase (signed receipt) plus its confirmation. Runs in a fresh directory
// under $CORVANE_BENCH_DIR (default: the system temporary directory), which decides what fsync costs.
#include "backend/ServiceBackend.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path FreshDir(const char* name) {
    const char* base = std::getenv("CORVANE_BENCH_DIR");
    const auto dir = (base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                     (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

// The bench's session token on the backend it opened last (SignIn).
std::string g_token;

Backend::Request Post(const char* path, const nlohmann::json& body) {
    Backend::Request r;
    r.Method = "POST";
    r.Path = path;
    r.Body = body.dump();
    r.Headers["authorization"] = "Bearer " + g_token;
    return r;
}

void SignIn(Backend::ServiceBackend& backend) {
    Backend::Request r = Post("/v1/auth/anonymous", {{"install_id", "bench-install"}});
    r.Headers.clear();
    const auto j = nlohmann::json::parse(backend.Handle(r).Answer.Body, nullptr, false);
    g_token = j.is_object() ? j.value("token", std::string()) : std::string();
}

std::string Purchase(Backend::ServiceBackend& backend) {
    const auto reply = backend.Handle(Post("/v1/store/purchase", {{"account", "bench-player"}, {"product_id", "corvane.coins.small"}}));
    const auto j = nlohmann::json::parse(reply.Answer.Body, nullptr, false);
    return j.is_object() && j.contains("transactions") && !j["transactions"].empty() ? j["transactions"][0]["id"].get<std::string>()
                                                                                       : std::string();
}

void BM_StoreConfirm(benchmark::State& state) {
    const auto dir = FreshDir("corvane-bench-store");
    Backend::ServiceBackend backend;
    std::string error;
    if (!backend.Open(dir, Backend::Scenario::EverythingAnswers(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SignIn(backend);
    std::vector<std::string> ids;
    size_t next = 0;
    for (auto _ : state) {
        if (next == ids.size()) {
            state.PauseTiming();
            ids.clear();
            next = 0;
            for (int i = 0; i < 500; ++i) ids.push_back(Purchase(backend));
            state.ResumeTiming();
        }
        const auto reply = backend.Handle(Post("/v1/store/confirm", {{"account", "bench-player"}, {"transaction_id", ids[next++]}}));
        if (reply.Answer.Status != 200) state.SkipWithError("confirm refused");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["confirmed"] = static_cast<double>(backend.StoreTransactionCount("confirmed"));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreConfirm)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_StorePurchaseAndConfirm(benchmark::State& state) {
    const auto dir = FreshDir("corvane-bench-store-cycle");
    Backend::ServiceBackend backend;
    std::string error;
    if (!backend.Open(dir, Backend::Scenario::EverythingAnswers(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SignIn(backend);
    for (auto _ : state) {
        const std::string id = Purchase(backend);
        const auto reply = backend.Handle(Post("/v1/store/confirm", {{"account", "bench-player"}, {"transaction_id", id}}));
        if (reply.Answer.Status != 200) state.SkipWithError("confirm refused");
    }
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StorePurchaseAndConfirm)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
