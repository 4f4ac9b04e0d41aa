#include "monetization/AnalyticsQueue.h"

#include "engine/Async/MainThreadQueue.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "platform/HttpTransport.h"
#include "platform/ServiceSession.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace Morrow::Firebase {
namespace {

using nlohmann::ordered_json;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A crash on purpose at a named point (CORVANE_CRASH_AT=POINT), as a kill would end the process.
void CrashPoint(const char* point) {
    const char* at = std::getenv("CORVANE_CRASH_AT");
    if (at && std::string_view(at) == point) std::_Exit(70);
}

// Queues written before sessions were counted lack the column; their events count as session 0.
bool AddSessionColumn(Sql::Database& db, std::string& error) {
    Sql::Statement columns = db.Prepare("SELECT COUNT(*) FROM pragma_table_info('queue') WHERE name = 'session'", &error);
    if (!columns || !columns.Step()) return false;
    if (columns.Int(0) > 0) return true;
    return db.Exec("ALTER TABLE queue ADD COLUMN session INTEGER NOT NULL DEFAULT 0", &error);
}

}  // namespace

std::string NewGuid() {
    // Identifiers of an install must differ between devices: they come from the system's entropy,
    // not from the game's seeded random source.
    std::random_device rd;
    std::uint8_t b[16];
    for (auto& x : b) x = static_cast<std::uint8_t>(rd());
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

std::shared_ptr<AnalyticsQueue> AnalyticsQueue::Create(Options options) {
    return std::shared_ptr<AnalyticsQueue>(new AnalyticsQueue(options));
}

bool AnalyticsQueue::Open(const std::filesystem::path& file, std::string& error) {
    if (!_db.Open(file, &error, false)) return false;
    if (!_db.Exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)", &error) ||
        !_db.Exec("CREATE TABLE IF NOT EXISTS queue (seq INTEGER PRIMARY KEY, name TEXT NOT NULL, params TEXT NOT NULL, "
                  "queued_at INTEGER NOT NULL)",
                  &error) ||
        !AddSessionColumn(_db, error) || !ReadMeta(error)) {
        error = file.string() + ": " + error;
        _db.Close();
        return false;
    }
    // The backend's session is this install's: it signs in with the queue's install id, and a
    // refused id is replaced here.
    std::weak_ptr<AnalyticsQueue> weak = weak_from_this();
    if (!weak.expired())
        Platform::ServiceSession::Shared().SetInstall(
            [weak] {
                auto q = weak.lock();
                return q ? q->InstallId() : std::string();
            },
            [weak] {
                auto q = weak.lock();
                return q ? q->RenewInstallId() : std::string();
            });
    return true;
}

bool AnalyticsQueue::ReadMeta(std::string& error) {
    Sql::Statement s = _db.Prepare("SELECT key, value FROM meta", &error);
    if (!s) return false;
    while (s.Step()) {
        const std::string key = s.Text(0), value = s.Text(1);
        if (key == "install_id") _installId = value;
        if (key == "next_seq") _nextSeq = std::max<std::int64_t>(1, std::atoll(value.c_str()));
        if (key == "dropped") _dropped = std::atoll(value.c_str());
        if (key == "user_id") _userId = value.substr(0, 200);
        if (key == "session") _session = std::max<std::int64_t>(0, std::atoll(value.c_str()));
        if (key == "last_event_ms") _lastEventMs = std::atoll(value.c_str());
    }
    // Never reuse a number still in the queue, whatever the meta row says.
    Sql::Statement top = _db.Prepare("SELECT MAX(seq) FROM queue");
    if (top.Step() && !top.IsNull(0)) _nextSeq = std::max(_nextSeq, top.Int(0) + 1);
    _pending = CountRows();
    if (_installId.empty()) {
        _installId = NewGuid();
        if (!WriteMeta("install_id", _installId)) {
            error = "the install id could not be stored: " + _db.LastError();
            return false;
        }
    }
    return true;
}

bool AnalyticsQueue::WriteMeta(const char* key, const std::string& value) {
    Sql::Statement s = _db.Prepare("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    s.Bind(1, std::string_view(key)).Bind(2, value);
    return s.Run();
}

std::string AnalyticsQueue::RenewInstallId() {
    _installId = NewGuid();
    if (_db.IsOpen() && !WriteMeta("install_id", _installId))
        Engine::Log::Error("Analytics install id could not be stored: " + _db.LastError());
    return _installId;
}

std::int64_t AnalyticsQueue::WallNow() const { return _options.WallClockMs ? _options.WallClockMs() : NowMs(); }

void AnalyticsQueue::SetUserId(const std::string& id) {
    const std::string kept = id.substr(0, 200);
    if (kept == _userId) return;
    _userId = kept;
    if (_db.IsOpen() && !WriteMeta("user_id", _userId))
        Engine::Log::Error("Analytics user id could not be stored: " + _db.LastError());
}

std::int64_t AnalyticsQueue::Enqueue(const std::string& name, const Platform::AnalyticsParams& params) {
    if (!_db.IsOpen()) return 0;
    // A clock set back continues the session; a gap beyond the time-out opens the next one.
    const std::int64_t nowMs = WallNow();
    const auto timeoutMs = static_cast<std::int64_t>(_options.SessionTimeout * 1000.0);
    const std::int64_t session = (_session == 0 || nowMs - _lastEventMs > timeoutMs) ? _session + 1 : _session;
    ordered_json p = ordered_json::object();
    for (const auto& [k, v] : params) {
        if (const auto* s = std::get_if<std::string>(&v)) p[k] = *s;
        else p[k] = std::get<double>(v);
    }
    const std::int64_t seq = _nextSeq;
    Sql::Transaction tx(_db);
    Sql::Statement insert = _db.Prepare("INSERT INTO queue (seq, name, params, queued_at, session) VALUES (?, ?, ?, ?, ?)");
    insert.Bind(1, seq).Bind(2, name).Bind(3, p.dump()).Bind(4, nowMs).Bind(5, session);
    if (!tx.Begun() || !insert.Run() || !WriteMeta("next_seq", std::to_string(seq + 1)) ||
        !WriteMeta("session", std::to_string(session)) || !WriteMeta("last_event_ms", std::to_string(nowMs))) {
        Engine::Log::Error("Analytics event '" + name + "' could not be queued: " + _db.LastError());
        return 0;
    }
    // Full: the oldest waiting events make room (never one that is in flight: its answer is awaited).
    std::int64_t dropped = 0;
    Sql::Statement count = _db.Prepare("SELECT COUNT(*) FROM queue");
    if (count.Step() && count.Int(0) > _options.Cap) {
        const std::int64_t excess = count.Int(0) - _options.Cap;
        Sql::Statement drop = _db.Prepare(
            "DELETE FROM queue WHERE seq IN (SELECT seq FROM queue WHERE seq > ? ORDER BY seq LIMIT ?)");
        const std::int64_t lastInFlight = _inFlight.empty() ? 0 : _inFlight.back();
        drop.Bind(1, lastInFlight).Bind(2, excess);
        if (drop.Run()) dropped = _db.Changes();
        if (dropped > 0) WriteMeta("dropped", std::to_string(_dropped + dropped));
    }
    if (!tx.Commit()) {
        Engine::Log::Error("Analytics event '" + name + "' could not be queued: " + _db.LastError());
        return 0;
    }
    _nextSeq = seq + 1;
    _session = session;
    _lastEventMs = nowMs;
    _pending = CountRows();
    if (dropped > 0) {
        _dropped += dropped;
        Engine::Log::Warning("Analytics queue is full: dropped " + std::to_string(dropped) + " oldest event(s), " +
                             std::to_string(_dropped) + " in all");
    }
    CrashPoint("analytics-queued");
    if (OnQueued) OnQueued(seq, name);
    return seq;
}

std::int64_t AnalyticsQueue::CountRows() {
    Sql::Statement count = _db.Prepare("SELECT COUNT(*) FROM queue");
    return count.Step() ? count.Int(0) : 0;
}

void AnalyticsQueue::Pump(double now) {
    _lastNow = now;
    if (!_db.IsOpen() || InFlight() || now + 1e-9 < _nextSendAt) return;
    const std::int64_t pending = Pending();
    if (pending == 0) {
        _sendSoon = false;
        return;
    }
    // A full batch goes at once; fewer wait for the interval (or a start or exit flush).
    if (!_sendSoon && pending < _options.BatchSize && now + 1e-9 < _nextSendAt + _options.SendInterval) return;
    SendBatch(now);
}

void AnalyticsQueue::SendBatch(double now) {
    Sql::Statement s = _db.Prepare("SELECT seq, name, params, session FROM queue ORDER BY seq LIMIT ?");
    s.Bind(1, std::int64_t{_options.BatchSize});
    ordered_json events = ordered_json::array();
    std::vector<std::int64_t> seqs;
    while (s.Step()) {
        // The queue is a file of the data folder: a damaged row sends its event without parameters
        // rather than a value too deep to write out again.
        ordered_json params = Engine::ParseUntrusted<ordered_json>(s.Text(2));
        if (params.is_discarded() || !params.is_object()) params = ordered_json::object();
        ordered_json event = {{"seq", s.Int(0)}, {"name", s.Text(1)}, {"params", std::move(params)}};
        if (s.Int(3) > 0) event["session"] = s.Int(3);
        events.push_back(std::move(event));
        seqs.push_back(s.Int(0));
    }
    if (seqs.empty()) return;
    _inFlight = seqs;
    _sendSoon = false;
    Platform::HttpRequest request;
    request.Method = "POST";
    request.Path = "/v1/analytics/events";
    request.TimeoutMs = _options.RequestTimeoutMs;
    ordered_json body = {{"install_id", _installId}};
    if (!_userId.empty()) body["user_id"] = _userId;
    body["events"] = std::move(events);
    request.Body = body.dump();
    std::weak_ptr<AnalyticsQueue> self = weak_from_this();
    Platform::Services::Send(std::move(request), [self, now](const Platform::HttpResult& r) {
        auto queue = self.lock();
        if (!queue) return;  // the queue is gone (a kill, as far as the backend can tell): sent again next session
        queue->OnResult(r.Status, r.Body, r.Header("retry-after"), std::max(now, queue->_lastNow));
    });
    CrashPoint("analytics-sent");
}

void AnalyticsQueue::OnResult(int status, const std::string& body, const std::string& retryAfter, double now) {
    std::vector<std::int64_t> sent;
    sent.swap(_inFlight);
    if (status == 200) {
        const auto j = Engine::ParseUntrusted(body);
        std::vector<std::int64_t> acked;
        // Rejected events are done with too: the backend will never take them (malformed, or
        // another body under a number it holds already), and sending them again cannot help.
        for (const char* key : {"acknowledged", "rejected"}) {
            if (!j.is_object() || !j.contains(key) || !j[key].is_array()) continue;
            for (const auto& v : j[key]) {
                if (!v.is_number_integer()) continue;
                const std::int64_t n = v.get<std::int64_t>();
                if (std::find(sent.begin(), sent.end(), n) != sent.end() &&
                    std::find(acked.begin(), acked.end(), n) == acked.end())
                    acked.push_back(n);
            }
        }
        CrashPoint("analytics-acknowledged");
        Sql::Transaction tx(_db);
        Sql::Statement del = _db.Prepare("DELETE FROM queue WHERE seq = ?");
        for (std::int64_t n : acked) {
            del.Reset();
            del.Bind(1, n);
            del.Run();
        }
        if (!tx.Commit()) Engine::Log::Error("Acknowledged analytics events could not be removed: " + _db.LastError());
        _pending = CountRows();
        _failures = 0;
        _nextSendAt = now;
        // More waiting: the next batch goes at the next Pump when a full one waits.
        if (!acked.empty() && OnAcknowledged) OnAcknowledged(acked);
        if (static_cast<int>(acked.size()) == static_cast<int>(sent.size()) && Pending() >= _options.BatchSize)
            _sendSoon = true;
        return;
    }
    ++_failures;
    double wait = std::min(60.0, static_cast<double>(1 << std::min(_failures, 6)));
    if (status == 429) {
        const double server = std::atof(retryAfter.c_str());
        if (server > 0.0) wait = std::min(300.0, server);
    }
    _nextSendAt = now + wait;
    _sendSoon = true;  // once the wait is over, send without waiting for the interval as well
}

bool AnalyticsQueue::Flush(double seconds) {
    if (!_db.IsOpen()) return true;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    const int failuresBefore = _failures;
    while (Clock::now() < deadline) {
        if (!InFlight()) {
            if (Pending() == 0) return true;
            if (_failures > failuresBefore) return false;  // the backend failed: what is left waits for the next session
            SendBatch(_lastNow);
        }
        Engine::MainThreadQueue::Shared().Drain();
        if (InFlight()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Pending() == 0;
}

}  // namespace Morrow::Firebase
