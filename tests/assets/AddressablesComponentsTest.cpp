// The addressable components against a backend: each kind loads once when enabled, keeps what it
// had when a later load fails, and raises its events in a later frame; the scene component shares
// a scene it did not load alone; the download progress reports sizes and progress and stops with
// its object.
#include "ContentFixture.h"

#include "assets/AddressablesAssets.h"
#include "assets/AddressablesDownloadProgress.h"
#include "assets/AddressablesScene.h"
#include "engine/Render/SpriteRenderer.h"

namespace {

using namespace Morrow::Addressables;
using AssetsTest::Asset;

// Checks the components that load an asset by address, using content built once per test and
// served by the fixture's backend. A typical test makes a component on an inactive object, adds
// its handlers, activates the object and runs frames until an event arrives. A typed test applies
// the same rules to six asset components, while separate tests cover what is shown, synchronous
// loads, shared scenes and download progress. Start must come before anything that loads, because
// it serves the build and configures Addressables with the server's address.
std::string Png() { return TestSupport::ReadAll(std::filesystem::path(CORVANE_SOURCE_DIR) / "content/skyline.png"); }

class ComponentsTest : public AssetsTest::ContentFixture {
protected:
    // The base goes first because it sets the folders that Build writes to. Serving is left to
    // Start so that each test can choose its scenario. The blob has a label of its own, so
    // downloading "pics" leaves it remote.
    void SetUp() override {
        ContentFixture::SetUp();
        Build({{"pics.sky", "picture", "pics", Png()},
               {"pics.bob", "animation", "pics", R"({"clips":[{"name":"Bob","loops":-1,"steps":[{"property":"scale","to":[2,2,2]}]}]})"},
               {"pics.sign", "template", "pics",
                R"({"name":"Sign","components":[{"type":"SpriteRenderer","sprite":"pics.sky"},{"type":"MeshRenderer","mesh":"Box"}]})"},
               {"pics.park", "scene", "pics", R"({"objects":[{"name":"Backdrop"}]})"},
               {"big.blob", "text", "big", AssetsTest::Bytes(300'000, 9)}});
    }
    void Start(const std::string& scenario = "{}") {
        Serve(scenario);
        Configure();
    }
    // A failed ASSERT here leaves this helper but not the calling test, which goes on with the
    // failure recorded. Releasing the handle gives up the operation, while the bundles stay in the
    // cache for later loads.
    void Downloaded(const std::string& label) {
        auto d = Addressables::DownloadDependenciesAsync(label);
        ASSERT_TRUE(RunUntil([&] { return d.IsDone(); }));
        ASSERT_TRUE(d.Succeeded()) << d.OperationException();
        d.Release();
    }
    // The object is switched off before the component is added, so the address and loadOnStart are
    // in place before it is first enabled. The caller adds its handlers and then activates the
    // object; activating sooner could start a load with no address.
    template <class C>
    C* Make(const std::string& address, bool loadOnStart = true) {
        Engine::GameObject* o = hw.World().CreateGameObject("Holder");
        o->SetActive(false);
        C* c = o->AddComponent<C>();
        c->addressablesPath.SetRuntimeKey(address);
        c->loadOnStart = loadOnStart;
        return c;
    }
};

// One table for every asset component: what it loads, and what the loaded asset looks like.
template <class C>
struct Kind;
// The general template has no body, so adding a component to the type list without its own Kind
// fails to compile instead of going untested.
template <>
struct Kind<AddressablesSprite> {
    static constexpr const char* Address = "pics.sky";
    static bool Good(const AddressablesSprite& c) { return c.GetAsset() && c.GetAsset()->Width == 540; }
};
template <>
struct Kind<AddressablesTexture> {
    static constexpr const char* Address = "pics.sky";
    static bool Good(const AddressablesTexture& c) { return c.GetAsset() && c.GetAsset()->Height == 960; }
};
// The loaded object is expected to carry its address as its name, not the "Sign" written in the
// template; the copies made from templates are what end in "(Clone)".
template <>
struct Kind<AddressablesGameObject> {
    static constexpr const char* Address = "pics.sign";
    static bool Good(const AddressablesGameObject& c) { return c.GetAsset() && c.GetAsset()->Name() == "pics.sign"; }
};
// The address is that of a template, and the component must pick the mesh renderer out of it. That
// is why the sign is built with two kinds of renderer.
template <>
struct Kind<AddressablesMeshRenderer> {
    static constexpr const char* Address = "pics.sign";
    static bool Good(const AddressablesMeshRenderer& c) { return c.GetAsset() && c.GetAsset()->Mesh == "Box"; }
};
template <>
struct Kind<AddressablesAnimator> {
    static constexpr const char* Address = "pics.bob";
    static bool Good(const AddressablesAnimator& c) { return c.GetAsset() && c.GetAsset()->Find("Bob"); }
};
template <>
struct Kind<AddressablesImage> {
    static constexpr const char* Address = "pics.sky";
    static bool Good(const AddressablesImage& c) { return c.GetAsset() && c.GetAsset()->Name == "pics.sky"; }
};

template <class C>
class AssetComponentTest : public ComponentsTest {};
using AssetComponents = ::testing::Types<AddressablesSprite, AddressablesTexture, AddressablesGameObject, AddressablesMeshRenderer,
                                         AddressablesAnimator, AddressablesImage>;
TYPED_TEST_SUITE(AssetComponentTest, AssetComponents);

TYPED_TEST(AssetComponentTest, LoadsOnceWhenEnabledAndKeepsItsAssetWhenALaterLoadFails) {
    this->Start();
    // The base class depends on the type parameter, so inherited members need `this->`, and the
    // member template needs the `template` keyword as well.
    auto* c = this->template Make<TypeParam>(Kind<TypeParam>::Address);
    int ok = 0, failed = 0;
    c->OnAssetLoadComplete.Add([&] { ++ok; });
    c->OnAssetLoadFailCallbacks.Add([&] { ++failed; });
    c->GetGameObject().SetActive(true);
    EXPECT_EQ(ok, 0) << "the outcome comes in a later frame";
    // Waiting for either outcome lets an unexpected failure end the wait at once instead of after
    // the 20-second limit; the next line then tells which one it was.
    ASSERT_TRUE(this->RunUntil([&] { return ok + failed > 0; }));
    ASSERT_EQ(ok, 1);
    EXPECT_TRUE(Kind<TypeParam>::Good(*c));
    EXPECT_TRUE(c->IsComplete());
    // Disabled and enabled again: no second load.
    c->GetGameObject().SetActive(false);
    c->GetGameObject().SetActive(true);
    this->Frame();
    EXPECT_EQ(c->LoadsStarted(), 1);
    // A failing load leaves the asset as it was.
    c->addressablesPath.SetRuntimeKey("pics.none");
    c->LoadAddress();
    ASSERT_TRUE(this->RunUntil([&] { return failed > 0; }));
    // The extra frames leave room for a late success or a repeated failure, either of which would
    // break the exact counts below.
    for (int i = 0; i < 3; ++i) this->Frame();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(Kind<TypeParam>::Good(*c));
    this->hw.World().Destroy(&c->GetGameObject());
    this->Frame();
}

TEST_F(ComponentsTest, AnImageShowsItsPictureAndKeepsItWhenALaterLoadFails) {
    Start();
    Engine::GameObject* holder = hw.World().CreateGameObject("Image");
    auto* picture = holder->AddComponent<Engine::UiImage>();
    picture->SetSprite("icon_car");
    // Counts outcomes through the virtual hooks instead of the events. The success hook must still
    // call the base, because that is what puts the new picture on the image.
    struct Probe : AddressablesImage {
        int Success = 0, Fail = 0;
        void OnAssetLoadSuccess() override {
            ++Success;
            AddressablesImage::OnAssetLoadSuccess();
        }
        void OnAssetLoadFail() override { ++Fail; }
    };
    holder->SetActive(false);
    auto* c = holder->AddComponent<Probe>();
    c->image = picture;
    c->addressablesPath.SetRuntimeKey("pics.none");
    holder->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return c->Fail > 0; }));
    EXPECT_EQ(picture->Sprite, "icon_car") << "a failed load keeps the picture shown";
    c->addressablesPath.SetRuntimeKey("pics.sky");
    c->LoadAddress();
    ASSERT_TRUE(RunUntil([&] { return c->Success > 0; }));
    EXPECT_EQ(picture->Sprite, "pics.sky");
    c->addressablesPath.SetRuntimeKey("pics.none");
    c->LoadAddress();
    // The count already stands at 1 from the first failed load, so the wait is for the second.
    ASSERT_TRUE(RunUntil([&] { return c->Fail > 1; }));
    EXPECT_EQ(picture->Sprite, "pics.sky");
    EXPECT_EQ(c->Success, 1);
    EXPECT_NE(Engine::ImageRegistry::Shared().Find("pics.sky"), nullptr) << "what it shows stays loaded";
}

TEST_F(ComponentsTest, ASynchronousLoadHasItsAssetAtOnceAndItsEventLater) {
    Start();
    // With the bundles on disk, the synchronous load below has no need of the network and can
    // return its asset within the call.
    Downloaded("pics");
    auto* c = Make<AddressablesSprite>("pics.sky", false);
    c->isSynchronous = true;
    c->GetGameObject().SetActive(true);
    int ok = 0;
    // Adding the handler after activation misses nothing, since loadOnStart is off and no load has
    // begun.
    c->OnAssetLoadComplete.Add([&] { ++ok; });
    c->LoadAddress();
    ASSERT_NE(c->GetAsset(), nullptr);
    EXPECT_EQ(ok, 0);
    ASSERT_TRUE(RunUntil([&] { return ok == 1; }));

    // Not downloaded: nothing blocks, the load just fails.
    auto* far = Make<AddressablesSprite>("big.blob", false);
    far->isSynchronous = true;
    far->GetGameObject().SetActive(true);
    int failed = 0;
    far->OnAssetLoadFailCallbacks.Add([&] { ++failed; });
    far->LoadAddress();
    EXPECT_EQ(far->GetAsset(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return failed == 1; }));
}

TEST_F(ComponentsTest, AnAnimatorGetsItsControllerAndPlaysItsClip) {
    Start();
    Engine::GameObject* holder = hw.World().CreateGameObject("Sign");
    holder->SetActive(false);
    auto* animator = holder->AddComponent<Animator>();
    // The clip is named before there is a controller to find it in. It can begin once the
    // component hands the loaded controller over, so Playing turning non-empty marks that moment.
    animator->DefaultClip = "Bob";
    auto* c = holder->AddComponent<AddressablesAnimator>();
    c->animator = animator;
    c->addressablesPath.SetRuntimeKey("pics.bob");
    holder->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return !animator->Playing().empty(); }));
    EXPECT_EQ(animator->Playing(), "Bob");
    for (int i = 0; i < 30; ++i) Frame();
    // The clip scales towards 2 and loops, so after 30 frames it may be partway through; the check
    // therefore asks for more than the starting 1, not for exactly 2.
    EXPECT_GT(holder->GetTransform().LocalScale().x, 1.f);
}

TEST_F(ComponentsTest, DestroyingASceneComponentKeepsASceneSomethingElseHolds) {
    Start();
    auto* first = Make<AddressablesScene>("pics.park");
    auto* second = Make<AddressablesScene>("pics.park");
    int loaded = 0;
    first->onSceneLoadComplete.Add([&] { ++loaded; });
    second->onSceneLoadComplete.Add([&] { ++loaded; });
    first->GetGameObject().SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return loaded == 1; }));
    // Counted while one copy of the scene is loaded and both holders already exist, so a second
    // copy of the scene would raise the number.
    const size_t objects = hw.World().ObjectCount();
    second->GetGameObject().SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return loaded == 2; }));
    EXPECT_EQ(hw.World().ObjectCount(), objects) << "the second shares the scene the first loaded";
    hw.World().Destroy(&first->GetGameObject());
    Frame();
    EXPECT_NE(hw.World().Find("Backdrop"), nullptr) << "still held by the second";
    hw.World().Destroy(&second->GetGameObject());
    Frame();
    EXPECT_EQ(hw.World().Find("Backdrop"), nullptr);

    // The address exists but names a picture, so the failure comes from the kind of asset and not
    // from a missing entry.
    auto* bad = Make<AddressablesScene>("pics.sky");
    int failed = 0;
    bad->onSceneLoadFail.Add([&] { ++failed; });
    bad->GetGameObject().SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return failed == 1; }));
}

TEST(DownloadProgressTest, MegabytesHaveTwoDecimalsWithHalvesToEven) {
    EXPECT_FLOAT_EQ(AddressablesDownloadProgress::Megabytes(2'345'678), 2.35f);
    // 1.125 lies exactly halfway and goes to the even digit, giving 1.12, where rounding halves up
    // would give 1.13. 1.135 goes to 1.14 under either rule, and 2.345678 is no half at all.
    EXPECT_FLOAT_EQ(AddressablesDownloadProgress::Megabytes(1'125'000), 1.12f);
    EXPECT_FLOAT_EQ(AddressablesDownloadProgress::Megabytes(1'135'000), 1.14f);
    EXPECT_EQ(AddressablesDownloadProgress::MegabyteText(0.5f, 2.35f), "0.50 / 2.35 MB");
}

TEST_F(ComponentsTest, DownloadProgressReportsTheSizeThenProgressEachFrameAndShowsMegabytes) {
    // 300,000 bytes at 600,000 per second take about half a second, which leaves time for several
    // progress reports.
    Start(R"({"content": {"bytes_per_second": 600000}})");
    Engine::GameObject* holder = hw.World().CreateGameObject("Blob");
    holder->SetActive(false);
    auto* loader = holder->AddComponent<AddressablesSprite>();  // the wrong kind fails after its download
    loader->addressablesPath.SetRuntimeKey("big.blob");
    loader->loadOnStart = false;
    auto* progress = holder->AddComponent<AddressablesDownloadProgress>();
    auto* text = hw.World().CreateGameObject("Text")->AddComponent<Engine::Text>();
    progress->SizeText = text;
    std::vector<long> sizes;
    std::vector<std::tuple<float, float, float>> reports;
    progress->onFetchSizeSuccess.Add([&](long s) { sizes.push_back(s); });
    progress->onProgress.Add([&](float p, float c, float t) { reports.emplace_back(p, c, t); });
    holder->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return !sizes.empty(); }));
    EXPECT_EQ(sizes, std::vector<long>{0});  // 0.3 MB
    for (int i = 0; i < 5; ++i) Frame();
    // The size is fetched as soon as the object is enabled, but progress is read from the loader's
    // handle, and with loadOnStart off there is none yet.
    EXPECT_TRUE(reports.empty()) << "no load, no handle to read";
    // A text asset loaded through a download, observed as it comes in.
    auto* textLoader = holder->AddComponent<AddressablesGameObject>();
    (void)textLoader;
    loader->addressablesPath.SetRuntimeKey("big.blob");
    loader->LoadAddress();
    // The wait is for the load to end, not to succeed: a text asset cannot become a sprite, but
    // its download is still observed up to that point.
    ASSERT_TRUE(RunUntil([&] { return loader->IsComplete(); }));
    ASSERT_GE(reports.size(), 3u);
    EXPECT_FLOAT_EQ(std::get<2>(reports.back()), 0.3f);
    // The second value is the amount received so far, which may stand still between frames but
    // must not fall.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(std::get<1>(reports[i]), std::get<1>(reports[i - 1]));
    EXPECT_NE(text->GetText().find("/ 0.30 MB"), std::string::npos) << text->GetText();
}

TEST_F(ComponentsTest, DownloadProgressStopsWithItsObject) {
    // At 200,000 bytes per second the blob needs about 1.5 seconds, so the download is still
    // running when the object is destroyed after a few reports.
    Start(R"({"content": {"bytes_per_second": 200000}})");
    Engine::GameObject* holder = hw.World().CreateGameObject("Blob");
    holder->SetActive(false);
    auto* loader = holder->AddComponent<AddressablesGameObject>();
    loader->addressablesPath.SetRuntimeKey("big.blob");
    auto* progress = holder->AddComponent<AddressablesDownloadProgress>();
    int reports = 0;
    progress->onProgress.Add([&](float, float, float) { ++reports; });
    holder->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return reports > 2; }));
    hw.World().Destroy(holder);
    // Taken straight after Destroy and before another frame, so a report in the very next frame
    // would already fail the test.
    const int atDestroy = reports;
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(reports, atDestroy);
}

}  // namespace
