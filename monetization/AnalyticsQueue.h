// The durable queue of analytics events: every event is written to SQLite in the data directory
// before anything else happens to it, is sent in batches, and leaves the queue only when the
// backend has acknowledged it. Each event carries the install's id and a sequence number that
// belongs to the install and keeps rising across sessions; the backend stores each (install id,
// sequence) once. So a crash, a kill or an offline session loses none and doubles none: what was
// not acknowledged is sent again by the next session that reaches the backend.
//
// Sending: at start, whenever a full batch is waiting, every SendInterval seconds while events
// wait, and on a normal exit (Flush, for at most the given time). One batch is in flight at a time;
// a failed send waits 2, 4, 8 ... 60 s (or the server's Retry-After, at most 5 minutes).
// The queue holds at most Cap events; beyond that the oldest are dropped and counted.
// Sessions: an event more than SessionTimeout seconds after the install's previous one (by the
// wall clock, across runs) opens the next session; each event is sent with its session number and
// every batch with the user id set by SetUserId, both kept in the queue's file.
// Main thread only; results come back through the main-thread queue.
#pragma once

#include "backend/Sqlite.h"
#include "platform/AnalyticsClient.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Morrow::Firebase {

class AnalyticsQueue : public std::enable_shared_from_this<AnalyticsQueue> {
public:
    struct Options {
        std::int64_t Cap = 10000;
        int BatchSize = 50;
        double SendInterval = 10.0;  // seconds between sends while events wait
        int RequestTimeoutMs = 2500;
        double SessionTimeout = 30.0 * 60.0;  // seconds without an event before a new session
        std::function<std::int64_t()> WallClockMs;  // milliseconds since the epoch; the system clock when empty
    };
    static constexpr const char* FileName = "analytics-queue.sqlite";

    static std::shared_ptr<AnalyticsQueue> Create(Options options);
    static std::shared_ptr<AnalyticsQueue> Create() { return Create(Options{}); }
    // Opens (creating) the queue file; false with `error` naming the file when it cannot be used.
    bool Open(const std::filesystem::path& file, std::string& error);

    // Writes the event; its sequence number, or 0 when it could not be written (logged).
    std::int64_t Enqueue(const std::string& name, const Platform::AnalyticsParams& params);
    // Once per frame with the unscaled time in seconds: sends a batch when one is due.
    void Pump(double now);
    // Sends at the next Pump whatever waits, ignoring the interval (not a failure's back-off).
    void SendSoon() { _sendSoon = true; }
    // On exit: sends what waits and hands results back until all is acknowledged or `seconds` of
    // real time have passed. True when nothing is left.
    bool Flush(double seconds);

    // The user id sent with every batch (at most 200 characters), kept for later sessions.
    void SetUserId(const std::string& id);
    void SetSessionTimeout(double seconds) { _options.SessionTimeout = seconds; }

    const std::string& InstallId() const { return _installId; }
    // A new install id, kept with the queue (the backend refused the old one: it belongs to an
    // install whose session this one does not hold). Waiting events go under the new id.
    std::string RenewInstallId();
    const std::string& UserId() const { return _userId; }
    std::int64_t Session() const { return _session; }
    std::int64_t NextSeq() const { return _nextSeq; }
    std::int64_t Pending() const { return _pending; }
    std::int64_t Dropped() const { return _dropped; }
    bool InFlight() const { return !_inFlight.empty(); }
    bool IsOpen() const { return _db.IsOpen(); }

    // Told of each event written and of each acknowledged sequence number (tracing).
    std::function<void(std::int64_t seq, const std::string& name)> OnQueued;
    std::function<void(const std::vector<std::int64_t>& seqs)> OnAcknowledged;

private:
    explicit AnalyticsQueue(Options options) : _options(options) {}
    bool ReadMeta(std::string& error);
    bool WriteMeta(const char* key, const std::string& value);
    std::int64_t CountRows();
    std::int64_t WallNow() const;
    void SendBatch(double now);
    void OnResult(int status, const std::string& body, const std::string& retryAfter, double now);

    Options _options;
    Sql::Database _db;
    std::string _installId;
    std::string _userId;
    std::int64_t _session = 0;       // the session of the latest event; 0 before the first
    std::int64_t _lastEventMs = 0;  // wall-clock time of the latest event
    std::int64_t _nextSeq = 1;
    std::int64_t _dropped = 0;
    std::int64_t _pending = 0;  // rows in the queue, kept in step with the file
    std::vector<std::int64_t> _inFlight;
    double _nextSendAt = 0.0;  // first send at once
    int _failures = 0;
    bool _sendSoon = true;
    double _lastNow = 0.0;
};

// A new random identifier in the 36-character hyphenated lower-case form.
std::string NewGuid();

}  // namespace Morrow::Firebase
