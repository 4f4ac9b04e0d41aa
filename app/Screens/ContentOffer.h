// The loading screen's offer of the optional scenery: when the content server has the label and
// the cache lacks some of it, a panel says how large it is and offers "Download" or "Not now"; a
// download shows its bar and "0.52 / 1.23 MB" and the game goes on once it is done (or failed, with
// a line saying so). With the scenery cached, the loading screen wears its skyline. The game is the
// same without it: every step has a deadline and every failure only skips the offer.
// Main thread. Depends on the asset manager and the engine's UI.
#pragma once

#include "assets/AddressablesAssets.h"
#include "engine/Component.h"
#include "engine/Task.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Text.h"

#include <string>

namespace Pemmel::GUI {

class ContentOffer : public Engine::Component {
public:
    static constexpr const char* Label = "scenery";
    static constexpr const char* BackdropAddress = "scenery.skyline";
    static constexpr double SizeDeadlineSeconds = 2.0;
    static constexpr double ChoiceDeadlineSeconds = 20.0;
    static constexpr double DownloadDeadlineSeconds = 120.0;

    void Awake() override;
    // The whole offer; ends at once when there is nothing to offer.
    Engine::Task<> Run();

private:
    enum class Choice { None, Download, NotNow };
    void BuildPanel();
    void ShowBackdrop();
    Engine::Task<> WaitUnscaled(double seconds, std::function<bool()> done);

    Engine::Ref<Engine::GameObject> _panel;
    Engine::Ref<Engine::Text> _title, _size;
    Engine::Ref<Engine::Slider> _bar;
    Engine::Ref<Engine::Button> _download, _notNow;
    Engine::Ref<Morrow::Addressables::AddressablesImage> _backdrop;
    Choice _choice = Choice::None;
};

}  // namespace Pemmel::GUI
