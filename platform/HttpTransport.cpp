// The only file of the game that sees the HTTP library's client.
#include "platform/HttpTransport.h"

#include "engine/Async/MainThreadQueue.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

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
    std::shared_ptr<std::atomic<int>> InFlight = std::make_shared<std::atomic<int>>(0);

    static HttpResult Execute(httplib::Client& client, const HttpRequest& r) {
        HttpResult out;
        const int timeout = std::max(1, r.TimeoutMs);
        client.set_connection_timeout(std::chrono::milliseconds(std::min(timeout, 1000)));
        client.set_read_timeout(std::chrono::milliseconds(timeout));
        client.set_write_timeout(std::chrono::milliseconds(timeout));
        httplib::Headers headers(r.Headers.begin(), r.Headers.end());
        std::string path = r.Path;
        if (!r.Query.empty()) {
            httplib::Params params(r.Query.begin(), r.Query.end());
            path = httplib::append_query_params(path, params);
        }
        if (r.Method != "GET" && r.Method != "POST" && r.Method != "PUT") {
            out.Error = "unsupported method " + r.Method;
            return out;
        }
        const auto lower = [](const httplib::Headers& in) {
            std::map<std::string, std::string> outHeaders;
            for (const auto& [k, v] : in) {
                std::string name = k;
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                outHeaders[name] = v;
            }
            return outHeaders;
        };
        if (r.Sink) {
            if (r.Method != "GET") {
                out.Error = "a body sink takes GET answers only";
                return out;
            }
            IHttpBodySink& sink = *r.Sink;
            bool refused = false;  // the sink did not want this answer (a 404): the status still stands
            httplib::Result res = client.Get(
                path, headers, [&](const httplib::Response& response) {
                    out.Status = response.status;
                    out.Headers = lower(response.headers);
                    refused = !sink.Begin(response.status, out.Headers);
                    return !refused;
                },
                [&](const char* data, size_t size) { return sink.Write(data, size); });
            if (!res) {
                out.Error = httplib::to_string(res.error());
                if (!refused) out.Status = 0;  // a body cut short is no answer
            }
            sink.End(static_cast<bool>(res) && !refused);
            return out;
        }
        httplib::Result res = r.Method == "GET"    ? client.Get(path, headers)
                              : r.Method == "POST" ? client.Post(path, headers, r.Body, "application/json")
                                                   : client.Put(path, headers, r.Body, "application/json");
        if (!res) {
            out.Error = httplib::to_string(res.error());
            out.Unreachable = res.error() == httplib::Error::Connection;
            return out;
        }
        out.Status = res->status;
        out.Body = res->body;
        out.Headers = lower(res->headers);
        return out;
    }

    void Run(size_t index) {
        httplib::Client& client = *Clients[index];
        for (;;) {
            Job job;
            {
                std::unique_lock lock(Mutex);
                Cv.wait(lock, [this] { return Stopping || !Jobs.empty(); });
                if (Stopping) return;
                job = std::move(Jobs.front());
                Jobs.pop_front();
            }
            HttpResult result = Execute(client, job.Request);
            Engine::MainThreadQueue::Shared().Post(
                [count = InFlight, done = std::move(job.Done), result = std::move(result)]() mutable {
                    count->fetch_sub(1);
                    if (done) done(result);
                });
        }
    }
};

HttpTransport::HttpTransport(std::string baseUrl, int workers) : _impl(std::make_shared<Impl>()) {
    _impl->BaseUrl = std::move(baseUrl);
    const int n = std::max(1, workers);
    for (int i = 0; i < n; ++i) {
        auto client = std::make_unique<httplib::Client>(_impl->BaseUrl);
        client->set_keep_alive(true);
        _impl->Clients.push_back(std::move(client));
    }
    for (int i = 0; i < n; ++i) _impl->Workers.emplace_back([impl = _impl.get(), i] { impl->Run(static_cast<size_t>(i)); });
}

HttpTransport::~HttpTransport() {
    {
        std::lock_guard lock(_impl->Mutex);
        _impl->Stopping = true;
        _impl->Jobs.clear();
    }
    _impl->Cv.notify_all();
    for (auto& c : _impl->Clients) c->stop();  // ends a request in progress
    for (auto& w : _impl->Workers) w.join();
}

void HttpTransport::Send(HttpRequest request, HttpCallback done) {
    _impl->InFlight->fetch_add(1);
    {
        std::lock_guard lock(_impl->Mutex);
        _impl->Jobs.push_back({std::move(request), std::move(done)});
    }
    _impl->Cv.notify_one();
}

int HttpTransport::InFlight() const { return _impl->InFlight->load(); }

std::string HttpTransport::Describe() const { return _impl->BaseUrl; }

void Services::Send(HttpRequest request, HttpCallback done) {
    if (_transport) {
        _transport->Send(std::move(request), std::move(done));
        return;
    }
    Engine::MainThreadQueue::Shared().Post([done = std::move(done)] {
        HttpResult offline;
        offline.Error = "offline";
        offline.Unreachable = true;
        if (done) done(offline);
    });
}

}  // namespace Platform
