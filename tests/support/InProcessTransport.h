// A transport that hands requests straight to a backend in the same process and delivers the
// answers through the main-thread queue after the scenario's latency, counted on the game's
// unscaled clock. With a virtual clock, latencies, time-outs and never-answering services play out
// frame by frame, the same on every run: tests of start-up order and retries use it. The client
// code above it is the same as over HTTP.
#pragma once

#include "platform/HttpTransport.h"

#include <memory>

namespace Backend {
class ServiceBackend;
}

namespace Platform {

class InProcessTransport : public IHttpTransport {
public:
    explicit InProcessTransport(std::shared_ptr<Backend::ServiceBackend> backend);
    void Send(HttpRequest request, HttpCallback done) override;
    int InFlight() const override { return *_inFlight; }
    std::string Describe() const override { return "in-process backend"; }
    // While false, requests fail at once as if the server could not be reached.
    void SetReachable(bool reachable) { _reachable = reachable; }
    Backend::ServiceBackend& Backend() { return *_backend; }

private:
    std::shared_ptr<Backend::ServiceBackend> _backend;
    std::shared_ptr<int> _inFlight = std::make_shared<int>(0);
    bool _reachable = true;
};

}  // namespace Platform
