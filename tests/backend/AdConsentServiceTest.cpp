// The backend's consent information and its app-open and banner fill: the region of the scenario
// and the debug region, what a fill carries, that every request says whether it may be
// personalised and is kept, and the scenario's faults named by their field.
#include "backend/ServiceBackend.h"
#include "support/BackendRequests.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using TestSupport::Get;

// The helper returns a value, so it cannot use the ASSERT macros, which return nothing. A scenario
// that fails to parse is reported and replaced by the default one, which avoids reading an empty
// result.
std::unique_ptr<Backend::ServiceBackend> Open(const char* scenario) {
    std::string error;
    auto s = Backend::Scenario::Parse(json::parse(scenario), error);
    EXPECT_TRUE(s) << error;
    auto b = std::make_unique<Backend::ServiceBackend>();
    EXPECT_TRUE(b->OpenInMemory(s ? *s : Backend::Scenario::EverythingAnswers(), error)) << error;
    return b;
}

// Required is the expected value of both flags in the answer, since in these cases they follow the
// region together.
struct RegionCase {
    const char* Scenario;
    const char* Debug;  // debug_geography sent, or null
    const char* Region;
    bool Required;
};

class ConsentInfo : public ::testing::TestWithParam<RegionCase> {};

TEST_P(ConsentInfo, TheRegionDecidesWhetherConsentIsRequired) {
    const RegionCase c = GetParam();
    auto b = Open(c.Scenario);
    std::map<std::string, std::string> q{{"install_id", "i-1"}};
    // A null leaves the parameter out altogether, which is a different request from one that sends
    // it empty.
    if (c.Debug) q["debug_geography"] = c.Debug;
    const Backend::Reply r = b->Handle(Get("/v1/consent/info", q));
    ASSERT_EQ(r.Answer.Status, 200) << r.Answer.Body;
    const json j = json::parse(r.Answer.Body);
    EXPECT_EQ(j["region"], c.Region);
    EXPECT_EQ(j["consent_required"], c.Required);
    EXPECT_EQ(j["privacy_options_required"], c.Required);
}

// The cases cover the default, the scenario's region, a debug region over the default, and a debug
// region over the scenario's. In the last, the scenario says EEA but the request says other, so
// the answer is other and no consent is required.
INSTANTIATE_TEST_SUITE_P(Backend, ConsentInfo,
                         ::testing::Values(RegionCase{"{}", nullptr, "other", false},  // the default needs no form
                                           RegionCase{R"({"consent":{"region":"EEA"}})", nullptr, "EEA", true},
                                           RegionCase{"{}", "EEA", "EEA", true},
                                           RegionCase{R"({"consent":{"region":"EEA"}})", "other", "other", false}));

TEST(AdConsentServiceTest, FillsCarryTheirPaidValueAndEveryRequestIsKeptWithItsPersonalisation) {
    auto b = Open(R"({"admob":{"app_open":{"value_micros":250000,"currency":"EUR","ad_source":"Heron"},
                                 "banner":{"adapter_info":false}}})");
    // npa is the negative form: "1" asks for an ad that is not personalised, so the answer's
    // personalized must be false.
    const Backend::Reply open = b->Handle(Get("/v1/admob/fill", {{"format", "app_open"}, {"unit", "u-1"}, {"npa", "1"}}));
    ASSERT_EQ(open.Answer.Status, 200);
    const json j = json::parse(open.Answer.Body);
    EXPECT_TRUE(j["filled"]);
    EXPECT_EQ(j["value_micros"], 250000);
    EXPECT_EQ(j["currency"], "EUR");
    EXPECT_EQ(j["adapter"]["ad_source_name"], "Heron");
    EXPECT_FALSE(j["personalized"]);
    const json banner =
        json::parse(b->Handle(Get("/v1/admob/fill", {{"format", "banner"}, {"unit", "u-2"}, {"npa", "0"}})).Answer.Body);
    // adapter_info set to false removes the whole adapter member, so a reader cannot count on its
    // being there.
    EXPECT_FALSE(banner.contains("adapter"));
    EXPECT_TRUE(banner["personalized"]);
    // The second argument is the personalised flag, so the app-open request sent with npa "1" is
    // counted under false and the banner sent with "0" under true.
    EXPECT_EQ(b->AdmobFillRequests("app_open", false), 1);
    EXPECT_EQ(b->AdmobFillRequests("app_open", true), 0);
    EXPECT_EQ(b->AdmobFillRequests("banner", true), 1);
    // A request that does not say whether it may be personalised is refused, and kept as nothing.
    EXPECT_EQ(b->Handle(Get("/v1/admob/fill", {{"format", "banner"}, {"unit", "u-2"}})).Answer.Status, 400);
    EXPECT_EQ(b->Handle(Get("/v1/admob/fill", {{"format", "video"}, {"unit", "u-2"}, {"npa", "1"}})).Answer.Status, 400);
    // A space and a quote in the unit are refused as a bad request.
    EXPECT_EQ(b->Handle(Get("/v1/admob/fill", {{"format", "banner"}, {"unit", "u 2'"}, {"npa", "1"}})).Answer.Status, 400);
    // Two of the refused requests were banners, one of them with npa "1", and it would be counted
    // here if it had been kept.
    EXPECT_EQ(b->AdmobFillRequests("banner", false), 0);
}

TEST(AdConsentServiceTest, ScenarioEndpointsAndFaultsApply) {
    auto b = Open(R"({"endpoints":{"consent":{"failure_rate":1}},"admob":{"banner":{"fill_rate":0}}})");
    // A failure rate of 1 fails every request, so the result does not depend on chance, and the
    // 503 comes even though no install id was sent.
    EXPECT_EQ(b->Handle(Get("/v1/consent/info", {})).Answer.Status, 503);
    // No fill is a normal answer with a body, not an HTTP failure. The fault set on the consent
    // endpoint does not touch this one.
    const json none = json::parse(b->Handle(Get("/v1/admob/fill", {{"format", "banner"}, {"unit", "u"}, {"npa", "1"}})).Answer.Body);
    EXPECT_FALSE(none["filled"]);
    std::string error;
    // Each pair is a scenario and the path its error must contain. For a rate out of range the
    // expected path stops at the format; for the region and the currency it reaches the member.
    for (const auto& [text, field] : std::vector<std::pair<const char*, const char*>>{
             {R"({"consent":{"region":"Mars"}})", "consent.region"},
             {R"({"admob":{"interstitial":{}}})", "admob.interstitial"},
             {R"({"admob":{"banner":{"fill_rate":3}}})", "admob.banner"},
             {R"({"admob":{"app_open":{"currency":"dollars"}}})", "admob.app_open.currency"}}) {
        EXPECT_FALSE(Backend::Scenario::Parse(json::parse(text), error)) << text;
        EXPECT_NE(error.find(field), std::string::npos) << error;
    }
}

}  // namespace
