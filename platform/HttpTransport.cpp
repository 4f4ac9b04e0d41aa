// The only file of the game that sees the HTTP library's client.
#include "platform/HttpTransport.h"

#include "engine/Async/MainThreadQueue.h"
#include "engine/JsonFile.h"
#include "platform/ServiceSession.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

// State shared between the callers and the worker threads. Mutex guards Jobs and Stopping; worker
// i alone sends on Clients[i], so a connection is not shared between requests running at the same
// time. BaseUrl and MaxAnswerBytes are set before the workers start and only read afterwards.
struct HttpTransport::Impl {
    struct Job {
        HttpRequest Request;
        HttpCallback Done;
    };
    std::string BaseUrl;
    std::vector<std::thread> Workers;
    std::vector<std::unique_ptr<httplib::Client>> Clients;
    std::mutex Mutex;
    std::condition_variable Cv;
    std::deque<Job> Jobs;
    bool Stopping = false;
    // Counts requests from Send until their callback is about to run on the main thread. Shared,
    // because a posted result can outlive the transport.
    std::shared_ptr<std::atomic<int>> InFlight = std::make_shared<std::atomic<int>>(0);

    std::size_t MaxAnswerBytes = HttpTransport::DefaultMaxAnswerBytes;

    // Lower-case names let callers look headers up by one spelling. Of a header that is repeated,
    // the last one visited stays.
    static std::map<std::string, std::string> Lower(const httplib::Headers& in) {
        std::map<std::string, std::string> out;
        for (const auto& [k, v] : in) {
            std::string name = k;
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            out[name] = v;
        }
        return out;
    }

    HttpResult Execute(httplib::Client& client, const HttpRequest& r) const {
        HttpResult out;
        const int timeout = std::max(1, r.TimeoutMs);
        // Connecting gets at most a second, so a dead backend is noticed early: a timeout of 2500
        // gives 1000 to connect and 2500 for each read or write. Zero or less becomes 1.
        client.set_connection_timeout(std::chrono::milliseconds(std::min(timeout, 1000)));
        client.set_read_timeout(std::chrono::milliseconds(timeout));
        client.set_write_timeout(std::chrono::milliseconds(timeout));
        if (r.Method != "GET" && r.Method != "POST" && r.Method != "PUT") {
            out.Error = "unsupported method " + r.Method;
            return out;
        }
        // Both refusals return before anything is sent, and the sink hears neither Begin nor End.
        if (r.Sink && r.Method != "GET") {
            out.Error = "a body sink takes GET answers only";
            return out;
        }
        httplib::Request req;
        req.method = r.Method;
        req.path = r.Path;
        if (!r.Query.empty()) {
            httplib::Params params(r.Query.begin(), r.Query.end());
            req.path = httplib::append_query_params(r.Path, params);
        }
        req.headers = httplib::Headers(r.Headers.begin(), r.Headers.end());
        if (r.Method != "GET") {
            req.body = r.Body;
            // The caller's own content type wins over the JSON default.
            if (!req.has_header("Content-Type")) req.set_header("Content-Type", "application/json");
        }
        // Every answer is capped while it arrives: a huge one never reaches memory whole.
        const std::size_t cap = r.MaxAnswerBytes ? r.MaxAnswerBytes : r.Sink ? (std::size_t{1} << 30) : MaxAnswerBytes;
        // Counted as the body arrives, since an answer need not declare its length. The cap is the
        // request's own if set, else 1 GiB for a sink, which does not gather the body in memory
        // here, else the transport's.
        std::size_t received = 0;
        bool tooLarge = false, refused = false;
        // Runs once the headers are in and before the body; returning false ends the request
        // there.
        req.response_handler = [&](const httplib::Response& response) {
            out.Status = response.status;
            out.Headers = Lower(response.headers);
            const std::string length = out.Header("content-length");
            // With a cap of 1000, a declared 1001 is turned away at once and 1000 passes. A length
            // that is no number reads as 0 and is left to the running count.
            if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > cap) {
                tooLarge = true;
                return false;
            }
            if (r.Sink) refused = !r.Sink->Begin(response.status, out.Headers);
            return !refused;
        };
        req.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
            received += size;
            if (received > cap) {
                tooLarge = true;
                return false;
            }
            // A sink that returns false from Write ends the transfer, which then counts as a
            // failed request without a status.
            if (r.Sink) return r.Sink->Write(data, size);
            out.Body.append(data, size);
            return true;
        };
        httplib::Response response;
        httplib::Error error = httplib::Error::Success;
        const bool ok = client.send(req, response, error);
        // Called even when no answer came and Begin never ran; true only for a complete, accepted
        // body.
        if (r.Sink) r.Sink->End(ok && !refused && !tooLarge);
        // Tested before `ok`, because stopping for size also makes send fail and its general error
        // would hide the reason. The fresh result drops the part of the body already kept.
        if (tooLarge) {
            HttpResult big;
            big.Error = "the answer is larger than " + std::to_string(cap) + " bytes";
            return big;
        }
        if (!ok) {
            if (r.Sink && refused) {  // the sink did not want this answer (a 404): the status still stands
                out.Error = httplib::to_string(error);
                return out;
            }
            HttpResult failed;
            failed.Error = httplib::to_string(error);
            // Only a failed connection counts as unreachable; a backend that connects and then
            // stalls is a plain error.
            failed.Unreachable = error == httplib::Error::Connection;
            return failed;
        }
        // The content type is compared by its start, so "application/json; charset=utf-8" is
        // parsed too. With a sink, Body stays empty and nothing is parsed.
        out.Status = response.status;
        out.Headers = Lower(response.headers);
        // Parsed here, on the worker: the main thread only reads the result.
        if (!r.Sink && out.Header("content-type").rfind("application/json", 0) == 0)
            out.Json = std::make_shared<const nlohmann::json>(Engine::ParseUntrusted(out.Body));
        return out;
    }

    void Run(size_t index) {
        httplib::Client& client = *Clients[index];
        for (;;) {
            Job job;
            {
                std::unique_lock lock(Mutex);
                Cv.wait(lock, [this] { return Stopping || !Jobs.empty(); });
                // Checked before the queue, so a stopping worker leaves without starting another
                // job.
                if (Stopping) return;
                job = std::move(Jobs.front());
                Jobs.pop_front();
            }
            // Runs outside the lock, so other workers can take jobs and Send does not wait for the
            // network.
            HttpResult result = Execute(client, job.Request);
            Engine::MainThreadQueue::Shared().Post(
                [count = InFlight, done = std::move(job.Done), result = std::move(result)]() mutable {
                    // Lowered before the callback, which therefore no longer counts its own
                    // request.
                    count->fetch_sub(1);
                    if (done) done(result);
                });
        }
    }
};

HttpTransport::HttpTransport(std::string baseUrl, int workers, std::size_t maxAnswerBytes) : _impl(std::make_shared<Impl>()) {
    _impl->BaseUrl = std::move(baseUrl);
    _impl->MaxAnswerBytes = std::max<std::size_t>(1, maxAnswerBytes);
    const int n = std::max(1, workers);
    for (int i = 0; i < n; ++i) {
        auto client = std::make_unique<httplib::Client>(_impl->BaseUrl);
        client->set_keep_alive(true);
        // Requests and answers go out whole at once, not held back for the peer's acknowledgement.
        client->set_tcp_nodelay(true);
        _impl->Clients.push_back(std::move(client));
    }
    // Started only after all clients exist, since a worker indexes Clients while the loop above
    // would still be growing it. The plain pointer holds because the destructor joins the workers
    // before releasing Impl.
    for (int i = 0; i < n; ++i) _impl->Workers.emplace_back([impl = _impl.get(), i] { impl->Run(static_cast<size_t>(i)); });
}

// Jobs still queued are dropped and their callbacks never run. A request in progress is cut short,
// but its result is still posted and may be delivered after the transport is gone.
HttpTransport::~HttpTransport() {
    {
        // Set under the lock, so that a worker about to wait cannot miss the wake-up and block the
        // join.
        std::lock_guard lock(_impl->Mutex);
        _impl->Stopping = true;
        _impl->Jobs.clear();
    }
    _impl->Cv.notify_all();
    for (auto& c : _impl->Clients) c->stop();  // ends a request in progress
    for (auto& w : _impl->Workers) w.join();
}

void HttpTransport::Send(HttpRequest request, HttpCallback done) {
    // Raised before the job is queued, so a fast answer cannot lower the count first.
    _impl->InFlight->fetch_add(1);
    {
        std::lock_guard lock(_impl->Mutex);
        _impl->Jobs.push_back({std::move(request), std::move(done)});
    }
    _impl->Cv.notify_one();
}

int HttpTransport::InFlight() const { return _impl->InFlight->load(); }

std::string HttpTransport::Describe() const { return _impl->BaseUrl; }

const nlohmann::json& HttpResult::JsonBody() const {
    // Parsed on first use and kept for later calls. No lock guards this, so one result should be
    // read by one thread at a time.
    if (!Json) Json = std::make_shared<const nlohmann::json>(Engine::ParseUntrusted(Body));
    return *Json;
}

// Paths that need a session, and the sign-in itself, go through ServiceSession; the rest go
// straight to the transport.
void Services::Send(HttpRequest request, HttpCallback done) {
    if (_transport && (ServiceSession::Needs(request.Path) || request.Path == ServiceSession::SignInPath)) {
        ServiceSession::Shared().Send(std::move(request), std::move(done));
        return;
    }
    if (_transport) {
        _transport->Send(std::move(request), std::move(done));
        return;
    }
    // Without a transport the answer is still posted, so `done` does not run inside Send and
    // callers see the same order as with a real request.
    Engine::MainThreadQueue::Shared().Post([done = std::move(done)] {
        HttpResult offline;
        offline.Error = "offline";
        offline.Unreachable = true;
        if (done) done(offline);
    });
}

}  // namespace Platform
