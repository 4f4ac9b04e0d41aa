// The backend on HTTP: listens on 127.0.0.1 only, hands every request to a ServiceBackend on the
// server's worker threads and applies the scenario's latency and never-answer holds. Stop() ends
// the held requests and the listening thread; the destructor stops.
#pragma once

#include <memory>
#include <string>

namespace Backend {

class ServiceBackend;

class HttpServer {
public:
    explicit HttpServer(ServiceBackend& backend);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1:port (0 = any free port) and serves on a thread of its own. False with
    // `error` when the port cannot be bound.
    bool Start(int port, std::string& error);
    void Stop();
    int Port() const;
    // "http://127.0.0.1:PORT"
    std::string Url() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Backend
