// corvane-services against clients that hold connections, trickle bytes or send too much: each is
// answered or closed within its deadline while a health probe on another connection still answers
// quickly, and SIGTERM ends the server promptly with every acknowledged event on disk. The server
// runs as its own process on a free loopback port, with short deadlines given by flags.
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Milliseconds with a fraction, on the steady clock, so a change of the wall clock can't bend a
// measured deadline.
double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Returns a connected blocking socket that the caller must close, or -1. The kernel completes the
// handshake on behalf of a listening server, so success doesn't mean that the server has accepted
// the connection yet.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    // Without this the kernel may hold small writes back to join them, and the clients that
    // trickle single bytes would not arrive at the pace the tests set.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Loops because send may take just part of the bytes; false once the connection has failed. It
// blocks while the peer isn't reading. MSG_NOSIGNAL turns a write to a closed connection into an
// error instead of a SIGPIPE, which would end the whole test process.
bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// What came back on a connection: the bytes read, and whether the server closed it.
struct Received {
    std::string Bytes;
    bool Closed = false;
    int Status() const {
        // "HTTP/1.1 " takes 9 characters and the code the next 3, hence at least 12 bytes:
        // "HTTP/1.1 431 ..." gives 431. Nothing received, or something other than HTTP, gives 0,
        // which the tests read as closed without an answer.
        return Bytes.rfind("HTTP/1.1 ", 0) == 0 && Bytes.size() >= 12 ? std::atoi(Bytes.substr(9, 3).c_str()) : 0;
    }
};

// Reads for at most `ms`; stops early at the end of one whole answer when `oneAnswer`.
Received ReadFor(int fd, int ms, bool oneAnswer = false) {
    Received r;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buffer[16384];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        // At least 1 ms: a remainder cut down to 0 would make this loop spin, and a negative
        // timeout would make poll wait for ever. A timeout or an interrupted poll goes back to the
        // loop's own check of the deadline.
        if (::poll(&p, 1, std::max(1, left)) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // 0 is an orderly close and a negative result an error such as a reset; both count as
        // closed, and the bytes read before it are kept.
        if (n <= 0) {
            r.Closed = true;
            return r;
        }
        r.Bytes.append(buffer, static_cast<size_t>(n));
        if (oneAnswer) {
            const auto head = r.Bytes.find("\r\n\r\n");
            if (head == std::string::npos) continue;
            const auto cl = r.Bytes.find("Content-Length: ");
            // A match beyond the head belongs to the body and is ignored. 16 is the length of
            // "Content-Length: ". An answer without that header counts as whole once its head has
            // ended.
            const size_t length = cl == std::string::npos || cl > head ? 0 : std::strtoul(r.Bytes.c_str() + cl + 16, nullptr, 10);
            // With the blank line found at 60 and a length of 15, the answer is whole at 60 + 4 +
            // 15 = 79 bytes.
            if (r.Bytes.size() >= head + 4 + length) return r;
        }
    }
    return r;
}

// All that follows the blank line; empty while the head is still incomplete.
std::string Body(const Received& r) {
    const auto head = r.Bytes.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : r.Bytes.substr(head + 4);
}

// One request on a connection of its own; the answer's status and body (0 when none came in time).
std::pair<int, std::string> Exchange(int port, const std::string& request, int ms = 3000) {
    const int fd = Connect(port);
    if (fd < 0) return {0, ""};
    SendAll(fd, request);
    // Stopping at one answer matters on a keep-alive connection: the server leaves it open, so
    // waiting for a close would use up the whole of `ms`.
    const Received r = ReadFor(fd, ms, true);
    ::close(fd);
    return {r.Status(), Body(r)};
}

// Builds the whole request text. The length is counted from the body in bytes, and the
// Authorization header is left out when there is no token, as when signing in.
std::string Post(const std::string& path, const std::string& body, const std::string& token = "") {
    std::string r = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n";
    if (!token.empty()) r += "Authorization: Bearer " + token + "\r\n";
    return r + "\r\n" + body;
}

// Asks for no close, so by HTTP/1.1's default the connection stays open after the answer; the idle
// keep-alive case relies on that.
const std::string kHealth = "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Owns one server process: started by the constructor, ended by Terminate or killed by the
// destructor. Construction doesn't report failure; port stays 0, so each test checks it first.
class Services {
public:
    explicit Services(std::vector<std::string> flags = {}) {
        dir = TestSupport::MakeTempDir("hostile");
        const std::string portFile = (dir / "port").string(), state = (dir / "state").string();
        pid = fork();
        if (pid == 0) {
            // Port 0 lets the system choose a free one, and the port file is how the number gets
            // back here. The flags given by a test come last.
            std::vector<std::string> args = {"corvane-services", "--port", "0", "--port-file", portFile, "--state", state};
            args.insert(args.end(), flags.begin(), flags.end());
            std::vector<char*> argv;
            // argv points into the strings of args, so args must not change from here until execv.
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(CORVANE_SERVICES_PATH, argv.data());
            // Reached just when execv fails. _exit ends the child without running the exit
            // handlers or flushing the buffers it copied from the test process.
            _exit(127);
        }
        // Waits up to 2000 x 5 ms, about 10 seconds, for the server to write its port. The file
        // may not exist yet, and a failed read sets port back to 0 so that the loop goes on.
        for (int i = 0; i < 2000 && port == 0; ++i) {
            std::ifstream in(portFile);
            if (!(in >> port)) port = 0;
            if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~Services() {
        // The check matters: kill with pid -1 would signal every process this user may signal. pid
        // is -1 after Terminate and after a failed fork.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // SIGTERM; the exit status and how long the exit took.
    std::pair<int, double> Terminate() {
        const auto t0 = Clock::now();
        ::kill(pid, SIGTERM);
        int status = 0;
        for (;;) {
            // WNOHANG keeps the wait from blocking, so the 10-second limit below can end a server
            // that ignores SIGTERM.
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (MsSince(t0) > 10'000) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The process has been reaped and its number may be given to another, so the destructor
        // must not signal it again.
        pid = -1;
        // An end by signal is reported as 128 plus its number: a server that had to be killed
        // gives 128 + 9 = 137, which can't pass for a clean exit of 0.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), MsSince(t0)};
    }
    // Returns the token for later requests. A status other than 200 fails the test without
    // stopping it; an answer that isn't JSON parses to a discarded value rather than throwing, and
    // gives an empty token.
    std::string SignIn(const std::string& install) {
        const auto [status, body] = Exchange(port, Post("/v1/auth/anonymous", json{{"install_id", install}}.dump()));
        EXPECT_EQ(status, 200) << body;
        const json j = json::parse(body, nullptr, false);
        return j.is_object() && j.contains("token") ? j["token"].get<std::string>() : std::string();
    }

    std::filesystem::path dir;
    pid_t pid = -1;
    int port = 0;
};

// Health probes from their own connections the whole time a hostile client runs; the slowest.
class Probe {
public:
    explicit Probe(int port) : _thread([this, port] {
        while (!_stop.load()) {
            const auto t0 = Clock::now();
            const auto [status, body] = Exchange(port, kHealth, 2000);
            const double ms = MsSince(t0);
            // A probe that got no 200 counts as 1e9 ms, so a single failure breaks the limit on
            // the slowest. Load and store needn't be one atomic step, as no other thread writes
            // _worst.
            _worst.store(std::max(_worst.load(), status == 200 ? ms : 1e9));
            _count.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }) {}
    ~Probe() { Stop(); }
    // May be called twice, by the test and then by the destructor: after the first join the thread
    // is no longer joinable. It waits for a probe under way to finish.
    void Stop() {
        _stop.store(true);
        if (_thread.joinable()) _thread.join();
    }
    double WorstMs() const { return _worst.load(); }
    int Count() const { return _count.load(); }

private:
    std::atomic<bool> _stop{false};
    std::atomic<double> _worst{0.0};
    std::atomic<int> _count{0};
    // Declared last because members are initialised in order of declaration: the thread starts at
    // once and uses the atomics above.
    std::thread _thread;
};

constexpr int kRequestMs = 600, kIdleMs = 1500;

TEST(HostileClientsTest, EachIsAnsweredOrClosedInTimeWhileHealthStillAnswers) {
    Services s({"--request-timeout-ms", std::to_string(kRequestMs), "--idle-timeout-ms", std::to_string(kIdleMs)});
    ASSERT_GT(s.port, 0);
    struct Case {
        const char* Name;
        std::function<void(int fd)> Act;  // sends what the client sends (on its own thread)
        int Status;                        // the answer expected before the close; 0: closed without one
        double WithinMs;                   // from the first byte to the close
    };
    // Sends for 200 x everyMs, which is 10 seconds at 50 ms, far beyond the request limit. Each
    // byte comes well within the idle limit, so a deadline on the request as a whole has to end
    // it. A failed send means that the server has closed, and ends the client.
    const auto trickle = [](int fd, std::string prefix, std::string each, int everyMs) {
        if (!SendAll(fd, prefix)) return;
        for (int i = 0; i < 200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
            if (!SendAll(fd, each)) return;
        }
    };
    const Case cases[] = {
        {"slow headers", [&](int fd) { trickle(fd, "GET /v1/health HTTP/1.1\r\n", "X", 50); }, 0, kRequestMs + 400},
        {"slow body",
         [&](int fd) { trickle(fd, "POST /v1/auth/anonymous HTTP/1.1\r\nContent-Length: 5000\r\n\r\n", "{", 50); }, 0,
         kRequestMs + 400},
        {"chunked without end",
         [&](int fd) {
             // Each piece is a whole chunk holding one byte. The chunk of size 0 that would end
             // the body never comes.
             trickle(fd, "POST /v1/analytics/events HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\n[\r\n", 20);
         },
         0, kRequestMs + 400},
        {"idle keep-alive", [&](int fd) { SendAll(fd, kHealth); }, 200, kIdleMs + 500},
        {"header flood",
         [&](int fd) {
             std::string block = "GET /v1/health HTTP/1.1\r\n";
             // About 789 kB of header lines, sent up to 20 times with no blank line, so the head
             // never ends and the server has to refuse it by size.
             for (int i = 0; i < 50'000; ++i) block += "X-Flood: " + std::to_string(i) + "\r\n";
             for (int i = 0; i < 20 && SendAll(fd, block); ++i) {
             }
         },
         431, 1500},
        {"oversize body with its length",
         [&](int fd) { SendAll(fd, "POST /v1/analytics/events HTTP/1.1\r\nContent-Length: 500000000\r\n\r\n{"); }, 413,
         1500},
        {"oversize body without a length",
         [&](int fd) {
             SendAll(fd, "POST /v1/analytics/events HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n");
             // Chunk sizes are hexadecimal: 10000 is 65,536 bytes. 8000 such chunks come to 500
             // MiB, with no length announced beforehand.
             const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
             for (int i = 0; i < 8000 && SendAll(fd, chunk); ++i) {
             }
         },
         413, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Probe probe(s.port);
        const int fd = Connect(s.port);
        ASSERT_GE(fd, 0);
        const auto t0 = Clock::now();
        // Sending needs its own thread: it blocks once the server stops reading, and the answer
        // and the close must be read meanwhile.
        std::thread client([&] { c.Act(fd); });
        Received got;
        // Reads up to 3 seconds past the limit, so a late close is measured as late and not merely
        // as missing.
        while (!got.Closed && MsSince(t0) < c.WithinMs + 3000) {
            Received more = ReadFor(fd, 50);
            got.Bytes += more.Bytes;
            got.Closed = more.Closed;
        }
        const double ms = MsSince(t0);
        ::shutdown(fd, SHUT_RDWR);
        // The shutdown above makes a blocked send return, so this join can't hang. The descriptor
        // is closed after the join, since its number could otherwise be reused while the client
        // still sends to it.
        client.join();
        ::close(fd);
        probe.Stop();
        EXPECT_TRUE(got.Closed);
        EXPECT_LT(ms, c.WithinMs);
        EXPECT_EQ(got.Status(), c.Status) << got.Bytes.substr(0, 200);
        // With no probe finished the slowest would still be 0.0, and the next check would prove
        // nothing.
        EXPECT_GT(probe.Count(), 0);
        EXPECT_LT(probe.WorstMs(), 100.0);
    }
}

TEST(HostileClientsTest, ThousandsOfIdleConnectionsCostNoThreadsAndPastTheCapAreClosed) {
    // As many as the descriptor limit allows, up to 10,000 (the test's own end of each counts too).
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Done before the server starts, because a child process inherits the limit and the server
    // needs a descriptor for each connection too.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // Leaves 200 descriptors for everything else: a limit of 4096 gives 3896 connections, one of
    // 20,000 gives 10,000, and one of 300 or less gives 100.
    const int wanted = static_cast<int>(std::min<rlim_t>(10'000, limit.rlim_cur > 300 ? limit.rlim_cur - 200 : 100));
    // The cap leaves two places beyond the idle connections, so the probes, one at a time, still
    // fit under it.
    Services s({"--idle-timeout-ms", "30000", "--max-connections", std::to_string(wanted + 2)});
    ASSERT_GT(s.port, 0);
    std::vector<int> idle;
    for (int i = 0; i < wanted; ++i) {
        const int fd = Connect(s.port);
        if (fd < 0) break;
        idle.push_back(fd);
    }
    EXPECT_EQ(static_cast<int>(idle.size()), wanted);
    // Once the server has taken them all (a probe queued behind thousands of connections still
    // waiting to be accepted says nothing about how it serves them), the probe answers quickly.
    for (int i = 0; i < 100; ++i) {
        const auto t0 = Clock::now();
        if (Exchange(s.port, kHealth).first == 200 && MsSince(t0) < 50.0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    double worst = 0.0;
    for (int i = 0; i < 10; ++i) {
        const auto t0 = Clock::now();
        EXPECT_EQ(Exchange(s.port, kHealth).first, 200);
        worst = std::max(worst, MsSince(t0));
    }
    EXPECT_LT(worst, 100.0);
    // The cap: with it reached, a further connection is closed at once, unanswered.
    std::vector<int> extra;
    // The first two take the free places and the third is one past the cap, which is why the
    // checks below use the last.
    for (int i = 0; i < 3; ++i) extra.push_back(Connect(s.port));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The result is ignored, as the server may already have closed the connection.
    SendAll(extra.back(), kHealth);
    const Received refused = ReadFor(extra.back(), 2000);
    EXPECT_TRUE(refused.Closed);
    EXPECT_EQ(refused.Status(), 0);
    for (int fd : extra) ::close(fd);
    // The idle ones were kept, not closed: one of them still answers.
    SendAll(idle.front(), kHealth);
    EXPECT_EQ(ReadFor(idle.front(), 2000, true).Status(), 200);
    for (int fd : idle) ::close(fd);
}

TEST(HostileClientsTest, ARangePastTheEndIsRefusedWithOneContentRange) {
    const auto content = TestSupport::MakeTempDir("range-content");
    // The temporary stream is destroyed at the end of this statement, so the 15 bytes are on disk
    // before the server starts.
    std::ofstream(content / "catalog.json") << "{\"bundles\": []}";
    Services s({"--content", content.string()});
    ASSERT_GT(s.port, 0);
    const int fd = Connect(s.port);
    SendAll(fd, "GET /content/catalog.json HTTP/1.1\r\nRange: bytes=5000-\r\n\r\n");
    const Received r = ReadFor(fd, 2000, true);
    ::close(fd);
    EXPECT_EQ(r.Status(), 416);
    const std::string head = r.Bytes.substr(0, r.Bytes.find("\r\n\r\n"));
    size_t ranges = 0;
    // Counts the header instead of just finding it, so a second Content-Range added by another
    // layer fails the test.
    for (size_t at = head.find("Content-Range:"); at != std::string::npos; at = head.find("Content-Range:", at + 1)) ++ranges;
    EXPECT_EQ(ranges, 1u) << head;
    EXPECT_NE(head.find("Content-Range: bytes */15"), std::string::npos) << head;
}

// Runs a query that gives one number. Each failure, from opening to stepping, leaves -1, which
// can't match a real count.
int Count(const std::filesystem::path& db, const std::string& query) {
    sqlite3* h = nullptr;
    int out = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, query.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    // Closed even when opening failed, since SQLite may still have handed out a handle then.
    sqlite3_close(h);
    return out;
}

TEST(HostileClientsTest, SigtermWithTricklingClientsEndsWithinTwoSecondsKeepingEveryAcknowledgedEvent) {
    // Both limits far outlast the test, so the trickling connections can't expire by themselves: a
    // prompt end must come from the handling of SIGTERM.
    Services s({"--request-timeout-ms", "20000", "--idle-timeout-ms", "20000"});
    ASSERT_GT(s.port, 0);
    std::vector<int> trickling;
    for (int i = 0; i < 100; ++i) {
        const int fd = Connect(s.port);
        ASSERT_GE(fd, 0);
        SendAll(fd, "POST /v1/auth/anonymous HTTP/1.1\r\nContent-Length: 100000\r\n\r\n{");
        trickling.push_back(fd);
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        while (!stop.load()) {
            // MSG_DONTWAIT keeps one full connection from holding up the rest. Errors are ignored,
            // as the server is meant to go away during this loop.
            for (int fd : trickling) ::send(fd, " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Batches on one keep-alive connection until the server goes; every acknowledged seq is noted.
    const std::string token = s.SignIn("sigterm-install");
    // Filled by the sender thread and read here after its join, so it needs no lock.
    std::set<int> acknowledged;
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        int fd = Connect(s.port);
        for (int batch = 0; fd >= 0 && batch < 100'000; ++batch) {
            json events = json::array();
            // Numbers run on without a gap: batch 0 sends 1 to 50, batch 1 sends 51 to 100.
            for (int i = 0; i < 50; ++i) events.push_back({{"seq", batch * 50 + i + 1}, {"name", "tick"}, {"params", json::object()}});
            if (!SendAll(fd, Post("/v1/analytics/events", json{{"install_id", "sigterm-install"}, {"events", events}}.dump(), token)))
                break;
            // Waiting for each answer before the next batch leaves at most one batch
            // unacknowledged when the server stops.
            const Received r = ReadFor(fd, 3000, true);
            if (r.Status() != 200) break;
            const json j = json::parse(Body(r), nullptr, false);
            for (const auto& n : j["acknowledged"]) acknowledged.insert(n.get<int>());
        }
        if (fd >= 0) ::close(fd);
        sending.store(false);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto [status, ms] = s.Terminate();
    sender.join();
    stop.store(true);
    trickle.join();
    for (int fd : trickling) ::close(fd);
    EXPECT_EQ(status, 0);
    EXPECT_LT(ms, 2000.0);
    ASSERT_FALSE(acknowledged.empty());
    const auto db = s.dir / "state" / "analytics.sqlite";
    // With 350 the highest acknowledged, 350 rows must be there. The bound on seq leaves out a
    // last batch that was stored but whose answer never arrived, as that is no fault.
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM events WHERE install_id = 'sigterm-install' AND seq <= " +
                            std::to_string(*acknowledged.rbegin())),
              static_cast<int>(acknowledged.size()));
}

}  // namespace
