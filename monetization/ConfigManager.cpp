/*
 * Fills one typed record from the remote values or from the defaults resource and raises a
 * finished flag once a whole record has been taken over. Each loader fills a local
 * SampleDataConfig and assigns _config only after the last check, so a failed load leaves the
 * earlier record and flag as they were. The local load ends in a callback when the scene has an
 * asset manager, and reads the resource directly when it has none.
 */
#include "monetization/ConfigManager.h"

#include "assets/AddressableManager.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "monetization/FirebaseManager.h"
#include "monetization/RemoteConfig.h"

namespace Morrow::Firebase {

// Drops any record and flag set earlier, so a load or SetConfig has to come after it to last.
void ConfigManager::Start() {
    _config = {};
    _isFinishedLoadConfig = false;
}

void ConfigManager::LoadRemoteConfig() {
    FirebaseManager* fm = FirebaseManager::Instance();
    if (!fm) return;
    SampleDataConfig c;
    c.test = fm->GetRemoteConfigValue("test").StringValue();
    // The optional tells a value that is no boolean from a real false, so bad text stops the load
    // here instead of passing as false.
    const auto flag = fm->GetRemoteConfigValue("test_boolean").TryBooleanValue();
    if (!flag) {
        Engine::Log::Warning("Remote configuration: test_boolean is not a boolean; the record is not loaded");
        return;
    }
    c.test_boolean = *flag;
    c.test_number = static_cast<int>(fm->GetRemoteConfigValue("test_number").IntegerValue());
    const auto json = Engine::ParseUntrusted(fm->GetRemoteConfigValue("test_json").StringValue());
    // A missing test_key is accepted and becomes an empty string below. One of another type is
    // refused here because value() would throw on it: {} passes, {"test_key": 5} does not.
    if (json.is_discarded() || !json.is_object() || (json.contains("test_key") && !json["test_key"].is_string())) {
        Engine::Log::Warning("Remote configuration: test_json is not a test_json record; the record is not loaded");
        return;
    }
    c.testJson.test_key = json.value("test_key", std::string());
    _config = c;
    _isFinishedLoadConfig = true;
}

// Missing keys keep the defaults of SampleDataConfig, so {} gives a valid record; out is written
// only on success. The nested record is called testJson here, while the remote key is test_json.
bool ConfigManager::Parse(const nlohmann::json& j, SampleDataConfig& out, std::string& error) {
    if (!j.is_object()) {
        error = "expected a JSON object";
        return false;
    }
    SampleDataConfig c;
    try {
        if (j.contains("test")) c.test = j.at("test").get<std::string>();
        if (j.contains("test_boolean")) c.test_boolean = j.at("test_boolean").get<bool>();
        if (j.contains("test_number")) c.test_number = j.at("test_number").get<int>();
        // value() throws when testJson is not an object, and the catch below reports that like any
        // other wrong kind.
        if (j.contains("testJson")) c.testJson.test_key = j.at("testJson").value("test_key", std::string());
    } catch (const std::exception& e) {
        error = std::string("a key has the wrong kind: ") + e.what();
        return false;
    }
    out = c;
    return true;
}

void ConfigManager::LoadLocalConfig() {
    // Through the asset system when the scene has its manager: the text is parsed inside the callback,
    // the only place the asset is sure to be there.
    if (auto* assets = Morrow::Addressables::AddressableManager::Instance()) {
        // The callback holds a Ref instead of this, so a text that arrives after the manager is
        // gone is dropped.
        const Engine::Ref<ConfigManager> self(this);
        assets->LoadAnyAssetAsync<Morrow::Addressables::TextAsset>(
            RemoteConfig::DefaultsResource, [self](std::shared_ptr<const Morrow::Addressables::TextAsset> text) {
                ConfigManager* manager = self.Get();
                if (!manager) return;
                if (!text) {
                    Engine::Log::Warning(std::string("Local configuration not loaded: no text asset at ") + RemoteConfig::DefaultsResource);
                    return;
                }
                const std::string file = Engine::Resources::PathOf(RemoteConfig::DefaultsResource).string();
                const Engine::JsonFile parsed = Engine::ParseJson(text->Text, file);
                SampleDataConfig c;
                std::string why;
                // Parse fills why only when the text was valid JSON; for a syntax error the
                // message comes from parsed.Text(), hence the two forms of the warning.
                if (!parsed || !Parse(*parsed.Value, c, why)) {
                    Engine::Log::Warning("Local configuration not loaded: " + (parsed ? file + ": " + why : parsed.Text()));
                    return;
                }
                manager->_config = c;
                manager->_isFinishedLoadConfig = true;
            });
        return;
    }
    Engine::LoadError error;
    auto j = Engine::Resources::ReadJson(RemoteConfig::DefaultsResource, &error);
    std::string why;
    SampleDataConfig c;
    if (!j || !Parse(*j, c, why)) {
        Engine::Log::Warning("Local configuration not loaded: " +
                             (j ? Engine::Resources::PathOf(RemoteConfig::DefaultsResource).string() + ": " + why : error.Text()));
        return;
    }
    _config = c;
    _isFinishedLoadConfig = true;
}

}  // namespace Morrow::Firebase
