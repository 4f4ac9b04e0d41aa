// corvane-services: the game's service backend as a stand-alone server on 127.0.0.1.
//   corvane-services [--port P] [--port-file F] [--state DIR] [--scenario FILE] [--content DIR]
//                    [--request-timeout-ms N] [--idle-timeout-ms N] [--max-connections N] [--token-ttl-seconds N]
// Ends cleanly on SIGTERM or SIGINT (held requests are released, the databases closed).
#include "backend/HttpServer.h"
#include "backend/ServiceBackend.h"
#include "engine/Storage.h"

#include <atomic>
#include <filesystem>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <string>

namespace {

const char* kUsage =
    "usage: corvane-services [--port P] [--port-file F] [--state DIR] [--scenario FILE] [--content DIR]\n"
    "  --port P         port on 127.0.0.1 (default 0: any free port)\n"
    "  --port-file F    write the port to F once listening\n"
    "  --state DIR      where everything the backend keeps lives (default ./services-state)\n"
    "  --scenario FILE  how the services behave (default: everything answers)\n"
    "  --content DIR    serve a content build (corvane-content build) under /content/\n"
    "  --request-timeout-ms N  headers and body of one request within N ms (default 10000)\n"
    "  --idle-timeout-ms N     a connection waits for its next request at most N ms (default 60000)\n"
    "  --max-connections N     connections open at once (default 20000)\n"
    "  --token-ttl-seconds N   how long a session token is good for (default 86400)\n";

// The only state the signal handler and main share. A lock-free atomic store is one of the few
// things a handler may do, so it just raises this flag and all shutdown work stays on the main
// thread.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop.store(true); }

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    Backend::HttpServerOptions options;
    long tokenTtl = 0;
    std::optional<std::string> portFile, scenarioFile, contentDir;
    std::string stateDir = "services-state";
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Takes the argument after the current flag and moves i onto it, so the loop's own ++i
        // then lands on the next flag. With nothing left it exits the process with 2, so callers
        // need not test the result.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "corvane-services: %s needs a value\n%s", flag.c_str(), kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (flag == "--help" || flag == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (flag == "--port") {
            const std::string v = value();
            char* end = nullptr;
            const long p = std::strtol(v.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so '80x' leaves *end at 'x' and
            // is refused. Empty text needs its own test because end then already points at the
            // terminator. A number too large for long comes back as LONG_MAX and fails the range
            // check.
            if (v.empty() || *end || p < 0 || p > 65535) {
                std::fprintf(stderr, "corvane-services: --port: expected 0..65535, got '%s'\n", v.c_str());
                return 2;
            }
            port = static_cast<int>(p);
        } else if (flag == "--request-timeout-ms" || flag == "--idle-timeout-ms" || flag == "--max-connections" ||
                   flag == "--token-ttl-seconds") {
            const std::string v = value();
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // The upper bound keeps n inside int for the casts below; as milliseconds it is about
            // 27.8 hours. Refusing 0 leaves tokenTtl == 0 free to mean that the flag was not
            // given.
            if (v.empty() || *end || n < 1 || n > 100'000'000) {
                std::fprintf(stderr, "corvane-services: %s: expected a positive whole number, got '%s'\n", flag.c_str(), v.c_str());
                return 2;
            }
            if (flag == "--request-timeout-ms") options.RequestTimeoutMs = static_cast<int>(n);
            else if (flag == "--idle-timeout-ms") options.IdleTimeoutMs = static_cast<int>(n);
            else if (flag == "--max-connections") options.MaxConnections = static_cast<int>(n);
            else tokenTtl = n;
        } else if (flag == "--port-file") {
            portFile = value();
        } else if (flag == "--state") {
            stateDir = value();
        } else if (flag == "--scenario") {
            scenarioFile = value();
        } else if (flag == "--content") {
            contentDir = value();
        } else {
            std::fprintf(stderr, "corvane-services: unknown flag '%s'\n%s", flag.c_str(), kUsage);
            return 2;
        }
    }

    // The scenario is settled before the state directory is opened, so a bad file ends the program
    // with 2 and leaves the databases untouched.
    Backend::Scenario scenario = Backend::Scenario::EverythingAnswers();
    std::string error;
    if (scenarioFile) {
        auto s = Backend::Scenario::Load(*scenarioFile, error);
        if (!s) {
            std::fprintf(stderr, "corvane-services: %s\n", error.c_str());
            return 2;
        }
        scenario = std::move(*s);
    }

    // Installed before the backend opens, so a signal during startup does not kill the process
    // halfway. It is only remembered: startup runs on, the wait loop ends at once and the normal
    // stop follows.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // Every open connection is a descriptor: take as many as the system allows.
    if (rlimit limit{}; getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // A process may raise its soft limit up to the hard one without privileges. The result is
        // not checked: if the call fails, the server runs with the limit it had.
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }

    // Must outlive the server, which is built on it. Locals are destroyed in reverse order, so the
    // server declared further down goes first.
    Backend::ServiceBackend backend;
    if (tokenTtl > 0) backend.SetTokenLifetime(std::chrono::seconds(tokenTtl));
    // The scenario is moved away here and must not be used afterwards. From this point exit status
    // 1 means that something failed at run time, while 2 stays for bad arguments.
    if (!backend.Open(stateDir, std::move(scenario), error)) {
        std::fprintf(stderr, "corvane-services: %s\n", error.c_str());
        return 1;
    }
    if (contentDir) {
        std::error_code ec;
        // With the error_code overload an unreadable or missing path simply counts as no file; the
        // other overload could throw out of main.
        if (!std::filesystem::is_regular_file(std::filesystem::path(*contentDir) / "catalog.json", ec)) {
            std::fprintf(stderr, "corvane-services: --content %s: no catalog.json there (corvane-content build)\n",
                         contentDir->c_str());
            return 2;
        }
        backend.SetContentDirectory(*contentDir);
    }
    Backend::HttpServer server(backend, options);
    if (!server.Start(port, error)) {
        std::fprintf(stderr, "corvane-services: %s\n", error.c_str());
        return 1;
    }
    if (portFile) {
        // Written only once Start has succeeded, because with --port 0 the real port is not known
        // earlier. A script can therefore wait for this file and connect as soon as it appears.
        const auto written = Engine::Storage::WriteFileAtomically(*portFile, std::to_string(server.Port()) + "\n");
        if (!written) {
            std::fprintf(stderr, "corvane-services: %s: %s\n", portFile->c_str(), written.Error.c_str());
            server.Stop();
            return 1;
        }
    }
    // The store's public key, for games pointed at this backend (CORVANE_STORE_PUBLIC_KEY).
    const std::string storeKey = backend.StorePublicKey();
    // Unlike the port file, a failure here is reported and the server keeps running, since the key
    // is also printed in the line below.
    if (const auto written = Engine::Storage::WriteFileAtomically(std::filesystem::path(stateDir) / "store-public-key", storeKey + "\n");
        !written) {
        std::fprintf(stderr, "corvane-services: %s\n", written.Error.c_str());
    }
    std::printf("corvane-services: listening on %s, state in %s, store key %s\n", server.Url().c_str(), stateDir.c_str(),
                storeKey.c_str());
    // Into a pipe or a file stdout is fully buffered, so without the flush a parent process
    // waiting for this line would not see it while the server runs.
    std::fflush(stdout);

    while (!g_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Reached about 20 ms after a signal at the latest, the length of one sleep. The backend is
    // still alive here and is destroyed only when main returns.
    server.Stop();
    std::printf("corvane-services: stopped\n");
    return 0;
}
