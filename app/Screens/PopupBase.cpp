/*
 * Links a popup's activation events to the manager's records and gives it its ways to close. The
 * back action takes the same path as the close button, which ends in Hide; the deactivation that
 * follows reaches OnDeactivated, where the manager drops its record before the closed listeners
 * run.
 */
#include "app/Screens/PopupBase.h"

#include "app/Screens/PopupManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "services/SoundManager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Pemmel::GUI {

void PopupBase::Awake() {
    if (PopupManager* manager = PopupManager::Registered()) manager->OnCreatePopup(this);
}

void PopupBase::OnActivated() {
    if (PopupManager* manager = PopupManager::Registered()) manager->OnShowPopup(this);
}

void PopupBase::OnDeactivated() {
    // Reported first, so a listener that reads the active list no longer finds this popup there.
    if (PopupManager* manager = PopupManager::Registered()) manager->OnHidePopup(this);
    // At shutdown a listener opening another popup would build objects while the world frees them.
    if (GetWorld().Tasks().ShuttingDown()) return;
    OnPopupClosed.Invoke();
}

void PopupBase::OnBackBtnClick() {
    if (!IsModal && AddToBackStack) OnCloseBtnClick();
}

void PopupBase::OnCloseBtnClick() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
    OnCleanUp();
    Hide();
}

void PopupBase::Hide() {
    if (IsDestroyed()) return;
    if (HideIsDestroy) {
        GetWorld().Destroy(&GetGameObject());
    } else {
        GetGameObject().SetActive(false);
    }
}

void PopupBase::MakePopupToTop() {
    Engine::Transform& t = GetTransform();
    // Among four siblings the last index is 3. A popup without a parent is left where it is.
    if (const Engine::Transform* parent = t.Parent()) t.SetSiblingIndex(parent->ChildCount() - 1);
}

std::string PopupBase::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer must release it with free.
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          std::free);
    const std::string full = status == 0 && demangled ? demangled.get() : mangled;
    // Pemmel::GUI::PopupShop is cut after its last "::" to PopupShop; a name without one is
    // returned whole.
    const size_t colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

void PopupBase::DestroyPopup(PopupBase* const popup) {
    if (PopupManager* manager = PopupManager::Registered()) manager->RemovePopup(popup);
}

}  // namespace Pemmel::GUI
