/*
 * Asks the backend for one advert and turns its JSON answer into an AdmobAd. Each failed check
 * ends the callback early with nullopt and a short reason, so done is called once per answer. Once
 * the answer counts as filled, a missing or mistyped field no longer rejects it: the field falls
 * back to a default.
 */
#include "monetization/AdmobFill.h"

#include "engine/JsonFile.h"
#include "platform/HttpTransport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace Morrow::Admob {
namespace {

// A missing key and a value that is not a string both give an empty string. The limit counts
// bytes.
std::string TextOf(const nlohmann::json& j, const char* key, size_t limit) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return {};
    std::string s = it->get<std::string>();
    if (s.size() > limit) s.resize(limit);
    return s;
}

}  // namespace

void RequestAdmobFill(const std::string& format, const std::string& unit, bool personalized, int timeoutMs,
                      std::function<void(std::optional<AdmobAd>, const std::string& error)> done) {
    Platform::HttpRequest request;
    request.Path = "/v1/admob/fill";
    // npa is the inverse of the flag: personalized true sends "0", false sends "1".
    request.Query = {{"format", format}, {"unit", unit}, {"npa", personalized ? "0" : "1"}};
    request.TimeoutMs = timeoutMs;
    Platform::Services::Send(std::move(request), [done = std::move(done)](const Platform::HttpResult& r) {
        if (!r.Answered()) return done(std::nullopt, r.Error.empty() ? "no answer" : r.Error);
        if (r.Status != 200) return done(std::nullopt, "status " + std::to_string(r.Status));
        const auto& j = r.JsonBody();
        if (!j.is_object()) return done(std::nullopt, "the answer is not a JSON object");
        const auto filled = j.find("filled");
        // Only a literal true counts as filled; a missing or non-boolean value means no fill.
        if (filled == j.end() || !filled->is_boolean() || !filled->get<bool>()) return done(std::nullopt, "no fill");
        AdmobAd ad;
        ad.Id = TextOf(j, "ad_id", 80);
        ad.Network = TextOf(j, "network", 64);
        if (ad.Network.empty()) ad.Network = "Unknown network";
        ad.ResponseId = TextOf(j, "response_id", 80);
        // Millionths of the currency unit: 1500000 is 1.5. A fraction or text leaves 0, and a
        // negative amount is raised to 0 below.
        if (auto v = j.find("value_micros"); v != j.end() && v->is_number_integer()) ad.Value.ValueMicros = v->get<long long>();
        if (ad.Value.ValueMicros < 0) ad.Value.ValueMicros = 0;
        const std::string currency = TextOf(j, "currency", 3);
        // A shorter code leaves the default USD.
        if (currency.size() == 3) ad.Value.CurrencyCode = currency;
        ad.Value.Precision = TextOf(j, "precision", 32);
        // std::clamp would let NaN through, hence the finite check. 0.2 becomes 0.5 and 300
        // becomes 60; without a number the default of 5 seconds stays.
        if (auto s = j.find("show_seconds"); s != j.end() && s->is_number() && std::isfinite(s->get<double>()))
            ad.ShowSeconds = std::clamp(s->get<double>(), 0.5, 60.0);
        if (auto p = j.find("personalized"); p != j.end() && p->is_boolean()) ad.Personalized = p->get<bool>();
        if (auto a = j.find("adapter"); a != j.end() && a->is_object())
            ad.LoadedAdapterResponseInfo = AdapterResponseInfo{TextOf(*a, "ad_source_name", 64), TextOf(*a, "adapter_class", 128)};
        done(std::move(ad), {});
    });
}

}  // namespace Morrow::Admob
