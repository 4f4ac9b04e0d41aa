#include "backend/ServiceBackend.h"

#include "backend/JsonResponse.h"
#include "engine/JsonFile.h"

#include <chrono>
#include <cstdio>

namespace Backend {
namespace {

using nlohmann::json;

std::uint64_t Fnv1a(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

bool IsSafeId(std::string_view id, size_t maxLength) {
    if (id.empty() || id.size() > maxLength) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool ServiceBackend::Open(const std::filesystem::path& stateDir, Scenario scenario, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(stateDir, ec);
    if (ec) {
        error = stateDir.string() + ": cannot be created: " + ec.message();
        return false;
    }
    if (!_analytics.Open(stateDir / "analytics.sqlite", &error) || !_services.Open(stateDir / "services.sqlite", &error) ||
        !_store.Open(stateDir, error))
        return false;
    SetScenario(std::move(scenario));
    return CreateTables(error);
}

bool ServiceBackend::OpenInMemory(Scenario scenario, std::string& error) {
    if (!_analytics.OpenMemory(&error) || !_services.OpenMemory(&error) || !_store.OpenInMemory(error)) return false;
    SetScenario(std::move(scenario));
    return CreateTables(error);
}

bool ServiceBackend::CreateTables(std::string& error) {
    const bool ok =
        _analytics.Exec("CREATE TABLE IF NOT EXISTS events (install_id TEXT NOT NULL, seq INTEGER NOT NULL, "
                        "name TEXT NOT NULL, params TEXT NOT NULL, received_at INTEGER NOT NULL, "
                        "UNIQUE (install_id, seq))",
                        &error) &&
        // Who sent each event and in which of the install's sessions, where the game said so.
        _analytics.Exec("CREATE TABLE IF NOT EXISTS event_context (install_id TEXT NOT NULL, seq INTEGER NOT NULL, "
                        "user_id TEXT NOT NULL, session INTEGER NOT NULL, UNIQUE (install_id, seq))",
                        &error) &&
        _services.Exec("CREATE TABLE IF NOT EXISTS users (install_id TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
                       "created_at INTEGER NOT NULL)",
                       &error) &&
        _services.Exec("CREATE TABLE IF NOT EXISTS crash_reports (report_id TEXT PRIMARY KEY, install_id TEXT NOT NULL, "
                       "fatal INTEGER NOT NULL, message TEXT NOT NULL, body TEXT NOT NULL, received_at INTEGER NOT NULL)",
                       &error) &&
        _services.Exec("CREATE TABLE IF NOT EXISTS first_opens (install_id TEXT PRIMARY KEY, device_id TEXT NOT NULL, "
                       "received_at INTEGER NOT NULL)",
                       &error) &&
        _adConsent.CreateTables(error);
    if (!ok) return false;
    _insertEvent = _analytics.Prepare(
        "INSERT OR IGNORE INTO events (install_id, seq, name, params, received_at) VALUES (?, ?, ?, ?, ?)", &error);
    if (!_insertEvent) return false;
    _insertEventContext = _analytics.Prepare(
        "INSERT OR IGNORE INTO event_context (install_id, seq, user_id, session) VALUES (?, ?, ?, ?)", &error);
    if (!_insertEventContext) return false;
    AddRoutes();
    return true;
}

void ServiceBackend::SetScenario(Scenario scenario) {
    std::lock_guard lock(_mutex);
    _scenario = std::move(scenario);
    _random.seed(_scenario.Seed);
    _store.SetScenario(&_scenario.Store);
}

Scenario ServiceBackend::CurrentScenario() const {
    std::lock_guard lock(_mutex);
    return _scenario;
}

bool ServiceBackend::Draw(double chance) {
    if (chance <= 0.0) return false;
    if (chance >= 1.0) return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(_random) < chance;
}

void ServiceBackend::AddRoutes() {
    _routes.clear();
    auto add = [this](const char* method, const char* path, const char* endpoint, Response (ServiceBackend::*fn)(const Request&)) {
        _routes.push_back({method, path, endpoint, [this, fn](const Request& r) { return (this->*fn)(r); }});
    };
    add("GET", "/v1/health", "health", &ServiceBackend::Health);
    add("GET", "/v1/config", "config", &ServiceBackend::Config);
    add("POST", "/v1/auth/anonymous", "auth", &ServiceBackend::SignIn);
    add("POST", "/v1/auth/token", "auth", &ServiceBackend::TokenSignIn);
    add("POST", "/v1/analytics/events", "analytics", &ServiceBackend::Events);
    add("POST", "/v1/crash", "crash", &ServiceBackend::Crash);
    add("POST", "/v1/attribution/first-open", "attribution", &ServiceBackend::FirstOpen);
    add("GET", "/v1/attribution/conversion", "attribution", &ServiceBackend::Conversion);
    add("GET", "/v1/ads/fill", "ads", &ServiceBackend::AdFill);
    _store.AddRoutes([this](const char* m, const char* p, const char* e, Handler run) { _routes.push_back({m, p, e, std::move(run)}); });
    _adConsent.AddRoutes([this](const char* m, const char* p, const char* e, Handler h) { _routes.push_back({m, p, e, std::move(h)}); });
    _routes.push_back({"GET", ContentService::PathPrefix, "content", [this](const Request& r) { return _content.Serve(r, _scenario.Content); }});
}

Reply ServiceBackend::Handle(const Request& request) {
    std::lock_guard lock(_mutex);
    Reply reply;
    const Route* route = nullptr;
    bool pathKnown = false;
    for (const Route& r : _routes) {
        // A path ending in '/' routes everything under it (static content).
        const bool under = r.Path.ends_with('/') && request.Path.starts_with(r.Path);
        if (r.Path != request.Path && !under) continue;
        pathKnown = true;
        if (r.Method == request.Method) route = &r;
    }
    if (!route) {
        reply.Answer = pathKnown ? Error(405, "method not allowed") : Error(404, "no such endpoint");
        return reply;
    }
    const EndpointBehaviour& b = _scenario.Behaviour(route->Endpoint);
    reply.DelayMs = b.LatencyMs;
    if (b.NeverAnswer) {
        reply.Never = true;
        reply.Answer = Error(504, "never answered");
        return reply;
    }
    if (b.Throttled) {
        reply.Answer = Error(429, "throttled");
        reply.Answer.Headers["Retry-After"] = "3600";
        return reply;
    }
    if (Draw(b.FailureRate)) {
        reply.Answer = Error(503, "the service is unavailable");
        return reply;
    }
    if (request.Body.size() > MaxBodyBytes) {
        reply.Answer = Error(413, "the body is too large");
        return reply;
    }
    reply.Answer = route->Run(request);
    return reply;
}

Response ServiceBackend::Health(const Request&) { return Json(200, {{"ok", true}}); }

Response ServiceBackend::Config(const Request& request) {
    if (_scenario.ConfigOutcome == "throttled") {
        Response r = Error(429, "throttled");
        r.Headers["Retry-After"] = "3600";
        return r;
    }
    if (_scenario.ConfigOutcome == "pending") return Json(202, {{"status", "pending"}});
    if (_scenario.ConfigOutcome == "error") return Error(500, "remote configuration failed");
    const std::string values = _scenario.ConfigValues.dump();
    char tag[24];
    std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(Fnv1a(values)));
    Response r;
    r.Headers["ETag"] = tag;
    r.Headers["Cache-Control"] = "max-age=" + std::to_string(_scenario.ConfigMaxAgeSeconds);
    if (request.Header("if-none-match") == tag) {
        r.Status = 304;
        return r;
    }
    r.Body = nlohmann::ordered_json{{"values", _scenario.ConfigValues}}.dump();
    return r;
}

Response ServiceBackend::SignIn(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string install = Text(body, "install_id");
    if (!IsSafeId(install)) return Error(400, "install_id: expected letters, digits, '-' or '_'");
    Sql::Statement find = _services.Prepare("SELECT user_id FROM users WHERE install_id = ?");
    find.Bind(1, install);
    if (find.Step()) return Json(200, {{"user_id", find.Text(0)}});
    char id[40];
    std::snprintf(id, sizeof id, "u-%016llx",
                  static_cast<unsigned long long>(Fnv1a(install) ^ (static_cast<std::uint64_t>(_random()) << 20)));
    Sql::Statement insert = _services.Prepare("INSERT INTO users (install_id, user_id, created_at) VALUES (?, ?, ?)");
    insert.Bind(1, install).Bind(2, std::string_view(id)).Bind(3, NowMs());
    if (!insert.Run()) return Error(500, "the user could not be stored");
    return Json(200, {{"user_id", id}});
}

Response ServiceBackend::TokenSignIn(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string token = Text(body, "token");
    if (token.empty() || token.size() > 4096) return Error(401, "token: missing or too long");
    // The same credential signs in as the same user; the token itself is not kept.
    char id[40];
    std::snprintf(id, sizeof id, "t-%016llx", static_cast<unsigned long long>(Fnv1a("token:" + token)));
    return Json(200, {{"user_id", id}});
}

Response ServiceBackend::Events(const Request& request) {
    // Ordered: the parameters are stored in the order the game sent them.
    if (!Engine::JsonNestingWithin(request.Body, MaxRequestNesting))
        return Error(400, "the body nests deeper than " + std::to_string(MaxRequestNesting) + " levels");
    const nlohmann::ordered_json body = nlohmann::ordered_json::parse(request.Body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Error(400, "the body is not a JSON object");
    const std::string install = Text(body, "install_id");
    if (!IsSafeId(install)) return Error(400, "install_id: expected letters, digits, '-' or '_'");
    auto events = body.find("events");
    if (events == body.end() || !events->is_array()) return Error(400, "events: expected an array");
    if (events->size() > MaxBatchEvents) return Error(413, "events: at most 500 in one batch");
    const std::string user = Text(body, "user_id");
    if (user.size() > 200) return Error(400, "user_id: at most 200 characters");
    json acknowledged = json::array(), rejected = json::array();
    const std::int64_t now = NowMs();
    Sql::Transaction tx(_analytics);
    if (!tx.Begun()) return Error(500, "the events could not be stored");
    for (const auto& e : *events) {
        const auto seq = e.is_object() ? e.find("seq") : e.end();
        if (seq == e.end() || !seq->is_number_integer() || seq->get<std::int64_t>() < 1) continue;  // no key: nothing to acknowledge
        const std::int64_t n = seq->get<std::int64_t>();
        const std::string name = Text(e, "name");
        const auto params = e.find("params");
        if (name.empty() || name.size() > 64 || (params != e.end() && !params->is_object())) {
            rejected.push_back(n);  // malformed for ever: sending it again cannot help
            acknowledged.push_back(n);
            continue;
        }
        _insertEvent.Reset();
        _insertEvent.Bind(1, install).Bind(2, n).Bind(3, name);
        _insertEvent.Bind(4, params == e.end() ? std::string("{}") : params->dump()).Bind(5, now);
        if (!_insertEvent.Run()) return Error(500, "the events could not be stored");
        const auto session = e.find("session");
        const std::int64_t sessionNo =
            session != e.end() && session->is_number_integer() ? std::max<std::int64_t>(0, session->get<std::int64_t>()) : 0;
        if (!user.empty() || sessionNo > 0) {
            _insertEventContext.Reset();
            _insertEventContext.Bind(1, install).Bind(2, n).Bind(3, user).Bind(4, sessionNo);
            if (!_insertEventContext.Run()) return Error(500, "the events could not be stored");
        }
        acknowledged.push_back(n);
    }
    // Acknowledged only once the rows are on disk.
    if (!tx.Commit()) return Error(500, "the events could not be stored");
    return Json(200, {{"acknowledged", acknowledged}, {"rejected", rejected}});
}

Response ServiceBackend::Crash(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string install = Text(body, "install_id"), report = Text(body, "report_id");
    if (!IsSafeId(install) || !IsSafeId(report)) return Error(400, "install_id and report_id: expected letters, digits, '-' or '_'");
    Sql::Statement insert = _services.Prepare(
        "INSERT OR IGNORE INTO crash_reports (report_id, install_id, fatal, message, body, received_at) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    const auto fatal = body.find("fatal");
    insert.Bind(1, report).Bind(2, install).Bind(3, std::int64_t{fatal != body.end() && fatal->is_boolean() && fatal->get<bool>()});
    insert.Bind(4, Text(body, "message").substr(0, 4096)).Bind(5, request.Body).Bind(6, NowMs());
    if (!insert.Run()) return Error(500, "the report could not be stored");
    return Json(201, {{"stored", true}});
}

Response ServiceBackend::FirstOpen(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string install = Text(body, "install_id"), device = Text(body, "device_id");
    if (!IsSafeId(install) || device.size() > 200) return Error(400, "install_id or device_id not accepted");
    Sql::Statement insert =
        _services.Prepare("INSERT OR IGNORE INTO first_opens (install_id, device_id, received_at) VALUES (?, ?, ?)");
    insert.Bind(1, install).Bind(2, device).Bind(3, NowMs());
    if (!insert.Run()) return Error(500, "the first open could not be stored");
    return Json(200, {{"first", _services.Changes() > 0}});
}

Response ServiceBackend::Conversion(const Request&) {
    Response r;
    r.Body = _scenario.ConversionData;
    return r;
}

Response ServiceBackend::AdFill(const Request& request) {
    auto format = request.Query.find("format");
    auto unit = request.Query.find("unit");
    if (format == request.Query.end() ||
        (format->second != "interstitial" && format->second != "rewarded" && format->second != "banner"))
        return Error(400, "format: expected interstitial, rewarded or banner");
    if (unit == request.Query.end() || !IsSafeId(unit->second)) return Error(400, "unit: expected an ad-unit id");
    const AdFormatScenario& ad = _scenario.Ad(format->second);
    if (!Draw(ad.FillRate)) return Json(200, {{"filled", false}, {"error", "no fill"}});
    return Json(200, {{"filled", true},
                      {"ad_id", format->second + "-" + std::to_string(++_adCounter)},
                      {"format", format->second},
                      {"unit", unit->second},
                      {"network", ad.Network},
                      {"revenue_micros", ad.RevenueMicros},
                      {"show_seconds", ad.ShowSeconds},
                      {"outcome", ad.Outcome},
                      {"country", "US"}});
}

std::int64_t ServiceBackend::StoredEventCount() {
    std::lock_guard lock(_mutex);
    Sql::Statement s = _analytics.Prepare("SELECT COUNT(*) FROM events");
    return s.Step() ? s.Int(0) : -1;
}

std::int64_t ServiceBackend::StoredEventCount(const std::string& installId, std::int64_t seq) {
    std::lock_guard lock(_mutex);
    Sql::Statement s = _analytics.Prepare("SELECT COUNT(*) FROM events WHERE install_id = ? AND seq = ?");
    s.Bind(1, installId).Bind(2, seq);
    return s.Step() ? s.Int(0) : -1;
}

std::pair<std::string, std::int64_t> ServiceBackend::StoredEventContext(const std::string& installId, std::int64_t seq) {
    std::lock_guard lock(_mutex);
    Sql::Statement s = _analytics.Prepare("SELECT user_id, session FROM event_context WHERE install_id = ? AND seq = ?");
    s.Bind(1, installId).Bind(2, seq);
    if (!s.Step()) return {"", 0};
    return {s.Text(0), s.Int(1)};
}

std::string ServiceBackend::StorePublicKey() const {
    std::lock_guard lock(_mutex);
    return _store.PublicKeyHex();
}

std::int64_t ServiceBackend::StoreTransactionCount(const std::string& state) {
    std::lock_guard lock(_mutex);
    return _store.CountTransactions(state);
}

std::int64_t ServiceBackend::AdmobFillRequests(const std::string& format, bool personalized) {
    std::lock_guard lock(_mutex);
    return _adConsent.FillRequests(format, personalized);
}

std::int64_t ServiceBackend::CrashReportCount() {
    std::lock_guard lock(_mutex);
    Sql::Statement s = _services.Prepare("SELECT COUNT(*) FROM crash_reports");
    return s.Step() ? s.Int(0) : -1;
}

}  // namespace Backend
