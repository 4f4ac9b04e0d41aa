/*
 * Builds popups from templates as children of the manager and tracks the open ones through the
 * reports they send. GetPopup creates, activates and places a popup; activation leads back into
 * OnShowPopup, and hiding or destruction into OnHidePopup, so the two lists change while other
 * methods here are still running. That is why the bulk methods walk copies and the back action
 * stops after one call. The lists hold references that read as null once a popup is gone, and
 * readers skip those.
 */
#include "app/Screens/PopupManager.h"

#include "app/Screens/PopupBase.h"
#include "engine/Ui/RectTransform.h"
#include "engine/World.h"

#include <algorithm>

namespace Pemmel::GUI {
namespace {

// Drops references to destroyed popups and keeps the order of the rest. The result is a snapshot
// of plain pointers, so callers should use it at once rather than store it.
std::vector<PopupBase*> Alive(const std::vector<Engine::Ref<PopupBase>>& list) {
    std::vector<PopupBase*> out;
    for (const Engine::Ref<PopupBase>& ref : list)
        if (PopupBase* popup = ref.Get()) out.push_back(popup);
    return out;
}

}  // namespace

PopupManager* PopupManager::Registered() {
    if (PopupManager* manager = _instance.Get()) return manager;
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) return nullptr;
    if (PopupManager* found = world->FindObjectOfType<PopupManager>()) {
        // Remembered so that later calls skip the search through the scenes.
        _instance = found;
        return found;
    }
    return nullptr;
}

PopupManager* PopupManager::Instance() {
    if (PopupManager* manager = Registered()) return manager;
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) return nullptr;
    return world->CreateGameObject("PopupManager")->AddComponent<PopupManager>();
}

void PopupManager::Awake() {
    // A second manager does not take over, and it is not destroyed either.
    if (!_instance) _instance = this;
    // Popups already lying under the manager's object when it wakes are destroyed, so it starts
    // with none.
    ClearAll();
}

void PopupManager::OnDestroy() {
    // Only the registered manager clears the reference; a second one going away leaves the first
    // registered.
    if (_instance.Raw() == this) _instance.Reset();
}

// ------------------------------------------------------------------ creation

const Engine::Template* PopupManager::GetPopupPref(const std::string& popupName) {
    const auto it = _popupsPref.find(popupName);
    if (it != _popupsPref.end() && it->second) return it->second;
    const Engine::Template* t = GetWorld().Templates().Find(PopupTemplatePrefix + popupName);
    _popupsPref[popupName] = t;
    return t;
}

Engine::GameObject* PopupManager::GetPopup(const std::string& popupName, const bool useDefaultPos,
                                           const Engine::Vector3& pos, const bool isMultiInstance,
                                           const bool shouldActive) {
    const std::string key = popupName + "(Clone)";
    Engine::GameObject* popup = nullptr;
    const auto cached = _popupsCache.find(key);
    if (cached != _popupsCache.end() && !isMultiInstance) {
        popup = cached->second.Get();
        if (!popup) {
            _popupsCache.erase(cached);
            popup = GetPopup(popupName, useDefaultPos, pos, false, true);
        }
    } else {
        const Engine::Template* t = GetPopupPref(popupName);
        if (!t) return nullptr;
        popup = GetWorld().Instantiate(*t, &GetTransform());
    }
    // A popup that took itself away while waking is not handed out.
    if (!popup || popup->IsDestroyed()) return nullptr;
    // Activation comes before placement, so code run by the popup's OnActivated must not rely on
    // the position set below.
    if (shouldActive) popup->SetActive(true);
    popup->GetTransform().SetLocalPosition(useDefaultPos ? POPUP_DEFAULT_POSITION : pos);
    if (auto* rect = popup->GetComponent<Engine::RectTransform>()) rect->SetAnchoredPosition({0.f, 0.f});
    return popup;
}

// ------------------------------------------------------------------ records

void PopupManager::OnShowPopup(PopupBase* const popup) {
    if (!popup) return;
    // The active list is checked for duplicates but the back stack is not. Showing A, B and then A
    // again without hiding gives an active list of A, B and a stack of A, B, A.
    const bool listed = std::any_of(_activePopups.begin(), _activePopups.end(),
                                    [popup](const Engine::Ref<PopupBase>& p) { return p.Get() == popup; });
    if (!listed) _activePopups.emplace_back(popup);
    if (popup->AddToBackStack) _backStackPopups.emplace_back(popup);
}

void PopupManager::OnHidePopup(PopupBase* const popup) {
    if (!popup) return;
    const auto active = std::find_if(_activePopups.begin(), _activePopups.end(),
                                     [popup](const Engine::Ref<PopupBase>& p) { return p.Get() == popup; });
    if (active != _activePopups.end()) _activePopups.erase(active);
    // One occurrence, the topmost, leaves the stack; everything above it goes back in its order.
    const auto top = std::find_if(_backStackPopups.rbegin(), _backStackPopups.rend(),
                                  [popup](const Engine::Ref<PopupBase>& p) { return p.Get() == popup; });
    // A reverse iterator's base points one element past it, so it is advanced first. With a stack
    // of A, B, A, hiding A finds index 2, erases exactly that element and leaves A, B.
    if (top != _backStackPopups.rend()) _backStackPopups.erase(std::next(top).base());
}

void PopupManager::RemovePopup(PopupBase* const popup) {
    std::erase_if(_activePopups, [popup](const Engine::Ref<PopupBase>& p) { return p.Get() == popup; });
}

std::vector<PopupBase*> PopupManager::ActivePopups() const { return Alive(_activePopups); }
std::vector<PopupBase*> PopupManager::BackStackPopups() const { return Alive(_backStackPopups); }

bool PopupManager::HaveBackStackPopup() const { return !Alive(_backStackPopups).empty(); }

void PopupManager::OnBackBtnClick() {
    for (auto it = _backStackPopups.rbegin(); it != _backStackPopups.rend(); ++it) {
        if (PopupBase* top = it->Get()) {
            // The topmost live popup takes the action even if it ignores it, as a modal one does,
            // so nothing below it reacts. The call may hide the popup and change the stack, which
            // invalidates the iterator; the loop has to end here.
            top->OnBackBtnClick();
            return;
        }
    }
}

// ------------------------------------------------------------------ bulk

void PopupManager::ClearAll() {
    // The child list is copied because destroying a child may change the parent's own list during
    // the walk.
    const std::vector<Engine::Transform*> children = GetTransform().Children();
    for (Engine::Transform* child : children) GetWorld().Destroy(&child->GetGameObject());
    _activePopups.clear();
}

void PopupManager::HideAndCacheAllPreviousPopup() {
    // Deactivating a popup takes it out of the list being walked: walk a copy.
    for (PopupBase* popup : Alive(_activePopups)) {
        // Deactivating one popup runs its closed listeners, which may hide others still waiting in
        // the copy; those are passed over and not cached.
        if (popup->IsDestroyed() || !popup->GetGameObject().ActiveInHierarchy()) continue;
        Engine::GameObject& object = popup->GetGameObject();
        const std::string key = popup->ClassName();
        // Deactivated directly and not through Hide, which would destroy a popup whose
        // HideIsDestroy is set and leave nothing to show again.
        object.SetActive(false);
        _popupsCache[key] = &object;
    }
}

void PopupManager::ShowAllCachedPopups() {
    // The cache is emptied before anything is shown, so popups cached by code that runs during
    // activation go into the fresh map and do not disturb this loop. The map is sorted by key, so
    // popups return in class name order, PopupA before PopupB, whatever order they were opened in.
    const auto cache = std::move(_popupsCache);
    _popupsCache.clear();
    for (const auto& item : cache) {
        if (Engine::GameObject* popup = item.second.Get()) popup->SetActive(true);
    }
}

}  // namespace Pemmel::GUI
