// The game against a backend the test starts on a free port: a kill between the backend's
// acknowledgement and the queue's own bookkeeping loses and doubles nothing once the next session
// runs, winning a level sends one "start_level" for the next, and a backend that takes connections
// and never answers (or answers a byte a second) holds the first board back by less than 3.5 s.
#include "support/GameRun.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct Server {
    pid_t Pid = -1;
    int Port = 0;
    std::filesystem::path State;
    ~Server() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            int status = 0;
            waitpid(Pid, &status, 0);
        }
    }
};

void StartServer(Server& s, const std::filesystem::path& dir) {
    s.State = dir / "state";
    const auto portFile = dir / "port";
    s.Pid = fork();
    ASSERT_GE(s.Pid, 0);
    if (s.Pid == 0) {
        const std::string state = s.State.string(), port = portFile.string();
        execl(CORVANE_SERVICES_PATH, "corvane-services", "--port-file", port.c_str(), "--state", state.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 1000 && s.Port == 0; ++i) {
        std::ifstream in(portFile);
        if (!(in >> s.Port)) s.Port = 0;
        if (s.Port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(s.Port, 0);
}

using TestSupport::QueryInt;
using TestSupport::Ran;

Ran Game(const std::string& env, const std::filesystem::path& data, int port, const std::string& args) {
    const auto out = data.parent_path() / "out.txt";
    const std::string cmd = env + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + TestSupport::ShellQuote(CORVANE_GAME_PATH) +
                            " --data-dir " + TestSupport::ShellQuote(data.string()) + " --services http://127.0.0.1:" +
                            std::to_string(port) + " " + args;
    return TestSupport::RunLogged(cmd, out);
}

TEST(GameServicesTest, KillAfterTheBackendAcknowledgedLosesAndDoublesNothing) {
    const auto dir = TestSupport::MakeTempDir("game-kill");
    Server server;
    StartServer(server, dir);
    const auto data = dir / "data";
    const auto db = server.State / "analytics.sqlite";
    // The first session dies right after its first batch was acknowledged, before it forgets the batch.
    const Ran crashed = Game("CORVANE_CRASH_AT=analytics-acknowledged", data, server.Port, "--exit-when-interactive");
    if (crashed.Log.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no GL context";
    EXPECT_EQ(crashed.Exit, 70) << crashed.Log;
    const int first = QueryInt(db, "SELECT COUNT(*) FROM events");
    EXPECT_GT(first, 0);
    // The next session sends the same events again, and more of its own.
    const Ran next = Game("", data, server.Port, "--exit-when-interactive");
    EXPECT_EQ(next.Exit, 0) << next.Log;
    EXPECT_GT(QueryInt(db, "SELECT COUNT(*) FROM events"), first);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM events"), QueryInt(db, "SELECT COUNT(DISTINCT seq) FROM events"));
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(DISTINCT install_id) FROM events"), 1);
    // Numbers without gaps: nothing was lost between the sessions.
    EXPECT_EQ(QueryInt(db, "SELECT MAX(seq) FROM events"), QueryInt(db, "SELECT COUNT(*) FROM events"));
}

TEST(GameServicesTest, AScenarioThatCannotBeUsedIsNamedAndTheGamePlaysOnWithEveryServiceAnswering) {
    const auto dir = TestSupport::MakeTempDir("game-bad-scenario");
    const auto scenario = dir / "slow.json";
    std::ofstream(scenario) << R"({"endpoints":{"config":{"latency_ms":"slow"}}})";
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + TestSupport::ShellQuote(CORVANE_GAME_PATH) +
                            " --data-dir " + TestSupport::ShellQuote((dir / "data").string()) + " --services-scenario " +
                            TestSupport::ShellQuote(scenario.string()) + " --exit-when-interactive";
    const Ran ran = TestSupport::RunLogged(cmd, dir / "out.txt");
    if (ran.Log.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no GL context";
    EXPECT_EQ(ran.Exit, 0) << ran.Log;
    EXPECT_NE(ran.Log.find("slow.json: endpoints.config.latency_ms"), std::string::npos) << ran.Log;
    EXPECT_NE(ran.Log.find("interactive after"), std::string::npos) << ran.Log;
}

TEST(GameServicesTest, WinningSendsOneStartLevelForTheNextLevel) {
    const auto dir = TestSupport::MakeTempDir("game-win");
    Server server;
    StartServer(server, dir);
    const auto trace = dir / "trace.jsonl";
    const Ran ran = Game("", dir / "data", server.Port,
                         "--level 1 --seed 3 --frames 900 --screenshot " + TestSupport::ShellQuote((dir / "shot.png").string()) +
                             " --play \"tap car 0; tap car 1; wait 8; ui WellDone; wait 3\" --trace " + TestSupport::ShellQuote(trace.string()));
    if (ran.Log.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(ran.Exit, 0) << ran.Log;
    std::ifstream in(trace);
    std::string line;
    std::vector<std::string> levels;
    bool won = false;
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        if (j.value("event", "") == "end") won = true;
        if (won && j.value("event", "") == "analytics" && j.value("name", "") == "start_level" && j.contains("params"))
            levels.push_back(j["params"].value("level", ""));
    }
    EXPECT_TRUE(won);
    EXPECT_EQ(levels, std::vector<std::string>{"2"});
}

// A loopback listener that takes every connection, reads what comes and answers nothing, or one byte
// of an HTTP answer a second.
class HangingBackend {
public:
    explicit HangingBackend(bool trickle) : _trickle(trickle) {
        _listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (_listen < 0 || bind(_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(_listen, 64) != 0) return;
        socklen_t len = sizeof a;
        getsockname(_listen, reinterpret_cast<sockaddr*>(&a), &len);
        Port = ntohs(a.sin_port);
        _thread = std::thread([this] { Serve(); });
    }
    ~HangingBackend() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        for (int fd : _held) close(fd);
        if (_listen >= 0) close(_listen);
    }
    int Port = 0;

private:
    void Serve() {
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{";
        std::vector<size_t> sent;
        auto lastByte = std::chrono::steady_clock::now();
        while (!_stop) {
            std::vector<pollfd> fds{{_listen, POLLIN, 0}};
            for (int fd : _held) fds.push_back({fd, POLLIN, 0});
            poll(fds.data(), fds.size(), 20);
            if (fds[0].revents & POLLIN) {
                const int c = accept(_listen, nullptr, nullptr);
                if (c >= 0) {
                    _held.push_back(c);
                    sent.push_back(0);
                }
            }
            char buffer[4096];
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN) (void)!recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (_trickle && std::chrono::steady_clock::now() - lastByte >= std::chrono::seconds(1)) {
                lastByte = std::chrono::steady_clock::now();
                for (size_t i = 0; i < _held.size(); ++i) {
                    const char byte = sent[i] < answer.size() ? answer[sent[i]] : ' ';
                    if (send(_held[i], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++sent[i];
                }
            }
        }
    }
    bool _trickle;
    int _listen = -1;
    std::vector<int> _held;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

class HangingBackendStartUp : public ::testing::TestWithParam<bool> {};

TEST_P(HangingBackendStartUp, TheFirstBoardTakesTapsInUnderThreeAndAHalfSeconds) {
    HangingBackend backend(GetParam());
    ASSERT_GT(backend.Port, 0);
    // A first launch each time (a new data folder). The sanitized game shares the machine with the
    // rest of the suite, so a run that the machine stalled past the figure is tried once more; the
    // quicker of the two is the one judged.
    Ran ran;
    double ms = 0.0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto dir = TestSupport::MakeTempDir("game-hanging");
        ran = Game("", dir / "data", backend.Port, "--exit-when-interactive");
        if (ran.Log.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no GL context";
        ASSERT_EQ(ran.Exit, 0) << ran.Log;
        const auto at = ran.Log.find("interactive after ");
        ASSERT_NE(at, std::string::npos) << ran.Log;
        ms = std::stod(ran.Log.substr(at + 18));
        if (ms < 3500.0) break;
    }
    EXPECT_LT(ms, 3500.0) << ran.Log;
    // The second line says where the time went; the wait for the services is within the deadline.
    const auto line = ran.Log.find("startup: loading=");
    ASSERT_NE(line, std::string::npos) << ran.Log;
    int loading = -1, services = -1, advert = -1, board = -1;
    ASSERT_EQ(std::sscanf(ran.Log.c_str() + line, "startup: loading=%d services=%d advert=%d board=%d", &loading, &services,
                          &advert, &board),
              4);
    EXPECT_LE(services, 3000);
    EXPECT_EQ(advert, 0);
    EXPECT_NEAR(loading + services + advert + board, ms, 4.0);
}

INSTANTIATE_TEST_SUITE_P(GameServicesTest, HangingBackendStartUp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "OneByteASecond" : "NeverAnswers"; });

}  // namespace
