// The service backend: remote configuration, anonymous sign-in, analytics batches, crash reports,
// attribution (first open, conversion data) and advert fill, answering as its scenario says.
// Everything it keeps lives in SQLite under its state directory (created readable by its owner only):
//   analytics.sqlite  table events (install_id, seq, name, params, received_at), one row per
//                     (install_id, seq) however often a batch is sent again
//   services.sqlite   users, sessions (hashed tokens), crash reports and first opens
// Sign-in binds an install id to a user and hands out a session token; analytics, crash,
// attribution and store calls carry it (Authorization: Bearer) and touch only that install's data.
// Routing is by method and path prefix, so further services (store, content) add their own routes.
// Thread-safe: the HTTP server calls Handle from its worker threads.
#pragma once

#include "backend/AdConsentService.h"
#include "backend/ContentService.h"
#include "backend/Scenario.h"
#include "backend/Sqlite.h"
#include "backend/StoreService.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace Backend {

struct Request {
    std::string Method;  // "GET", "POST", ...
    std::string Path;    // "/v1/config"
    std::map<std::string, std::string> Query;
    std::map<std::string, std::string> Headers;  // names in lower case
    std::string Body;
    // The install whose session token the request carried (set by the backend once the token is
    // checked, for the endpoints that need one; empty otherwise).
    std::string Install;
    std::string Header(const std::string& lowerName) const {
        auto it = Headers.find(lowerName);
        return it == Headers.end() ? std::string() : it->second;
    }
};

// A body sent from a file in pieces instead of Response::Body (static content): the bytes
// [Offset, Offset + Length) of File, at most BytesPerSecond (0: no cap), with the byte at the file
// offset CorruptAt flipped on the way (-1: none), the connection closed after CutAfter bytes (-1: never).
struct FileBody {
    std::filesystem::path File;
    std::int64_t Offset = 0, Length = 0;
    std::int64_t BytesPerSecond = 0;
    std::int64_t CorruptAt = -1;
    std::int64_t CutAfter = -1;
};

struct Response {
    int Status = 200;
    std::map<std::string, std::string> Headers;
    std::string Body;
    std::string ContentType = "application/json";
    std::shared_ptr<const FileBody> Stream;  // when set, the body comes from here
};

// An answer and how the transport delivers it.
struct Reply {
    Response Answer;
    int DelayMs = 0;      // hold the answer this long first
    bool Never = false;   // never answer (the connection is held until the client gives up)
};

class ServiceBackend {
public:
    // Largest request body taken (bigger ones are answered 413).
    static constexpr size_t MaxBodyBytes = 1 << 20;
    // Requests of the game nest a few levels at most (a batch, an event, its parameters). Deeper
    // bodies are refused before they are parsed: writing stored parameters out again recurses once
    // per level, so a few hundred thousand brackets would end the server.
    static constexpr int MaxRequestNesting = 16;
    static constexpr size_t MaxBatchEvents = 500;

    ServiceBackend() = default;
    ServiceBackend(const ServiceBackend&) = delete;
    ServiceBackend& operator=(const ServiceBackend&) = delete;

    // Opens (creating) the state directory; false with `error` when it cannot be used.
    bool Open(const std::filesystem::path& stateDir, Scenario scenario, std::string& error);
    // Keeps nothing on disk (tools and tests that want no files).
    bool OpenInMemory(Scenario scenario, std::string& error);
    void SetScenario(Scenario scenario);
    // How long a session token is good for (a day unless told).
    void SetTokenLifetime(std::chrono::seconds lifetime) { _tokenLifetime = lifetime; }
    // The folder of a content build served under /content/ (corvane-services --content).
    void SetContentDirectory(std::filesystem::path dir) { _content.SetDirectory(std::move(dir)); }
    ContentService& Content() { return _content; }
    Scenario CurrentScenario() const;

    Reply Handle(const Request& request);

    // ---- for tests and tools
    std::int64_t StoredEventCount();
    std::int64_t StoredEventCount(const std::string& installId, std::int64_t seq);
    // The user id and session an event was sent with ("" and 0 when it came without them).
    std::pair<std::string, std::int64_t> StoredEventContext(const std::string& installId, std::int64_t seq);
    std::int64_t CrashReportCount();
    // The store's public key (hex) and its transactions in one state (store.sqlite).
    std::string StorePublicKey() const;
    std::int64_t StoreTransactionCount(const std::string& state);
    // App-open or banner fill requests received, personalised or not.
    std::int64_t AdmobFillRequests(const std::string& format, bool personalized);
    // Ends every session at once (each token is refused until the game signs in again).
    void ExpireSessions();

private:
    using Handler = std::function<Response(const Request&)>;
    // One analytics batch on its way to disk.
    struct EventBatch {
        struct Row {
            std::int64_t Seq;
            std::string Name, Params;
            std::int64_t Session;
        };
        std::string Install, User;
        std::vector<Row> Rows;
        nlohmann::json Acknowledged = nlohmann::json::array(), Rejected = nlohmann::json::array();
        bool Done = false, Failed = false;
        Response Failure;
    };
    void WriteBatches(const std::vector<EventBatch*>& group);
    struct Route {
        std::string Method, Path, Endpoint;
        Handler Run;
    };
    bool CreateTables(std::string& error);
    void AddRoutes();
    bool Draw(double chance);
    // The install of the request's session token, or false with `refused` the 401 answer.
    bool Authenticate(const Request& request, std::string& install, Response& refused);
    Response IssueToken(const std::string& install, const std::string& user);

    Response Health(const Request&);
    Response Config(const Request&);
    Response SignIn(const Request&);
    Response TokenSignIn(const Request&);
    Response Events(const Request&);
    Response Crash(const Request&);
    Response FirstOpen(const Request&);
    Response Conversion(const Request&);
    Response AdFill(const Request&);

    mutable std::mutex _mutex;
    Scenario _scenario = Scenario::EverythingAnswers();
    std::mt19937 _random{1};
    Sql::Database _analytics, _services;
    Sql::Statement _insertEvent;
    Sql::Statement _insertEventContext;
    Sql::Statement _storedEvent;
    // Analytics batches waiting for the next group commit (under _writeMutex, not _mutex).
    std::mutex _writeMutex;
    std::condition_variable _writeCv;
    std::vector<EventBatch*> _writeQueue;
    bool _writing = false;
    std::vector<Route> _routes;
    std::int64_t _adCounter = 0;
    std::chrono::seconds _tokenLifetime{86400};
    StoreService _store;
    AdConsentService _adConsent{_scenario, _random, _services};
    ContentService _content;
};

// A request of a client: install ids and ad units are short runs of letters, digits, '-' and '_'.
bool IsSafeId(std::string_view id, size_t maxLength = 80);

}  // namespace Backend
