/*
 * Answers the game's service requests: Handle finds the route, applies the scenario's behaviour
 * for its endpoint, checks the session where one is needed and runs the handler. Handlers run
 * under _mutex, which guards the scenario, the random generator and the sessions; event batches
 * leave that lock and go through a write queue with a mutex of its own. Open or OpenInMemory has
 * to succeed first, since they create the tables, prepare the event statements and fill the
 * routes. Sign-in issues the token that later calls carry, and Authenticate turns it back into the
 * install that the handlers here compare with the one the request names.
 */
#include "backend/ServiceBackend.h"

#include "backend/JsonResponse.h"
#include "engine/Hex.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <array>
#include <cstdio>

namespace Backend {
namespace {

using nlohmann::json;

// Gives the same value for the same text in every run, which the ETag and the ids made by
// TokenSignIn rely on; std::hash promises that only within one run. The multiplication wraps
// modulo 2^64 by design.
std::uint64_t Fnv1a(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    // The bytes are taken as unsigned: a signed char above 127 would be sign-extended and flip the
    // upper bits as well.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // EVP_Digest returns 1 on success, and any other result gives an empty string. The buffer fits
    // OpenSSL's largest digest; n says how much was written, 32 bytes for SHA-256.
    if (EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr) != 1) return {};
    return Engine::Hex(digest, n);
}

// The bearer token of an Authorization header; empty without one.
std::string BearerToken(const Request& request) {
    const std::string header = request.Header("authorization");
    constexpr std::string_view prefix = "Bearer ";
    // The scheme is matched case-sensitively, and a header that holds nothing after "Bearer "
    // counts as no token.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return {};
    std::string token = header.substr(prefix.size());
    // An overlong token is treated as none, which bounds what is hashed for each request.
    return token.size() <= 256 ? token : std::string();
}

// The endpoints whose calls speak for one install and carry its session token.
bool NeedsSession(const std::string& endpoint) {
    // Sign-in cannot be listed, as it is the call that hands out the token. For an endpoint
    // missing here Handle does not fill in Request::Install, so a handler that compares against it
    // needs its endpoint in this list.
    return endpoint == "analytics" || endpoint == "crash" || endpoint == "attribution" || endpoint == "store";
}

// A failed write: a full disk is named as such, in the answer and the log.
Response StoreFailed(const Sql::Database& db, const std::string& what) {
    // The state of the database is read when this runs, so call it before another statement is run
    // on the same database. The database's own message goes to the log only; the client gets just
    // the text passed in.
    if (db.Full()) {
        Engine::Log::Error("corvane-services: " + what + ": the state folder is full");
        return Error(507, what + ": the state folder is full");
    }
    Engine::Log::Error("corvane-services: " + what + ": " + db.LastError());
    return Error(500, what);
}

}  // namespace

// Accepts 1 to maxLength characters. The ranges are spelled out instead of using isalnum, so the
// locale has no say and bytes outside ASCII are refused.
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
    // True only when a folder was really created, so the permissions of one that already existed
    // stay as its owner set them.
    const bool made = std::filesystem::create_directories(stateDir, ec);
    if (ec) {
        error = stateDir.string() + ": cannot be created: " + ec.message();
        return false;
    }
    // What the backend keeps (sessions, receipts, the signing key) is its owner's alone.
    if (made) std::filesystem::permissions(stateDir, std::filesystem::perms::owner_all, ec);
    // The || chain stops at the first database that fails to open, so the error is that one's.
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
    // The statements run in order and stop at the first failure, which leaves its message in the
    // error. IF NOT EXISTS lets this run again on files from an earlier start, but it does not
    // alter a table that is there already: a column added here would not appear in an existing
    // file.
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
        // Tokens are kept only as their SHA-256: a copy of the file signs nobody in.
        _services.Exec("CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, install_id TEXT NOT NULL, "
                       "expires_at INTEGER NOT NULL, created_at INTEGER NOT NULL)",
                       &error) &&
        _services.Exec("CREATE INDEX IF NOT EXISTS sessions_install ON sessions (install_id)", &error) &&
        _services.Exec("CREATE TABLE IF NOT EXISTS crash_reports (report_id TEXT PRIMARY KEY, install_id TEXT NOT NULL, "
                       "fatal INTEGER NOT NULL, message TEXT NOT NULL, body TEXT NOT NULL, received_at INTEGER NOT NULL)",
                       &error) &&
        _services.Exec("CREATE TABLE IF NOT EXISTS first_opens (install_id TEXT PRIMARY KEY, device_id TEXT NOT NULL, "
                       "received_at INTEGER NOT NULL)",
                       &error) &&
        _adConsent.CreateTables(error);
    if (!ok) return false;
    // Prepared once and reused for each row, since one batch may bring hundreds. OR IGNORE turns a
    // repeated (install_id, seq) into an insert that changes nothing, which WriteBatches then
    // looks into.
    _insertEvent = _analytics.Prepare(
        "INSERT OR IGNORE INTO events (install_id, seq, name, params, received_at) VALUES (?, ?, ?, ?, ?)", &error);
    if (!_insertEvent) return false;
    _insertEventContext = _analytics.Prepare(
        "INSERT OR IGNORE INTO event_context (install_id, seq, user_id, session) VALUES (?, ?, ?, ?)", &error);
    if (!_insertEventContext) return false;
    // Lets WriteBatches tell an event that was sent twice from a different one under the same
    // number.
    _storedEvent = _analytics.Prepare("SELECT name, params FROM events WHERE install_id = ? AND seq = ?", &error);
    if (!_storedEvent) return false;
    // Until this has run the route list is empty and Handle answers 404.
    AddRoutes();
    return true;
}

void ServiceBackend::SetScenario(Scenario scenario) {
    std::lock_guard lock(_mutex);
    _scenario = std::move(scenario);
    // Seeding again makes runs repeatable: the same scenario and the same order of requests give
    // the same failures and fills.
    _random.seed(_scenario.Seed);
    // The address is that of a member of _scenario, which is assigned in place, so it stays the
    // same from one scenario to the next.
    _store.SetScenario(&_scenario.Store);
}

Scenario ServiceBackend::CurrentScenario() const {
    // The copy is made under the lock, so the caller can read it at leisure while another thread
    // sets a new scenario.
    std::lock_guard lock(_mutex);
    return _scenario;
}

// The caller holds _mutex, since the generator is shared state. Chances of 0 and 1 use up no
// random number, so an endpoint that cannot fail does not shift the sequence for the others. With
// a chance of 0.25 a drawn 0.2 is a hit and 0.25 is not.
bool ServiceBackend::Draw(double chance) {
    if (chance <= 0.0) return false;
    if (chance >= 1.0) return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(_random) < chance;
}

void ServiceBackend::AddRoutes() {
    // Opening again starts from an empty list instead of adding each route a second time.
    _routes.clear();
    auto add = [this](const char* method, const char* path, const char* endpoint, Response (ServiceBackend::*fn)(const Request&)) {
        // The handler captures this, so the routes belong to this object at this address.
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
    // The store and the consent service register their own paths. The endpoint name they pass
    // selects the scenario's behaviour in Handle and whether a session is needed.
    _store.AddRoutes([this](const char* m, const char* p, const char* e, Handler run) { _routes.push_back({m, p, e, std::move(run)}); });
    _adConsent.AddRoutes([this](const char* m, const char* p, const char* e, Handler h) { _routes.push_back({m, p, e, std::move(h)}); });
    // The content scenario is read on each call, so a new scenario takes effect without rebuilding
    // the routes.
    _routes.push_back({"GET", ContentService::PathPrefix, "content", [this](const Request& r) { return _content.Serve(r, _scenario.Content); }});
}

// The order of the checks decides which answer wins: unknown route, never answering, throttling,
// random failure, body size, session, then the handler. The delay is only reported in the reply,
// not waited for here, where it would hold the lock against other requests.
Reply ServiceBackend::Handle(const Request& request) {
    std::unique_lock lock(_mutex);
    Reply reply;
    const Route* route = nullptr;
    bool pathKnown = false;
    for (const Route& r : _routes) {
        // A path ending in '/' routes everything under it (static content).
        const bool under = r.Path.ends_with('/') && request.Path.starts_with(r.Path);
        if (r.Path != request.Path && !under) continue;
        // Remembers that the path exists even when the method differs: a POST to /v1/health gets
        // 405, an unknown path 404.
        pathKnown = true;
        if (r.Method == request.Method) route = &r;
    }
    if (!route) {
        reply.Answer = pathKnown ? Error(405, "method not allowed") : Error(404, "no such endpoint");
        return reply;
    }
    const EndpointBehaviour& b = _scenario.Behaviour(route->Endpoint);
    // Set before the early returns below, so throttled and failed answers come as late as good
    // ones.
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
    // Drawn after the fixed outcomes, so a throttled request does not advance the random sequence.
    if (Draw(b.FailureRate)) {
        reply.Answer = Error(503, "the service is unavailable");
        return reply;
    }
    if (request.Body.size() > MaxBodyBytes) {
        reply.Answer = Error(413, "the body is too large");
        return reply;
    }
    if (NeedsSession(route->Endpoint)) {
        // The request is const, so the install found for the token travels to the handler in a
        // copy.
        Request authed = request;
        // A refusal is written straight into the reply, which is why nothing is left to do but
        // return it.
        if (!Authenticate(request, authed.Install, reply.Answer)) return reply;
        if (route->Endpoint == "analytics") {
            // Batches are committed together, outside the backend's lock (Events takes its own).
            lock.unlock();
            // Called directly instead of through the route, which points into _routes and is not
            // touched once the lock is gone. Events uses neither the scenario, the random
            // generator nor the sessions, so it can do without _mutex.
            reply.Answer = Events(authed);
            return reply;
        }
        reply.Answer = route->Run(authed);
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
    // The tag covers the values alone: it stays the same as long as they do, and a change of the
    // max age does not alter it.
    const std::string values = _scenario.ConfigValues.dump();
    // Two quotes, 16 hex digits and the closing zero take 19 of the 24 bytes. The quotes are part
    // of an ETag's syntax.
    char tag[24];
    std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(Fnv1a(values)));
    Response r;
    r.Headers["ETag"] = tag;
    r.Headers["Cache-Control"] = "max-age=" + std::to_string(_scenario.ConfigMaxAgeSeconds);
    // A plain text comparison: a header with several tags or a weak one (W/"...") does not match
    // and gets the full body, which is still a correct answer.
    if (request.Header("if-none-match") == tag) {
        r.Status = 304;
        return r;
    }
    r.Body = nlohmann::ordered_json{{"values", _scenario.ConfigValues}}.dump();
    return r;
}

// Finds the install by the token's hash, since the table holds no tokens. On true the install is
// set; on false it is left alone and the refusal holds a 401 that tells the client to sign in.
bool ServiceBackend::Authenticate(const Request& request, std::string& install, Response& refused) {
    const std::string token = BearerToken(request);
    if (token.empty()) {
        refused = Error(401, "no session token: sign in first (POST /v1/auth/anonymous)");
        return false;
    }
    Sql::Statement find = _services.Prepare("SELECT install_id, expires_at FROM sessions WHERE token_hash = ?");
    find.Bind(1, Sha256Hex(token));
    if (!find.Step()) {
        refused = Error(401, "the session token is not known: sign in again");
        return false;
    }
    // A session ends at the very millisecond of expires_at, not one later. ExpireSessions relies
    // on this test by writing 0.
    if (find.Int(1) <= NowMs()) {
        refused = Error(401, "the session token has expired: sign in again");
        return false;
    }
    install = find.Text(0);
    return true;
}

Response ServiceBackend::IssueToken(const std::string& install, const std::string& user) {
    unsigned char raw[32];
    if (RAND_bytes(raw, sizeof raw) != 1) return Error(500, "no session token could be made");
    const std::string token = Engine::Hex(raw, sizeof raw);
    const std::int64_t now = NowMs();
    // The lifetime is counted in seconds and the clock in milliseconds: 3600 becomes 3,600,000.
    // The product is taken in 64 bits, because 30 days already make 2,592,000,000 and overflow a
    // 32-bit int.
    const std::int64_t expires = now + static_cast<std::int64_t>(_tokenLifetime.count()) * 1000;
    // Dropping the old session and adding the new one belong together: if only the delete took
    // hold, the install would have no session row left, and SignIn asks for one before it renews.
    Sql::Transaction tx(_services);
    // One session per install: a new token ends the one before.
    Sql::Statement drop = _services.Prepare("DELETE FROM sessions WHERE install_id = ?");
    drop.Bind(1, install);
    Sql::Statement insert =
        _services.Prepare("INSERT INTO sessions (token_hash, install_id, expires_at, created_at) VALUES (?, ?, ?, ?)");
    insert.Bind(1, Sha256Hex(token)).Bind(2, install).Bind(3, expires).Bind(4, now);
    // Evaluated from left to right and stopped at the first failure, so the commit is reached only
    // when both statements went through.
    if (!tx.Begun() || !drop.Run() || !insert.Run() || !tx.Commit()) return StoreFailed(_services, "the session could not be stored");
    return Json(200, {{"user_id", user}, {"token", token}, {"expires_at", expires}});
}

Response ServiceBackend::SignIn(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string install = Text(body, "install_id");
    if (!IsSafeId(install)) return Error(400, "install_id: expected letters, digits, '-' or '_'");
    Sql::Statement find = _services.Prepare("SELECT user_id FROM users WHERE install_id = ?");
    find.Bind(1, install);
    if (find.Step()) {
        // A known install signs in again only with its own token (expired or not: that is the
        // refresh); an install id alone takes over nothing.
        const std::string user = find.Text(0);
        const std::string token = BearerToken(request);
        // The query leaves expires_at out, so an expired session still proves the install. Expired
        // rows must therefore stay in the table: if they were cleaned away, their installs would
        // get the 409 below instead of a new token.
        Sql::Statement own = _services.Prepare("SELECT COUNT(*) FROM sessions WHERE token_hash = ? AND install_id = ?");
        own.Bind(1, Sha256Hex(token)).Bind(2, install);
        if (token.empty() || !own.Step() || own.Int(0) == 0)
            return Error(409, "install_id: signed in already by its install; a new install signs in with a new id");
        return IssueToken(install, user);
    }
    // 96 random bits make two equal ids practically impossible; the users table itself does not
    // require user_id to be unique.
    std::array<unsigned char, 12> raw{};
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) return Error(500, "no user id could be made");
    const std::string id = "u-" + Engine::Hex(raw.data(), raw.size());
    Sql::Statement insert = _services.Prepare("INSERT INTO users (install_id, user_id, created_at) VALUES (?, ?, ?)");
    insert.Bind(1, install).Bind(2, id).Bind(3, NowMs());
    if (!insert.Run()) return StoreFailed(_services, "the user could not be stored");
    return IssueToken(install, id);
}

// Writes no row and issues no session token: the user id follows from the credential alone.
Response ServiceBackend::TokenSignIn(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string token = Text(body, "token");
    if (token.empty() || token.size() > 4096) return Error(401, "token: missing or too long");
    // The same credential signs in as the same user; the token itself is not kept.
    char id[40];
    // "t-", 16 hex digits and the closing zero take 19 of the 40 bytes.
    std::snprintf(id, sizeof id, "t-%016llx", static_cast<unsigned long long>(Fnv1a("token:" + token)));
    return Json(200, {{"user_id", id}});
}

// Faults of the batch itself refuse all of it with 400, 403 or 413, while events are judged one at
// a time, so a malformed one does not hold back the rest. The valid rows then go through the write
// queue, and the call returns only when their transaction has ended.
Response ServiceBackend::Events(const Request& request) {
    // Ordered: the parameters are stored in the order the game sent them.
    if (!Engine::JsonNestingWithin(request.Body, MaxRequestNesting))
        return Error(400, "the body nests deeper than " + std::to_string(MaxRequestNesting) + " levels");
    const nlohmann::ordered_json body = nlohmann::ordered_json::parse(request.Body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Error(400, "the body is not a JSON object");
    const std::string install = Text(body, "install_id");
    if (!IsSafeId(install)) return Error(400, "install_id: expected letters, digits, '-' or '_'");
    if (install != request.Install) return Error(403, "install_id: not the install of this session");
    auto events = body.find("events");
    if (events == body.end() || !events->is_array()) return Error(400, "events: expected an array");
    if (events->size() > MaxBatchEvents) return Error(413, "events: at most 500 in one batch");
    EventBatch batch;
    batch.Install = install;
    batch.User = Text(body, "user_id");
    if (batch.User.size() > 200) return Error(400, "user_id: at most 200 characters");
    for (const auto& e : *events) {
        // An event that is not an object gets end() in place of a lookup, so the next test drops
        // it.
        const auto seq = e.is_object() ? e.find("seq") : e.end();
        // An unsigned number beyond the signed 64-bit range turns negative in the conversion and
        // is dropped here too.
        if (seq == e.end() || !seq->is_number_integer() || seq->get<std::int64_t>() < 1) continue;  // no key: nothing to acknowledge
        const std::int64_t n = seq->get<std::int64_t>();
        const std::string name = Text(e, "name");
        const auto params = e.find("params");
        if (name.empty() || name.size() > 64 || (params != e.end() && !params->is_object())) {
            batch.Rejected.push_back(n);  // malformed for ever: sending it again cannot help
            // On both lists, so the sender can stop resending it and still learn that it was not
            // stored. A number reused for a different event is treated otherwise: WriteBatches
            // only rejects it.
            batch.Acknowledged.push_back(n);
            continue;
        }
        const auto session = e.find("session");
        // The dumped text is what WriteBatches compares on a resend, so the order of keys counts:
        // {"a":1,"b":2} and {"b":2,"a":1} are different parameters. A missing, negative or
        // non-integer session becomes 0, which stands for none.
        batch.Rows.push_back({n, name, params == e.end() ? std::string("{}") : params->dump(),
                              session != e.end() && session->is_number_integer()
                                  ? std::max<std::int64_t>(0, session->get<std::int64_t>())
                                  : 0});
    }
    // Group commit: whoever finds no write under way commits every batch waiting, its own among
    // them, in one transaction; the others wait for theirs. Acknowledged only once on disk.
    std::unique_lock lock(_writeMutex);
    // The queue holds the address of a local variable, so this function must not return before
    // Done is set, or the writer would touch a batch that no longer exists.
    _writeQueue.push_back(&batch);
    // Checked again after each wake-up. Say B and C queue while A writes: A's group was taken
    // before they came, so whichever wakes first finds its batch not done and nobody writing,
    // takes both and commits them together.
    while (!batch.Done) {
        if (_writing) {
            _writeCv.wait(lock);
            continue;
        }
        _writing = true;
        std::vector<EventBatch*> group;
        // The swap empties the queue, so batches that arrive during this write form the next
        // group.
        group.swap(_writeQueue);
        // Released during the disk work so that others can join the queue meanwhile; _writing
        // keeps them from starting a second write on the same prepared statements.
        lock.unlock();
        WriteBatches(group);
        lock.lock();
        _writing = false;
        // Marked under the lock and after the results are in place. Once the lock is free an owner
        // may return and its batch is gone, so nothing in the group may be touched after this.
        for (EventBatch* b : group) b->Done = true;
        _writeCv.notify_all();
    }
    if (batch.Failed) return batch.Failure;
    return Json(200, {{"acknowledged", batch.Acknowledged}, {"rejected", batch.Rejected}});
}

// Writes the whole group in one transaction, all or nothing. It runs without _writeMutex and
// relies on the _writing flag to be the only writer.
void ServiceBackend::WriteBatches(const std::vector<EventBatch*>& group) {
    const auto fail = [&] {
        const Response failure = StoreFailed(_analytics, "the events could not be stored");
        // Batches whose own rows went in fail as well, because they share the transaction that is
        // being given up.
        for (EventBatch* b : group) {
            b->Failed = true;
            b->Failure = failure;
        }
    };
    // Results are held here until the commit, so after a failure no batch lists a number as
    // acknowledged that never reached the disk.
    std::vector<std::vector<std::int64_t>> acknowledged(group.size()), rejected(group.size());
    const std::int64_t now = NowMs();
    Sql::Transaction tx(_analytics);
    if (!tx.Begun()) return fail();
    for (size_t i = 0; i < group.size(); ++i) {
        const EventBatch& batch = *group[i];
        for (const EventBatch::Row& row : batch.Rows) {
            // SQLite refuses new bindings on a statement that was stepped and not reset, so each
            // reuse begins with a reset.
            _insertEvent.Reset();
            _insertEvent.Bind(1, batch.Install).Bind(2, row.Seq).Bind(3, row.Name).Bind(4, row.Params).Bind(5, now);
            if (!_insertEvent.Run()) return fail();
            // Read right after the insert, before another statement can change the count. Zero
            // means the number is taken already, by an earlier batch or by a row earlier in this
            // same transaction.
            if (_analytics.Changes() == 0) {
                // Sent before: the same event again is acknowledged; another under its number never is.
                _storedEvent.Reset();
                _storedEvent.Bind(1, batch.Install).Bind(2, row.Seq);
                // Name and parameters decide, not the time of arrival. If event 7 is stored as
                // "start" with {}, the same again is acknowledged, while "start" with {"level":2}
                // is rejected and the stored row stays.
                if (_storedEvent.Step() && (_storedEvent.Text(0) != row.Name || _storedEvent.Text(1) != row.Params)) {
                    Engine::Log::Warning("corvane-services: " + batch.Install + " sent event " + std::to_string(row.Seq) +
                                         " again with another body; the first one stands");
                    rejected[i].push_back(row.Seq);
                    continue;
                }
            }
            // An event that names neither user nor session gets no context row. On a resend the
            // first context stands, as this insert ignores duplicates too.
            if (!batch.User.empty() || row.Session > 0) {
                _insertEventContext.Reset();
                _insertEventContext.Bind(1, batch.Install).Bind(2, row.Seq).Bind(3, batch.User).Bind(4, row.Session);
                if (!_insertEventContext.Run()) return fail();
            }
            acknowledged[i].push_back(row.Seq);
        }
    }
    // A select left standing on a row keeps its read open, so it is ended before the commit.
    _storedEvent.Reset();
    if (!tx.Commit()) return fail();
    for (size_t i = 0; i < group.size(); ++i) {
        // Appended, not assigned: the lists may already hold the malformed events that Events
        // sorted out.
        for (std::int64_t n : acknowledged[i]) group[i]->Acknowledged.push_back(n);
        for (std::int64_t n : rejected[i]) group[i]->Rejected.push_back(n);
    }
}

Response ServiceBackend::Crash(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string install = Text(body, "install_id"), report = Text(body, "report_id");
    if (!IsSafeId(install) || !IsSafeId(report)) return Error(400, "install_id and report_id: expected letters, digits, '-' or '_'");
    if (install != request.Install) return Error(403, "install_id: not the install of this session");
    Sql::Statement owner = _services.Prepare("SELECT install_id FROM crash_reports WHERE report_id = ?");
    owner.Bind(1, report);
    // The install's own report passes and is then ignored by the insert, so a client that lost the
    // answer can send again and gets the same 201. Handle holds _mutex throughout, so no other
    // request can slip in between this check and the insert.
    if (owner.Step() && owner.Text(0) != install) return Error(403, "report_id: another install's report");
    Sql::Statement insert = _services.Prepare(
        "INSERT OR IGNORE INTO crash_reports (report_id, install_id, fatal, message, body, received_at) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    const auto fatal = body.find("fatal");
    // Only a JSON true counts as fatal; 1 or "true" is stored as 0.
    insert.Bind(1, report).Bind(2, install).Bind(3, std::int64_t{fatal != body.end() && fatal->is_boolean() && fatal->get<bool>()});
    // The message column is cut at 4096 bytes, while the body is kept as sent, already bounded by
    // the size check in Handle.
    insert.Bind(4, Text(body, "message").substr(0, 4096)).Bind(5, request.Body).Bind(6, NowMs());
    if (!insert.Run()) return StoreFailed(_services, "the report could not be stored");
    return Json(201, {{"stored", true}});
}

Response ServiceBackend::FirstOpen(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string install = Text(body, "install_id"), device = Text(body, "device_id");
    if (!IsSafeId(install) || device.size() > 200) return Error(400, "install_id or device_id not accepted");
    if (install != request.Install) return Error(403, "install_id: not the install of this session");
    Sql::Statement insert =
        _services.Prepare("INSERT OR IGNORE INTO first_opens (install_id, device_id, received_at) VALUES (?, ?, ?)");
    insert.Bind(1, install).Bind(2, device).Bind(3, NowMs());
    if (!insert.Run()) return StoreFailed(_services, "the first open could not be stored");
    // The insert changes one row the first time and none after that, so "first" is true once per
    // install, and the device id of that first call is the one kept.
    return Json(200, {{"first", _services.Changes() > 0}});
}

Response ServiceBackend::Conversion(const Request& request) {
    // The parameter is optional, as the session already tells the install; when given, it has to
    // agree.
    const auto install = request.Query.find("install_id");
    if (install != request.Query.end() && install->second != request.Install)
        return Error(403, "install_id: not the install of this session");
    Response r;
    // Sent as the scenario holds it, without passing through Json, so text that is not valid JSON
    // reaches the client unchanged.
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
    // No fill is a normal answer with status 200, not an error status, and is drawn anew for each
    // request.
    if (!Draw(ad.FillRate)) return Json(200, {{"filled", false}, {"error", "no fill"}});
    // One counter serves the formats together and moves only on a fill, so rewarded-4 may be
    // followed by banner-5.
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
    // -1 tells a failed query from an empty table, which gives 0.
    return s.Step() ? s.Int(0) : -1;
}

std::int64_t ServiceBackend::StoredEventCount(const std::string& installId, std::int64_t seq) {
    std::lock_guard lock(_mutex);
    Sql::Statement s = _analytics.Prepare("SELECT COUNT(*) FROM events WHERE install_id = ? AND seq = ?");
    s.Bind(1, installId).Bind(2, seq);
    // The table's unique key allows 0 or 1 here, besides -1 for a failed query.
    return s.Step() ? s.Int(0) : -1;
}

std::pair<std::string, std::int64_t> ServiceBackend::StoredEventContext(const std::string& installId, std::int64_t seq) {
    std::lock_guard lock(_mutex);
    Sql::Statement s = _analytics.Prepare("SELECT user_id, session FROM event_context WHERE install_id = ? AND seq = ?");
    s.Bind(1, installId).Bind(2, seq);
    // The same answer stands for an event that was never stored and for one stored without user or
    // session.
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

void ServiceBackend::ExpireSessions() {
    std::lock_guard lock(_mutex);
    // Zero lies before the current time, so Authenticate refuses these tokens, yet the rows remain
    // and SignIn still accepts them for a renewal.
    Sql::Statement s = _services.Prepare("UPDATE sessions SET expires_at = 0");
    s.Run();
}

std::int64_t ServiceBackend::CrashReportCount() {
    std::lock_guard lock(_mutex);
    Sql::Statement s = _services.Prepare("SELECT COUNT(*) FROM crash_reports");
    return s.Step() ? s.Int(0) : -1;
}

}  // namespace Backend
