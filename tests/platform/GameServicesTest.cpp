// The game against a backend the test starts on a free port: a kill between the backend's
// acknowledgement and the queue's own bookkeeping loses and doubles nothing once the next session
// runs, and winning a level sends one "start_level" for the next.
#include "support/GameRun.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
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

}  // namespace
