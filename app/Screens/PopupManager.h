// Creates popups by name from their templates ("Prefabs/UI/Popups/" + name) under its own object,
// which lies above the screens, places them, and keeps two records of what is open:
//   the active list   popups currently shown, in the order they were shown, each once;
//   the back stack    popups the back action can close, top last; a popup may sit on it twice when it
//                     was shown twice without being hidden, and hiding one takes one occurrence out
//                     wherever it is, leaving the others in order.
// Popups report their own showing and hiding (PopupBase), so both records follow activation,
// deactivation and destruction whoever causes them.
//
// Every GetPopup creates a fresh copy: the cache of hidden popups is keyed by class name
// (HideAndCacheAllPreviousPopup), which is never the name a popup is asked for by.
// A missing template is looked up again on every request, so one registered later is found.
// Limits: main thread only. Depends on World, Template, PopupBase, RectTransform.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Template.h"

#include <map>
#include <string>
#include <vector>

namespace Pemmel::GUI {

class PopupBase;

class PopupManager : public Engine::Component {
public:
    static constexpr const char* PopupTemplatePrefix = "Prefabs/UI/Popups/";
    static inline const Engine::Vector3 POPUP_DEFAULT_POSITION{0.f, 0.f, 0.f};

    // The registered manager; else the first one found in the loaded scenes; else a new, unbound one.
    static PopupManager* Instance();
    // The same without creating one (what popups report to; null when there is none).
    static PopupManager* Registered();

    // The popup's object, or null when there is no template. With useDefaultPos the popup is placed at
    // POPUP_DEFAULT_POSITION instead of `pos`; a UI popup's anchored position is set to (0, 0).
    Engine::GameObject* GetPopup(const std::string& popupName, bool useDefaultPos = true,
                                 const Engine::Vector3& pos = POPUP_DEFAULT_POSITION, bool isMultiInstance = false,
                                 bool shouldActive = true);
    // Opens a popup as every caller in the game does (default position, single instance, active) and
    // returns its component of type T, or null.
    template <class T = PopupBase>
    T* Open(const std::string& popupName) {
        Engine::GameObject* popup = GetPopup(popupName);
        return popup ? popup->GetComponent<T>() : nullptr;
    }
    const Engine::Template* GetPopupPref(const std::string& popupName);

    bool HaveBackStackPopup() const;
    // Hands the back action to the popup on top of the back stack.
    void OnBackBtnClick();
    // Destroys every popup under the manager and empties the active list.
    void ClearAll();
    // Deactivates every shown popup and keeps it for ShowAllCachedPopups, under its class name.
    void HideAndCacheAllPreviousPopup();
    void ShowAllCachedPopups();
    void RemovePopup(PopupBase* popup);

    // ---- reports from the popups
    void OnShowPopup(PopupBase* popup);
    void OnHidePopup(PopupBase* popup);
    void OnCreatePopup(PopupBase* /*popup*/) {}

    // ---- what is open
    std::vector<PopupBase*> ActivePopups() const;
    // Bottom first.
    std::vector<PopupBase*> BackStackPopups() const;

    void Awake() override;
    void OnDestroy() override;

private:
    static inline Engine::Ref<PopupManager> _instance;
    std::vector<Engine::Ref<PopupBase>> _activePopups;
    std::vector<Engine::Ref<PopupBase>> _backStackPopups;
    std::map<std::string, const Engine::Template*, std::less<>> _popupsPref;
    std::map<std::string, Engine::Ref<Engine::GameObject>, std::less<>> _popupsCache;
};

}  // namespace Pemmel::GUI
