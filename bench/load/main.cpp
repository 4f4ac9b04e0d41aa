// services-load: corvane-services under load, beside SQLite on its own, in one run on one machine.
//   services-load --server PATH [--events N] [--clients C] [--idle K]
// 1. SQLite alone: the rows of N events in batches of 50, one transaction each, with the backend's
//    schema, WAL and full synchronous commits (the floor of what the backend can do).
// 2. corvane-services on a free port: C clients, each signed in as its own install, send the same
//    batches on keep-alive connections; events per second, batch latency (p50, p99) and the
//    server's resident memory every tenth of the run (flat: it does not grow with the events).
// 3. K idle connections held open: the server's resident memory and the health probe's latency.
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Seconds since `t`, on the steady clock, so a change of the system time cannot distort a
// measurement.
double Seconds(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The body of one batch: 50 events numbered `first` to `first` + 49. `install` goes into the JSON
// unescaped, so it must hold no quotes or backslashes.
std::string Events(const std::string& install, long first) {
    std::string out = "{\"install_id\":\"" + install + "\",\"events\":[";
    for (int i = 0; i < 50; ++i) {
        if (i) out += ',';
        out += "{\"seq\":" + std::to_string(first + i) +
               ",\"name\":\"powerup_sort\",\"params\":{\"level\":\"12\",\"game_id\":\"3\",\"percent_customer_left\":\"41.5\",\"type\":\"coin\"}}";
    }
    return out + "]}";
}

// The same params text as in Events, so that both measurements store rows with equal contents;
// change the two together.
const char* kParams = "{\"level\":\"12\",\"game_id\":\"3\",\"percent_customer_left\":\"41.5\",\"type\":\"coin\"}";

// Writes the rows straight through one prepared statement and returns events per second. The last
// batch may be short: 120 events make transactions of 50, 50 and 20.
double SqliteAlone(const std::filesystem::path& file, long events) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS events (install_id TEXT NOT NULL, seq INTEGER NOT NULL, name TEXT NOT NULL, "
                 "params TEXT NOT NULL, received_at INTEGER NOT NULL, UNIQUE (install_id, seq))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO events (install_id, seq, name, params, received_at) VALUES (?, ?, ?, ?, ?)", -1,
                       &insert, nullptr);
    // The clock starts after the schema and the statement are ready, so only the inserts and
    // commits are timed.
    const auto t0 = Clock::now();
    for (long seq = 1; seq <= events;) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < 50 && seq <= events; ++i, ++seq) {
            // A statement that has been stepped must be reset before it takes new bindings.
            sqlite3_reset(insert);
            // SQLITE_STATIC spares a copy of the text, which is allowed because these strings
            // outlive the statement.
            sqlite3_bind_text(insert, 1, "install-1", -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, seq);
            sqlite3_bind_text(insert, 3, "powerup_sort", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, kParams, -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 5, 1);
            sqlite3_step(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double rate = static_cast<double>(events) / Seconds(t0);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return rate;
}

// Opens a blocking connection to the loopback address. The caller owns the descriptor and closes
// it; -1 means failure, with nothing left open.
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
    // Without TCP_NODELAY a small segment could wait for the acknowledgement of an earlier one,
    // and that wait would show up as server latency.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// One request and its answer on `fd`: the status and body (0 on failure).
int Exchange(int fd, const std::string& request, std::string* body = nullptr) {
    // send may take only part of the request, so it repeats from where it stopped. MSG_NOSIGNAL
    // turns a connection closed by the peer into an error return instead of a SIGPIPE that would
    // end the program.
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return 0;
        sent += static_cast<size_t>(n);
    }
    std::string in;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return 0;
        in.append(buffer, static_cast<size_t>(n));
        const auto head = in.find("\r\n\r\n");
        if (head == std::string::npos) continue;
        const auto cl = in.find("Content-Length: ");
        // A match beyond the head belongs to the body and is ignored; without the header the body
        // counts as empty. 16 is the length of "Content-Length: ".
        const size_t length = cl == std::string::npos || cl > head ? 0 : std::strtoul(in.c_str() + cl + 16, nullptr, 10);
        // The head may arrive before its body, so reading goes on until the whole body is in. This
        // also leaves the connection ready for the next request.
        if (in.size() < head + 4 + length) continue;
        if (body) *body = in.substr(head + 4, length);
        // The status follows the nine characters of "HTTP/1.1 ".
        return std::atoi(in.c_str() + 9);
    }
}

// Builds the whole request as one string. HTTP/1.1 keeps the connection open by default, so one
// descriptor can carry many of them; an empty token leaves the Authorization header out.
std::string Post(const std::string& path, const std::string& body, const std::string& token = "") {
    std::string r = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n";
    if (!token.empty()) r += "Authorization: Bearer " + token + "\r\n";
    return r + "\r\n" + body;
}

// The VmRSS figure of the process, which the kernel gives in kB; atol skips the padding before it
// and stops at the unit. -1 when no such line can be read.
long ResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Times a fresh connection together with its request. A failure counts as 1e9 ms, so it stands out
// in the worst-of-20 figure instead of passing for a quick answer.
double HealthMs(int port) {
    const auto t0 = Clock::now();
    const int fd = Connect(port);
    const int status = fd >= 0 ? Exchange(fd, "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") : 0;
    if (fd >= 0) ::close(fd);
    return status == 200 ? Seconds(t0) * 1000.0 : 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    std::string server;
    long events = 1'000'000;
    int clients = 8, idle = 10'000;
    // Arguments are taken in pairs: a last flag without a value is ignored, as is an unknown flag
    // with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--server") server = argv[i + 1];
        else if (flag == "--events") events = std::atol(argv[i + 1]);
        else if (flag == "--clients") clients = std::atoi(argv[i + 1]);
        else if (flag == "--idle") idle = std::atoi(argv[i + 1]);
    }
    // Fewer than 50 events would not fill a single batch.
    if (server.empty() || events < 50 || clients < 1) {
        std::fprintf(stderr, "usage: services-load --server PATH [--events N] [--clients C] [--idle K]\n");
        return 2;
    }
    // Each held connection costs a descriptor here and one in the server, which inherits the
    // raised limit through fork. 100 are kept back for other uses: with a hard limit of 1024, at
    // most 924 idle connections are tried.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    idle = static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(idle), limit.rlim_cur > 200 ? limit.rlim_cur - 100 : 0));

    const auto dir = std::filesystem::temp_directory_path() / ("services-load-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    const double alone = SqliteAlone(dir / "alone.sqlite", events);
    std::printf("sqlite alone:      %10.0f events/s (batches of 50, WAL, synchronous=FULL)\n", alone);

    const std::string portFile = (dir / "port").string(), state = (dir / "state").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // The idle timeout of ten minutes keeps the server from dropping the held connections
        // during the probes.
        execl(server.c_str(), "corvane-services", "--port", "0", "--port-file", portFile.c_str(), "--state", state.c_str(),
              "--idle-timeout-ms", "600000", "--max-connections", "30000", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the flush of the stdio buffers copied by
        // fork, which could print the SQLite line a second time.
        _exit(127);
    }
    int port = 0;
    // Up to 2000 tries 5 ms apart, about ten seconds; a missing or still empty file leaves the
    // port at 0 and the wait goes on.
    for (int i = 0; i < 2000 && port == 0; ++i) {
        std::ifstream in(portFile);
        if (!(in >> port)) port = 0;
        if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (port == 0) {
        std::fprintf(stderr, "services-load: the server did not start\n");
        return 1;
    }
    // Taken before any client connects, as the baseline for the later samples.
    const long startKiB = ResidentKiB(pid);

    std::atomic<long> next{0};
    const long batches = events / 50;
    std::mutex mutex;
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(batches));
    std::vector<long> rssSeries;
    std::atomic<long> done{0}, failed{0};
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // `c` is captured by value because the loop changes it while the threads run; the rest is
        // shared by reference and outlives them, as they are joined below.
        threads.emplace_back([&, c] {
            const std::string install = "load-" + std::to_string(c);
            const int fd = Connect(port);
            std::string body;
            if (fd < 0 || Exchange(fd, Post("/v1/auth/anonymous", "{\"install_id\":\"" + install + "\"}"), &body) != 200) {
                failed.fetch_add(1);
                return;
            }
            const auto at = body.find("\"token\":\"");
            // Skips the nine characters of "token":" with its quotes and takes the 64 that follow
            // as the token.
            const std::string token = body.substr(at + 9, 64);
            std::vector<double> mine;
            long seq = 1;
            // Each pass claims one batch from the shared counter, so a faster client sends more
            // and the total stays at `batches`. A client that could not sign in claims none and
            // leaves its share to the others.
            while (next.fetch_add(1) < batches) {
                const std::string request = Post("/v1/analytics/events", Events(install, seq), token);
                const auto b0 = Clock::now();
                if (Exchange(fd, request) != 200) failed.fetch_add(1);
                mine.push_back(Seconds(b0) * 1000.0);
                // Numbering runs on per install (1, 51, 101), so no batch repeats a sequence
                // number of its own install.
                seq += 50;
                const long n = done.fetch_add(1) + 1;
                // For 1,000,000 events there are 20,000 batches and a sample at every 2,000th. The
                // lower bound of 1 avoids a division by zero with fewer than ten batches.
                if (n % std::max<long>(1, batches / 10) == 0) {
                    std::lock_guard lock(mutex);
                    rssSeries.push_back(ResidentKiB(pid));
                }
            }
            ::close(fd);
            // Latencies are gathered per thread and merged once at the end, so the clients do not
            // contend for the lock on every batch.
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    for (auto& t : threads) t.join();
    const double seconds = Seconds(t0);
    std::sort(latencies.begin(), latencies.end());
    // Picks from the sorted list, rounding the index down: of 20,000 latencies, p99 is at index
    // 19,799 and 1.0 gives the last, the maximum.
    const auto pct = [&](double p) { return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(p * (latencies.size() - 1))]; };
    const double rate = static_cast<double>(done.load() * 50) / seconds;
    std::printf("corvane-services:  %10.0f events/s from %d clients (%.0f%% of sqlite alone), %ld failed batches\n", rate,
                clients, 100.0 * rate / alone, failed.load());
    std::printf("batch latency:     p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", pct(0.5), pct(0.99), pct(1.0));
    std::printf("server resident:   %ld KiB at start; every tenth of %ld events:", startKiB, done.load() * 50);
    for (long k : rssSeries) std::printf(" %ld", k);
    std::printf(" KiB\n");

    std::vector<int> held;
    for (int i = 0; i < idle; ++i) {
        const int fd = Connect(port);
        // The first refused connection ends the attempt; the report gives the number really held.
        if (fd < 0) break;
        held.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double worst = 0.0;
    for (int i = 0; i < 20; ++i) worst = std::max(worst, HealthMs(port));
    std::printf("idle connections:  %zu held, server resident %ld KiB, health probe worst of 20: %.2f ms\n", held.size(),
                ResidentKiB(pid), worst);
    for (int fd : held) ::close(fd);

    kill(pid, SIGTERM);
    // The server must be gone before its state directory is removed; waiting also reaps the child.
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dir);
    return failed.load() == 0 ? 0 : 1;
}
