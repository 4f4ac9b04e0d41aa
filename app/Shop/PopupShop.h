// The shop popup: the eight store packs and the free pack, each on its own panel, and the restore
// button ("Restore"). When it first runs it sets up each pack's panel in pack order: a pack the store
// does not know (offline, not yet ready) has no panel on show, except the free pack. Should the store
// become ready while the shop is open, the panels are set up again. Depends on IAPManager, ItemPanelScript.
#pragma once

#include "app/Screens/PopupBase.h"
#include "app/Shop/ItemPanelScript.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

#include <vector>

namespace Pemmel::GUI {

class PopupShop : public PopupBase {
public:
    static constexpr const char* PopupName = "PopupShop";
    std::vector<Engine::Ref<ItemPanelScript>> _itemIAPs;
    // Shown while the store sells nothing (offline, not yet answered): the shop is not simply empty.
    Engine::Ref<Engine::GameObject> _storeUnavailable;

    void Start() override;
    void OnActivated() override;
    void OnDestroy() override;
    void InitProducts();
    void RestoreButton();

private:
    int _readyId = 0;
};

}  // namespace Pemmel::GUI
