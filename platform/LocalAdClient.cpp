/*
 * Simulates adverts with countdown timers instead of a network. Load fills one slot per format,
 * Tick runs that slot down and either sets the loaded flag or reports a failure, and Show uses up
 * the flag to start the single on-screen advert, which Tick also runs down. Outcomes of loads and
 * of playback therefore reach the caller only from inside Tick, through the callbacks given to the
 * Load or Show call in question.
 */
#include "platform/LocalAdClient.h"

#include "engine/Random.h"

namespace Platform {
namespace {
int Index(AdFormat f) { return f == AdFormat::Interstitial ? 0 : 1; }
}  // namespace

void LocalAdClient::Load(AdFormat format, const AdCallbacks& callbacks) {
    const int i = Index(format);
    // A request for a format already loaded or still loading is ignored, and the callbacks passed
    // with it are not kept.
    if (_loaded[i] || _loading[i]) return;
    _loading[i] = Pending{format, callbacks, _settings.LoadSeconds};
}

bool LocalAdClient::IsLoaded(AdFormat format) const { return _loaded[Index(format)]; }

void LocalAdClient::Show(AdFormat format, const AdCallbacks& callbacks) {
    const int i = Index(format);
    if (!_loaded[i] || _showing) {
        if (callbacks.OnDisplayFailed) callbacks.OnDisplayFailed(_showing ? "another advert is showing" : "not loaded");
        return;
    }
    // One load pays for one show: the flag is spent here, so a playback failure later still needs
    // a new Load.
    _loaded[i] = false;
    _showing = Pending{format, callbacks, _settings.ShowSeconds};
    if (callbacks.OnDisplayed) callbacks.OnDisplayed();
}

void LocalAdClient::Tick(float dt) {
    for (auto& l : _loading) {
        if (!l) continue;
        l->Remaining -= dt;
        if (l->Remaining > 0.f) continue;
        // The slot is copied and emptied before any callback runs, so a handler can call Load for
        // the same format at once; with the slot still filled, Load would ignore it.
        Pending done = *l;
        l.reset();
        if (Engine::Random::Shared().Value() < _settings.LoadFailChance) {
            if (done.Callbacks.OnLoadFailed) done.Callbacks.OnLoadFailed("no fill");
        } else {
            _loaded[Index(done.Format)] = true;
            if (done.Callbacks.OnLoaded) done.Callbacks.OnLoaded();
        }
    }
    if (_showing) {
        _showing->Remaining -= dt;
        if (_showing->Remaining <= 0.f) {
            Pending done = *_showing;
            _showing.reset();
            if (Engine::Random::Shared().Value() < _settings.ShowFailChance) {
                if (done.Callbacks.OnDisplayFailed) done.Callbacks.OnDisplayFailed("playback error");
                return;
            }
            // The reward comes before the hidden notice, and a failed playback has already
            // returned without either.
            if (done.Format == AdFormat::Rewarded && done.Callbacks.OnReward) done.Callbacks.OnReward();
            if (done.Callbacks.OnHidden) done.Callbacks.OnHidden();
        }
    }
}

}  // namespace Platform
