// The only file of the backend that sees the HTTP library.
#include "backend/HttpServer.h"

#include "backend/JsonResponse.h"
#include "backend/ServiceBackend.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Backend {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Returns -1 for anything but a hex digit, which lets Decode tell an escape from a stray percent
// sign.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of a path or a query part ('+' is a space in a query only).
std::string Decode(std::string_view text, bool query) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape needs two hex digits within the text: "%2F" becomes 2 * 16 + 15 = 47, a slash.
        // An incomplete or bad one, such as "%4" or "%zz", is copied as it stands.
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else if (c == '+' && query) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Request ToRequest(const http::request<http::string_body>& in) {
    Request r;
    r.Method = std::string(in.method_string());
    const std::string_view target(in.target().data(), in.target().size());
    // The target is split while still encoded and its parts are decoded afterwards, so an escaped
    // '?', '&' or '=' stays inside its name or value.
    const auto q = target.find('?');
    r.Path = Decode(target.substr(0, q), false);
    if (q != std::string_view::npos) {
        std::string_view rest = target.substr(q + 1);
        while (!rest.empty()) {
            const auto amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            // "a=1&b&a=2" gives a = "2" and b = "": a repeated key keeps its last value and a key
            // without '=' is empty.
            const auto eq = pair.find('=');
            if (!pair.empty())
                r.Query[Decode(pair.substr(0, eq), true)] = eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1), true);
            if (amp == std::string_view::npos) break;
            rest.remove_prefix(amp + 1);
        }
    }
    for (const auto& field : in) {
        std::string name(field.name_string());
        // Header names are case-insensitive, so they are stored in lower case, as in the lookup of
        // "range". A repeated header keeps its last value.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        r.Headers[name] = std::string(field.value());
    }
    r.Body = in.body();
    return r;
}

}  // namespace

// Declared early because Impl lists connections while Connection in turn uses Impl.
class Connection;

// State shared by the acceptor, the connections and the worker pool. Stopping and Open are atomic
// because several threads use them, and Mutex guards Live. Port and Running are plain values,
// written only by Start and Stop.
struct HttpServer::Impl {
    Impl(ServiceBackend& b, HttpServerOptions o) : Backend(b), Options(o) {}
    ServiceBackend& Backend;
    const HttpServerOptions Options;
    std::atomic<bool> Stopping{false};
    std::atomic<int> Open{0};
    std::mutex Mutex;
    // Weak pointers let Stop find the connections without the map keeping them alive.
    std::unordered_map<Connection*, std::weak_ptr<Connection>> Live;
    int Port = 0;
    bool Running = false;
    // Declared after what connections touch as they go: the io_context (and every connection
    // still held by its handlers) is destroyed first.
    asio::io_context Io;
    // The members from here on refer to Io or use it, so they are declared after it and destroyed
    // before it.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> Guard;
    std::optional<tcp::acceptor> Acceptor;
    std::optional<asio::steady_timer> AcceptRetry;
    // Requests are handled here and not on the Io threads, so a slow handler does not hold up the
    // reads and writes of other connections.
    std::unique_ptr<asio::thread_pool> Pool;
    std::vector<std::thread> Threads;

    void Accept();
};

// One client connection, which goes round from ReadNext through OnRead, OnReply and Answer to
// AfterAnswer until an error, a close or a stop ends it. Its members have no lock: these steps run
// on the connection's strand, and only the backend's Handle runs on the pool. Each pending
// operation holds a shared pointer, so the object goes away with its last handler.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // Counted at construction, so the acceptor's limit includes connections whose Start has not
    // run yet.
    Connection(HttpServer::Impl& s, tcp::socket socket)
        : S(s), Stream(std::move(socket)), Hold(Stream.get_executor()), Buffer(64 * 1024) {
        S.Open.fetch_add(1);
    }
    ~Connection() {
        {
            std::lock_guard lock(S.Mutex);
            S.Live.erase(this);
        }
        S.Open.fetch_sub(1);
    }

    void Start() {
        {
            std::lock_guard lock(S.Mutex);
            // weak_from_this works only once a shared_ptr owns the object, so the connection
            // registers here and not in its constructor.
            S.Live[this] = weak_from_this();
        }
        beast::error_code ec;
        // Sends small writes at once instead of gathering them. Failure to set it is ignored, as
        // the connection works without it.
        Stream.socket().set_option(tcp::no_delay(true), ec);
        ReadNext();
    }

    // Ends the connection at once (on its strand).
    void Close() {
        // Both a failed operation and Stop can lead here. Cancelling Hold and closing the stream
        // end the pending operations with an error, which releases their references to this
        // object.
        if (Closed) return;
        Closed = true;
        Hold.cancel();
        beast::error_code ec;
        Stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        Stream.close();
    }

    auto Executor() { return Stream.get_executor(); }

private:
    // At least 1 ms, so an option of zero or less gives a very short deadline and not one already
    // past.
    std::chrono::milliseconds Ms(int ms) const { return std::chrono::milliseconds(std::max(1, ms)); }

    void ReadNext() {
        if (Closed) return;
        if (S.Stopping.load()) return Close();
        // A parser takes a single message, so each request gets a new one with its limits set
        // again.
        Parser.emplace();
        Parser->header_limit(static_cast<std::uint32_t>(S.Options.HeaderLimit));
        Parser->body_limit(S.Options.BodyLimit);
        // The start of a pipelined request may have arrived with the previous one; waiting on the
        // socket could then stall on bytes already received.
        if (Buffer.size() > 0) return ReadRequest();
        // Waiting for the first byte of the next request costs a connection nothing but memory.
        Stream.expires_after(Ms(S.Options.IdleTimeoutMs));
        Stream.async_read_some(Buffer.prepare(1024), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            if (ec) return self->Close();
            self->Buffer.commit(n);
            self->ReadRequest();
        });
    }

    void ReadRequest() {
        // One deadline for the headers and the body of the request together.
        Stream.expires_after(Ms(S.Options.RequestTimeoutMs));
        http::async_read(Stream, Buffer, *Parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->OnRead(ec);
        });
    }

    void OnRead(beast::error_code ec) {
        if (Closed) return;
        // The limit errors share a category with the parse errors tested below, so they are picked
        // out first to get their own status.
        if (ec == http::error::header_limit) return Refuse(431, "the request's headers are larger than 16 KiB");
        if (ec == http::error::body_limit) return Refuse(413, "the body is too large");
        if (ec == http::error::end_of_stream || ec == http::error::partial_message) return Close();
        if (ec && ec.category() == http::make_error_code(http::error::end_of_stream).category()) return Refuse(400, "malformed request");
        if (ec) return Close();  // the deadline passed, or the peer went away
        // Taken before the parser is reset, since the answer is built without it.
        KeepAlive = Parser->get().keep_alive();
        Request request = ToRequest(Parser->get());
        Parser.reset();
        // The pool thread posts its reply back to the strand, where the connection's members may
        // be changed. No read is pending meanwhile, so one connection's requests are answered in
        // order.
        asio::post(*S.Pool, [self = shared_from_this(), request = std::move(request)] {
            Reply reply = self->S.Backend.Handle(request);
            asio::post(self->Executor(), [self, reply = std::move(reply)]() mutable { self->OnReply(std::move(reply)); });
        });
    }

    void OnReply(Reply reply) {
        if (Closed) return;
        Pending = std::move(reply.Answer);
        if (reply.Never || reply.DelayMs > 0) {
            // Held by a timer until the client gives up or the server stops; a long cap keeps nothing for ever.
            Hold.expires_after(reply.Never ? std::chrono::milliseconds(std::chrono::minutes(2)) : Ms(reply.DelayMs));
            // Close cancels this timer, which then reports an error, so a closed connection gets
            // no late answer.
            Hold.async_wait([self = shared_from_this()](beast::error_code ec) {
                if (!ec) self->Answer();
            });
            return;
        }
        Answer();
    }

    void Answer() {
        if (Closed) return;
        if (S.Stopping.load()) KeepAlive = false;
        if (Pending.Stream) return StreamFile();
        // Out is a member because async_write refers to it until its handler runs.
        Out = {};
        Out.version(11);
        Out.result(static_cast<unsigned>(Pending.Status));
        for (const auto& [k, v] : Pending.Headers) Out.set(k, v);
        Out.keep_alive(KeepAlive);
        if (Pending.Status != 304 && Pending.Status != 204) {
            // Set after the handler's own headers, so ContentType wins over an entry of the same
            // name.
            Out.set(http::field::content_type, Pending.ContentType);
            Out.body() = std::move(Pending.Body);
            Out.prepare_payload();
        } else {
            Out.set(http::field::content_length, "0");  // no body follows (clients read none either way)
        }
        Stream.expires_after(Ms(S.Options.WriteTimeoutMs));
        // Header and body go out together, in one write.
        http::async_write(Stream, Out, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->AfterAnswer(ec); });
    }

    void AfterAnswer(beast::error_code ec) {
        if (ec) return Close();
        if (!KeepAlive) return Close();
        ReadNext();
    }

    // An answer to a request that cannot be read on: sent, then the connection is closed once the
    // peer stops sending or a second has passed (closing on unread bytes would reset the
    // connection and could lose the answer).
    void Refuse(int status, const std::string& message) {
        Pending = Error(status, message);
        KeepAlive = false;
        Out = {};
        Out.version(11);
        Out.result(static_cast<unsigned>(status));
        Out.keep_alive(false);
        Out.set(http::field::content_type, Pending.ContentType);
        Out.body() = std::move(Pending.Body);
        Out.prepare_payload();
        Stream.expires_after(Ms(std::min(S.Options.WriteTimeoutMs, 2000)));
        http::async_write(Stream, Out, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Close();
            beast::error_code ignored;
            // Only the sending side is shut: the client sees the end of the answer while its
            // remaining bytes are still read.
            self->Stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            // Set once and not renewed by Drain, so this second covers all of its reads together.
            self->Stream.expires_after(std::chrono::seconds(1));
            self->Drain(0);
        });
    }

    void Drain(std::size_t read) {
        if (Closed) return;
        // A fast sender is dropped after more than 4 MiB, even within that second.
        if (read > (std::size_t{4} << 20)) return Close();
        Buffer.clear();
        Stream.async_read_some(Buffer.prepare(16 * 1024), [self = shared_from_this(), read](beast::error_code ec, std::size_t n) {
            if (ec) return self->Close();
            self->Drain(read + n);
        });
    }

    // ---- a file's bytes in pieces, paced to the scenario's bandwidth, flipped or cut as told
    void StreamFile() {
        const FileBody& body = *Pending.Stream;
        File.close();
        File.clear();
        File.open(body.File, std::ios::binary);
        File.seekg(body.Offset);
        if (!File) {
            // No header has gone out yet, so a plain 500 is still possible. body refers into the
            // old Pending and must not be used after this assignment.
            Pending = Error(500, "the content file cannot be read");
            return Answer();
        }
        FileOut = {};
        FileOut.version(11);
        FileOut.result(static_cast<unsigned>(Pending.Status));
        for (const auto& [k, v] : Pending.Headers) FileOut.set(k, v);
        FileOut.set(http::field::content_type, Pending.ContentType);
        // The full length is announced even when a cut is planned, which is how a client can tell
        // that the body ended early.
        FileOut.content_length(static_cast<std::uint64_t>(body.Length));
        FileOut.keep_alive(KeepAlive);
        FileOut.body().data = nullptr;
        // Tells the serializer that the body goes on in buffers supplied later; it turns false
        // only in the last step of NextPiece.
        FileOut.body().more = true;
        // The serializer keeps a reference to FileOut, which must stay in place while the answer
        // is being written.
        Serializer.emplace(FileOut);
        Sent = 0;
        StreamStart = Clock::now();
        PieceBuffer.resize(std::size_t{1} << 16);
        Stream.expires_after(Ms(S.Options.WriteTimeoutMs));
        http::async_write_header(Stream, *Serializer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Close();
            self->NextPiece();
        });
    }

    void NextPiece() {
        if (Closed) return;
        const FileBody& body = *Pending.Stream;
        // Tested before the normal end, so a cut equal to the length still drops the connection.
        // With CutAfter 0 the client gets a header and no body.
        if (body.CutAfter >= 0 && Sent >= body.CutAfter) return Close();  // the connection drops
        // An empty last buffer with more set to false completes the message; an empty file comes
        // here at once. The serializer is dropped before AfterAnswer, which may begin the next
        // request.
        if (Sent >= body.Length) {
            FileOut.body().data = nullptr;
            FileOut.body().size = 0;
            FileOut.body().more = false;
            Stream.expires_after(Ms(S.Options.WriteTimeoutMs));
            http::async_write(Stream, *Serializer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                self->Serializer.reset();
                self->File.close();
                self->AfterAnswer(ec);
            });
            return;
        }
        std::int64_t piece = std::min<std::int64_t>(body.Length - Sent, static_cast<std::int64_t>(PieceBuffer.size()));
        // Ends the piece exactly on the cut, so the next call finds Sent equal to CutAfter.
        if (body.CutAfter >= 0) piece = std::min(piece, body.CutAfter - Sent);
        if (body.BytesPerSecond > 0) {
            // A piece holds about 20 ms of data: 20,000 bytes at 1,000,000 per second. The minimum
            // of 1 keeps a rate below 50 from giving empty pieces and no progress.
            piece = std::min<std::int64_t>(piece, std::max<std::int64_t>(1, body.BytesPerSecond / 50));
            // The due time follows from the total sent since the start, so one late piece does not
            // push back the rest. At 1,000,000 bytes per second with 40,000 sent, the next is due
            // 40 ms after StreamStart.
            const auto due = StreamStart + std::chrono::microseconds(Sent * 1'000'000 / body.BytesPerSecond);
            if (due > Clock::now()) {
                Hold.expires_at(due);
                Hold.async_wait([self = shared_from_this(), piece](beast::error_code ec) {
                    if (!ec) self->SendPiece(piece);
                });
                return;
            }
        }
        SendPiece(piece);
    }

    void SendPiece(std::int64_t piece) {
        if (Closed) return;
        const FileBody& body = *Pending.Stream;
        File.read(PieceBuffer.data(), piece);
        // The file gave fewer bytes than announced. The header is already out, so the only way
        // left to signal it is to close.
        if (File.gcount() != piece) return Close();
        const std::int64_t fileAt = body.Offset + Sent;
        // Turns the file position into an index: with Offset 1000 and Sent 65536 the piece starts
        // at 66536, so CorruptAt 66540 changes index 4. XOR with a non-zero mask changes the byte
        // whatever its value.
        if (body.CorruptAt >= fileAt && body.CorruptAt < fileAt + piece)
            PieceBuffer[static_cast<size_t>(body.CorruptAt - fileAt)] ^= 0x5a;
        FileOut.body().data = PieceBuffer.data();
        FileOut.body().size = static_cast<std::size_t>(piece);
        FileOut.body().more = true;
        Stream.expires_after(Ms(S.Options.WriteTimeoutMs));
        http::async_write(Stream, *Serializer, [self = shared_from_this(), piece](beast::error_code ec, std::size_t) {
            // With more set, need_buffer means that this piece is written and the next is awaited,
            // so it is no failure.
            if (ec == http::error::need_buffer) ec = {};
            if (ec) return self->Close();
            self->Sent += piece;
            self->NextPiece();
        });
    }

    HttpServer::Impl& S;
    beast::tcp_stream Stream;
    // Serves both the delayed reply and the pacing of pieces; with one request at a time the two
    // do not overlap.
    asio::steady_timer Hold;
    beast::flat_buffer Buffer;
    std::optional<http::request_parser<http::string_body>> Parser;
    http::response<http::string_body> Out;
    // Holds the FileBody the streaming steps refer to, so it must stay in place until the answer
    // is done.
    Response Pending;
    bool KeepAlive = true;
    bool Closed = false;
    // streamed answers
    http::response<http::buffer_body> FileOut;
    std::optional<http::response_serializer<http::buffer_body>> Serializer;
    std::ifstream File;
    std::vector<char> PieceBuffer;
    std::int64_t Sent = 0;
    Clock::time_point StreamStart;
};

// Keeps one accept pending at a time: each path that goes on calls Accept again, and a stop ends
// the chain. Each new socket gets a strand of its own for that connection's handlers.
void HttpServer::Impl::Accept() {
    Acceptor->async_accept(asio::make_strand(Io), [this](beast::error_code ec, tcp::socket socket) {
        if (Stopping.load() || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors or a passing fault: try again shortly rather than spinning.
            AcceptRetry->expires_after(std::chrono::milliseconds(20));
            AcceptRetry->async_wait([this](beast::error_code e) {
                if (!e && !Stopping.load()) Accept();
            });
            return;
        }
        // At the limit a new socket is closed without an answer, and accepting goes on.
        if (Open.load() >= Options.MaxConnections) {
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            auto c = std::make_shared<Connection>(*this, std::move(socket));
            // This handler runs on the acceptor's strand, so Start is passed to the connection's
            // own.
            asio::dispatch(c->Executor(), [c] { c->Start(); });
        }
        Accept();
    });
}

HttpServer::HttpServer(ServiceBackend& backend, HttpServerOptions options)
    : _impl(std::make_shared<Impl>(backend, options)) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(int port, std::string& error) {
    Impl& s = *_impl;
    if (s.Running) return true;
    beast::error_code ec;
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    s.Acceptor.emplace(asio::make_strand(s.Io));
    // The first failing step leaves ec set and the later ones are skipped, so the message gives
    // the first cause.
    s.Acceptor->open(at.protocol(), ec);
    if (!ec) s.Acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.Acceptor->bind(at, ec);
    if (!ec) s.Acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message();
        s.Acceptor.reset();
        return false;
    }
    // With port 0 the system picks a free port, so the number is read back from the socket.
    s.Port = s.Acceptor->local_endpoint().port();
    s.AcceptRetry.emplace(s.Acceptor->get_executor());
    // Keeps run() from returning on the serving threads while no operation is pending.
    s.Guard.emplace(s.Io.get_executor());
    s.Pool = std::make_unique<asio::thread_pool>(static_cast<std::size_t>(std::max(1, s.Options.Workers)));
    s.Accept();
    for (int i = 0; i < std::max(1, s.Options.Threads); ++i) s.Threads.emplace_back([&s] { s.Io.run(); });
    s.Running = true;
    return true;
}

// Works from the outside in: accepting ends, connections close, the pool finishes, and only then
// does Io stop. A second call, or one without a successful Start, does nothing.
void HttpServer::Stop() {
    Impl& s = *_impl;
    if (!s.Running) return;
    s.Running = false;
    s.Stopping.store(true);
    // The acceptor and its retry timer are used on their strand, so they are closed there and not
    // on the calling thread.
    asio::post(s.Acceptor->get_executor(), [&s] {
        beast::error_code ignored;
        s.Acceptor->close(ignored);
        s.AcceptRetry->cancel();
    });
    // The pointers are moved into this list so that none is released under the lock, where a
    // connection's destructor would wait for the same Mutex.
    std::vector<std::shared_ptr<Connection>> live;
    {
        std::lock_guard lock(s.Mutex);
        for (auto& [raw, weak] : s.Live)
            if (auto c = weak.lock()) live.push_back(std::move(c));
    }
    for (auto& c : live) asio::post(c->Executor(), [c] { c->Close(); });
    // These references would keep connections alive and Open above zero for the whole wait below.
    live.clear();
    // Requests being handled finish (an acknowledged batch is on disk before its answer leaves).
    s.Pool->join();
    // The pool posts its replies to Io, so the guard is held until the join is over. From here
    // run() may return once no work is left.
    s.Guard.reset();
    // Gives the posted closes up to half a second to run; handlers still waiting after that are
    // dropped with Io.
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (s.Open.load() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    s.Io.stop();
    for (auto& t : s.Threads) t.join();
    s.Threads.clear();
    // The serving threads are gone: the port is released here, whatever ran before the stop.
    beast::error_code ignored;
    s.Acceptor->close(ignored);
}

// 0 until a Start succeeds; Stop leaves it unchanged.
int HttpServer::Port() const { return _impl->Port; }

std::string HttpServer::Url() const { return "http://127.0.0.1:" + std::to_string(_impl->Port); }

int HttpServer::Connections() const { return _impl->Open.load(); }

}  // namespace Backend
