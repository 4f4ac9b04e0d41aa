// A local stand-in for the ad-mediation service: loads take a while and sometimes fail, a shown
// advert stays on screen for a few seconds (the window draws a test overlay), then reports its
// outcome. Every random draw goes through the shared seeded source, so runs are reproducible.
#pragma once

#include "platform/AdClient.h"

#include <optional>

namespace Platform {

class LocalAdClient : public IAdClient {
public:
    struct Settings {
        float LoadSeconds = 1.5f;
        float LoadFailChance = 0.f;
        float ShowSeconds = 3.f;
        float ShowFailChance = 0.f;
    };
    LocalAdClient() = default;
    explicit LocalAdClient(Settings settings) : _settings(settings) {}

    void Load(AdFormat format, const AdCallbacks& callbacks) override;
    bool IsLoaded(AdFormat format) const override;
    void Show(AdFormat format, const AdCallbacks& callbacks) override;
    void Tick(float unscaledDeltaTime) override;
    bool IsShowing() const override { return _showing.has_value(); }
    Settings& Config() { return _settings; }

private:
    struct Pending {
        AdFormat Format;
        AdCallbacks Callbacks;
        float Remaining;
    };
    Settings _settings;
    std::optional<Pending> _loading[2];
    bool _loaded[2] = {false, false};
    std::optional<Pending> _showing;
};

}  // namespace Platform
