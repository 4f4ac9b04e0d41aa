// The optional scenery at start-up. Begin asks the content server how much of the label `scenery`
// the cache lacks, and the answer decides, without holding the board back:
//   - nothing lacking: the loading screen wears the scenery's skyline;
//   - up to `content_background_download_mb` (a remote value, default 20 MB): it is fetched in the
//     background, without a question;
//   - more: the loading screen offers "Download" or "Not now" (20 s, then "Not now") — never on an
//     install's first launch, and only while the loading screen is still up when the answer comes;
//     a download chosen there runs in the background too.
// A download that was begun and did not finish (the game was closed, the network went) goes on in
// the next launch, without a question, from the bytes already kept (the setting
// "ContentDownloadPending" names its label until it has finished).
// Start-up waits for the size only within its own deadline, and for the offer while it is up (the
// player's time); it never waits for a download. Failures only skip the scenery.
// Main thread. Depends on the asset system, the settings and the engine's UI.
#pragma once

#include "assets/AddressablesAssets.h"
#include "engine/Component.h"
#include "engine/Task.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"

#include <cstdint>
#include <string>

namespace Pemmel::GUI {

class ContentOffer : public Engine::Component {
public:
    static constexpr const char* Label = "scenery";
    static constexpr const char* BackdropAddress = "scenery.skyline";
    static constexpr const char* BackgroundLimitConfig = "content_background_download_mb";
    static constexpr double DefaultBackgroundLimitMB = 20.0;
    static constexpr const char* PendingKey = "ContentDownloadPending";
    static constexpr double ChoiceDeadlineSeconds = 20.0;

    enum class Phase { Idle, Sizing, Offering, Downloading, Done };

    // Starts the step; `loadingScreen` is where the backdrop and the offer go (may be null: no offer).
    void Begin(Engine::GameObject* loadingScreen, bool firstLaunch);
    // Start-up need not wait any longer: the size is known (or nothing was asked) and no offer is up.
    bool IsSettled() const { return _phase != Phase::Sizing && _phase != Phase::Offering; }
    bool IsOfferShown() const { return _phase == Phase::Offering; }
    // The loading screen goes: an answer that comes later offers nothing.
    void LoadingScreenLeaves() { _loadingScreenUp = false; }
    Phase CurrentPhase() const { return _phase; }
    // The bytes the cache lacked when the size came (-1 before, or when it could not be had).
    std::int64_t MissingBytes() const { return _missing; }

private:
    enum class Choice { None, Download, NotNow };
    Engine::Task<> Run();
    Engine::Task<> Download();
    void BuildPanel(std::int64_t bytes);
    void HidePanel();
    void BuildBackdrop();
    void ShowBackdrop();

    Engine::Ref<Engine::GameObject> _loadingScreen, _panel;
    Engine::Ref<Morrow::Addressables::AddressablesImage> _backdrop;
    Phase _phase = Phase::Idle;
    Choice _choice = Choice::None;
    bool _firstLaunch = false;
    bool _loadingScreenUp = true;
    std::int64_t _missing = -1;
};

}  // namespace Pemmel::GUI
