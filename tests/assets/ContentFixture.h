// A content build served by a real backend on a free loopback port, a data folder for the cache, and
// a headless world whose frames run while the transport's workers fetch: for the asset tests.
#pragma once

#include "assets/Addressables.h"
#include "assets/ContentBuild.h"
#include "backend/HttpServer.h"
#include "backend/ServiceBackend.h"
#include "engine/Async/MainThreadQueue.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace AssetsTest {

struct Asset {
    std::string Address, Type, Label, Bytes;
};

// `n` bytes that differ from one seed to the next.
inline std::string Bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xff);
    }
    return s;
}

class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::MainThreadQueue::Shared().Clear();
        root = TestSupport::MakeTempDir("assets");
        data = root / "data";
        out = root / "out";
    }
    void TearDown() override {
        Morrow::Addressables::Addressables::Reset();
        if (server) server->Stop();
        Engine::MainThreadQueue::Shared().Clear();
    }

    // Writes the assets as a content folder and builds it into `out`.
    Morrow::Addressables::ContentCatalog Build(const std::vector<Asset>& assets) {
        const auto src = root / "src";
        std::filesystem::create_directories(src);
        nlohmann::json list = nlohmann::json::array();
        for (size_t i = 0; i < assets.size(); ++i) {
            const std::string file = "asset" + std::to_string(i);
            std::ofstream(src / file, std::ios::binary) << assets[i].Bytes;
            list.push_back({{"address", assets[i].Address}, {"type", assets[i].Type}, {"labels", {assets[i].Label}}, {"file", file}});
        }
        std::ofstream(src / "content.json") << nlohmann::json{{"assets", list}}.dump();
        std::string error;
        auto catalog = Morrow::Addressables::BuildContent(src, out, error);
        EXPECT_TRUE(catalog) << error;
        return catalog ? *catalog : Morrow::Addressables::ContentCatalog{};
    }

    void Serve(const std::string& scenario = "{}") {
        std::string error;
        auto s = Backend::Scenario::Parse(nlohmann::json::parse(scenario), error);
        ASSERT_TRUE(s) << error;
        ASSERT_TRUE(backend.OpenInMemory(*s, error)) << error;
        backend.SetContentDirectory(out);
        server = std::make_unique<Backend::HttpServer>(backend);
        ASSERT_TRUE(server->Start(0, error)) << error;
    }
    void Rescenario(const std::string& scenario) {
        std::string error;
        auto s = Backend::Scenario::Parse(nlohmann::json::parse(scenario), error);
        ASSERT_TRUE(s) << error;
        backend.SetScenario(*s);
    }

    void Configure(std::int64_t capBytes = Morrow::Addressables::ContentCache::DefaultCapBytes) {
        Morrow::Addressables::AddressablesSettings settings;
        settings.ContentUrl = server->Url() + "/content";
        settings.DataDir = data;
        settings.CacheCapBytes = capBytes;
        Morrow::Addressables::Addressables::Configure(settings);
    }

    // Frames until `done` (the network runs on real threads), at most 20 s of wall time.
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Frame() {
        ++frame;
        hw.Frame();
    }

    TestSupport::HeadlessWorld hw;
    std::filesystem::path root, data, out;
    Backend::ServiceBackend backend;
    std::unique_ptr<Backend::HttpServer> server;
    int frame = 0;
};

}  // namespace AssetsTest
