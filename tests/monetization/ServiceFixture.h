// A world with the game's service transport pointed at a backend the test owns: in process on the
// virtual clock (latencies and time-outs in frames), or over HTTP on a free loopback port.
#pragma once

#include "backend/HttpServer.h"
#include "backend/ServiceBackend.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/Storage.h"
#include "platform/HttpTransport.h"
#include "platform/InProcessTransport.h"
#include "support/BackendRequests.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace TestSupport {

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = MakeTempDir("services-client");
        Engine::Storage::SetDataDirectory(dataDir);
        Engine::MainThreadQueue::Shared().Clear();
    }
    void TearDown() override {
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
    // Steps frames (with real time passing, for answers over HTTP) until `done`, at most `seconds`.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            world.Frame();
            if (server) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::filesystem::path dataDir;
    std::shared_ptr<Backend::ServiceBackend> backend;
    std::unique_ptr<Backend::HttpServer> server;
    HeadlessWorld world;
};

}  // namespace TestSupport
