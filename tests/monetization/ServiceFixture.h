// A world with the game's service transport pointed at a backend the test owns: in process on the
// virtual clock (latencies and time-outs in frames), over HTTP on a free loopback port, or the
// stand-alone corvane-services the test starts and ends with SIGTERM.
#pragma once

#include "backend/HttpServer.h"
#include "backend/ServiceBackend.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/Storage.h"
#include "platform/HttpTransport.h"
#include "support/InProcessTransport.h"
#include "support/BackendRequests.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace TestSupport {

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = MakeTempDir("services-client");
        Engine::Storage::SetDataDirectory(dataDir);
        Engine::MainThreadQueue::Shared().Clear();
    }
    void TearDown() override {
        StopTool();
        Platform::Services::SetTransport(nullptr);
        if (server) server->Stop();
        Engine::MainThreadQueue::Shared().Clear();
        Engine::Storage::SetDataDirectory({});
    }
    // The backend in process, answering on the world's clock.
    Platform::InProcessTransport& InProcess(const std::string& scenario = "{}") {
        backend = std::make_shared<Backend::ServiceBackend>();
        std::string error;
        EXPECT_TRUE(backend->OpenInMemory(ScenarioOf(scenario), error)) << error;
        auto t = std::make_shared<Platform::InProcessTransport>(backend);
        Platform::Services::SetTransport(t);
        return *t;
    }
    // The backend over HTTP on a free port, state in a directory of its own.
    void OverHttp(const std::string& scenario = "{}") {
        backend = std::make_shared<Backend::ServiceBackend>();
        std::string error;
        ASSERT_TRUE(backend->Open(MakeTempDir("services-state"), ScenarioOf(scenario), error)) << error;
        server = std::make_unique<Backend::HttpServer>(*backend);
        ASSERT_TRUE(server->Start(0, error)) << error;
        Platform::Services::SetTransport(std::make_shared<Platform::HttpTransport>(server->Url()));
    }
    // corvane-services itself on a free port with `scenario` (its state in a directory of its own).
    void OverTool(const std::string& scenario = "{}") {
        const auto dir = MakeTempDir("services-tool");
        const std::string scenarioFile = (dir / "scenario.json").string(), portFile = (dir / "port").string(),
                          state = (dir / "state").string();
        std::ofstream(scenarioFile) << scenario;
        toolPid = fork();
        ASSERT_GE(toolPid, 0);
        if (toolPid == 0) {
            execl(CORVANE_SERVICES_PATH, "corvane-services", "--port", "0", "--port-file", portFile.c_str(), "--state",
                  state.c_str(), "--scenario", scenarioFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int port = 0;
        for (int i = 0; i < 1000 && port == 0; ++i) {
            std::ifstream in(portFile);
            if (!(in >> port)) port = 0;
            if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GT(port, 0) << "corvane-services did not write its port";
        toolUrl = "http://127.0.0.1:" + std::to_string(port);
        Platform::Services::SetTransport(std::make_shared<Platform::HttpTransport>(toolUrl));
    }
    // Ends the server with SIGTERM (the transport first); its exit status, or -1 when none ran.
    int StopTool() {
        if (toolPid <= 0) return -1;
        Platform::Services::SetTransport(nullptr);
        kill(toolPid, SIGTERM);
        int status = 0;
        waitpid(toolPid, &status, 0);
        toolPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Steps frames (with real time passing, for answers over HTTP) until `done`, at most `seconds`.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            world.Frame();
            if (server || toolPid > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::filesystem::path dataDir;
    std::shared_ptr<Backend::ServiceBackend> backend;
    std::unique_ptr<Backend::HttpServer> server;
    pid_t toolPid = -1;
    std::string toolUrl;
    HeadlessWorld world;
};

}  // namespace TestSupport
