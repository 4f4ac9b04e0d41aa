// The durable analytics queue: exactly-once records across a kill between enqueue and
// acknowledgement, across an offline session, events held until released, and sequence numbers
// that belong to the install.
#include "monetization/AnalyticsQueue.h"
#include "tests/monetization/ServiceFixture.h"

#include <sqlite3.h>

namespace {

using Morrow::Firebase::AnalyticsQueue;
using TestSupport::ServiceFixture;

class AnalyticsQueueTest : public ServiceFixture {
protected:
    std::shared_ptr<AnalyticsQueue> OpenQueue(AnalyticsQueue::Options options = {}) {
        auto q = AnalyticsQueue::Create(options);
        std::string error;
        EXPECT_TRUE(q->Open(dataDir / AnalyticsQueue::FileName, error)) << error;
        return q;
    }
    void Pump(AnalyticsQueue& q, int frames) {
        for (int i = 0; i < frames; ++i) {
            q.Pump(world.World().Clock().UnscaledTime);
            world.Frame();
        }
    }
};

TEST_F(AnalyticsQueueTest, KillBetweenSendAndAcknowledgementStoresEachEventOnce) {
    InProcess();
    std::string install;
    {
        auto q = OpenQueue();
        install = q->InstallId();
        for (int i = 0; i < 7; ++i) q->Enqueue("start_level", {{"level", std::to_string(i + 1)}});
        q->Pump(0.0);  // the batch reaches the backend ...
        EXPECT_TRUE(q->InFlight());
    }  // ... and the process dies before the acknowledgement is handled
    world.Frames(2);
    EXPECT_EQ(backend->StoredEventCount(), 7);

    auto again = OpenQueue();
    EXPECT_EQ(again->InstallId(), install);
    EXPECT_EQ(again->Pending(), 7);  // not acknowledged: sent again
    Pump(*again, 3);
    EXPECT_EQ(again->Pending(), 0);
    EXPECT_EQ(backend->StoredEventCount(), 7);
    for (int seq = 1; seq <= 7; ++seq) EXPECT_EQ(backend->StoredEventCount(install, seq), 1) << seq;
}

// Held events survive a kill, are never sent while held, keep the first events of their key and go
// into the queue once, in their order, when released; discarded ones never go.
TEST_F(AnalyticsQueueTest, HeldEventsWaitAcrossAKillAndAreSentOnceWhenReleased) {
    InProcess();
    std::string install;
    {
        auto q = OpenQueue();
        install = q->InstallId();
        q->Enqueue("start_level", {{"level", "1"}});
        ASSERT_TRUE(q->Hold("purchase:a", {{"iap", {{"price", "(0.99 USD)"}}}, {"af_purchase", {{"af_revenue", "0.99"}}}}));
        ASSERT_TRUE(q->Hold("purchase:a", {{"iap", {{"price", "other"}}}}));
        ASSERT_TRUE(q->Hold("purchase:b", {{"iap", {{"price", "(1.99 USD)"}}}}));
        EXPECT_EQ(q->Pending(), 1) << "held events are not waiting to be sent";
        Pump(*q, 3);
    }  // killed with both held
    auto again = OpenQueue();
    EXPECT_EQ(again->HeldKeys(), (std::vector<std::string>{"purchase:a", "purchase:b"}));
    again->Discard("purchase:b");
    const auto released = again->Release("purchase:a");
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0].Name, "iap");
    EXPECT_EQ(released[0].Params, (Platform::AnalyticsParams{{"price", std::string("(0.99 USD)")}})) << "the first events stay";
    EXPECT_EQ(released[1].Name, "af_purchase");
    EXPECT_TRUE(again->Release("purchase:a").empty()) << "released once";
    EXPECT_TRUE(again->HeldKeys().empty());
    Pump(*again, 3);
    EXPECT_EQ(backend->StoredEventCount(), 3);
    EXPECT_EQ(backend->StoredEventCount(install, 2), 1);
    EXPECT_EQ(backend->StoredEventCount(install, 3), 1);
    EXPECT_EQ(again->NextSeq(), 4);
}

TEST_F(AnalyticsQueueTest, OfflineSessionIsDeliveredByTheNextSessionAndSequenceKeepsRising) {
    auto& transport = InProcess();
    transport.SetReachable(false);
    {
        auto q = OpenQueue();
        q->Enqueue("start_level", {{"level", "1"}});
        q->Enqueue("finish_level", {{"level", "1"}, {"result", "win"}});
        Pump(*q, 30);
        EXPECT_EQ(q->Pending(), 2);  // kept while the backend cannot be reached
        EXPECT_FALSE(q->Flush(0.2));
    }
    transport.SetReachable(true);
    auto next = OpenQueue();
    EXPECT_EQ(next->Enqueue("start_level", {{"level", "2"}}), 3);  // the install's numbering goes on
    Pump(*next, 3);
    EXPECT_EQ(next->Pending(), 0);
    EXPECT_EQ(backend->StoredEventCount(), 3);
}

// Sessions follow the wall clock across runs: an event more than the time-out after the previous
// one opens the next session, a clock set back continues it; the user id rides every batch.
TEST_F(AnalyticsQueueTest, SessionsEndAfterTheTimeOutAcrossRunsAndEventsCarryTheUserId) {
    InProcess();
    std::int64_t wallMs = 1'800'000'000'000;
    AnalyticsQueue::Options options;
    options.WallClockMs = [&] { return wallMs; };
    constexpr std::int64_t minute = 60'000;
    std::string install;
    {
        auto q = OpenQueue(options);
        install = q->InstallId();
        q->SetUserId("guid_device");
        q->Enqueue("e1", {});                           // session 1
        wallMs += 29 * minute, q->Enqueue("e2", {});    // within 30 minutes: still 1
        wallMs += 31 * minute, q->Enqueue("e3", {});    // idle for longer: 2
    }
    auto q = OpenQueue(options);  // a later run goes on from what the file keeps
    EXPECT_EQ(q->UserId(), "guid_device");
    wallMs += 5 * minute, q->Enqueue("e4", {});          // 2
    wallMs -= 120 * minute, q->Enqueue("e5", {});        // clock set back: 2
    wallMs += 200 * minute, q->Enqueue("e6", {});        // 3
    Pump(*q, 3);
    ASSERT_EQ(q->Pending(), 0);
    const std::int64_t sessions[] = {1, 1, 2, 2, 2, 3};
    for (int seq = 1; seq <= 6; ++seq) {
        const auto [user, session] = backend->StoredEventContext(install, seq);
        EXPECT_EQ(user, "guid_device") << seq;
        EXPECT_EQ(session, sessions[seq - 1]) << seq;
    }
}

TEST_F(AnalyticsQueueTest, FailedSendsBackOffAndTheServersRetryAfterIsHonoured) {
    InProcess(R"({"endpoints":{"analytics":{"throttled":true}}})");
    auto q = OpenQueue();
    q->Enqueue("start_level", {});
    Pump(*q, 2);
    EXPECT_EQ(q->Pending(), 1);
    backend->SetScenario(Backend::Scenario::EverythingAnswers());
    world.Seconds(60.0);
    Pump(*q, 2);
    EXPECT_EQ(q->Pending(), 1);  // Retry-After 3600 s, capped at five minutes, has not passed
    world.Seconds(241.0);
    Pump(*q, 3);
    EXPECT_EQ(q->Pending(), 0);
}

TEST_F(AnalyticsQueueTest, FullQueueDropsTheOldestAndCountsThem) {
    auto& transport = InProcess();
    transport.SetReachable(false);
    AnalyticsQueue::Options small;
    small.Cap = 5;
    {
        auto q = OpenQueue(small);
        for (int i = 0; i < 8; ++i) q->Enqueue("e" + std::to_string(i), {});
        EXPECT_EQ(q->Pending(), 5);
        EXPECT_EQ(q->Dropped(), 3);
    }
    transport.SetReachable(true);
    auto q = OpenQueue(small);
    EXPECT_EQ(q->Dropped(), 3);  // the count is kept with the queue
    Pump(*q, 3);
    EXPECT_EQ(backend->StoredEventCount(), 5);
    EXPECT_EQ(backend->StoredEventCount(q->InstallId(), 1), 0);
    EXPECT_EQ(backend->StoredEventCount(q->InstallId(), 8), 1);
}

TEST_F(AnalyticsQueueTest, ExitFlushSendsEverythingOverHttpWithinItsTime) {
    OverHttp();
    auto q = OpenQueue();
    for (int i = 0; i < 120; ++i) q->Enqueue("powerup_sort", {{"level", "3"}, {"percent_customer_left", 42.5}});
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(q->Flush(1.0));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.5);
    EXPECT_EQ(backend->StoredEventCount(), 120);
}

// The queue is a file of the data folder: a row whose parameters were damaged still sends its
// event, without them, rather than a value nested too deep to write out again.
TEST_F(AnalyticsQueueTest, ARowWithDamagedParametersIsSentWithoutThem) {
    InProcess();
    {
        auto q = OpenQueue();
        q->Enqueue("start_level", {{"level", "1"}});
        q->Enqueue("finish_level", {{"level", "1"}, {"result", "win"}});
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir / AnalyticsQueue::FileName).c_str(), &db), SQLITE_OK);
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE queue SET params = ?", -1, &update, nullptr), SQLITE_OK);
    sqlite3_bind_text(update, 1, deep.c_str(), static_cast<int>(deep.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    sqlite3_finalize(update);
    sqlite3_close(db);

    auto q = OpenQueue();
    EXPECT_EQ(q->Pending(), 2);
    Pump(*q, 3);
    EXPECT_EQ(q->Pending(), 0);
    EXPECT_EQ(backend->StoredEventCount(), 2);
}

TEST_F(AnalyticsQueueTest, AFileThatIsNotADatabaseIsReportedWithItsName) {
    const auto file = dataDir / AnalyticsQueue::FileName;
    ASSERT_TRUE(Engine::Storage::WriteFileAtomically(file, std::string(4096, 'x')));
    auto q = AnalyticsQueue::Create();
    std::string error;
    EXPECT_FALSE(q->Open(file, error));
    EXPECT_NE(error.find(AnalyticsQueue::FileName), std::string::npos) << error;
    EXPECT_EQ(q->Enqueue("start_level", {}), 0);
}

}  // namespace
