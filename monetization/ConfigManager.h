// Turning remote or local configuration values into a typed record: the template the service
// framework offers, with its sample keys "test", "test_boolean", "test_number" and "test_json".
// Start-up does not wait for it.
#pragma once

#include "services/Singleton.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Morrow::Firebase {

struct SampleJson {
    std::string test_key;
};

struct SampleDataConfig {
    std::string test;
    bool test_boolean = false;
    SampleJson testJson;
    int test_number = 0;
};

class ConfigManager : public Singleton<ConfigManager> {
public:
    void Start() override;
    // Reads the sample keys through the remote-configuration wrapper; any bad value stops the reading
    // (logged) and leaves isFinishedLoadConfig false.
    void LoadRemoteConfig();
    // Reads the record from the resource "remote_config_defaults".
    void LoadLocalConfig();
    void SetConfig(const SampleDataConfig& config) { _config = config; }
    const SampleDataConfig& GetSampleDataConfig() const { return _config; }
    bool isFinishedLoadConfig() const { return _isFinishedLoadConfig; }

    // Parses the record from JSON (keys test, test_boolean, testJson, test_number); false when a key
    // has the wrong kind, naming it in `error`.
    static bool Parse(const nlohmann::json& j, SampleDataConfig& out, std::string& error);

private:
    SampleDataConfig _config;
    bool _isFinishedLoadConfig = false;
};

}  // namespace Morrow::Firebase
