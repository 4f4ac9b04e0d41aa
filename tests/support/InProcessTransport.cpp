/*
 * Send calls the backend at once and works out the whole result before it returns; only the
 * delivery waits. Poll does the waiting by posting itself to the main-thread queue again until the
 * world's unscaled time reaches the due time. Even an immediate failure goes through that queue,
 * so `done` is not called from inside Send.
 */
#include "support/InProcessTransport.h"

#include "backend/ServiceBackend.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/World.h"

#include <algorithm>
#include <cctype>

namespace Platform {
namespace {

double Now() {
    Engine::World* w = Engine::World::CurrentOrNull();
    return w ? w->Clock().UnscaledTime : 0.0;
}

struct Pending {
    double DueAt;
    std::function<void()> Deliver;
};

// Runs the delivery on the main thread in the first frame at or after its time.
void Poll(std::shared_ptr<Pending> p) {
    // The small margin absorbs rounding in summed frame times, which could otherwise delay a
    // delivery by one frame.
    if (Now() + 1e-9 < p->DueAt) {
        Engine::MainThreadQueue::Shared().Post([p] { Poll(p); });
        return;
    }
    p->Deliver();
}

void DeliverAt(double dueAt, std::function<void()> deliver) {
    auto p = std::make_shared<Pending>(Pending{dueAt, std::move(deliver)});
    Engine::MainThreadQueue::Shared().Post([p] { Poll(p); });
}

}  // namespace

InProcessTransport::InProcessTransport(std::shared_ptr<Backend::ServiceBackend> backend) : _backend(std::move(backend)) {}

void InProcessTransport::Send(HttpRequest request, HttpCallback done) {
    HttpResult result;
    double delay = 0.0;
    if (!_reachable) {
        result.Error = "Could not establish connection";
        result.Unreachable = true;
    } else {
        Backend::Request r;
        r.Method = request.Method;
        r.Path = request.Path;
        r.Query = request.Query;
        for (const auto& [k, v] : request.Headers) {
            std::string name = k;
            // Keys are stored in lower case, so "Authorization" becomes "authorization". The
            // unsigned char parameter matters because tolower is undefined for negative values.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            r.Headers[name] = v;
        }
        r.Body = request.Body;
        const Backend::Reply reply = _backend->Handle(r);
        const double limit = request.TimeoutMs / 1000.0;
        const double latency = reply.DelayMs / 1000.0;
        // With a 5000 ms limit, a latency of 8000 ms fails after 5 seconds, while exactly 5000 ms
        // still succeeds. The backend has already handled the request either way.
        if (reply.Never || latency > limit) {
            result.Error = "Read timed out";
            delay = limit;
        } else {
            delay = latency;
            result.Status = reply.Answer.Status;
            result.Body = reply.Answer.Body;
            for (const auto& [k, v] : reply.Answer.Headers) {
                std::string name = k;
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                result.Headers[name] = v;
            }
        }
    }
    ++*_inFlight;
    // Capturing the shared counter instead of `this` lets a delivery outlive the transport.
    DeliverAt(Now() + delay, [count = _inFlight, done = std::move(done), result = std::move(result)] {
        // Lowered before the callback, so code in `done` that reads InFlight() no longer counts
        // its own request.
        --*count;
        if (done) done(result);
    });
}

}  // namespace Platform
