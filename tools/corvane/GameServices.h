// The game's services as the corvane binary runs them: the transport to a backend given by
// --services URL (or CORVANE_SERVICES), else the same backend embedded in the process on a loopback
// port with its state in the data directory ("services/") and the scenario "everything answers"
// (or --services-scenario FILE); and the scene objects of the service wrappers.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class World;
}
namespace Backend {
class HttpServer;
class ServiceBackend;
}  // namespace Backend

struct ServiceOptions {
    std::optional<std::string> Url;                       // --services / CORVANE_SERVICES
    std::optional<std::filesystem::path> ScenarioFile;    // --services-scenario
    std::optional<std::filesystem::path> ContentDir;      // --content (CORVANE_CONTENT): served by the embedded backend
};

class GameServices {
public:
    GameServices();
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // Connects (or starts the embedded backend). Nothing here stops the game: a scenario file that
    // cannot be used is logged and every service answers; an embedded backend whose state cannot be
    // opened is logged and the game runs offline.
    void Start(const ServiceOptions& options);
    // The wrappers' scene objects, in the world start-up runs in.
    void CreateObjects(Engine::World& world);
    // A normal exit: queued analytics go out for at most a second, then the connection closes.
    void Shutdown();
    // The game could not start: what this run added to the data folder goes again and the settings
    // file is put back as it was (after Shutdown, which it calls).
    void DiscardRun();
    // True while a full-screen advert covers the window.
    static bool AdvertShown();
    // True while the consent form is up (over the loading screen or the game).
    static bool ConsentFormShown();
    std::string Describe() const;

private:
    // No services: requests fail at once, content comes only from the cache.
    static void PlayOffline(const std::filesystem::path& dataDir);

    std::unique_ptr<Backend::ServiceBackend> _backend;
    std::unique_ptr<Backend::HttpServer> _server;
    bool _shutDown = false;
    std::vector<std::filesystem::path> _entriesBefore;
    std::optional<std::string> _settingsBefore;
};
