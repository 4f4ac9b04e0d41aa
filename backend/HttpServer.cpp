// The only file of the backend that sees the HTTP library.
#include "backend/HttpServer.h"

#include "backend/ServiceBackend.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <vector>
#include <mutex>
#include <thread>

namespace Backend {

struct HttpServer::Impl {
    explicit Impl(ServiceBackend& b) : Backend(b) {}
    ServiceBackend& Backend;
    httplib::Server Server;
    std::thread Thread;
    int Port = 0;
    std::mutex Mutex;
    std::condition_variable Cv;
    bool Stopping = false;

    // Holds a request for `ms` (or until the server stops); true when the server is stopping.
    bool Hold(std::chrono::milliseconds ms) {
        std::unique_lock lock(Mutex);
        return Cv.wait_for(lock, ms, [this] { return Stopping; });
    }

    // Sends a file's bytes in pieces, paced to the scenario's bandwidth, flipping or cutting as told.
    void StreamFile(std::shared_ptr<const FileBody> body, const std::string& type, httplib::Response& out) {
        struct State {
            std::ifstream In;
            std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
            std::vector<char> Buffer = std::vector<char>(std::size_t{1} << 16);
        };
        auto state = std::make_shared<State>();
        state->In.open(body->File, std::ios::binary);
        state->In.seekg(body->Offset);
        out.set_content_provider(
            static_cast<size_t>(body->Length), type,
            [this, body, state](size_t offset, size_t length, httplib::DataSink& sink) {
                const auto sent = static_cast<std::int64_t>(offset);
                if (body->CutAfter >= 0 && sent >= body->CutAfter) return false;  // the connection drops
                std::int64_t piece = std::min<std::int64_t>(static_cast<std::int64_t>(length),
                                                            static_cast<std::int64_t>(state->Buffer.size()));
                if (body->CutAfter >= 0) piece = std::min(piece, body->CutAfter - sent);
                if (body->BytesPerSecond > 0) {
                    piece = std::min<std::int64_t>(piece, std::max<std::int64_t>(1, body->BytesPerSecond / 50));
                    const auto due = state->Start + std::chrono::microseconds(sent * 1'000'000 / body->BytesPerSecond);
                    const auto now = std::chrono::steady_clock::now();
                    if (due > now && Hold(std::chrono::duration_cast<std::chrono::milliseconds>(due - now) +
                                          std::chrono::milliseconds(1)))
                        return false;
                }
                state->In.read(state->Buffer.data(), piece);
                if (state->In.gcount() != piece) return false;
                const std::int64_t fileAt = body->Offset + sent;
                if (body->CorruptAt >= fileAt && body->CorruptAt < fileAt + piece)
                    state->Buffer[static_cast<size_t>(body->CorruptAt - fileAt)] ^= 0x5a;
                return sink.write(state->Buffer.data(), static_cast<size_t>(piece));
            });
    }

    void Serve(const httplib::Request& in, httplib::Response& out) {
        Request r;
        r.Method = in.method;
        r.Path = in.path;
        for (const auto& [k, v] : in.params) r.Query[k] = v;
        for (const auto& [k, v] : in.headers) {
            std::string name = k;
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            r.Headers[name] = v;
        }
        r.Body = in.body;
        Reply reply = Backend.Handle(r);
        if (reply.Never) {
            // Held until the client gives up or the server stops; a long cap keeps no thread for ever.
            Hold(std::chrono::minutes(2));
        } else if (reply.DelayMs > 0) {
            Hold(std::chrono::milliseconds(reply.DelayMs));
        }
        out.status = reply.Answer.Status;
        for (const auto& [k, v] : reply.Answer.Headers) out.set_header(k, v);
        if (reply.Answer.Stream) {
            // The service answered the range itself: the library must not cut the body a second time.
            const_cast<httplib::Request&>(in).ranges.clear();
            StreamFile(reply.Answer.Stream, reply.Answer.ContentType, out);
            return;
        }
        if (!reply.Answer.Body.empty() || reply.Answer.Status != 304)
            out.set_content(reply.Answer.Body, reply.Answer.ContentType);
    }
};

HttpServer::HttpServer(ServiceBackend& backend) : _impl(std::make_unique<Impl>(backend)) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(int port, std::string& error) {
    Impl& s = *_impl;
    s.Server.set_payload_max_length(ServiceBackend::MaxBodyBytes);
    s.Server.set_keep_alive_max_count(1000);
    auto handler = [&s](const httplib::Request& in, httplib::Response& out) { s.Serve(in, out); };
    s.Server.Get(".*", handler);
    s.Server.Post(".*", handler);
    s.Server.Put(".*", handler);
    s.Server.Delete(".*", handler);
    if (port == 0) {
        s.Port = s.Server.bind_to_any_port("127.0.0.1");
    } else {
        s.Port = s.Server.bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (s.Port <= 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port);
        return false;
    }
    s.Thread = std::thread([&s] { s.Server.listen_after_bind(); });
    // Serving before Start returns: a stop that came before the loop began would never end it.
    for (int i = 0; i < 5000 && !s.Server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void HttpServer::Stop() {
    Impl& s = *_impl;
    {
        std::lock_guard lock(s.Mutex);
        s.Stopping = true;
    }
    s.Cv.notify_all();
    if (s.Thread.joinable()) {
        s.Server.stop();
        s.Thread.join();
    }
}

int HttpServer::Port() const { return _impl->Port; }

std::string HttpServer::Url() const { return "http://127.0.0.1:" + std::to_string(_impl->Port); }

}  // namespace Backend
