// Base of every popup (end of level, power-ups, settings, challenges, shop). A popup reports itself to
// the popup manager each time it becomes active (OnActivated) and inactive or destroyed
// (OnDeactivated), and knows how to close: the close button plays the click sound, lets the popup
// release what it holds (OnCleanUp) and hides it, which destroys it unless HideIsDestroy is cleared.
//
// Subclasses override OnActivated / OnDeactivated (calling the base first), not OnEnable / OnDisable.
// OnPopupClosed listeners run each time the popup is hidden or deactivated; they may open or close
// other popups. They do not run while the world itself is shutting down.
// Depends on PopupManager, SoundManager.
#pragma once

#include "engine/Component.h"
#include "engine/Ui/UiEvent.h"

#include <string>

namespace Pemmel::GUI {

class PopupBase : public Engine::Component {
public:
    bool IsModal = false;         // ignores the back action
    bool AddToBackStack = true;   // reached by the back action while shown
    bool HideIsDestroy = true;    // hiding destroys the popup instead of deactivating it
    Engine::UiEvent<> OnPopupClosed;

    virtual void OnActivated();
    virtual void OnDeactivated();
    virtual void OnCleanUp() {}
    virtual void OnBackBtnClick();
    virtual void OnCloseBtnClick();
    virtual void Hide();
    // Last among its siblings, so it is drawn over the other popups and takes presses first.
    void MakePopupToTop();
    // The popup's class name without namespaces ("PopupShop"): the key of a popup hidden for reuse.
    std::string ClassName() const;

    static void DestroyPopup(PopupBase* popup);

    void Awake() override;
    void OnEnable() override { OnActivated(); }
    void OnDisable() override { OnDeactivated(); }
};

}  // namespace Pemmel::GUI
