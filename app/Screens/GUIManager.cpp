#include "app/Screens/GUIManager.h"

#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "board/IScreenPlay.h"
#include "app/Screens/PemmelAspectFitter.h"
#include "app/Screens/ScreenBase.h"
#include "engine/Ease.h"
#include "engine/Tween.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/EventSystem.h"
#include "engine/World.h"
#include "services/PoolManager.h"

#include <utility>
#include <vector>

namespace Pemmel::GUI {

GUIManager* GUIManager::Instance() {
    if (GUIManager* manager = _instance.Get()) return manager;
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) return nullptr;
    // Registering a manager found in the scene lets it pass the duplicate check even if its own
    // Awake has not run yet.
    if (GUIManager* found = world->FindObjectOfType<GUIManager>()) {
        _instance = found;
        return found;
    }
    // Registers itself when it wakes, which AddComponent does at once on an active object.
    return world->CreateGameObject("GUIManager")->AddComponent<GUIManager>();
}

void GUIManager::Awake() {
    if (_instance && _instance.Get() != this) {
        GetWorld().Destroy(&GetGameObject());
        return;
    }
    _instance = this;
    GetWorld().DontDestroyOnLoad(&GetGameObject());
    ClearScreen();
    FollowWindowAspect();
    SetTicks(Engine::TickLateUpdate);
    BindGoldFlight();
}

void GUIManager::LateUpdate() { FollowWindowAspect(); }

void GUIManager::FollowWindowAspect() {
    // The screen container keeps the window's shape, also after the window changes size.
    Engine::RectTransform* container = ScreenContainer.Get();
    const Engine::Canvas* canvas = container ? container->GetCanvas() : nullptr;
    auto* fitter = container ? container->GetComponent<UI::PemmelAspectFitter>() : nullptr;
    // The canvas's own area: the window less the band kept free at the bottom (the banner's).
    if (!canvas || !fitter || !(canvas->Size().y > 0.f)) return;
    const float ratio = canvas->Size().x / canvas->Size().y;
    if (fitter->AspectRatio() != ratio) fitter->SetAspectRatio(ratio);
}

void GUIManager::Start() {
    UpdateSliderLoading(0.f);
    // The game manager may have woken after this one; the model must fly its coins here either way.
    BindGoldFlight();
}

void GUIManager::OnDestroy() {
    // The comparison keeps a destroyed duplicate from clearing the surviving manager.
    if (_instance.Raw() == this) _instance.Reset();
}

// ------------------------------------------------------------------ screens

Engine::Ref<ScreenBase> GUIManager::Find(const std::string& screenName) const {
    const auto it = _screens.find(screenName);
    return it == _screens.end() ? Engine::Ref<ScreenBase>() : it->second.Screen;
}

ScreenBase* GUIManager::GetScreen(const std::string& screenName) const { return Find(screenName).Get(); }

void GUIManager::Unregister(const Entry& entry) const {
    // The locator is cleared only while it still points at this entry's screen, so a newer play
    // screen stays published. The pointers are compared, not dereferenced, which lets this run for
    // a screen already destroyed.
    if (entry.Play && ScreenPlayLocator::Get() == entry.Play) ScreenPlayLocator::Set(nullptr);
}

// Files the new copy under its name without calling OnActive or changing _currentScreen. Returns
// null when there is no template or the copy has no ScreenBase.
ScreenBase* GUIManager::LoadScreen(const std::string& screenName, bool /*loadIndepend*/) {
    Engine::World& world = GetWorld();
    const Engine::Template* t = world.Templates().Find(ScreenTemplatePrefix + screenName);
    if (!t) return nullptr;
    Engine::Transform* parent = ScreenContainer ? &ScreenContainer->GetTransform() : nullptr;
    Engine::GameObject* copy = world.Instantiate(*t, parent);
    copy->GetTransform().SetLocalScale(Engine::Vector3{1.f});
    ScreenBase* screen = copy->GetComponent<ScreenBase>();
    if (!screen) return nullptr;
    const auto old = _screens.find(screenName);
    if (old != _screens.end()) Unregister(old->second);
    Entry entry{Engine::Ref<ScreenBase>(screen), dynamic_cast<IScreenPlay*>(screen)};
    if (entry.Play) ScreenPlayLocator::Set(entry.Play);
    _screens[screenName] = std::move(entry);
    return screen;
}

// Taken by value, the name survives the changes to _lastScreen and _currentScreen below even if a
// caller passes one of them.
ScreenBase* GUIManager::SetScreen(std::string screenName, const std::function<void()>& onScreenActive) {
    // A copy destroyed by other code counts as no copy: a fresh one is made, the old one never touched.
    const auto stale = _screens.find(screenName);
    if (stale != _screens.end() && !stale->second.Screen) {
        Unregister(stale->second);
        _screens.erase(stale);
    }
    if (!Find(screenName)) LoadScreen(screenName);

    Engine::Ref<ScreenBase> screen;
    if (screenName == _currentScreen) {
        // Shown again while current: neither deactivated nor reactivated, only told OnActive.
        screen = Find(screenName);
        if (!screen) return nullptr;
    } else {
        _lastScreen = _currentScreen;
        Engine::Ref<ScreenBase> previous = _currentScreen.empty() ? Engine::Ref<ScreenBase>() : Find(_currentScreen);
        if (ScreenBase* p = previous.Get()) {
            // OnDeactive may destroy the screen or change _screens, so the handle is tested again
            // afterwards and the new screen is looked up afresh.
            p->OnDeactive();
            if (ScreenBase* still = previous.Get()) still->GetGameObject().SetActive(false);
        }
        screen = Find(screenName);
        if (!screen) return previous.Get();
        // Set before activation and OnActive, so a nested SetScreen made from there treats this
        // screen as the one to leave.
        _currentScreen = screenName;
        if (!screen->GetGameObject().ActiveSelf()) screen->GetGameObject().SetActive(true);
    }
    // OnActive may switch screens itself (the main screen goes straight on to "Play"), destroying
    // this one: the handle tells.
    if (ScreenBase* s = screen.Get()) s->OnActive();
    // Runs even when OnActive has switched to another screen; the result is null if this one was
    // destroyed.
    if (onScreenActive) onScreenActive();
    return screen.Get();
}

void GUIManager::ClearScreen() {
    for (const auto& item : _screens) Unregister(item.second);
    _screens.clear();
    Engine::RectTransform* container = ScreenContainer.Get();
    if (!container) return;
    // The loop walks a copy of the list, so destroying children cannot disturb it.
    const std::vector<Engine::Transform*> children = container->GetTransform().Children();
    for (Engine::Transform* child : children) GetWorld().Destroy(&child->GetGameObject());
}

void GUIManager::GotoPlay() {
    // Clearing first forces a new copy. _currentScreen keeps its name, so a restart from the play
    // screen takes the same-name branch and the copy gets OnActive without a SetActive call.
    ClearScreen();
    SetScreen(PlayScreenName);
}

void GUIManager::GoToMain(bool /*restartQuickFix*/) {
    if (Engine::GameObject* loading = LoadingScreen.Get()) loading->SetActive(false);
    SetScreen(MainScreenName);
}

void GUIManager::UpdateSliderLoading(const float value) {
    if (Engine::Slider* slider = SliderLoading.Get()) slider->SetValue(value);
}

bool GUIManager::IsPointerOverUIObject() {
    const Engine::EventSystem* events = Engine::EventSystem::Current();
    return events && events->IsPointerOverUi();
}

bool GUIManager::IsPointerOverUI() {
    const Engine::EventSystem* events = Engine::EventSystem::Current();
    // A held UI element counts whether or not the pointer is over the UI at this moment.
    if (events && events->IsUiHeld()) return true;
    return IsPointerOverUIObject();
}

// ------------------------------------------------------------------ coin flight

void GUIManager::BindGoldFlight() {
    GameManager* game = GameManager::Instance();
    Game::Domain::GameModel* model = game ? game->GameModel() : nullptr;
    // Without a model there is nothing to hook yet; a repeated call just replaces the hook.
    if (!model) return;
    // Not a coroutine: it hands back the manager's routine, or nothing once the manager is gone.
    model->GoldFlight = [manager = Engine::Ref<GUIManager>(this)](Engine::Transform* start,
                                                                  Engine::Transform* target) -> Engine::Task<> {
        if (GUIManager* m = manager.Get()) return m->FlyGolds(start, target);
        return {};
    };
}

bool GUIManager::IsAllChildDisable(const Engine::GameObject& parent) {
    for (const Engine::Transform* child : parent.GetTransform().Children()) {
        // Hiding the effect or an ancestor also makes its coins count as disabled, and a parent
        // without children gives true.
        if (child->GetGameObject().ActiveInHierarchy()) return false;
    }
    return true;
}

// Not a coroutine: _goldFx is set before this returns, so a call made right afterwards joins the
// first flight. An empty task means no flight, and the model then notifies Gold without waiting.
Engine::Task<> GUIManager::FlyGolds(Engine::Transform* const posStart, Engine::Transform* const positionTarget) {
    Engine::Ref<Engine::GameObject> target;
    if (positionTarget) {
        target = &positionTarget->GetGameObject();
    } else if (Engine::Component* counter = UIGold.Get()) {
        target = &counter->GetGameObject();
    }
    // The coins already in the air stand for this gold too; the counter is told when they land.
    if (_goldFx) return JoinGoldFlight(_goldFx);
    if (!Golds) return {};
    Engine::Transform* root = RootFx ? &RootFx->GetTransform() : nullptr;
    const Engine::Vector3 at = posStart ? posStart->Position() : (root ? root->Position() : Engine::Vector3{0.f});
    Engine::GameObject* fx = PoolManager::Instance()->Spawn(Golds, at, Engine::Math::Identity(), root);
    if (!fx) return {};
    // An inactive coin counts as landed, so each one must start active.
    for (Engine::Transform* coin : fx->GetTransform().Children()) coin->GetGameObject().SetActive(true);
    _goldFx = fx;
    return MoveFxGolds(_goldFx, target);
}

Engine::Task<> GUIManager::MoveFxGolds(const Engine::Ref<Engine::GameObject> fx,
                                       const Engine::Ref<Engine::GameObject> target) {
    co_await Engine::Delay(CoinStartDelay);
    for (int i = 0; fx && i < fx->GetTransform().ChildCount(); ++i) {
        // The waits add up: the third coin leaves after CoinStartDelay, three CoinInterval delays
        // and two NextFrame waits.
        co_await Engine::Delay(CoinInterval);
        // The effect may have been destroyed or lost coins during the delay.
        if (!fx || i >= fx->GetTransform().ChildCount()) break;
        // With no living target a coin flies to its own position, so its tween still completes and
        // hides it.
        Engine::Transform& coin = *fx->GetTransform().GetChild(i);
        // Aimed at where the counter is now: it may have moved since the effect started.
        const Engine::Vector3 to = target ? target->GetTransform().Position() : coin.Position();
        // The tween's callback holds a handle, since the coin may be gone when it runs.
        const Engine::Ref<Engine::GameObject> coinObject(&coin.GetGameObject());
        Engine::Tweens::Move(coin, to, CoinFlightSeconds)
            .SetEase(Engine::Ease::InBack)
            .OnComplete([coinObject] {
                if (Engine::GameObject* landed = coinObject.Get()) landed->SetActive(false);
            });
        co_await Engine::NextFrame();
    }
    // An effect destroyed elsewhere also ends the wait; otherwise the task would never finish.
    Engine::WaitUntil landed([fx] { return !fx || IsAllChildDisable(*fx); });
    co_await landed;
    // Destroyed, not pooled: the next flight starts from a fresh copy with every coin in place.
    if (Engine::GameObject* effect = fx.Get()) GetWorld().Destroy(effect);
}

Engine::Task<> GUIManager::JoinGoldFlight(const Engine::Ref<Engine::GameObject> fx) {
    // Waits for the effect's destruction, not just the landing; _goldFx is empty by then, so the
    // next gold starts its own flight.
    Engine::WaitUntil gone([fx] { return !fx; });
    co_await gone;
}

}  // namespace Pemmel::GUI
