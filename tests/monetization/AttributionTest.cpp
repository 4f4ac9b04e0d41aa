// Attribution: untrusted conversion data, the conversion event and user properties, and the
// first-open marker kept only once the backend has the first open.
#include "engine/Settings.h"
#include "monetization/AppFlyerManagerTessel.h"
#include "monetization/FirebaseManager.h"
#include "tests/monetization/ServiceFixture.h"

namespace {

using Morrow::AppFlyer::AppFlyerManagerTessel;
using Morrow::Firebase::FirebaseManager;
using TestSupport::ServiceFixture;

// Valid JSON is not enough: an array, a bare string and `null` are refused because the top level
// must be an object. Oversized text is refused outright, whereas one long value in text of
// acceptable size is merely cut to `MaxValueChars`.
TEST(ConversionDataTest, UntrustedTextIsParsedWithoutThrowingWithinBounds) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string error;
    const std::string huge = "{\"campaign\":\"" + std::string(20000, 'x') + "\"}";
    const char* bad[] = {"", "not json", "[1,2]", "\"text\"", "{\"a\":", "null"};
    for (const char* text : bad) EXPECT_FALSE(AppFlyerManagerTessel::ParseConversionData(text, out, error)) << text;
    EXPECT_FALSE(AppFlyerManagerTessel::ParseConversionData(huge, out, error));
    ASSERT_TRUE(AppFlyerManagerTessel::ParseConversionData(
        R"({"campaign":")" + std::string(300, 'c') + R"(","af_cost_value":1.5,"nested":{"a":1},"is_first":true})", out, error));
    // Four fields go in and three come out: the nested object is dropped, and the number and the
    // boolean are turned into text. The order of the input is kept.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].second.size(), AppFlyerManagerTessel::MaxValueChars);
    EXPECT_EQ(out[1], (std::pair<std::string, std::string>{"af_cost_value", "1.5"}));
    EXPECT_EQ(out[2].second, "true");
}

class AttributionTest : public ServiceFixture {
protected:
    // Reachability is set before Firebase starts, so an offline test is offline from its first
    // request. Firebase must report success even then. The attribution object is created but not
    // initialised, leaving each test to choose the moment.
    void Start(const std::string& scenario, bool reachable = true) {
        auto& transport = InProcess(scenario);
        transport.SetReachable(reachable);
        fm = world.World().CreateGameObject("FirebaseManager")->AddComponent<FirebaseManager>();
        bool up = false;
        fm->OnInitSuccessCallbacks.push_back([&up] { up = true; });
        fm->Init();
        ASSERT_TRUE(RunUntil([&] { return up; }));
        // The callback refers to the local `up`, so it must be gone before this function returns.
        fm->OnInitSuccessCallbacks.clear();
        // Attached only after Firebase is up, so that events from its own start-up do not shift
        // the positions the tests check.
        FirebaseManager::SetObserver([this](const std::string& name, const Platform::AnalyticsParams& params) {
            events.emplace_back(name, params);
        });
        attribution = world.World().CreateGameObject("Attribution")->AddComponent<AppFlyerManagerTessel>();
    }
    void TearDown() override {
        FirebaseManager::SetObserver(nullptr);
        ServiceFixture::TearDown();
    }
    FirebaseManager* fm = nullptr;
    AppFlyerManagerTessel* attribution = nullptr;
    std::vector<std::pair<std::string, Platform::AnalyticsParams>> events;
};

// `install_time` is not a listed field and must not appear in the event. User properties reach the
// same observer as events, with the property's name and value as parameters; of the two fields
// sent here only `campaign` produces one.
TEST_F(AttributionTest, ConversionDataSendsOnlyTheListedFieldsAndSetsTheirUserProperties) {
    Start(R"({"attribution":{"conversion_data":{"campaign":"spring","media_source":"gulls","install_time":"x"}}})");
    attribution->Init();
    world.Frames(3);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].first, "af_ConversionDataSuccess");
    EXPECT_EQ(events[0].second, (Platform::AnalyticsParams{{"campaign", std::string("spring")},
                                                           {"media_source", std::string("gulls")}}));
    ASSERT_EQ(events.size(), 2u);  // and one user property: p_campaign
    EXPECT_EQ(events[1].second, (Platform::AnalyticsParams{{"name", std::string("p_campaign")},
                                                           {"value", std::string("spring")}}));
}

// The conversion data is given as a string here, so the broken text gets as far as the client's
// parser.
TEST_F(AttributionTest, MalformedConversionDataSendsNothing) {
    Start(R"({"attribution":{"conversion_data":"{\"campaign\": [unterminated"}})");
    attribution->Init();
    world.Frames(3);
    EXPECT_TRUE(events.empty());
}

TEST_F(AttributionTest, FirstOpenIsMarkedOnlyAfterTheBackendAcknowledgedIt) {
    Start("{}", false);
    attribution->Init();
    world.Frames(3);
    EXPECT_FALSE(Engine::Settings::HasKey("AppFlyerUser"));  // offline: asked again next run
    // The cast holds because `Start` installed the in-process transport through `InProcess`.
    static_cast<Platform::InProcessTransport*>(Platform::Services::Transport())->SetReachable(true);
    // A second object plays the part of the next run: it shares the saved settings but none of the
    // first one's state, so the missing marker makes it ask again.
    auto* next = world.World().CreateGameObject("Attribution2")->AddComponent<AppFlyerManagerTessel>();
    next->Init();
    world.Frames(3);
    EXPECT_EQ(Engine::Settings::GetInt("AppFlyerUser"), 1);
}

}  // namespace
