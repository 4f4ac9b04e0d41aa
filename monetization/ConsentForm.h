// The consent form the game shows itself, over everything (the loading screen included), where the
// consent service says one is required: a card that says what the adverts do with the player's data
// and three buttons, "Consent", "Do not consent" and "Manage options". Manage options turns the card
// to a page with a switch for personalised adverts and "Confirm choices". The form takes every press
// while it is up. The answer goes to `onAnswer` once (true: personalised adverts allowed) and the form
// closes itself.
// Depends on World and the UI kit.
#pragma once

#include "engine/Object.h"

#include <functional>
#include <memory>

namespace Engine {
class GameObject;
class World;
}  // namespace Engine

namespace Morrow::Admob {

class ConsentForm {
public:
    static constexpr int SortingOrder = 1010;  // over the loading screen and any advert

    static ConsentForm Show(Engine::World& world, std::function<void(bool personalised)> onAnswer);
    void Close();
    bool IsOpen() const { return static_cast<bool>(_root); }

private:
    Engine::Ref<Engine::GameObject> _root;
};

}  // namespace Morrow::Admob
