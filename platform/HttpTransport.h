// How the game's service clients reach the backend: requests go out on worker threads and every
// result comes back through the engine's main-thread queue, so the callback runs on the main
// thread in a later frame, never inside Send and never on a worker. Each request has its own time
// limit; a request that is not answered in time gets a result with Status 0 and an error text, as
// does an unreachable server. No frame waits on the network.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Platform {

// Takes a response body in pieces on the worker thread instead of HttpResult::Body: large
// downloads go straight to a file (and are hashed as they arrive) without passing the main thread.
class IHttpBodySink {
public:
    virtual ~IHttpBodySink() = default;
    // The answer's status and headers (names in lower case) before any byte; false stops the transfer.
    virtual bool Begin(int status, const std::map<std::string, std::string>& headers) = 0;
    // The next piece of the body; false stops the transfer.
    virtual bool Write(const char* data, std::size_t size) = 0;
    // After the transfer, still on the worker: `complete` when the whole body arrived.
    virtual void End(bool complete) { (void)complete; }
};

struct HttpRequest {
    std::string Method = "GET";
    std::string Path;  // "/v1/config"
    std::map<std::string, std::string> Query;
    std::map<std::string, std::string> Headers;
    std::string Body;  // JSON text for POST
    int TimeoutMs = 2500;
    // The largest answer taken (0: the transport's, 4 MiB unless told); a larger one is no
    // answer. A body sink is capped at its own figure (0: 1 GiB), for it streams to disk.
    std::size_t MaxAnswerBytes = 0;
    // GET only: the body goes to this sink (HttpResult::Body stays empty). With a sink, TimeoutMs
    // limits each wait for bytes, not the whole transfer.
    std::shared_ptr<IHttpBodySink> Sink;
};

struct HttpResult {
    int Status = 0;  // 0: no answer (unreachable, timed out, cancelled)
    std::map<std::string, std::string> Headers;  // names in lower case
    std::string Body;
    std::string Error;  // why there is no answer
    bool Unreachable = false;  // no connection could be made at all (offline), as opposed to no answer in time
    // A JSON answer parsed on the transport's worker (null: not JSON, or a transport that does
    // not); JsonBody() parses on the spot without it.
    mutable std::shared_ptr<const nlohmann::json> Json;
    // The body as JSON: discarded when it is not (nested at most 64 deep).
    const nlohmann::json& JsonBody() const;
    bool Answered() const { return Status != 0; }
    bool Success() const { return Status >= 200 && Status < 300; }
    std::string Header(const std::string& lowerName) const {
        auto it = Headers.find(lowerName);
        return it == Headers.end() ? std::string() : it->second;
    }
};

using HttpCallback = std::function<void(const HttpResult&)>;

class IHttpTransport {
public:
    virtual ~IHttpTransport() = default;
    // Queues the request; `done` runs on the main thread when the result is in.
    virtual void Send(HttpRequest request, HttpCallback done) = 0;
    // Requests sent and not yet handed back.
    virtual int InFlight() const = 0;
    // Where it sends ("http://127.0.0.1:PORT", or a description).
    virtual std::string Describe() const = 0;
};

// The real transport: HTTP/1.1 with keep-alive and no-delay to one base URL, on its own worker
// threads; JSON answers are parsed there, off the main thread.
class HttpTransport : public IHttpTransport {
public:
    static constexpr std::size_t DefaultMaxAnswerBytes = std::size_t{4} << 20;
    explicit HttpTransport(std::string baseUrl, int workers = 2, std::size_t maxAnswerBytes = DefaultMaxAnswerBytes);
    ~HttpTransport() override;
    void Send(HttpRequest request, HttpCallback done) override;
    int InFlight() const override;
    std::string Describe() const override;

private:
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

// The transport the game's services use; null while offline (every request fails at once).
class Services {
public:
    static IHttpTransport* Transport() { return _transport.get(); }
    static void SetTransport(std::shared_ptr<IHttpTransport> transport) { _transport = std::move(transport); }
    // Sends through the transport, or answers "offline" through the main-thread queue without one.
    static void Send(HttpRequest request, HttpCallback done);

private:
    static inline std::shared_ptr<IHttpTransport> _transport;
};

}  // namespace Platform
