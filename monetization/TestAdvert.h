// The advert the game's own mediation backend serves, drawn over everything: a full-screen card
// with the serving network's name, the format, a countdown and a close button "CloseAd". It takes
// every press while it is up, so nothing reaches the board behind it.
#pragma once

#include "engine/Object.h"

#include <functional>
#include <string>

namespace Engine {
class GameObject;
class Text;
class World;
}  // namespace Engine

namespace Morrow::MAX {

class TestAdvert {
public:
    static constexpr int SortingOrder = 1000;
    static constexpr const char* CloseButtonName = "CloseAd";

    // Builds the advert in `world`; `onClose` runs when the player presses CloseAd, which is offered
    // once `closeAfterSeconds` of the countdown have passed (at once for 0).
    static TestAdvert Show(Engine::World& world, const std::string& network, const std::string& format, bool rewarded,
                           double seconds, std::function<void()> onClose, double closeAfterSeconds = 0.0);
    // The banner: a strip along the bottom edge with the network's name; it takes no presses away
    // from anything but itself.
    static TestAdvert ShowBanner(Engine::World& world, const std::string& network);
    void SetSecondsLeft(double seconds);
    void Close();
    bool IsOpen() const { return static_cast<bool>(_root); }

private:
    Engine::Ref<Engine::GameObject> _root;
    Engine::Ref<Engine::Text> _countdown;
    Engine::Ref<Engine::GameObject> _close;
    double _closeWhenLeft = 0.0;  // the close button shows once the seconds left fall to this
    int _shown = -1;
};

}  // namespace Morrow::MAX
