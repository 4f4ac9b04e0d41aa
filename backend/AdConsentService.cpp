/*
 * Answers from a scenario whether consent is required and whether an advert request is filled, and
 * at what value. Parse checks the scenario's JSON and turns it into settings, which Info and Fill
 * read anew on each request. Fill also writes each valid request to the database before it decides
 * the outcome, and FillRequests counts those rows. CreateTables has to run before either of them
 * uses the table.
 */
#include "backend/AdConsentService.h"

#include "backend/ServiceBackend.h"

#include <chrono>

namespace Backend {
namespace {

using nlohmann::json;

// Returned by reference for a format the scenario leaves out, so it has static lifetime. Its fill
// rate of 1.0 makes such a format fill each time.
const AdmobFormatScenario kDefaultFormat{};

Response Answer(int status, const json& body) {
    Response r;
    r.Status = status;
    r.Body = body.dump();
    return r;
}

// An absent parameter and an empty one both come back as an empty string: Info takes that as no
// override, Fill refuses it.
std::string QueryValue(const Request& request, const char* key) {
    auto it = request.Query.find(key);
    return it == request.Query.end() ? std::string() : it->second;
}


}  // namespace

const AdmobFormatScenario& AdConsentScenario::Format(std::string_view name) const {
    auto it = Formats.find(name);
    return it == Formats.end() ? kDefaultFormat : it->second;
}

// A missing section leaves its part of out untouched. On false, out may already hold members
// accepted before the faulty one, so use it only after true.
bool AdConsentScenario::Parse(const json& scenario, AdConsentScenario& out, std::string& error) {
    if (auto it = scenario.find("consent"); it != scenario.end()) {
        if (!it->is_object()) {
            error = "consent: expected an object";
            return false;
        }
        if (!ReadMember(*it, "region", out.Region, "consent", error)) return false;
        if (!IsRegion(out.Region)) {
            error = "consent.region: expected EEA or other";
            return false;
        }
    }
    if (auto it = scenario.find("admob"); it != scenario.end()) {
        if (!it->is_object()) {
            error = "admob: expected an object";
            return false;
        }
        for (const auto& [name, f] : it->items()) {
            const std::string where = "admob." + name;
            if (name != "app_open" && name != "banner") {
                error = where + ": expected app_open or banner";
                return false;
            }
            if (!f.is_object()) {
                error = where + ": expected an object";
                return false;
            }
            // Each format starts from the struct's defaults, not from what out held, and is stored
            // only after its checks pass.
            AdmobFormatScenario s;
            if (!ReadMember(f, "fill_rate", s.FillRate, where, error) || !ReadMember(f, "value_micros", s.ValueMicros, where, error) ||
                !ReadMember(f, "currency", s.Currency, where, error) || !ReadMember(f, "network", s.Network, where, error) ||
                !ReadMember(f, "ad_source", s.AdSource, where, error) || !ReadMember(f, "adapter_info", s.AdapterInfo, where, error) ||
                !ReadMember(f, "show_seconds", s.ShowSeconds, where, error))
                return false;
            if (s.FillRate < 0.0 || s.FillRate > 1.0 || s.ValueMicros < 0 || s.ShowSeconds < 0.0) {
                error = where + ": fill_rate must be within 0..1, value_micros and show_seconds >= 0";
                return false;
            }
            if (s.Currency.size() != 3) {
                error = where + ".currency: expected a three-letter ISO code";
                return false;
            }
            out.Formats[name] = s;
        }
    }
    return true;
}

bool AdConsentService::CreateTables(std::string& error) {
    // IF NOT EXISTS keeps the rows of a table that is already there, so later counts include them.
    return _db.Exec("CREATE TABLE IF NOT EXISTS admob_requests (id INTEGER PRIMARY KEY, format TEXT NOT NULL, "
                    "unit TEXT NOT NULL, personalized INTEGER NOT NULL, received_at INTEGER NOT NULL)",
                    &error);
}

void AdConsentService::AddRoutes(const AddRoute& add) {
    // The handlers capture this, so the service has to outlive whatever stores them.
    add("GET", "/v1/consent/info", "consent", [this](const Request& r) { return Info(r); });
    add("GET", "/v1/admob/fill", "admob", [this](const Request& r) { return Fill(r); });
}

Response AdConsentService::Info(const Request& request) {
    // A copy, so that debug_geography overrides the region for this answer only and the scenario
    // stays as it was.
    std::string region = _scenario.AdConsent.Region;
    const std::string debug = QueryValue(request, "debug_geography");
    if (!debug.empty()) {
        if (!AdConsentScenario::IsRegion(debug)) return Answer(400, {{"error", "debug_geography: expected EEA or other"}});
        region = debug;
    }
    const bool required = region == "EEA";
    return Answer(200, {{"region", region}, {"consent_required", required}, {"privacy_options_required", required}});
}

Response AdConsentService::Fill(const Request& request) {
    const std::string format = QueryValue(request, "format"), unit = QueryValue(request, "unit"),
                      npa = QueryValue(request, "npa");
    if (format != "app_open" && format != "banner") return Answer(400, {{"error", "format: expected app_open or banner"}});
    if (!IsSafeId(unit)) return Answer(400, {{"error", "unit: expected an ad-unit id"}});
    if (npa != "0" && npa != "1") return Answer(400, {{"error", "npa: expected 1 (non-personalised) or 0"}});
    // npa is the negative form: npa=1 is stored as personalized 0, npa=0 as personalized 1.
    const bool personalized = npa == "0";
    Sql::Statement insert =
        _db.Prepare("INSERT INTO admob_requests (format, unit, personalized, received_at) VALUES (?, ?, ?, ?)");
    insert.Bind(1, format).Bind(2, unit).Bind(3, std::int64_t{personalized});
    insert.Bind(4, std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count());
    // The row is written before the fill is decided, so a request that ends in no fill is counted
    // too. If it cannot be written, no advert is served.
    if (!insert.Run()) return Answer(500, {{"error", "the request could not be stored"}});
    const AdmobFormatScenario& f = _scenario.AdConsent.Format(format);
    // Rates of 1 and 0 are settled without a draw and leave the shared generator's sequence
    // untouched. In between, a draw from 0 up to 1 is compared: at a rate of 0.25, a draw of 0.10
    // fills and 0.60 does not.
    const bool filled = f.FillRate >= 1.0 || (f.FillRate > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(_random) < f.FillRate);
    if (!filled) return Answer(200, {{"filled", false}, {"error", "no fill"}});
    // One counter serves both formats and moves only on a fill, so app_open-1 may be followed by
    // banner-2. It starts from zero with each service object.
    const std::string id = format + "-" + std::to_string(++_counter);
    json body = {{"filled", true},
                 {"ad_id", id},
                 {"format", format},
                 {"unit", unit},
                 {"network", f.Network},
                 {"response_id", "resp-" + id},
                 {"value_micros", f.ValueMicros},
                 {"currency", f.Currency},
                 {"precision", "estimated"},
                 {"show_seconds", f.ShowSeconds},
                 {"personalized", personalized}};
    // With AdapterInfo false the member is absent, not null or empty, so a client has to test for
    // it.
    if (f.AdapterInfo) body["adapter"] = {{"ad_source_name", f.AdSource}, {"adapter_class", "corvane.test.Adapter"}};
    return Answer(200, body);
}

std::int64_t AdConsentService::FillRequests(const std::string& format, bool personalized) {
    Sql::Statement s = _db.Prepare("SELECT COUNT(*) FROM admob_requests WHERE format = ? AND personalized = ?");
    s.Bind(1, format).Bind(2, std::int64_t{personalized});
    // COUNT gives a row even when nothing matches, so 0 means no such requests and -1 means the
    // query gave no row.
    return s.Step() ? s.Int(0) : -1;
}

}  // namespace Backend
