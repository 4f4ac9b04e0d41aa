// The main menu's top bar: the coin label, the energy bar and its plus button. It registers itself as
// the one instance when it wakes (and again through Create()); UpdateAllData has nothing to refresh,
// since the counters observe the player's values themselves.
// Depends on Text, Slider.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Text.h"

namespace Pemmel::GUI {

class TopGroup : public Engine::Component {
public:
    static TopGroup* Instance() { return _instance.Get(); }

    Engine::Ref<Engine::Text> CoinText;
    Engine::Ref<Engine::Slider> EnergyBar;
    Engine::Ref<Engine::GameObject> EnergyPlus;

    void Awake() override { _instance = this; }
    void Create() { _instance = this; }
    void UpdateAllData() {}

private:
    static inline Engine::Ref<TopGroup> _instance;
};

}  // namespace Pemmel::GUI
