#include "GameServices.h"

#include "assets/AddressableManager.h"
#include "backend/HttpServer.h"
#include "backend/ServiceBackend.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Storage.h"
#include "engine/World.h"
#include "app/GameManager.h"
#include "app/Shop/IAPManager.h"
#include "app/Shop/IAPManagerInitModule.h"
#include "monetization/AppFlyerManagerTessel.h"
#include "monetization/FirebaseManager.h"
#include "monetization/GoogleAdTessel.h"
#include "monetization/MAXAnalytics.h"
#include "monetization/MAXEvents.h"
#include "monetization/MAXManager.h"
#include "monetization/ServiceAdClient.h"
#include "monetization/ServiceTrace.h"
#include "platform/HttpTransport.h"

#include <algorithm>
#include <cstdlib>

GameServices::GameServices() = default;
GameServices::~GameServices() { Shutdown(); }

void GameServices::Start(const ServiceOptions& o) {
    const auto dir = Engine::Storage::DataDirectory();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) _entriesBefore.push_back(e.path());
    const auto settings = Engine::Storage::ReadFile(Engine::Settings::FilePath());
    if (settings.Ok()) _settingsBefore = settings.Bytes;
    std::optional<std::string> url = o.Url;
    if (!url) {
        if (const char* env = std::getenv("CORVANE_SERVICES"); env && *env) url = env;
    }
    if (!url) {
        Backend::Scenario scenario = Backend::Scenario::EverythingAnswers();
        if (o.ScenarioFile) {
            // A scenario that cannot be used is said and set aside: the game plays on with every
            // service answering, rather than not at all.
            std::string unusable;
            if (auto s = Backend::Scenario::Load(*o.ScenarioFile, unusable)) {
                scenario = std::move(*s);
            } else {
                Engine::Log::Warning("Services scenario not used, every service answers: " + unusable);
            }
        }
        _backend = std::make_unique<Backend::ServiceBackend>();
        std::string why;
        if (!_backend->Open(Engine::Storage::DataDirectory() / "services", std::move(scenario), why)) {
            // The embedded backend stands in for a server far away: a state it cannot open (a damaged
            // file, a folder it may not write) leaves the game as a lost network would, playing on
            // without its services. Its files are left as they are.
            Engine::Log::Error("Services: " + why + "; the game plays on without its services");
            _backend.reset();
            PlayOffline(dir);
            return;
        }
        std::optional<std::filesystem::path> content = o.ContentDir;
        if (const char* env = std::getenv("CORVANE_CONTENT"); !content && env && *env) content = env;
        if (content) _backend->SetContentDirectory(*content);
        _server = std::make_unique<Backend::HttpServer>(*_backend);
        if (!_server->Start(0, why)) {
            Engine::Log::Error("Services: " + why + "; the game plays on without its services");
            _server.reset();
            _backend.reset();
            PlayOffline(dir);
            return;
        }
        url = _server->Url();
        // The game verifies the store's receipts with the embedded store's public key.
        Engine::Settings::SetString(IAPManager::StoreKeySetting, _backend->StorePublicKey());
    } else if (const char* key = std::getenv("CORVANE_STORE_PUBLIC_KEY"); key && *key) {
        // A separate backend's key (corvane-services writes it to DIR/store-public-key).
        Engine::Settings::SetString(IAPManager::StoreKeySetting, key);
    }
    Platform::Services::SetTransport(std::make_shared<Platform::HttpTransport>(*url));
    // Remote content comes from the same backend's /content/ folder, cached in the data folder.
    Morrow::Addressables::AddressablesSettings content;
    content.ContentUrl = *url + "/content";
    content.DataDir = dir;
    Morrow::Addressables::Addressables::Configure(content);
}

namespace {

// Every request fails on the next frame as if no server answered; the content system needs a
// transport of its own to say so.
class OfflineTransport : public Platform::IHttpTransport {
public:
    void Send(Platform::HttpRequest, Platform::HttpCallback done) override {
        Engine::MainThreadQueue::Shared().Post([done = std::move(done)] {
            Platform::HttpResult offline;
            offline.Error = "offline";
            if (done) done(offline);
        });
    }
    int InFlight() const override { return 0; }
    std::string Describe() const override { return "no services"; }
};

}  // namespace

void GameServices::PlayOffline(const std::filesystem::path& dataDir) {
    Platform::Services::SetTransport(nullptr);  // every service request fails at once
    Morrow::Addressables::AddressablesSettings content;
    content.ContentUrl = "http://offline/content";
    content.Transport = std::make_shared<OfflineTransport>();
    content.DataDir = dataDir;
    Morrow::Addressables::Addressables::Configure(content);
}

void GameServices::CreateObjects(Engine::World& world) {
    auto* firebase = world.CreateGameObject("FirebaseManager")->AddComponent<Morrow::Firebase::FirebaseManager>();
    firebase->FirebaseAuthentication = true;
    firebase->FirebaseRemoteconfig = true;
    // Signed in once the services are up.
    firebase->OnInitSuccessCallbacks.push_back([ref = Engine::Ref<Morrow::Firebase::FirebaseManager>(firebase)] {
        if (ref) ref->LoginByAnonymous();
    });
    world.CreateGameObject("GoogleAdTessel")->AddComponent<Morrow::Admob::GoogleAdTessel>();
    Engine::GameObject* max = world.CreateGameObject("MAXManager");
    max->SetActive(false);
    max->AddComponent<Morrow::MAX::MAXAnalytics>();
    max->AddComponent<Morrow::MAX::MAXEvents>();
    auto* manager = max->AddComponent<Morrow::MAX::MAXManager>();
    manager->InitOnStart = false;  // start-up starts it after the app-open service
    manager->SetClient(std::make_shared<Morrow::MAX::ServiceAdClient>());
    max->SetActive(true);
    world.CreateGameObject("AppFlyerManagerTessel")->AddComponent<Morrow::AppFlyer::AppFlyerManagerTessel>();
    // Start-up's purchase step: the purchase service and its overlay on the start-up object.
    if (GameManager* game = GameManager::Instance()) {
        game->_iapManagerInitModule = [](Engine::GameObject& host) {
            auto* module = host.GetComponent<IAPManagerInitModule>();
            if (!module) module = host.AddComponent<IAPManagerInitModule>();
            module->Init(host);
        };
    }
    world.CreateGameObject("AddressableManager")->AddComponent<Morrow::Addressables::AddressableManager>();
}

void GameServices::Shutdown() {
    if (_shutDown) return;
    _shutDown = true;
    if (auto* firebase = Morrow::Firebase::FirebaseManager::Instance()) firebase->Shutdown(1.0);
    Platform::Services::SetTransport(nullptr);
    Morrow::Addressables::Addressables::Reset();
    if (_server) _server->Stop();
    _server.reset();
    _backend.reset();
    Morrow::ServiceTrace::SetSink(nullptr);
}

void GameServices::DiscardRun() {
    Shutdown();
    const auto dir = Engine::Storage::DataDirectory();
    std::error_code ec;
    std::vector<std::filesystem::path> added;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (std::find(_entriesBefore.begin(), _entriesBefore.end(), e.path()) == _entriesBefore.end()) added.push_back(e.path());
    for (const auto& p : added) {
        if (p == Engine::Settings::FilePath()) continue;
        std::filesystem::remove_all(p, ec);
    }
    if (_settingsBefore) {
        Engine::Storage::WriteFileAtomically(Engine::Settings::FilePath(), *_settingsBefore);
    } else {
        std::filesystem::remove(Engine::Settings::FilePath(), ec);
    }
    Engine::Settings::Reload();
}

bool GameServices::AdvertShown() {
    auto* max = Morrow::MAX::MAXManager::Instance();
    if (max && max->Client() && max->Client()->IsShowing()) return true;
    auto* admob = Morrow::Admob::GoogleAdTessel::Instance();
    return admob && admob->IsAppOpenAdShown();
}

bool GameServices::ConsentFormShown() {
    auto* admob = Morrow::Admob::GoogleAdTessel::Instance();
    return admob && admob->IsConsentFormShown();
}

std::string GameServices::Describe() const {
    auto* t = Platform::Services::Transport();
    return t ? t->Describe() : "offline";
}
