// The screen manager: exactly one full-size screen is shown at a time, under ScreenContainer, and the
// manager switches between screens by name. A screen named N is a copy of the template
// "Prefabs/UI/Screens/Screen" + N; the copies made since the last ClearScreen() are kept by name and
// reused, so a switch back shows the same copy again, while ClearScreen() makes the next switch build a
// fresh one (the game clears on every move between "MainGame" and "Play").
//
// It also shows the loading screen and its bar during start-up (GoToMain hides it), holds the anchors
// the coin flight needs (UIGold, the Golds coin template, RootFx) and plays that flight for the player
// model: when gold is earned with the effect, coins burst from the paying button, fly one by one to the
// gold counter, and the counter is told only when the last one lands.
//
// One manager lives for the whole run (kept across scene loads); a later one destroys itself. A screen
// that implements IScreenPlay is registered with ScreenPlayLocator when it is created and unregistered
// when the screens are cleared, so the board always reaches the live play screen.
// Limits: main thread only; a screen destroyed by other code is noticed (never touched), not replaced
// until it is asked for again. Depends on World, Template, Task, Tween, UI kit, PoolManager, GameManager.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Template.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Slider.h"

#include <functional>
#include <map>
#include <string>

class IScreenPlay;

namespace Pemmel::GUI {

class ScreenBase;

class GUIManager : public Engine::Component {
public:
    static constexpr const char* ScreenTemplatePrefix = "Prefabs/UI/Screens/Screen";
    static constexpr const char* MainScreenName = "MainGame";
    static constexpr const char* PlayScreenName = "Play";
    static constexpr float CoinStartDelay = 0.5f;    // seconds before the first coin leaves
    static constexpr float CoinInterval = 0.1f;      // seconds between coins
    static constexpr float CoinFlightSeconds = 1.f;  // one coin's flight to the counter

    // The registered manager; else the first one found in the loaded scenes; else a new, unbound one.
    // Null only when no world exists.
    static GUIManager* Instance();

    // ---- set by the scene
    // Parent of the screens; carries a PemmelAspectFitter.
    Engine::Ref<Engine::RectTransform> ScreenContainer;
    Engine::Ref<Engine::GameObject> LoadingScreen;
    Engine::Ref<Engine::Slider> SliderLoading;
    // The gold counter coins fly to; the play screen sets its own counter here when it is shown.
    Engine::Ref<Engine::Component> UIGold;
    // The coin effect: an object whose children are the coins.
    const Engine::Template* Golds = nullptr;
    // Parent of effect objects.
    Engine::Ref<Engine::GameObject> RootFx;

    // ---- screens
    // Shows the screen `screenName` (creating it if there is no copy since the last clear) and
    // returns it; null when it could not be created or its own OnActive took it away again.
    ScreenBase* SetScreen(std::string screenName, const std::function<void()>& onScreenActive = {});
    // Creates a copy of the screen's template under the container without showing it; null when the
    // template is missing or has no screen component (such a copy stays under the container).
    ScreenBase* LoadScreen(const std::string& screenName, bool loadIndepend = false);
    // Destroys every child of the container; CurrentScreen and LastScreen keep their names.
    void ClearScreen();
    void GotoPlay();
    void GoToMain(bool restartQuickFix = false);
    void UpdateSliderLoading(float value);
    const std::string& CurrentScreen() const { return _currentScreen; }
    const std::string& LastScreen() const { return _lastScreen; }
    // The copy of a screen made since the last clear, or null.
    ScreenBase* GetScreen(const std::string& screenName) const;

    // A UI graphic that takes presses lies under the pointer's last position.
    static bool IsPointerOverUIObject();
    // The leading pointer is held on the UI, or IsPointerOverUIObject().
    static bool IsPointerOverUI();

    // ---- coin flight
    // Spawns the coin effect at `posStart` under RootFx and flies the coins to `positionTarget` (UIGold
    // when null); completes when the last coin has landed and the effect is gone. While an effect is
    // flying, a second flight joins it instead of spawning another. Empty when nothing can fly.
    Engine::Task<> FlyGolds(Engine::Transform* posStart, Engine::Transform* positionTarget);
    // The coin effect in flight, or null.
    Engine::GameObject* GoldFx() const { return _goldFx.Get(); }
    // No child of `parent` is active in the hierarchy (true for a parent without children).
    static bool IsAllChildDisable(const Engine::GameObject& parent);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    struct Entry {
        Engine::Ref<ScreenBase> Screen;
        IScreenPlay* Play = nullptr;  // the same object seen as a play screen; never dereferenced once gone
    };
    Engine::Ref<ScreenBase> Find(const std::string& screenName) const;
    void Unregister(const Entry& entry) const;
    void BindGoldFlight();
    void FollowWindowAspect();
    Engine::Task<> MoveFxGolds(Engine::Ref<Engine::GameObject> fx, Engine::Ref<Engine::GameObject> target);
    Engine::Task<> JoinGoldFlight(Engine::Ref<Engine::GameObject> fx);

    static inline Engine::Ref<GUIManager> _instance;
    std::string _currentScreen;
    std::string _lastScreen;
    std::map<std::string, Entry, std::less<>> _screens;
    Engine::Ref<Engine::GameObject> _goldFx;
};

}  // namespace Pemmel::GUI
