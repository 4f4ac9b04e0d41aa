// The analytics, sign-in and remote-configuration wrapper against a real backend on a free port.
#include "engine/Log.h"
#include "engine/Settings.h"
#include "monetization/ConfigManager.h"
#include "monetization/FirebaseManager.h"
#include "monetization/RemoteConfig.h"
#include "platform/ServiceSession.h"
#include "tests/monetization/ServiceFixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace Morrow::Firebase;
using TestSupport::ServiceFixture;

// One table drives the readers over the same stored text. Text that does not fit a reader gives
// that reader's fallback, false or zero, and the stored string is still returned as it was set.
TEST(RemoteConfigValueTest, ReadersNeverThrowAndNumbersAreTakenWhole) {
    struct Case {
        const char* Text;
        // No value here means the text is neither a true word nor a false word. BooleanValue folds
        // that into false, so only TryBooleanValue can tell "maybe" from "off".
        std::optional<bool> Bool;
        double Double;
        long long Integer;
    };
    // Empty text counts as a false word, not as an unknown one. A number has to fill the whole
    // text and fit its type: "3.5" is 3.5 as a double but 0 as an integer, "007" is 7, and "1e400"
    // is beyond the range of a double, so it reads as 0.
    const Case cases[] = {
        {"yes", true, 0.0, 0},  {"ON", true, 0.0, 0},   {"1", true, 1.0, 1},     {"off", false, 0.0, 0},
        {"", false, 0.0, 0},    {"F", false, 0.0, 0},   {"maybe", std::nullopt, 0.0, 0},
        {"3.5", std::nullopt, 3.5, 0}, {"42", std::nullopt, 42.0, 42}, {"007", std::nullopt, 7.0, 7},
        {"nan", std::nullopt, 0.0, 0}, {"1e400", std::nullopt, 0.0, 0},
    };
    for (const Case& c : cases) {
        RemoteConfigValue v;
        v.SetStringValue(c.Text);
        EXPECT_EQ(v.TryBooleanValue(), c.Bool) << c.Text;
        EXPECT_EQ(v.BooleanValue(), c.Bool.value_or(false)) << c.Text;
        // The "nan" row expects 0.0. A real NaN coming out of the reader would fail here, since
        // NaN compares unequal to everything.
        EXPECT_DOUBLE_EQ(v.DoubleValue(), c.Double) << c.Text;
        EXPECT_EQ(v.IntegerValue(), c.Integer) << c.Text;
        EXPECT_EQ(v.StringValue(), c.Text);  // digits-only text comes back unchanged
    }
    RemoteConfigValue n;
    // A number is stored as four raw bytes with the lowest first, so 0x01020304 becomes 4, 3, 2,
    // 1. It does not go through the text form that SetStringValue uses.
    n.SetNumber(0x01020304);
    EXPECT_EQ(n.Data, (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

// Adds a recorder to the service fixture: managers made by Create report into the two members
// below, and the tests wait on those while they step frames.
class FirebaseManagerTest : public ServiceFixture {
protected:
    // Returns the manager without calling Init, so a test can still add callbacks or queue work
    // first. A test chooses its backend before this call.
    FirebaseManager* Create() {
        auto* fm = world.World().CreateGameObject("FirebaseManager")->AddComponent<FirebaseManager>();
        // Short enough that a request which is never answered ends well within the ten seconds
        // RunUntil allows by default.
        fm->RequestTimeoutMs = 400;
        fm->OnInitSuccessCallbacks.push_back([this] { ++initSuccess; });
        fm->OnFetchValuesSuccessCallbacks.push_back([this] { fetched.push_back("success"); });
        fm->OnFetchValuesFailCallbacks.push_back([this](RemoteConfigFetchFailReason r) {
            // Reasons other than Throttled and Pending are recorded as "error", so a time-out and
            // an unreachable backend look the same in this list.
            fetched.push_back(r == RemoteConfigFetchFailReason::Throttled ? "throttled"
                              : r == RemoteConfigFetchFailReason::Pending ? "pending"
                                                                           : "error");
        });
        return fm;
    }
    // Both members add up over all managers a test creates. A test that makes a second one has to
    // reset them, or its next wait ends at once on the old count.
    int initSuccess = 0;
    std::vector<std::string> fetched;
};

TEST_F(FirebaseManagerTest, RemoteValuesAreActivatedBeforeSuccessAndEachReadIsItsOwn) {
    // The flag holds a word that is no boolean, to show that a value which is present but
    // unreadable gives false.
    OverTool(R"({"remote_config":{"values":{"test":"from the backend","test_number":"12","flag":"maybe"}}})");
    FirebaseManager* fm = Create();
    std::string valueWhenAnnounced;
    // Reads the value inside the success callback itself. Had the values been activated only after
    // the announcement, this would catch the default text.
    fm->OnFetchValuesSuccessCallbacks.push_back([&] { valueWhenAnnounced = fm->GetRemoteConfigValue("test").StringValue(); });
    EXPECT_EQ(fm->GetRemoteConfigValue("test").StringValue(), "default text");  // the resource's default
    fm->Init();
    fm->Init();  // a second Init while the first is pending starts nothing
    ASSERT_TRUE(RunUntil([&] { return initSuccess > 0; }));
    // A second initialisation or fetch would need some frames to report, so a few pass before the
    // counts are checked.
    world.Frames(3);
    EXPECT_EQ(initSuccess, 1);
    EXPECT_EQ(fetched, std::vector<std::string>{"success"});
    EXPECT_EQ(valueWhenAnnounced, "from the backend");
    EXPECT_TRUE(fm->IsFetchRemoteConfigFinish());
    // Both values are held at once on purpose. If reads shared one object, the second read would
    // change what the first one returns.
    const RemoteConfigValue a = fm->GetRemoteConfigValue("test");
    const RemoteConfigValue b = fm->GetRemoteConfigValue("test_number");
    EXPECT_EQ(a.StringValue(), "from the backend");
    EXPECT_EQ(b.StringValue(), "12");
    EXPECT_FALSE(fm->GetRemoteConfigValue("flag").BooleanValue());
    // A key found neither in the backend's values nor in the defaults gives an empty value, not an
    // error.
    EXPECT_EQ(fm->GetRemoteConfigValue("missing").StringValue(), "");
}

// Against corvane-services itself, started by the test on a free port and ended with SIGTERM.
TEST_F(FirebaseManagerTest, FetchOutcomesOfTheBackendReachTheCallbacksAndInitStillSucceeds) {
    struct Case {
        const char* Scenario;
        const char* Outcome;
    };
    // The last scenario leaves the configuration request open, so the manager's own 400 ms limit
    // ends it, and that counts as an error. In all four cases initialisation must still succeed.
    const Case cases[] = {
        {R"({"remote_config":{"outcome":"throttled"}})", "throttled"},
        {R"({"remote_config":{"outcome":"pending"}})", "pending"},
        {R"({"remote_config":{"outcome":"error"}})", "error"},
        {R"({"endpoints":{"config":{"never_answer":true}}})", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scenario);
        // Each case starts a new process. The fixture remembers one process id, so StopTool at the
        // end of the loop has to run before the next start.
        OverTool(c.Scenario);
        FirebaseManager* fm = Create();
        fm->Init();
        ASSERT_TRUE(RunUntil([&] { return initSuccess > 0; }));
        // Comparing the whole list also proves that no second callback followed the first, such as
        // a success after a failure.
        EXPECT_EQ(fetched, std::vector<std::string>{c.Outcome});
        EXPECT_TRUE(fm->IsFetchRemoteConfigFinish());  // the backend was reached: the fetch is over
        EXPECT_EQ(fm->GetRemoteConfigValue("test").StringValue(), "default text");
        // The manager goes before its backend does, and the frame in between lets the world finish
        // with it before the next case creates its own.
        world.World().Destroy(&fm->GetGameObject());
        world.Frame();
        // StopTool gives 0 only for a normal exit with status 0. A process killed by the signal
        // itself would give 128 + 15 = 143, and -1 would mean that none was running.
        EXPECT_EQ(StopTool(), 0);  // a clean end, held requests released
        // Without this reset the next case's wait would end immediately, before its own fetch had
        // any outcome.
        initSuccess = 0;
        fetched.clear();
    }
}

TEST_F(FirebaseManagerTest, CacheOfSixHoursAndTheETagSpareTheBackend) {
    // The backend runs inside the test process here, because its scenario has to change between
    // sessions while its state and port stay the same.
    OverHttp(R"({"remote_config":{"values":{"test":"first"}}})");
    {
        // The first session fetches and then ends with this block. What the second one can still
        // know comes from the cache file in the data directory.
        FirebaseManager* fm = Create();
        fm->Init();
        ASSERT_TRUE(RunUntil([&] { return initSuccess > 0; }));
        world.World().Destroy(&fm->GetGameObject());
        world.Frame();
    }
    // A later session within six hours: the cached values, even while the backend throttles.
    backend->SetScenario(TestSupport::ScenarioOf(R"({"remote_config":{"outcome":"throttled"}})"));
    initSuccess = 0;
    fetched.clear();
    FirebaseManager* fm = Create();
    fm->Init();
    ASSERT_TRUE(RunUntil([&] { return initSuccess > 0; }));
    // A request sent now would have been answered with "throttled", so a success shows that the
    // cache was used.
    EXPECT_EQ(fetched, std::vector<std::string>{"success"});
    EXPECT_EQ(fm->GetRemoteConfigValue("test").StringValue(), "first");

    // Older than six hours: fetched again with the ETag; "not modified" keeps the values.
    RemoteConfig config;
    // The cache is read without a manager, because Fetch takes the current time as an argument and
    // the test can then choose it.
    config.LoadCache(dataDir / RemoteConfig::CacheFileName);
    // The values are the same as in the first session, so the stored ETag can still match.
    backend->SetScenario(TestSupport::ScenarioOf(R"({"remote_config":{"values":{"test":"first"}}})"));
    std::optional<RemoteConfig::Outcome> outcome;
    // Passing a time one second beyond the cache's age makes it stale without any waiting.
    config.Fetch(config.FetchedAt() + RemoteConfig::CacheSeconds + 1.0, 1000, [&](RemoteConfig::Outcome o) { outcome = o; });
    ASSERT_TRUE(RunUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, RemoteConfig::Outcome::Success);
    EXPECT_EQ(config.Get("test").StringValue(), "first");
    EXPECT_GT(config.FetchedAt(), 0.0);
}

// A damaged cache is only a cache: it is ignored with its reason, and the next fetch replaces it.
TEST(RemoteConfigCache, DamagedCacheIsIgnoredWithItsReason) {
    const std::filesystem::path dir = TestSupport::MakeTempDir("remote-config-cache");
    const std::filesystem::path file = dir / RemoteConfig::CacheFileName;
    // The brackets are balanced, so only the depth limit can refuse the first file. The second
    // holds a number too large for a double and the third lacks a field. The last is a named pipe:
    // opening one for reading can block until a writer comes, so the file's type has to be checked
    // before it is read.
    const struct {
        std::function<void()> Make;
        const char* Says;
    } cases[] = {
        {[&] { std::ofstream(file) << std::string(100'000, '[') + std::string(100'000, ']'); },
         "nesting deeper than 64 levels"},
        {[&] { std::ofstream(file) << R"({"values": {"test": "x"}, "etag": "e", "fetched_at": 1e400})"; },
         "fetched_at: number overflow parsing '1e400'"},
        {[&] { std::ofstream(file) << R"({"values": {"test": "x"}, "etag": "e"})"; },
         "expected values, etag and fetched_at"},
        {[&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        // Clears the previous case's file. mkfifo fails when the path already exists.
        std::filesystem::remove(file);
        c.Make();
        // Made anew for each case and before the load, so a warning from an earlier case cannot
        // satisfy this one.
        const Engine::LogCapture log;
        RemoteConfig config;
        config.LoadCache(file);
        // Two of the files contain a readable values map. Nothing of it may be used, since a
        // damaged file is refused as a whole.
        EXPECT_FALSE(config.HasActiveValues());
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, c.Says)) << c.Says;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(FirebaseManagerTest, SignInAndQueuedActionsRunOnceAfterInit) {
    // The delay keeps initialisation unfinished while the actions and the sign-in below are
    // queued.
    OverHttp(R"({"endpoints":{"config":{"latency_ms":50}}})");
    FirebaseManager* fm = Create();
    int runs = 0, signedIn = 0;
    fm->OnLoginSuccessCallbacks.push_back([&] { ++signedIn; });
    // Two actions under the same name count as one, hence a single run in the end. The test does
    // not call Init itself.
    fm->CheckInitAndExecute("count", [&] { ++runs; });
    fm->CheckInitAndExecute("count", [&] { ++runs; });
    fm->LoginByAnonymous();
    ASSERT_TRUE(RunUntil([&] { return signedIn > 0; }));
    // Gives a duplicate run time to show before the count is checked.
    world.Frames(2);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(fm->IgLoggedIn());
    const std::string user = fm->GetUserID();
    fm->Logout();
    fm->LoginByAnonymous();
    ASSERT_TRUE(RunUntil([&] { return signedIn > 1; }));
    EXPECT_EQ(fm->GetUserID(), user);  // the same install signs in as the same user
    std::vector<FirebaseLoginFailReason> fails;
    fm->OnLoginFailCallbacks.push_back([&](FirebaseLoginFailReason r) { fails.push_back(r); });
    // An empty token is refused within the call, before any request, so the result is checked
    // without stepping a frame.
    fm->LoginByFacebook("");
    EXPECT_EQ(fails, std::vector<FirebaseLoginFailReason>{FirebaseLoginFailReason::AccessTokenNULL});
    // The Facebook sign-in leads to another user than the anonymous one, which is what the last
    // check compares.
    fm->LoginByFacebook("a-token");
    ASSERT_TRUE(RunUntil([&] { return signedIn > 2; }));
    EXPECT_NE(fm->GetUserID(), user);
}

// The backend ends the game's session once: the next batch is refused, the session is renewed
// with the token the game kept, the batch goes again, and every event is stored once.
TEST_F(FirebaseManagerTest, ARefusedTokenIsRenewedAndNoEventIsLost) {
    OverHttp();
    // The session is shared by the whole process, so a token left by an earlier test would
    // otherwise be offered to this test's new backend.
    Platform::ServiceSession::Shared().Reset();
    FirebaseManager* fm = Create();
    fm->Init();
    // The queue is dereferenced below, so the wait covers it as well as the success callback.
    ASSERT_TRUE(RunUntil([&] { return initSuccess > 0 && fm->Queue(); }));
    for (int i = 0; i < 3; ++i) FirebaseManager::EventStartLevel(std::to_string(i), "1");
    fm->Queue()->SendSoon();
    ASSERT_TRUE(RunUntil([&] { return backend->StoredEventCount() == 3; }));
    const std::string token = Platform::ServiceSession::Shared().Token();
    EXPECT_EQ(token.size(), 64u);
    // Only the difference matters: exactly one more sign-in is expected after the expiry, whatever
    // the count is now.
    const int signIns = Platform::ServiceSession::Shared().SignIns();

    // The game is not told. It finds out when the next batch is refused.
    backend->ExpireSessions();
    for (int i = 3; i < 6; ++i) FirebaseManager::EventStartLevel(std::to_string(i), "1");
    fm->Queue()->SendSoon();
    // The queue becomes empty only once the refused batch has been sent again and accepted.
    ASSERT_TRUE(RunUntil([&] { return fm->Queue()->Pending() == 0; }));
    EXPECT_EQ(backend->StoredEventCount(), 6);
    EXPECT_EQ(Platform::ServiceSession::Shared().SignIns(), signIns + 1);
    EXPECT_NE(Platform::ServiceSession::Shared().Token(), token);
    // A total of six could also come from one lost event and one stored twice, so each sequence
    // number is checked by itself. They start at 1 and go on across the renewal: 1 to 3 before it,
    // 4 to 6 after.
    for (std::int64_t seq = 1; seq <= 6; ++seq) EXPECT_EQ(backend->StoredEventCount(fm->Queue()->InstallId(), seq), 1) << seq;

    // The token is kept where only the player may read it.
    struct stat st {};
    ASSERT_EQ(::stat((dataDir / Platform::ServiceSession::FileName).c_str(), &st), 0);
    // The mode also carries the file's type, so the mask keeps the permission bits alone. 0600 is
    // read and write for the owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A lost token (the install id is known to the backend, the session file is gone) takes over
// nothing: the game is refused, makes a new install id, and its events go under that.
TEST_F(FirebaseManagerTest, AnInstallIdWithoutItsTokenSignsInAsANewInstall) {
    OverHttp();
    Platform::ServiceSession::Shared().Reset();
    FirebaseManager* fm = Create();
    fm->Init();
    ASSERT_TRUE(RunUntil([&] { return initSuccess > 0 && fm->Queue(); }));
    // Taken before any event is sent, while the queue still has its original id.
    const std::string first = fm->Queue()->InstallId();
    // Someone else signed in under this install id first.
    TestSupport::SignIn(*backend, first);
    FirebaseManager::EventStartLevel("1", "1");
    fm->Queue()->SendSoon();
    // This takes in the refusal, the change of id and the second attempt, all started by the one
    // SendSoon.
    ASSERT_TRUE(RunUntil([&] { return fm->Queue()->Pending() == 0; }));
    EXPECT_NE(fm->Queue()->InstallId(), first);
    EXPECT_EQ(backend->StoredEventCount(first, 1), 0);
    // The event is number 1 under the new id, and nothing was stored under the old one.
    EXPECT_EQ(backend->StoredEventCount(fm->Queue()->InstallId(), 1), 1);
}

TEST_F(FirebaseManagerTest, OfflineEventsAreQueuedNotDroppedAndUserIdIsStable) {
    // The reference stays valid because the services hold the transport, so the test can cut and
    // restore the connection while the manager runs.
    auto& transport = InProcess();
    transport.SetReachable(false);
    FirebaseManager* fm = Create();
    fm->Init();
    // Being offline does not fail initialisation. It shows only in the fetch outcome and in the
    // unfinished fetch below.
    ASSERT_TRUE(RunUntil([&] { return initSuccess > 0; }));
    EXPECT_EQ(fetched, std::vector<std::string>{"error"});
    EXPECT_FALSE(fm->IsFetchRemoteConfigFinish());  // offline: no fetch took place
    EXPECT_EQ(fm->GetRemoteConfigValue("test").StringValue(), "default text");
    FirebaseManager::EventStartLevel("3", "1");
    FirebaseManager::EventFinishLevel("3", "1", "win");
    // Gives the queue a chance to try, and to lose, the two events before they are counted.
    world.Frames(5);
    ASSERT_NE(fm->Queue(), nullptr);
    EXPECT_EQ(fm->Queue()->Pending(), 2);
    transport.SetReachable(true);
    fm->Queue()->SendSoon();
    // The limit is in real seconds, but an in-process run does not sleep between frames, so a
    // retry delay on the virtual clock passes quickly.
    ASSERT_TRUE(RunUntil([&] { return fm->Queue()->Pending() == 0; }, 300.0));
    EXPECT_EQ(backend->StoredEventCount(), 2);

    const std::string id = FirebaseManager::UserID();
    EXPECT_EQ(FirebaseManager::UserID(), id);
    // An id held only in memory would not prove anything. After the reload it has to come from
    // what was saved.
    Engine::Settings::Reload();  // a restart reads the settings file again
    EXPECT_EQ(FirebaseManager::UserID(), id);
    // The id is 36 characters, one more, and then the device id: with a device id of 10 characters
    // the length is 47.
    EXPECT_EQ(id.size(), 36u + 1u + Engine::Settings::GetString("DeviceID").size());
}

TEST_F(FirebaseManagerTest, ConfigManagerReadsTheTemplateKeysRemoteAndLocal) {
    // The backend's values are all strings. test_json is JSON inside a JSON string: once the outer
    // text is parsed it reads {"test_key":"k"}, and the config manager has to parse that again.
    InProcess(R"({"remote_config":{"values":{"test":"t","test_boolean":"yes","test_number":"9",
        "test_json":"{\"test_key\":\"k\"}"}}})");
    FirebaseManager* fm = Create();
    auto* cm = world.World().CreateGameObject("ConfigManager")->AddComponent<ConfigManager>();
    fm->Init();
    ASSERT_TRUE(RunUntil([&] { return initSuccess > 0; }));
    // Called only after initialisation, when the backend's values are active. Earlier it would
    // find the defaults.
    cm->LoadRemoteConfig();
    EXPECT_TRUE(cm->isFinishedLoadConfig());
    EXPECT_EQ(cm->GetSampleDataConfig().test_number, 9);
    EXPECT_TRUE(cm->GetSampleDataConfig().test_boolean);
    EXPECT_EQ(cm->GetSampleDataConfig().testJson.test_key, "k");

    auto* other = world.World().CreateGameObject("ConfigManager2")->AddComponent<ConfigManager>();
    world.Frame();
    // The backend's "t" is still active in the Firebase manager, so getting the default text shows
    // that the local load does not look there.
    other->LoadLocalConfig();
    EXPECT_TRUE(other->isFinishedLoadConfig());
    EXPECT_EQ(other->GetSampleDataConfig().test, "default text");
}

}  // namespace
