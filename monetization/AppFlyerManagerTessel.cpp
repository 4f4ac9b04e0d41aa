/*
 * Reports the install's first open, fetches its conversion data, and passes purchase and advert
 * revenue on as analytics events. Init starts both backend requests, whose answers arrive later in
 * callbacks. Conversion data is parsed into capped text pairs, then filtered by two key lists into
 * one event and a few user properties. Revenue goes through FirebaseManager::LogEvent, not to the
 * attribution endpoints.
 */
#include "monetization/AppFlyerManagerTessel.h"

#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "engine/JsonFile.h"
#include "monetization/DataParameterTracking.h"
#include "monetization/FirebaseManager.h"
#include "monetization/ServiceTrace.h"
#include "platform/HttpTransport.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Morrow::AppFlyer {

// Fields copied into the conversion event; any other key in the answer is left out of it.
const std::vector<std::string> AppFlyerManagerTessel::lstKey_af = {"af_adset", "campaign",         "af_cost_value",
                                                                   "af_channel", "af_ad",          "af_cost_currency",
                                                                   "media_source"};
// A subset of the list above, set as user properties as well, so a key here reaches analytics both
// ways.
const std::vector<std::string> AppFlyerManagerTessel::listKeyUserPropertyAF = {"af_adset", "campaign", "af_channel"};

namespace {
void Line(const std::string& tag, const std::string& text) { Engine::Log::Info("[Appflyer]: " + tag + ": " + text); }
bool Contains(const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}
}  // namespace

// Before Awake has registered an object, this searches the current world and does not remember
// what it finds. The result is null when there is no world or no such object, so callers must
// check it.
AppFlyerManagerTessel* AppFlyerManagerTessel::Instance() {
    if (_instance) return _instance;
    Engine::World* w = Engine::World::CurrentOrNull();
    return w ? w->FindObjectOfType<AppFlyerManagerTessel>() : nullptr;
}

// The first object to wake stays registered; a later one does not replace it.
void AppFlyerManagerTessel::Awake() {
    if (!_instance) _instance = this;
}

// Only the registered object clears the pointer, so destroying a duplicate leaves the first one
// reachable.
void AppFlyerManagerTessel::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// The flag is set before any work, so a repeated call sends nothing twice.
void AppFlyerManagerTessel::Init() {
    if (_initialised) return;
    _initialised = true;
    // Only an object without a parent is marked to outlive a world change; a child is left to its
    // parent.
    if (GetGameObject().GetTransform().Parent() == nullptr) GetWorld().DontDestroyOnLoad(&GetGameObject());
    ServiceTrace::Service("attribution", "starting");
    const std::string user = Firebase::FirebaseManager::UserID();
    Engine::Log::Info("[Appflyer]: Version = corvane-attribution 1.0");
    // The presence of the key matters, not its value. It is written only after a successful
    // answer, so a failed first open leaves it unset.
    if (!Engine::Settings::HasKey("AppFlyerUser")) FirstOpen(user);
    if (getConversionData) RequestConversionData();
}

// The install id comes from the analytics queue, which ties this report to the same install as its
// events. With no manager, no queue or an empty id, "unknown" is sent instead.
void AppFlyerManagerTessel::FirstOpen(const std::string& deviceId) {
    Firebase::FirebaseManager* fm = Firebase::FirebaseManager::Instance();
    const std::string install = fm && fm->Queue() ? fm->Queue()->InstallId() : std::string();
    Platform::HttpRequest request;
    request.Method = "POST";
    request.Path = "/v1/attribution/first-open";
    request.Body = nlohmann::json{{"install_id", install.empty() ? "unknown" : install},
                                  {"device_id", deviceId},
                                  {"event", "af_First_Open"},
                                  {"af_deviceID", deviceId}}
                       .dump();
    // The callback captures nothing of this object, so the answer can still be recorded after the
    // object is destroyed.
    Platform::Services::Send(std::move(request), [](const Platform::HttpResult& r) {
        // Marked only once the attribution service has it: an unanswered first open is sent again next run.
        if (!r.Success()) {
            ServiceTrace::Service("attribution", "first_open_failed");
            return;
        }
        Engine::Settings::SetInt("AppFlyerUser", 1);
        ServiceTrace::Service("attribution", "first_open_acknowledged");
    });
}

void AppFlyerManagerTessel::RequestConversionData() {
    Firebase::FirebaseManager* fm = Firebase::FirebaseManager::Instance();
    Platform::HttpRequest request;
    request.Path = "/v1/attribution/conversion";
    request.TimeoutMs = RequestTimeoutMs;
    // Without a queue the parameter is left out, unlike the first open, which sends "unknown".
    if (fm && fm->Queue()) request.Query["install_id"] = fm->Queue()->InstallId();
    // The answer may come after the object is gone, so the callback holds a Ref and tests it
    // before use.
    Platform::Services::Send(std::move(request), [self = Engine::Ref<AppFlyerManagerTessel>(this)](const Platform::HttpResult& r) {
        if (!self) return;
        if (!r.Success()) {
            // An answer with a failing status gives, for example, "status 404"; with no answer the
            // transport's own error text is passed on.
            self->onConversionDataFail(r.Answered() ? "status " + std::to_string(r.Status) : r.Error);
            return;
        }
        self->onConversionDataSuccess(r.Body);
    });
}

// Fills out with key and text pairs in the order of the answer. It is cleared first, so a false
// return leaves it empty; an empty object is valid and returns true with no pairs.
bool AppFlyerManagerTessel::ParseConversionData(const std::string& text,
                                                std::vector<std::pair<std::string, std::string>>& out,
                                                std::string& error) {
    out.clear();
    // Checked before parsing, so oversized text is never parsed.
    if (text.size() > MaxConversionBytes) {
        error = "conversion data larger than " + std::to_string(MaxConversionBytes) + " bytes";
        return false;
    }
    const auto j = Engine::ParseUntrusted<nlohmann::ordered_json>(text);
    if (j.is_discarded() || !j.is_object()) {
        error = "conversion data is not a JSON object";
        return false;
    }
    for (const auto& [key, value] : j.items()) {
        // The cap counts kept fields, so skipped ones do not use it up, and the earliest in the
        // answer win.
        if (out.size() >= MaxConversionKeys) break;
        // An overlong key drops its field, while an overlong value is only cut below: a shortened
        // key would be a different key.
        if (key.size() > MaxValueChars) continue;
        std::string v;
        // Each value becomes text: "abc" stays abc without quotes, 2.5 becomes "2.5", true becomes
        // "true" and null becomes empty.
        if (value.is_string()) v = value.get<std::string>();
        else if (value.is_null()) v = "";
        else if (value.is_primitive()) v = value.dump();
        else continue;  // nested values are not conversion fields
        if (v.size() > MaxValueChars) v.resize(MaxValueChars);
        out.emplace_back(key, v);
    }
    return true;
}

void AppFlyerManagerTessel::onConversionDataSuccess(const std::string& conversionData) {
    // Only the log is cut to 512 bytes; the parser gets the whole text.
    Line("onConversionDataSuccess", conversionData.substr(0, 512));
    std::vector<std::pair<std::string, std::string>> fields;
    std::string error;
    if (!ParseConversionData(conversionData, fields, error)) {
        // A successful reply with unusable content ends in the same handler as a failed request.
        onConversionDataFail(error);
        return;
    }
    DataParameterTracking tracking;
    for (const auto& [k, v] : fields)
        if (Contains(lstKey_af, k)) tracking.AddParam(k, v);
    // With no listed field no event is logged, only a line saying so.
    if (!tracking.Empty()) {
        Firebase::FirebaseManager::LogEvent("af_ConversionDataSuccess", tracking.GetParameters());
        Engine::Log::Info("[ETracking]: AppFlyeronConversionDataSuccessEvent: " + tracking.GetDataShow());
    } else {
        Engine::Log::Info("[ETracking]: AppFlyeronConversionDataSuccessEvent: Not Found Field af");
    }
    // Runs whether or not an event was logged. The prefix turns campaign into p_campaign.
    for (const auto& [k, v] : fields) {
        if (!Contains(listKeyUserPropertyAF, k)) continue;
        Firebase::FirebaseManager::SetUserProperty("p_" + k, v);
        Engine::Log::Info("p_" + k + ": " + v);
    }
    ServiceTrace::Service("attribution", "conversion_data");
}

void AppFlyerManagerTessel::onConversionDataFail(const std::string& error) {
    Line("onConversionDataFail", error);
    ServiceTrace::Service("attribution", "conversion_data_failed");
}
void AppFlyerManagerTessel::onAppOpenAttribution(const std::string& data) { Line("onAppOpenAttribution", data.substr(0, 512)); }
void AppFlyerManagerTessel::onAppOpenAttributionFailure(const std::string& error) { Line("onAppOpenAttributionFailure", error); }
void AppFlyerManagerTessel::didReceivePurchaseRevenueError(const std::string& error) {
    Line("didReceivePurchaseRevenueError", error);
}

void AppFlyerManagerTessel::didReceivePurchaseRevenueValidationInfo(const std::string& validationInfo) {
    const auto j = Engine::ParseUntrusted(validationInfo);
    // Text that does not parse is logged, while valid JSON that is not an object is ignored
    // silently.
    if (j.is_discarded()) {
        Line("didReceivePurchaseRevenueValidationInfo", "not valid JSON");
        return;
    }
    if (!j.is_object()) return;
    // Logs only the name of each kind present and not null, never the purchase details; both may
    // be logged.
    for (const char* key : {"productPurchase", "subscriptionPurchase"})
        if (j.contains(key) && !j[key].is_null()) Line("didReceivePurchaseRevenueValidationInfo", key);
}

// Formats the numeric price as text, so af_revenue is a string here as in the overload below.
void AppFlyerManagerTessel::OnIAPAppFlyer(const std::string& data, const std::string& codeNameItem, float price,
                                          const std::string& currency) {
    Firebase::FirebaseManager::LogEvent("af_purchase", {{"af_revenue", Engine::NumberText::General(price)},
                                                        {"af_content_view", data},
                                                        {"af_content_id", codeNameItem},
                                                        {"af_currency", currency}});
}

// For a price that is already text: it is passed on unchanged, with no check that it is a number.
void AppFlyerManagerTessel::OnIAPAppFlyer(const std::string& data, const std::string& codeNameItem,
                                          const std::string& priceText, const std::string& currency) {
    Firebase::FirebaseManager::LogEvent("af_purchase", {{"af_revenue", priceText},
                                                        {"af_content_view", data},
                                                        {"af_content_id", codeNameItem},
                                                        {"af_currency", currency}});
}

// Logs a summary line, then queues the event. The cast to float affects only the log line; the
// event gets EventRevenue without it.
void AppFlyerManagerTessel::OnAdRevenue(const DataRevenueAppflyer& data) {
    Engine::Log::Info("OnAdRevenue | " + data.MonetizationNetWork + " | " + data.MediationNetwork + " | " +
                      Engine::NumberText::General(static_cast<float>(data.EventRevenue)) + " | " + data.RevenueCurrency);
    Platform::AnalyticsParams p{{"monetization_network", data.MonetizationNetWork},
                                {"mediation_network", data.MediationNetwork},
                                {"currency", data.RevenueCurrency},
                                {"revenue", data.EventRevenue}};
    // Empty optional fields are left out rather than sent as empty text, so a parameter that is
    // present has a value.
    if (!data.Country.empty()) p.emplace_back("country", data.Country);
    if (!data.AdUnit.empty()) p.emplace_back("ad_unit", data.AdUnit);
    if (!data.AdType.empty()) p.emplace_back("ad_type", data.AdType);
    if (!data.Placement.empty()) p.emplace_back("placement", data.Placement);
    p.emplace_back("af_quantity", std::string("1"));
    Firebase::FirebaseManager::LogEvent("af_ad_revenue", p);
}

}  // namespace Morrow::AppFlyer
