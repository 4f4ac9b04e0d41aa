// The service backend's endpoints against their scenario outcomes, in process and over HTTP, and
// the stand-alone server started on a free port.
#include "backend/HttpServer.h"
#include "backend/ServiceBackend.h"
#include "backend/Sqlite.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/JsonFile.h"
#include "platform/HttpTransport.h"
#include "support/BackendRequests.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using nlohmann::json;
using TestSupport::Get;
using TestSupport::As;
using TestSupport::Post;
using TestSupport::ScenarioOf;

// Every test gets a database of its own in memory, so counts start from zero. The scenario is
// taken by value and moved in, so a caller can pass a temporary.
std::unique_ptr<Backend::ServiceBackend> MemoryBackend(Backend::Scenario s = Backend::Scenario::EverythingAnswers()) {
    auto b = std::make_unique<Backend::ServiceBackend>();
    std::string error;
    EXPECT_TRUE(b->OpenInMemory(std::move(s), error)) << error;
    return b;
}

// Events differ only in their seq, so sending the same number again repeats the same body. That
// matters because a known number with a different body is rejected, not acknowledged.
json Batch(const std::string& install, std::initializer_list<int> seqs) {
    json events = json::array();
    for (int s : seqs) events.push_back({{"seq", s}, {"name", "start_level"}, {"params", {{"level", "1"}}}});
    return {{"install_id", install}, {"events", events}};
}

TEST(BackendTest, RemoteConfigurationAnswersWithETagAndCacheLifetimeAndNotModified) {
    auto b = MemoryBackend();
    const Backend::Reply first = b->Handle(Get("/v1/config"));
    ASSERT_EQ(first.Answer.Status, 200);
    EXPECT_EQ(json::parse(first.Answer.Body)["values"]["test"], "hello");
    // The lifetime of 21600 seconds is six hours.
    EXPECT_EQ(first.Answer.Headers.at("Cache-Control"), "max-age=21600");
    const std::string tag = first.Answer.Headers.at("ETag");
    Backend::Request again = Get("/v1/config");
    // Requests built by hand for Handle carry their header names in lower case.
    again.Headers["if-none-match"] = tag;
    const Backend::Reply second = b->Handle(again);
    EXPECT_EQ(second.Answer.Status, 304);
    // A 304 tells the client to keep the copy it has, so it carries no body.
    EXPECT_TRUE(second.Answer.Body.empty());
}

TEST(BackendTest, ScenarioOutcomesOfRemoteConfigurationAndEndpoints) {
    // Never marks a reply that is not to be sent at all. Its status of 504 is visible only in
    // process; over HTTP the client just runs into its own timeout.
    struct Case {
        const char* Scenario;
        const char* Path;
        int Status;
        bool Never;
    };
    // Throttling can be asked for in two ways, as the outcome of the remote configuration or as a
    // fault on the endpoint, and both give 429. The plain failures stay apart: 500 for the error
    // outcome, 503 for the failure rate.
    const Case cases[] = {
        {R"({"remote_config":{"outcome":"throttled"}})", "/v1/config", 429, false},
        {R"({"remote_config":{"outcome":"pending"}})", "/v1/config", 202, false},
        {R"({"remote_config":{"outcome":"error"}})", "/v1/config", 500, false},
        {R"({"endpoints":{"config":{"throttled":true}}})", "/v1/config", 429, false},
        {R"({"endpoints":{"config":{"failure_rate":1.0}}})", "/v1/config", 503, false},
        {R"({"endpoints":{"config":{"never_answer":true}}})", "/v1/config", 504, true},
        {R"({"endpoints":{"health":{"latency_ms":250}}})", "/v1/health", 200, false},
        {R"({})", "/v1/nowhere", 404, false},
    };
    for (const Case& c : cases) {
        // Each case opens a new backend, so no scenario carries over to the next.
        auto b = MemoryBackend(ScenarioOf(c.Scenario));
        const Backend::Reply r = b->Handle(Get(c.Path));
        EXPECT_EQ(r.Answer.Status, c.Status) << c.Scenario;
        EXPECT_EQ(r.Never, c.Never) << c.Scenario;
        if (std::string(c.Scenario).find("latency") != std::string::npos) {
            EXPECT_EQ(r.DelayMs, 250);
        }
    }
}

TEST(BackendTest, BadScenarioNamesTheField) {
    struct Case {
        const char* Text;
        const char* Named;
    };
    // Misspelt keys such as confg and reward are errors, not ignored, because a scenario with an
    // unnoticed typing slip would test nothing. Rates above 1 are refused.
    const Case cases[] = {
        {R"({"endpoints":{"config":{"failure_rate":2}}})", "endpoints.config"},
        {R"({"endpoints":{"confg":{"never_answer":true}}})", "endpoints.confg: no such endpoint"},
        {R"({"ads":{"rewarded":{"outcome":"maybe"}}})", "ads.rewarded.outcome"},
        {R"({"ads":{"reward":{"fill_rate":0}}})", "ads.reward: no such format"},
        {R"({"ads":{"banner":{"fill_rate":1.5}}})", "ads.banner: fill_rate"},
        {R"({"endpoints":{"health":{"latency_ms":"slow"}}})", "endpoints.health.latency_ms"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Backend::Scenario::Parse(json::parse(c.Text), error)) << c.Text;
        EXPECT_NE(error.find(c.Named), std::string::npos) << error;
    }
}

TEST(BackendTest, BadScenarioFileIsRefusedWithItsNameAndNeverWaitedOn) {
    const std::filesystem::path dir = TestSupport::MakeTempDir("scenario-file");
    // The helper returns the path it wrote, so a row of the table below can create its file in
    // place.
    const auto write = [&dir](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    };
    // Opening a FIFO to read normally blocks until something opens it to write, and nothing here
    // does. Loading has to look at the kind of file first or this test would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // Reading this link would never reach an end of file. It also shows that the kind is judged by
    // what a link points to.
    std::filesystem::create_symlink("/dev/zero", dir / "endless.json");
    // The deep file is balanced, so its depth alone is at fault. 1e400 is beyond the largest
    // double, about 1.8e308, and the message must say which member holds it.
    const struct {
        std::filesystem::path File;
        const char* Says;
    } cases[] = {
        {dir / "fifo.json", "fifo.json: cannot read: not a regular file"},
        {dir / "endless.json", "endless.json: cannot read: not a regular file"},
        {dir / "missing.json", "missing.json: file not found"},
        {write("deep.json", std::string(100'000, '[') + std::string(100'000, ']')), "nesting deeper than 64 levels"},
        {write("huge.json", R"({"ads": {"rewarded": {"fill_rate": 1e400}}})"),
         "huge.json: malformed JSON: ads.rewarded.fill_rate: number overflow parsing '1e400'"},
        {write("field.json", R"({"endpoints": {"config": {"failure_rate": 2}}})"), "field.json: endpoints.config"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Backend::Scenario::Load(c.File, error)) << c.File;
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

TEST(BackendTest, EachEventIsStoredOnceHoweverOftenItIsSent) {
    auto b = MemoryBackend();
    // The same batch goes out three times, as from a client that lost the answers. Each time all
    // three numbers are acknowledged, so that the client can stop sending them.
    for (int i = 0; i < 3; ++i) {
        const Backend::Reply r = b->Handle(As(*b, "install-a", Post("/v1/analytics/events", Batch("install-a", {1, 2, 3}))));
        ASSERT_EQ(r.Answer.Status, 200);
        EXPECT_EQ(json::parse(r.Answer.Body)["acknowledged"], json::array({1, 2, 3}));
    }
    // Number 1 from another install is a new event, because an event is known by install and seq
    // together. That makes 3 + 1 = 4 stored.
    b->Handle(As(*b, "install-b", Post("/v1/analytics/events", Batch("install-b", {1}))));
    EXPECT_EQ(b->StoredEventCount(), 4);
    EXPECT_EQ(b->StoredEventCount("install-a", 2), 1);
}

TEST(BackendTest, UntrustedRequestsAreRefusedWithoutHarm) {
    auto b = MemoryBackend();
    // The session belongs to a different install, yet the answer is 400 and not the 403 for
    // another install's events: the malformed id is what gets reported.
    EXPECT_EQ(b->Handle(As(*b, "i", Post("/v1/analytics/events", Batch("a'; DROP TABLE events; --", {1})))).Answer.Status, 400);
    // The body is replaced after the request is built, since Post takes JSON and could not produce
    // broken text.
    Backend::Request garbage = Post("/v1/analytics/events", {});
    garbage.Body = "{not json";
    EXPECT_EQ(b->Handle(As(*b, "i", garbage)).Answer.Status, 400);
    // An event without a usable name is acknowledged as rejected, so it is not sent for ever.
    json bad = {{"install_id", "i"}, {"events", {{{"seq", 5}, {"name", ""}}, {{"name", "no seq"}}}}};
    const json answer = json::parse(b->Handle(As(*b, "i", Post("/v1/analytics/events", bad))).Answer.Body);
    // Number 5 appears in both lists: rejected says it was not stored, acknowledged says not to
    // send it again. The second event has no number, so neither list can name it.
    EXPECT_EQ(answer["rejected"], json::array({5}));
    EXPECT_EQ(answer["acknowledged"], json::array({5}));
    EXPECT_EQ(b->StoredEventCount(), 0);
    EXPECT_EQ(b->Handle(Get("/v1/ads/fill", {{"format", "popup"}, {"unit", "u"}})).Answer.Status, 400);
    // The path exists but takes another method, which gives 405 and not 404.
    EXPECT_EQ(b->Handle(Get("/v1/analytics/events")).Answer.Status, 405);
    // Parameters nested a few hundred thousand deep are refused before anything is parsed or stored
    // (writing them back out would recurse once per level); brackets inside strings do not count.
    for (const char* path : {"/v1/analytics/events", "/v1/auth/anonymous"}) {
        Backend::Request deep = Post(path, {});
        // Every bracket is closed again below, so the body is valid JSON and is refused for its
        // depth, not its syntax. Signing in gets the same body, because it reads JSON from callers
        // too.
        const std::string brackets(300000, '[');
        deep.Body = R"({"install_id": "i", "events": [{"seq": 9, "name": "n", "params": {"p": )" + brackets +
                    std::string(300000, ']') + "}}]}";
        EXPECT_EQ(b->Handle(As(*b, "i", deep)).Answer.Status, 400) << path;
    }
    EXPECT_EQ(b->StoredEventCount(), 0);
    // The object is one level deep and the limit is 2. The escaped quote must not end the string,
    // or the brackets after it would be counted.
    EXPECT_TRUE(Engine::JsonNestingWithin(R"({"a": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"[[["})", 2));
    // Three levels against a limit of 2 are one too many, although the text is balanced.
    EXPECT_FALSE(Engine::JsonNestingWithin("[[[]]]", 2));
}

TEST(BackendTest, SignInFirstOpenCrashAndAdFill) {
    auto b = MemoryBackend(ScenarioOf(R"({"ads":{"rewarded":{"fill_rate":0}, "interstitial":{"revenue_micros":2500,
        "network":"Gull Ads"}}})"));
    const json user1 = json::parse(b->Handle(Post("/v1/auth/anonymous", {{"install_id", "i1"}})).Answer.Body);
    // The second sign-in must carry the first token, because a known install id without its own
    // token is answered with 409.
    Backend::Request again = Post("/v1/auth/anonymous", {{"install_id", "i1"}});
    again.Headers["authorization"] = "Bearer " + user1["token"].get<std::string>();
    const json user2 = json::parse(b->Handle(again).Answer.Body);
    EXPECT_FALSE(user1["user_id"].get<std::string>().empty());
    EXPECT_EQ(user1["user_id"], user2["user_id"]);  // the same install signs in as the same user
    EXPECT_NE(user1["token"], user2["token"]);      // with a new token
    EXPECT_EQ(user1["token"].get<std::string>().size(), 64u);  // 256 random bits

    // The request is built anew on each call, each time with a session for the install. Only the
    // first call may be told that it is the first open.
    const auto firstOpen = [&] { return As(*b, "i2", Post("/v1/attribution/first-open", {{"install_id", "i2"}, {"device_id", "d"}})); };
    EXPECT_TRUE(json::parse(b->Handle(firstOpen()).Answer.Body)["first"]);
    EXPECT_FALSE(json::parse(b->Handle(firstOpen()).Answer.Body)["first"]);

    const json crash = {{"install_id", "i2"}, {"report_id", "r1"}, {"fatal", true}, {"message", "boom"}};
    EXPECT_EQ(b->Handle(As(*b, "i2", Post("/v1/crash", crash))).Answer.Status, 201);
    // A report sent again under the same id gets the same 201, so a client that retries sees
    // success, but it is stored once.
    EXPECT_EQ(b->Handle(As(*b, "i2", Post("/v1/crash", crash))).Answer.Status, 201);
    EXPECT_EQ(b->CrashReportCount(), 1);

    const json fill = json::parse(b->Handle(Get("/v1/ads/fill", {{"format", "interstitial"}, {"unit", "inter-1"}})).Answer.Body);
    EXPECT_TRUE(fill["filled"]);
    EXPECT_EQ(fill["network"], "Gull Ads");
    EXPECT_EQ(fill["revenue_micros"], 2500);
    // A fill rate of 0 for one format leaves the other format filling.
    EXPECT_FALSE(json::parse(b->Handle(Get("/v1/ads/fill", {{"format", "rewarded"}, {"unit", "rw-1"}})).Answer.Body)["filled"]);
}

// Who may do what: a session speaks for its own install and that install's store account only.
TEST(BackendTest, SessionsSpeakOnlyForTheirOwnInstallAndAccount) {
    auto b = MemoryBackend();
    const std::string a = TestSupport::SignIn(*b, "install-a"), other = TestSupport::SignIn(*b, "install-b");
    // A lifetime of zero makes the next token expired as soon as it is issued. It is set back
    // straight after, so only install-c is affected and its later renewal gives a token that
    // lasts.
    b->SetTokenLifetime(std::chrono::seconds(0));
    const std::string expired = TestSupport::SignIn(*b, "install-c");
    b->SetTokenLifetime(std::chrono::hours(24));
    // An empty token leaves the header out, which is not the same as sending an empty one.
    const auto with = [](Backend::Request r, const std::string& token) {
        if (!token.empty()) r.Headers["authorization"] = "Bearer " + token;
        return r;
    };
    // A's account and one of its transactions, and a report of A's.
    const json bought = json::parse(
        b->Handle(with(Post("/v1/store/purchase", {{"account", "account-a"}, {"product_id", "corvane.coins.small"}}), a)).Answer.Body);
    // The confirm case below uses this real transaction id from account-a, so its refusal is about
    // the owner and not about an unknown id.
    const std::string txn = bought["transactions"][0]["id"];
    // The other install gets an account of its own, so its refusals below come from a session that
    // is valid and may use the store, just not for account-a.
    b->Handle(with(Post("/v1/store/purchase", {{"account", "account-b"}, {"product_id", "corvane.coins.small"}}), other));
    ASSERT_EQ(b->Handle(with(Post("/v1/crash", {{"install_id", "install-a"}, {"report_id", "report-a"}}), a)).Answer.Status, 201);
    struct Case {
        const char* Name;
        Backend::Request Request;
        int Status;
    };
    // The codes separate three situations: 401 when no live session is shown, 403 when a live
    // session asks for what belongs to another, and 409 when a sign-in claims a known install
    // without that install's token. The last two rows show that the owner is still let through.
    const Case cases[] = {
        {"no token", Post("/v1/analytics/events", Batch("install-a", {1})), 401},
        {"a token nobody issued", with(Post("/v1/analytics/events", Batch("install-a", {1})), std::string(64, 'f')), 401},
        {"an expired token", with(Post("/v1/analytics/events", Batch("install-c", {1})), expired), 401},
        {"another install's events", with(Post("/v1/analytics/events", Batch("install-a", {1})), other), 403},
        {"another install's crash report", with(Post("/v1/crash", {{"install_id", "install-a"}, {"report_id", "r9"}}), other), 403},
        {"another install's report id", with(Post("/v1/crash", {{"install_id", "install-b"}, {"report_id", "report-a"}}), other), 403},
        {"another install's first open", with(Post("/v1/attribution/first-open", {{"install_id", "install-a"}}), other), 403},
        {"another install's conversion data", with(Get("/v1/attribution/conversion", {{"install_id", "install-a"}}), other), 403},
        {"another account's pending list", with(Get("/v1/store/pending", {{"account", "account-a"}}), other), 403},
        {"another account's restore", with(Post("/v1/store/restore", {{"account", "account-a"}}), other), 403},
        {"a purchase for another account", with(Post("/v1/store/purchase", {{"account", "account-a"}, {"product_id", "corvane.coins.small"}}), other), 403},
        {"another account's transaction", with(Post("/v1/store/confirm", {{"account", "account-b"}, {"transaction_id", txn}}), other), 403},
        {"the store without a token", Get("/v1/store/pending", {{"account", "account-a"}}), 401},
        {"sign-in with a known install id and no token", Post("/v1/auth/anonymous", {{"install_id", "install-a"}}), 409},
        {"sign-in with a known install id and another's token", with(Post("/v1/auth/anonymous", {{"install_id", "install-a"}}), other), 409},
        {"the install's own pending list", with(Get("/v1/store/pending", {{"account", "account-a"}}), a), 200},
        {"the install's own events", with(Post("/v1/analytics/events", Batch("install-a", {1})), a), 200},
    };
    // The second Handle call runs only when the check fails, because GoogleTest evaluates the
    // streamed message only then. Passing cases are therefore handled once.
    for (const Case& c : cases) EXPECT_EQ(b->Handle(c.Request).Answer.Status, c.Status) << c.Name << ": " << b->Handle(c.Request).Answer.Body;
    // The attempt to confirm account-a's transaction from the other account left no trace.
    EXPECT_EQ(b->StoreTransactionCount("confirmed"), 0);

    // A known (install, seq) with another body is rejected, never acknowledged; the first stands.
    json changed = Batch("install-a", {1, 2});
    // Number 1 was stored by the last row of the table above with level "1", so this gives it a
    // different body. Number 2 is new and must be taken although its neighbour in the batch is
    // rejected.
    changed["events"][0]["params"]["level"] = "99";
    const json answer = json::parse(b->Handle(with(Post("/v1/analytics/events", changed), a)).Answer.Body);
    EXPECT_EQ(answer["acknowledged"], json::array({2}));
    EXPECT_EQ(answer["rejected"], json::array({1}));
    EXPECT_EQ(b->StoredEventCount("install-a", 1), 1);

    // The expired token still renews its own install's session (the refresh), and the renewal
    // ends the token before it.
    const std::string renewed = TestSupport::SignIn(*b, "install-c", expired);
    EXPECT_EQ(b->Handle(with(Post("/v1/analytics/events", Batch("install-c", {1})), renewed)).Answer.Status, 200);
    const std::string newer = TestSupport::SignIn(*b, "install-c", renewed);
    // Issuing the newer token ended this one, although its lifetime had not run out. The same
    // batch then succeeds with the newer token, so the token was the only reason for the 401.
    EXPECT_EQ(b->Handle(with(Post("/v1/analytics/events", Batch("install-c", {2})), renewed)).Answer.Status, 401);
    EXPECT_EQ(b->Handle(with(Post("/v1/analytics/events", Batch("install-c", {2})), newer)).Answer.Status, 200);
}

// A database that cannot grow (as on a full disk) says so, which is how the backend names the cause.
TEST(BackendTest, AWriteThatFindsNoRoomIsToldApartFromOtherFailures) {
    Sql::Database db;
    std::string error;
    ASSERT_TRUE(db.OpenMemory(&error)) << error;
    ASSERT_TRUE(db.Exec("CREATE TABLE t (x TEXT)"));
    // A missing table is an ordinary failure, so the flag must stay clear afterwards; otherwise it
    // would only say that something failed.
    EXPECT_FALSE(db.Exec("INSERT INTO nowhere VALUES (1)"));
    EXPECT_FALSE(db.Full());
    // Limiting the number of pages makes SQLite report a full database without filling a real
    // disk.
    ASSERT_TRUE(db.Exec("PRAGMA max_page_count = 3"));
    bool failed = false;
    // Each row is 4000 characters, nearly a whole page at SQLite's default size of 4096 bytes, so
    // three pages run out long before a hundred rows. The loop stops at the first failure, so Full
    // is asked about that statement.
    for (int i = 0; i < 100 && !failed; ++i) failed = !db.Exec("INSERT INTO t VALUES (printf('%.*c', 4000, 'x'))");
    EXPECT_TRUE(failed);
    EXPECT_TRUE(db.Full());
}

// Over HTTP: a real server on a free port and the game's transport, results through the main-thread queue.
class HttpBackendTest : public ::testing::Test {
protected:
    // The order matters: the backend is opened before the server can pass it requests, and the
    // transport comes last because port 0 lets the system choose, so the address is known only
    // once the server has started.
    void Start(const char* scenario) {
        std::string error;
        ASSERT_TRUE(backend.OpenInMemory(ScenarioOf(scenario), error)) << error;
        server = std::make_unique<Backend::HttpServer>(backend);
        ASSERT_TRUE(server->Start(0, error)) << error;
        transport = std::make_unique<Platform::HttpTransport>(server->Url());
    }
    // Turns the asynchronous call into a blocking one. The callback runs from Drain on this
    // thread, so the loop must keep draining; merely waiting would never deliver the result. After
    // ten seconds without one, a default result is returned.
    Platform::HttpResult Send(Platform::HttpRequest r) {
        std::optional<Platform::HttpResult> out;
        transport->Send(std::move(r), [&out](const Platform::HttpResult& res) { out = res; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!out && std::chrono::steady_clock::now() < deadline) {
            Engine::MainThreadQueue::Shared().Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return out.value_or(Platform::HttpResult{});
    }
    // The transport goes first, so the client side is gone before the server stops. The last drain
    // empties the shared queue here, so that nothing left in it runs during a later test.
    void TearDown() override {
        transport.reset();
        if (server) server->Stop();
        Engine::MainThreadQueue::Shared().Drain();
    }
    // Members are destroyed in reverse order, so the backend, declared first, outlives the server
    // that was constructed on it.
    Backend::ServiceBackend backend;
    std::unique_ptr<Backend::HttpServer> server;
    std::unique_ptr<Platform::HttpTransport> transport;
};

TEST_F(HttpBackendTest, ResultsArriveOnlyThroughTheMainThreadQueue) {
    Start("{}");
    bool called = false;
    Platform::HttpRequest r;
    r.Path = "/v1/health";
    transport->Send(r, [&called](const Platform::HttpResult&) { called = true; });
    EXPECT_FALSE(called);
    // The pause gives the worker ample time to finish, so a callback made directly from the worker
    // would be seen by the next check.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(called);  // done on the worker, not yet handed over
    // Only now is the queue drained, with a deadline so that a lost result fails the test instead
    // of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!called && std::chrono::steady_clock::now() < deadline) Engine::MainThreadQueue::Shared().Drain();
    EXPECT_TRUE(called);
}

TEST_F(HttpBackendTest, ETagRoundTripAndNeverAnsweringEndpointTimesOut) {
    // Only the sign-in endpoint is held back, so the configuration requests in the first half are
    // answered as usual.
    Start(R"({"endpoints":{"auth":{"never_answer":true}}})");
    Platform::HttpRequest config;
    config.Path = "/v1/config";
    const Platform::HttpResult first = Send(config);
    ASSERT_EQ(first.Status, 200);
    config.Headers["If-None-Match"] = first.Header("etag");
    // The tag from the first answer is sent back unchanged, which shows that it survives both
    // directions over real HTTP.
    EXPECT_EQ(Send(config).Status, 304);

    Platform::HttpRequest signIn;
    signIn.Method = "POST";
    signIn.Path = "/v1/auth/anonymous";
    signIn.Body = R"({"install_id":"x"})";
    // The request's own limit of 300 ms is what must end the wait.
    signIn.TimeoutMs = 300;
    const auto t0 = std::chrono::steady_clock::now();
    const Platform::HttpResult held = Send(signIn);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(held.Status, 0);
    EXPECT_FALSE(held.Error.empty());
    EXPECT_FALSE(held.Unreachable);  // connected, but no answer in time
    // The bound leaves room for a slow machine but lies well under the ten seconds Send would
    // wait, so passing means that the transport gave up by itself.
    EXPECT_LT(ms, 2500.0);
}

// Each answer is capped while it arrives (no answer past the cap), and a request may take a larger one.
TEST_F(HttpBackendTest, AnswersPastTheCapAreRefusedWhileTheyArrive) {
    Start("{}");
    const auto dir = TestSupport::MakeTempDir("big-answer");
    // Three MiB of spaces before an empty object are still valid JSON, so the answer is large and
    // yet can be parsed.
    std::ofstream(dir / "catalog.json", std::ios::binary) << std::string(3 << 20, ' ') << "{}";
    backend.SetContentDirectory(dir);
    // This transport replaces the one from Start and caps answers at 1 << 20, that is 1048576
    // bytes, a third of the file.
    transport = std::make_unique<Platform::HttpTransport>(server->Url(), 1, std::size_t{1} << 20);
    Platform::HttpRequest r;
    r.Path = "/content/catalog.json";
    const Platform::HttpResult capped = Send(r);
    // A capped answer counts as no answer: the status is 0 even though the server had begun a good
    // one, so a caller cannot mistake part of a body for the whole.
    EXPECT_EQ(capped.Status, 0);
    EXPECT_NE(capped.Error.find("larger than 1048576 bytes"), std::string::npos) << capped.Error;
    // The request's own limit of 4 MiB takes the place of the transport's 1 MiB for this request.
    r.MaxAnswerBytes = std::size_t{4} << 20;
    const Platform::HttpResult taken = Send(r);
    EXPECT_EQ(taken.Status, 200);
    // All of the body arrives: 3145728 spaces and the two braces make 3145730 bytes.
    EXPECT_EQ(taken.Body.size(), (std::size_t{3} << 20) + 2);
    EXPECT_TRUE(taken.Json && taken.Json->is_object());  // parsed on the worker
}

TEST_F(HttpBackendTest, UnreachableServerIsANoAnswerResult) {
    Start("{}");
    // The address is read while the server still runs. Stopping it then leaves a port on which
    // nothing listens, so the connection itself fails.
    const std::string url = server->Url();
    server->Stop();
    transport = std::make_unique<Platform::HttpTransport>(url);
    Platform::HttpRequest r;
    r.Path = "/v1/health";
    r.TimeoutMs = 500;
    const Platform::HttpResult res = Send(r);
    EXPECT_EQ(res.Status, 0);
    EXPECT_FALSE(res.Error.empty());
    // This flag separates a server that could not be reached from one that accepted the connection
    // and stayed silent, as in the timeout test, where it is false.
    EXPECT_TRUE(res.Unreachable);
}

// Reads the first column of the first row as a number. Any failure to open, prepare or step leaves
// -1, which cannot be confused with a count of 0.
int Sql(const std::filesystem::path& db, const char* query) {
    sqlite3* h = nullptr;
    int out = -1;
    if (sqlite3_open(db.c_str(), &h) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, query, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = sqlite3_column_int(s, 0);
        // The statement has to be finalized before the close, which would otherwise refuse because
        // the connection is busy. Finalizing a null statement does nothing.
        sqlite3_finalize(s);
    }
    // SQLite normally hands out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(h);
    return out;
}

TEST(ServicesToolTest, ServesOnAFreePortKeepsEventsAndEndsCleanlyOnSigterm) {
    const auto dir = TestSupport::MakeTempDir("services-tool");
    const auto portFile = dir / "port";
    // The tool runs as a real child process, so that its port file, its signal handling and its
    // exit code can be seen from outside.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string state = (dir / "state").string(), port = portFile.string();
        // The list of arguments must end in a null pointer, and the cast gives it pointer type in
        // a variadic call.
        execl(CORVANE_SERVICES_PATH, "corvane-services", "--port", "0", "--port-file", port.c_str(), "--state",
              state.c_str(), static_cast<char*>(nullptr));
        // Reached only when the program could not be started. _exit leaves at once, without the
        // exit handlers inherited from the test process and without running the rest of the tests
        // a second time in the child.
        _exit(127);
    }
    int port = 0;
    // Waits up to about five seconds, 500 tries of 10 ms. The file may not exist yet or may still
    // be empty, and a failed read counts as port 0, meaning try again.
    for (int i = 0; i < 500 && port == 0; ++i) {
        std::ifstream in(portFile);
        if (!(in >> port)) port = 0;
        if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(port, 0);
    {
        // The block ends the transport before the signal is sent, so no client is left connected
        // while the tool shuts down.
        Platform::HttpTransport transport("http://127.0.0.1:" + std::to_string(port));
        std::optional<int> status;
        Platform::HttpRequest signIn;
        signIn.Method = "POST";
        signIn.Path = "/v1/auth/anonymous";
        signIn.Body = R"({"install_id":"tool-install"})";
        std::string token;
        // An answer without a token yields "-", so the wait below ends and the event request fails
        // visibly; an empty string means that no answer has come yet.
        transport.Send(signIn, [&token](const Platform::HttpResult& res) { token = res.JsonBody().value("token", "-"); });
        for (int i = 0; i < 2000 && token.empty(); ++i) {
            Engine::MainThreadQueue::Shared().Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Platform::HttpRequest r;
        r.Method = "POST";
        r.Path = "/v1/analytics/events";
        r.Headers["Authorization"] = "Bearer " + token;
        r.Body = Batch("tool-install", {1, 2}).dump();
        transport.Send(r, [&status](const Platform::HttpResult& res) { status = res.Status; });
        // The same batch is sent a second time and its result is ignored. The count of 2 read from
        // the database at the end shows that the repeat added nothing.
        transport.Send(r, [](const Platform::HttpResult&) {});
        // Waits for the first status and also until nothing is in flight, so that the repeated
        // batch is finished before the server is told to stop.
        for (int i = 0; i < 2000 && (!status || transport.InFlight() > 0); ++i) {
            Engine::MainThreadQueue::Shared().Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(status.value_or(0), 200);
    }
    kill(pid, SIGTERM);
    int wstatus = 0;
    // Once the child has been waited for, it can no longer write, so the database is read in its
    // final state.
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    // A process killed by the signal would not count as exited, so this holds only if the tool
    // handles SIGTERM and leaves by itself.
    EXPECT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    const auto db = dir / "state" / "analytics.sqlite";
    // The file is opened directly, without the backend, which proves that the events reached the
    // disk and outlived the process.
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM events WHERE install_id = 'tool-install'"), 2);
    // The parameters are stored as compact JSON text without spaces, so they can be compared as a
    // plain string.
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM events WHERE params = '{\"level\":\"1\"}'"), 2);
}

}  // namespace
