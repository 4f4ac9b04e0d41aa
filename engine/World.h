// The world: every scene object, the frame loop and the systems it drives.
//
// One frame (Step), in this order:
//   1. input            the input hook (window events, scripted presses); then whether the world
//                       rests (SetRestAfter)
//   2. physics steps    zero or more: pending Starts, FixedUpdate, routines waiting for the step,
//                       then the collision step (body moves, trigger-enter contacts)
//   3. update           pending Starts, then Update of the components that opted in
//   4. routines         next-frame waits, elapsed delays, satisfied wait-untils
//   5. tweens           tweens and sequences on scaled game time
//   6. late update      LateUpdate of the components that opted in
//   7. render           the render hook
//   8. destruction      objects and components destroyed this frame are freed
// The object tree is never changed under a walk: update lists are walked by index over the length
// they had at the start of the walk, and removals leave holes that are compacted afterwards.
#pragma once

#include "engine/GameObject.h"
#include "engine/Platform/ApplicationState.h"
#include "engine/Scene.h"
#include "engine/Task.h"
#include "engine/Template.h"
#include "engine/Time.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Physics;
class TweenManager;
class Resources;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the game runs in (the most recently created one that is still alive).
    static World& Current();
    static World* CurrentOrNull();

    // ---- objects
    // A new active object in the active scene (or under `parent`, keeping local values at zero).
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // A copy of a template named "<Name>(Clone)", placed under `parent` with its built local values.
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    // A copy placed at a world position and rotation.
    GameObject* Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    // Disables at once (the null test turns true); frees at the end of the frame, children included.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Moves a root object (and its tree) into the scene that survives scene loads.
    void DontDestroyOnLoad(GameObject* object);

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& o : _objects) {
            if (o->IsDestroyed() || (!includeInactive && !o->ActiveInHierarchy())) continue;
            if (T* c = o->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : _objects) {
            if (o->IsDestroyed() || (!includeInactive && !o->ActiveInHierarchy())) continue;
            for (T* c : o->GetComponents<T>()) out.push_back(c);
        }
        return out;
    }
    // First active object with this name.
    GameObject* Find(std::string_view name) const;
    size_t ObjectCount() const { return _objects.size(); }

    // ---- scenes
    void RegisterScene(const std::string& name, SceneBuilder builder);
    // Builds a registered scene. Single unloads every other scene first (not DontDestroyOnLoad).
    Scene* LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    void UnloadScene(Scene* scene);
    Scene* GetSceneByName(std::string_view name) const;
    Scene* ActiveScene() const { return _activeScene; }
    void SetActiveScene(Scene* scene) { _activeScene = scene; }
    Scene* PersistentScene() const { return _persistentScene.get(); }

    // ---- frame loop
    // Runs one frame of `unscaledDelta` seconds (real or virtual).
    void Step(float unscaledDelta);
    FrameClock& Clock() { return _clock; }
    const FrameClock& Clock() const { return _clock; }
    TaskScheduler& Tasks() { return _tasks; }
    TweenManager& Tweens() { return *_tweens; }
    Engine::Physics& Physics() { return *_physics; }
    TemplateRegistry& Templates() { return _templates; }
    // Foreground or background (the window's focus); see ApplicationState.
    ApplicationState& Application() { return _application; }
    // Window pixels along the bottom edge that screens keep free (an anchored banner stands there):
    // root screen canvases lay themselves out above it unless they ignore it. 0: none.
    float ScreenBottomInset() const { return _screenBottomInset; }
    void SetScreenBottomInset(float pixels) { _screenBottomInset = pixels > 0.f ? pixels : 0.f; }
    // True while the world is being torn down (objects are going; nothing should be loaded or unloaded).
    bool IsShuttingDown() const { return _shuttingDown; }

    // Resting: after `seconds` of unscaled time without input (NoteInput), while `busy` (when given)
    // answers false and no tween but the ambient ones runs, the world rests: ambient time stands
    // still, ambient tweens do not advance, and a board nobody touches comes to a still picture.
    // The first input wakes it in the frame it comes. 0 (the default) never rests, so headless runs
    // and their traces are those of a world that never heard of resting.
    void SetRestAfter(double seconds, std::function<bool()> busy = {});
    // The player did something this frame (a press, a key, the window's focus): called before Step.
    void NoteInput() { _inputNoted = true; }
    bool Resting() const { return _clock.Resting; }

    void SetInputHook(std::function<void()> hook) { _inputHook = std::move(hook); }
    void SetRenderHook(std::function<void()> hook) { _renderHook = std::move(hook); }
    // Called after every frame (tools use it to observe the board).
    void SetEndOfFrameHook(std::function<void()> hook) { _endOfFrameHook = std::move(hook); }

    // Frees destroyed objects now (the frame loop does this at the end of every frame).
    void FlushDestroyed();

    // ---- used by GameObject and Transform
    void OnParentChanging(GameObject& object, Transform* newParent);
    void RegisterComponent(Component& c);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);

private:
    void RunStarts();
    void RunTickList(int list);
    void CompactTickList(int list);
    void DestroyTree(GameObject& object);
    GameObject* NewObject(std::string name);
    void AwakenTree(GameObject& root);

    FrameClock _clock;
    TaskScheduler _tasks;
    std::unique_ptr<TweenManager> _tweens;
    std::unique_ptr<Engine::Physics> _physics;
    TemplateRegistry _templates;
    ApplicationState _application;
    float _screenBottomInset = 0.f;

    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<GameObject*> _destroyedObjects;
    std::vector<Component*> _destroyedComponents;
    std::vector<Component*> _tickLists[3];
    bool _tickListDirty[3] = {false, false, false};
    std::vector<Ref<Component>> _pendingStarts;
    int _constructionDepth = 0;
    std::vector<GameObject*> _constructed;

    std::map<std::string, SceneBuilder, std::less<>> _sceneBuilders;
    std::vector<std::unique_ptr<Scene>> _scenes;
    std::unique_ptr<Scene> _persistentScene;
    Scene* _activeScene = nullptr;

    std::function<void()> _inputHook, _renderHook, _endOfFrameHook;
    double _restAfter = 0.0;
    std::function<bool()> _busy;
    double _lastActivity = 0.0;
    bool _inputNoted = false;
    World* _previous = nullptr;
    bool _shuttingDown = false;
};

}  // namespace Engine
