// The backend on HTTP: listens on 127.0.0.1 only and serves every connection asynchronously on a
// few threads, so thousands of slow or idle connections cost memory, not threads. Each request's
// headers and body are read within one deadline, headers are capped at 16 KiB in all (431) and
// bodies while they are read (413), a connection waits for its next request at most the idle
// time-out, and connections past the cap are closed as they arrive. Requests go to the
// ServiceBackend on worker threads of their own; the scenario's latency and never-answer holds are
// timers, not threads. Every answer leaves in one write with no-delay set. Stop() closes every
// connection, waits for the requests being handled, and returns; the destructor stops.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Backend {

class ServiceBackend;

struct HttpServerOptions {
    int Threads = 2;                 // threads serving connections
    int Workers = 8;                 // threads handing requests to the backend (analytics batches wait on disk here)
    int RequestTimeoutMs = 10'000;   // headers and body of one request, from its first byte
    int IdleTimeoutMs = 60'000;      // waiting for a connection's next request (or its first)
    int WriteTimeoutMs = 10'000;     // writing one answer (each piece of a streamed one)
    int MaxConnections = 20'000;     // open at once; more are closed as they arrive
    std::size_t HeaderLimit = 16 * 1024;
    std::size_t BodyLimit = std::size_t{1} << 20;
};

class HttpServer {
public:
    explicit HttpServer(ServiceBackend& backend, HttpServerOptions options = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1:port (0 = any free port) and serves. False with `error` when the port
    // cannot be bound.
    bool Start(int port, std::string& error);
    void Stop();
    int Port() const;
    // "http://127.0.0.1:PORT"
    std::string Url() const;
    // Connections open now.
    int Connections() const;

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

}  // namespace Backend
