// The rewarded video of a headless run: always loaded at once (unless told there is none), and a shown
// video ends after a fixed second of real time, watched or failed as the run was told. No random draw,
// so ads never change a seeded run.
#pragma once

#include "platform/AdClient.h"

#include <optional>

class SimAdClient : public Platform::IAdClient {
public:
    enum class Outcome { Watch, Fail, None };
    explicit SimAdClient(Outcome outcome) : _outcome(outcome) {}

    void Load(Platform::AdFormat format, const Platform::AdCallbacks& callbacks) override {
        if (_outcome == Outcome::None) return;
        _loaded[Index(format)] = true;
        if (callbacks.OnLoaded) callbacks.OnLoaded();
    }
    bool IsLoaded(Platform::AdFormat format) const override { return _loaded[Index(format)]; }
    void Show(Platform::AdFormat format, const Platform::AdCallbacks& callbacks) override {
        if (!_loaded[Index(format)] || _showing) {
            if (callbacks.OnDisplayFailed) callbacks.OnDisplayFailed("not loaded");
            return;
        }
        _loaded[Index(format)] = false;
        _showing = Showing{format, callbacks, ShowSeconds};
        if (callbacks.OnDisplayed) callbacks.OnDisplayed();
    }
    void Tick(float unscaledDeltaTime) override {
        if (!_showing) return;
        _showing->Remaining -= unscaledDeltaTime;
        if (_showing->Remaining > 0.f) return;
        const Showing done = *_showing;
        _showing.reset();
        if (_outcome == Outcome::Fail) {
            if (done.Callbacks.OnDisplayFailed) done.Callbacks.OnDisplayFailed("playback error");
            return;
        }
        if (done.Format == Platform::AdFormat::Rewarded && done.Callbacks.OnReward) done.Callbacks.OnReward();
        if (done.Callbacks.OnHidden) done.Callbacks.OnHidden();
    }
    bool IsShowing() const override { return _showing.has_value(); }

    static constexpr float ShowSeconds = 1.f;

private:
    struct Showing {
        Platform::AdFormat Format;
        Platform::AdCallbacks Callbacks;
        float Remaining;
    };
    static int Index(Platform::AdFormat f) { return f == Platform::AdFormat::Interstitial ? 0 : 1; }
    Outcome _outcome;
    bool _loaded[2] = {false, false};
    std::optional<Showing> _showing;
};
