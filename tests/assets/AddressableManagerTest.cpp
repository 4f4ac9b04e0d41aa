// The asset manager and the remote-content flow against a real backend: the check before and after
// a download, progress once per frame up to 1, resuming a cut body, refusing corrupted bytes while
// the good cache stays, 404s reported as failures, a bandwidth cap seen over several frames,
// eviction at the cache's cap, and the template cache, scenes and local configuration by address.
#include "ContentFixture.h"

#include "assets/AddressableManager.h"
#include "assets/ContentDownload.h"
#include "assets/Sha256.h"
#include "engine/Log.h"
#include "engine/Render/SpriteRenderer.h"
#include <algorithm>
#include <set>
#include "monetization/ConfigManager.h"
#include "support/HeadlessWorld.h"

namespace {

using namespace Morrow::Addressables;
using AssetsTest::Asset;
using AssetsTest::Bytes;

// Runs the asset manager and the static Addressables calls against an HTTP backend inside the test
// process, then checks both the callbacks and the files left on disk. Remote tests call Build,
// Serve and Configure in that order, because Configure takes its address from the server that
// Serve started. RunPrecheck and RunDownload turn the manager's callbacks into plain records by
// running frames until an outcome arrives. Finished bundles are looked for in data/content and
// unfinished ones in data/content-partial, each under the bundle's name from the catalogue that
// Build returned.
class ManagerTest : public AssetsTest::ContentFixture {
protected:
    // Created on first use, so tests of the static calls alone run without a manager object. The
    // pointer is kept for the rest of the test, so the object it sits on must stay alive.
    AddressableManager* Manager() {
        if (!_manager) _manager = hw.World().CreateGameObject("AddressableManager")->AddComponent<AddressableManager>();
        return _manager;
    }

    // Reports are appended instead of overwritten, so a callback that fires twice shows: comparing
    // Answers with the one-element list {true} fails for {true, true}.
    struct Precheck {
        std::vector<bool> Answers;
        std::vector<std::string> Failures;
        bool Done() const { return !Answers.empty() || !Failures.empty(); }
    };
    // The callbacks hold a reference to the local p, so every report has to land before this
    // returns. A timeout marks the test as failed but still returns the record, which may then be
    // empty.
    Precheck RunPrecheck(const std::string& label) {
        Precheck p;
        Manager()->PrecheckDownload(label, [&p](bool needed) { p.Answers.push_back(needed); },
                                    [&p](const std::string& e) { p.Failures.push_back(e); });
        EXPECT_TRUE(RunUntil([&] { return p.Done(); }));
        Frame();  // nothing more comes
        return p;
    }

    // Done wants exactly 1 as the last value, so 0.999 keeps the wait going. A failure also ends
    // it, whatever progress came before.
    struct Download {
        std::vector<std::pair<int, float>> Progress;  // (frame, value)
        std::vector<std::string> Failures;
        bool Done() const { return !Failures.empty() || (!Progress.empty() && Progress.back().second == 1.f); }
    };
    // Each value is stamped with the fixture's frame counter, which goes up before the world's
    // frame runs, so two reports within one frame carry the same number. The three frames after
    // the end give a surplus report time to be recorded.
    Download RunDownload(const std::string& label) {
        Download d;
        Manager()->DownloadRemoteAssets(label, [this, &d](float p) { d.Progress.push_back({frame, p}); },
                                        [&d](const std::string& e) { d.Failures.push_back(e); });
        EXPECT_TRUE(RunUntil([&] { return d.Done(); }));
        for (int i = 0; i < 3; ++i) Frame();
        return d;
    }

    // Seeds count up from `seed` so that the bodies differ, which matters because a bundle is
    // named by its SHA-256. Label("a", 2, 40'000, 10) gives a.part0 from seed 10 and a.part1 from
    // seed 11; a second label in the same build needs seeds outside that run.
    std::vector<Asset> Label(const std::string& label, int count, std::size_t size, unsigned seed = 1) {
        std::vector<Asset> out;
        for (int i = 0; i < count; ++i)
            out.push_back({label + ".part" + std::to_string(i), "text", label, Bytes(size, seed + static_cast<unsigned>(i))});
        return out;
    }

    AddressableManager* _manager = nullptr;
};

TEST_F(ManagerTest, PrecheckIsTrueBeforeAndFalseAfterADownloadWhoseProgressRisesOncePerFrameToOne) {
    const auto catalog = Build(Label("scenery", 3, 300'000));
    // At 4,000,000 bytes per second a body of 300,000 bytes needs about 75 ms, long enough for the
    // several frames of progress the test asks for.
    Serve(R"({"content": {"bytes_per_second": 4000000}})");
    Configure();
    EXPECT_EQ(RunPrecheck("scenery").Answers, std::vector<bool>{true});

    const Download d = RunDownload("scenery");
    ASSERT_TRUE(d.Failures.empty()) << d.Failures.front();
    ASSERT_GE(d.Progress.size(), 3u);
    for (size_t i = 1; i < d.Progress.size(); ++i) {
        // The difference must be exactly one frame: 0 would be two reports in a frame, 2 a frame
        // left out.
        EXPECT_EQ(d.Progress[i].first, d.Progress[i - 1].first + 1) << "one report per frame";
        EXPECT_GE(d.Progress[i].second, d.Progress[i - 1].second);
    }
    EXPECT_EQ(d.Progress.back().second, 1.f);
    // The final 1 is counted because the frames run after it could bring a second one, which the
    // checks above would accept if it came in the next frame.
    EXPECT_EQ(std::count_if(d.Progress.begin(), d.Progress.end(), [](auto& p) { return p.second == 1.f; }), 1);
    for (const auto& e : catalog.Entries) EXPECT_EQ(Sha256::OfFile(data / "content" / e.Bundle), e.Sha256);
    // Nothing else lives in the cache's folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data / "content"), {}), 3);

    EXPECT_EQ(RunPrecheck("scenery").Answers, std::vector<bool>{false});
    const Download again = RunDownload("scenery");
    // With everything cached there is nothing to fetch, yet 1 is still reported once, so a caller
    // waiting for it is not left hanging.
    ASSERT_EQ(again.Progress.size(), 1u);
    EXPECT_EQ(again.Progress[0].second, 1.f);
}

TEST_F(ManagerTest, ABandwidthCapShowsTheProgressOverManyFrames) {
    Build(Label("slow", 1, 200'000));
    // 200,000 bytes at 400,000 per second take about half a second. The set keeps distinct values
    // strictly between 0 and 1, so a value repeated over many frames counts as a single step.
    Serve(R"({"content": {"bytes_per_second": 400000}})");
    Configure();
    const Download d = RunDownload("slow");
    ASSERT_TRUE(d.Failures.empty());
    std::set<float> between;
    for (const auto& [f, p] : d.Progress)
        if (p > 0.f && p < 1.f) between.insert(p);
    EXPECT_GE(between.size(), 5u) << "a capped download moves the bar in steps, not at once";
}

TEST_F(ManagerTest, ACutBodyIsResumedWhereItStoppedWithARangeRequest) {
    const auto catalog = Build(Label("cut", 1, 100'000));
    const std::string bundle = catalog.Entries[0].Bundle;
    // Every answer is cut: the download fails, its part stays for the next try.
    Serve(R"({"content": {"cut": [{"file": "*", "after_bytes": 10000}]}})");
    Configure();
    const Download failed = RunDownload("cut");
    // The retries inside one download end in a single failure for the caller, not one failure per
    // try.
    ASSERT_EQ(failed.Failures.size(), 1u);
    for (const auto& [f, p] : failed.Progress) EXPECT_LT(p, 1.f) << "a failed download never reports 1";
    EXPECT_FALSE(std::filesystem::exists(data / "content" / bundle));
    const auto part = data / "content-partial" / (bundle + ".part");
    ASSERT_TRUE(std::filesystem::exists(part));
    const auto kept = std::filesystem::file_size(part);
    // Each answer stops after 10,000 bytes, so three tries, for example, would leave 30,000. The
    // test needs fewer than ten tries per bundle, since ten such pieces would make up the whole
    // 100,000.
    EXPECT_EQ(kept, 10000u * ContentDownload::TriesPerBundle) << "each try went on from the last";

    // The scenario is swapped on the running server and Addressables is not configured again, so
    // the part file is all that changes the next request.
    Rescenario("{}");
    // The backend's count already includes the failed tries, so the resumed request is measured as
    // a difference.
    const std::int64_t promisedBefore = backend.Content().BytesPromised(bundle);
    const Download resumed = RunDownload("cut");
    ASSERT_TRUE(resumed.Failures.empty()) << resumed.Failures.front();
    // Byte ranges count from 0, so the first missing byte has the index `kept`; the open end asks
    // for all the rest.
    EXPECT_EQ(backend.Content().LastRange(bundle), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(backend.Content().BytesPromised(bundle) - promisedBefore, static_cast<std::int64_t>(100'000 - kept));
    EXPECT_EQ(Sha256::OfFile(data / "content" / bundle), bundle);
    EXPECT_FALSE(std::filesystem::exists(part));
}

// A link under the part's name (to a file of the player's) is never written through: it is
// removed, and the bundle arrives in a part file of its own.
TEST_F(ManagerTest, APartFileThatIsALinkIsNeverWrittenThrough) {
    const auto catalog = Build(Label("linked", 1, 50'000));
    const std::string bundle = catalog.Entries[0].Bundle;
    Serve("{}");
    Configure();
    std::filesystem::create_directories(data / "content-partial");
    const auto victim = data / "keep.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link points at it.
    std::ofstream(victim) << "the player's save";
    const auto part = data / "content-partial" / (bundle + ".part");
    // The part's name is known before any download because it is the bundle's name plus ".part".
    // The link therefore sits exactly where the downloader would write.
    std::filesystem::create_symlink(victim, part);
    const Download d = RunDownload("linked");
    EXPECT_EQ(TestSupport::ReadAll(victim), "the player's save");
    EXPECT_FALSE(std::filesystem::is_symlink(part));
    ASSERT_TRUE(d.Failures.empty()) << d.Failures.front();  // the next try starts a part of its own
    EXPECT_EQ(Sha256::OfFile(data / "content" / bundle), bundle);
}

TEST_F(ManagerTest, ACutOnceIsResumedWithinTheSameDownload) {
    const auto catalog = Build(Label("once", 1, 80'000));
    Serve(R"({"content": {"cut": [{"file": "*", "after_bytes": 20000, "times": 1}]}})");
    Configure();
    const Download d = RunDownload("once");
    ASSERT_TRUE(d.Failures.empty());
    EXPECT_EQ(backend.Content().Answers(catalog.Entries[0].Bundle), 2);
    // The first answer promises all 80,000 bytes and is cut after 20,000; the second promises the
    // remaining 60,000. Starting over would have promised 160,000 in total.
    EXPECT_EQ(backend.Content().BytesPromised(catalog.Entries[0].Bundle), 80'000 + 60'000);
}

TEST_F(ManagerTest, ACorruptedByteIsRefusedAndTheGoodCacheIsKept) {
    auto assets = Label("pics", 2, 50'000);
    const auto catalog = Build(assets);
    const std::string good = catalog.Entries[0].Bundle, bad = catalog.Entries[1].Bundle;
    // The raw string is closed and opened again around `bad`, so one bundle of the two is spoiled
    // and the other arrives intact.
    Serve(R"({"content": {"corrupt": [{"file": ")" + bad + R"(", "offset": 777}]}})");
    Configure();
    const Download d = RunDownload("pics");
    ASSERT_EQ(d.Failures.size(), 1u);
    EXPECT_NE(d.Failures[0].find("SHA-256"), std::string::npos) << d.Failures[0];
    EXPECT_EQ(Sha256::OfFile(data / "content" / good), good) << "the good bundle is cached";
    EXPECT_FALSE(std::filesystem::exists(data / "content" / bad)) << "the bad bytes are never cached";
    // A part that failed its hash must go as well: resuming from it would keep the wrong byte and
    // fail again on every later try.
    EXPECT_FALSE(std::filesystem::exists(data / "content-partial" / (bad + ".part")));
    // One bundle of the label is cached and one is missing, which is enough for the answer to stay
    // true.
    EXPECT_EQ(RunPrecheck("pics").Answers, std::vector<bool>{true});

    // A load of the refused address fails; the good one loads.
    auto refused = Addressables::LoadAssetAsync<TextAsset>(catalog.Entries[1].Address);
    auto loaded = Addressables::LoadAssetAsync<TextAsset>(catalog.Entries[0].Address);
    ASSERT_TRUE(RunUntil([&] { return refused.IsDone() && loaded.IsDone(); }));
    EXPECT_FALSE(refused.Succeeded());
    ASSERT_TRUE(loaded.Succeeded());
    EXPECT_EQ(loaded.GetResult()->Text, assets[0].Bytes);
    refused.Release();
    loaded.Release();

    // A cached file damaged on disk is found on use, removed, and not used.
    std::fstream f(data / "content" / good, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(10);
    f.put('!');
    f.close();
    // Both earlier handles were released, so this load goes back to the file on disk. It can
    // finish synchronously because nothing has to be fetched.
    auto damaged = Addressables::LoadAssetAsync<TextAsset>(catalog.Entries[0].Address);
    EXPECT_EQ(damaged.WaitForCompletion(), nullptr);
    EXPECT_NE(damaged.OperationException().find("SHA-256"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(data / "content" / good));
    damaged.Release();
}

TEST_F(ManagerTest, NotFoundIsAFailureNeverNothingToDownload) {
    const auto catalog = Build(Label("gone", 1, 1000));
    Serve(R"({"content": {"not_found": ["*"]}})");
    Configure();
    // The precheck works from the sizes in the catalogue, which is still served here, so it cannot
    // know yet that the bundle itself will be refused.
    EXPECT_EQ(RunPrecheck("gone").Answers, std::vector<bool>{true});
    const Download d = RunDownload("gone");
    ASSERT_EQ(d.Failures.size(), 1u);
    EXPECT_NE(d.Failures[0].find("HTTP 404"), std::string::npos) << d.Failures[0];
    EXPECT_TRUE(d.Progress.empty() || d.Progress.back().second < 1.f);
    EXPECT_EQ(backend.Content().Answers(catalog.Entries[0].Bundle), 1) << "a 404 is not tried again";

    Rescenario(R"({"content": {"not_found": ["catalog.json"]}})");
    // Without the refresh the catalogue fetched earlier would still answer, and the 404 on
    // catalog.json would never be met.
    Addressables::RefreshCatalog();
    const Precheck p = RunPrecheck("gone");
    EXPECT_TRUE(p.Answers.empty()) << "a failed size query is not 'nothing to download'";
    ASSERT_EQ(p.Failures.size(), 1u);
    const Download none = RunDownload("gone");
    // Not even a 0 is reported, since without a catalogue there is no size to measure progress
    // against.
    EXPECT_TRUE(none.Progress.empty());
    EXPECT_EQ(none.Failures.size(), 1u);
}

TEST_F(ManagerTest, ALabelThatNamesNothingNeedsNoDownload) {
    Build(Label("scenery", 1, 100));
    Serve();
    Configure();
    // An unknown label counts as an answer, not an error: the catalogue was read and lists no
    // bundle under that name.
    EXPECT_EQ(RunPrecheck("nothing").Answers, std::vector<bool>{false});
}

TEST_F(ManagerTest, TheLeastRecentlyUsedBundlesGoPastTheCap) {
    auto assets = Label("a", 2, 40'000, 10);
    for (auto& b : Label("b", 1, 40'000, 20)) assets.push_back(b);
    const auto catalog = Build(assets);
    Serve();
    // Two bundles take 80,000 bytes and a third would make 120,000, so exactly one has to go when
    // b arrives.
    Configure(100'000);  // room for two bundles
    ASSERT_TRUE(RunDownload("a").Failures.empty());
    // a.part1 is used after a.part0, so a.part0 is the oldest when b arrives.
    auto use = Addressables::LoadAssetAsync<TextAsset>("a.part1");
    ASSERT_NE(use.WaitForCompletion(), nullptr);
    // The handle is released before b is downloaded, so a.part1 has to survive through its recent
    // use and not because something still holds it.
    use.Release();
    ASSERT_TRUE(RunDownload("b").Failures.empty());
    EXPECT_FALSE(std::filesystem::exists(data / "content" / catalog.Find("a.part0")->Bundle));
    EXPECT_TRUE(std::filesystem::exists(data / "content" / catalog.Find("a.part1")->Bundle));
    EXPECT_TRUE(std::filesystem::exists(data / "content" / catalog.Find("b.part0")->Bundle));
    EXPECT_LE(Addressables::Cache()->TotalBytes(), 100'000);
    // The index survives a restart of the system and still knows the order.
    Configure(100'000);
    EXPECT_EQ(Addressables::Cache()->Count(), 2u);
}

TEST_F(ManagerTest, ASynchronousLoadOfRemoteContentNotYetDownloadedFailsAtOnce) {
    Build(Label("far", 1, 1000));
    // With answers held back for three seconds, a load that waited for the network would run far
    // past the 500 ms allowed below.
    Serve(R"({"endpoints": {"content": {"latency_ms": 3000}}})");
    Configure();
    auto handle = Addressables::LoadAssetAsync<TextAsset>("far.part0");
    // The catalogue is not known yet either: nothing is waited for.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(handle.WaitForCompletion(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed);
    EXPECT_FALSE(handle.OperationException().empty());
    handle.Release();
}

TEST_F(ManagerTest, TemplatesAreCachedByAddressAndAnsweredInTheSameCallOnceLoaded) {
    hw.World().Templates().Register("Prefabs/Lamp", [](Engine::GameObject& root) { root.AddComponent<Engine::SpriteRenderer>(); },
                                    "Lamp");
    AddressableManager* m = Manager();
    hw.Frame();
    std::vector<Engine::SpriteRenderer*> got;
    m->LoadAssetAsync<Engine::SpriteRenderer>("Prefabs/Lamp", [&](Engine::SpriteRenderer* r) { got.push_back(r); });
    // The second request comes while the first is still loading, so both callers must be answered
    // from a load in progress.
    m->LoadAssetAsync<Engine::SpriteRenderer>("Prefabs/Lamp", [&](Engine::SpriteRenderer* r) { got.push_back(r); });
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(RunUntil([&] { return got.size() == 2; }));
    EXPECT_NE(got[0], nullptr);
    EXPECT_NE(got[1], nullptr);
    ASSERT_TRUE(m->IsCached("Prefabs/Lamp"));
    // Cached: answered inside the call.
    Engine::SpriteRenderer* now = nullptr;
    m->LoadAssetAsync<Engine::SpriteRenderer>("Prefabs/Lamp", [&](Engine::SpriteRenderer* r) { now = r; });
    EXPECT_NE(now, nullptr);
    // A copy is an ordinary instance placed where asked.
    Engine::SpriteRenderer* copy = nullptr;
    m->SpawnAssetAsync<Engine::SpriteRenderer>("Prefabs/Lamp", {1.f, 2.f, 3.f}, Engine::Quaternion(1.f, 0.f, 0.f, 0.f), nullptr,
                                               [&](Engine::SpriteRenderer* r) { copy = r; });
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetGameObject().Name(), "Lamp(Clone)");
    EXPECT_TRUE(copy->GetGameObject().ActiveInHierarchy());
    EXPECT_NE(copy, now);
    // The cached object gone: its load hold goes and a new load comes.
    hw.World().Destroy(&now->GetGameObject());
    hw.Frame();
    bool reloaded = false;
    m->LoadAssetAsync<Engine::SpriteRenderer>("Prefabs/Lamp", [&](Engine::SpriteRenderer* r) { reloaded = r != nullptr; });
    EXPECT_FALSE(reloaded);
    ASSERT_TRUE(RunUntil([&] { return reloaded; }));
    // A missing template: null, nothing cached.
    bool missing = false;
    m->LoadAssetAsync<Engine::SpriteRenderer>("Prefabs/None", [&](Engine::SpriteRenderer* r) { missing = r == nullptr; });
    ASSERT_TRUE(RunUntil([&] { return missing; }));
    EXPECT_FALSE(m->IsCached("Prefabs/None"));
}

TEST_F(ManagerTest, EachSceneLoadReportsToItsOwnCaller) {
    hw.World().RegisterScene("Garden", [](Engine::World& w) { w.CreateGameObject("Hedge"); });
    AddressableManager* m = Manager();
    std::vector<std::string> reports;
    m->LoadSceneAsync("Garden", Engine::LoadSceneMode::Additive, [&](bool ok) { reports.push_back(ok ? "first:ok" : "first:fail"); });
    m->LoadSceneAsync("Nowhere", Engine::LoadSceneMode::Additive, [&](bool ok) { reports.push_back(ok ? "second:ok" : "second:fail"); });
    ASSERT_TRUE(RunUntil([&] { return reports.size() == 2; }));
    // The two loads may finish in either order, so the reports are sorted. The prefixes still tell
    // the callers apart: swapped outcomes would give "first:fail" and "second:ok".
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{"first:ok", "second:fail"}));
    EXPECT_NE(hw.World().Find("Hedge"), nullptr);
}

TEST_F(ManagerTest, RemoteTemplatesScenesPicturesAndClipsLoadFromTheCache) {
    const std::string png = TestSupport::ReadAll(std::filesystem::path(CORVANE_SOURCE_DIR) / "content/skyline.png");
    // All four share one label, so a single download brings them in. The template names its
    // picture by address, which ties it to another entry of the same build.
    Build({{"scenery.skyline", "picture", "scenery", png},
           {"scenery.bob", "animation", "scenery", R"({"clips":[{"name":"Bob","steps":[{"property":"scale","to":[2,2,2],"duration":0.1}]}]})"},
           {"scenery.sign", "template", "scenery", R"({"name":"Sign","components":[{"type":"SpriteRenderer","sprite":"scenery.skyline"}]})"},
           {"scenery.park", "scene", "scenery", R"({"objects":[{"name":"Backdrop","position":[0,0,5]}]})"}});
    Serve();
    Configure();
    ASSERT_TRUE(RunDownload("scenery").Failures.empty());
    auto sprite = Addressables::LoadAssetAsync<Sprite>("scenery.skyline");
    auto clip = Addressables::LoadAssetAsync<AnimatorController>("scenery.bob");
    auto sign = Addressables::InstantiateAsync("scenery.sign");
    auto park = Addressables::LoadSceneAsync("scenery.park", Engine::LoadSceneMode::Additive);
    ASSERT_TRUE(RunUntil([&] { return sprite.IsDone() && clip.IsDone() && sign.IsDone() && park.IsDone(); }));
    ASSERT_TRUE(sprite.Succeeded()) << sprite.OperationException();
    EXPECT_EQ(sprite.GetResult()->Width, 540);
    ASSERT_TRUE(clip.Succeeded()) << clip.OperationException();
    EXPECT_NE(clip.GetResult()->Find("Bob"), nullptr);
    ASSERT_TRUE(sign.Succeeded()) << sign.OperationException();
    EXPECT_EQ(sign.GetResult()->GetComponent<Engine::SpriteRenderer>()->Sprite, "scenery.skyline");
    ASSERT_TRUE(park.Succeeded()) << park.OperationException();
    EXPECT_NE(hw.World().Find("Backdrop"), nullptr);
    // Released: the copy and the scene go.
    sign.Release();
    park.Release();
    // The releases are followed by a frame before the world is searched, so the objects have had
    // the chance to leave it.
    hw.Frame();
    EXPECT_EQ(hw.World().Find("Sign(Clone)"), nullptr);
    EXPECT_EQ(hw.World().Find("Backdrop"), nullptr);
    sprite.Release();
    clip.Release();
}

TEST_F(ManagerTest, LocalConfigurationLoadsThroughTheManager) {
    // Called for its side effect: the manager is in the world before the configuration component
    // is created. No server is started, so the values have to come from local content.
    Manager();
    auto* config = hw.World().CreateGameObject("ConfigManager")->AddComponent<Morrow::Firebase::ConfigManager>();
    hw.Frame();
    config->LoadLocalConfig();
    EXPECT_FALSE(config->isFinishedLoadConfig()) << "it arrives through a later frame";
    ASSERT_TRUE(RunUntil([&] { return config->isFinishedLoadConfig(); }));
    EXPECT_EQ(config->GetSampleDataConfig().test, "default text");
}

}  // namespace
