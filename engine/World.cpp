/*
 * Owns the scene objects and drives them through each frame. New objects pass through NewObject;
 * while _constructionDepth is above zero they only gather in _constructed, and AwakenTree wakes
 * them together once the outermost build ends. ActivateComponent and DeactivateComponent then move
 * components in and out of the tick lists and the Start queue, which Step runs. Destroy only
 * disables, marks and queues; FlushDestroyed frees the memory later. A scene is a label on its
 * objects, and unloading one destroys the roots that carry it.
 */
#include "engine/World.h"

#include "engine/Async/MainThreadQueue.h"

#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Tween.h"

#include <algorithm>

namespace Engine {
namespace {
World* g_current = nullptr;
constexpr int kUpdate = 0, kFixed = 1, kLate = 2;
// Indexed by kUpdate, kFixed and kLate, so the order here must match those numbers and the three
// tick lists.
constexpr std::uint8_t kTickBits[3] = {TickUpdate, TickFixedUpdate, TickLateUpdate};
}  // namespace

World& World::Current() {
    if (!g_current) {
        std::fprintf(stderr, "Engine: no world exists\n");
        std::abort();
    }
    return *g_current;
}

World* World::CurrentOrNull() { return g_current; }

World::World()
    : _tweens(std::make_unique<TweenManager>()),
      _physics(std::make_unique<Engine::Physics>()),
      _persistentScene(std::make_unique<Scene>("DontDestroyOnLoad")) {
    // Worlds nest: a new one covers the current one, and the destructor of the current world puts
    // the covered one back.
    _previous = g_current;
    g_current = this;
    _scenes.push_back(std::make_unique<Scene>("Main"));
    _activeScene = _scenes.back().get();
}

World::~World() {
    _shuttingDown = true;
    // Routines unwind first, while every object still exists; then objects go, children with roots.
    _tasks.Shutdown();
    _tweens->KillAll();
    // Only roots are passed, because Destroy marks the descendants itself.
    for (auto& o : _objects)
        if (!o->IsDestroyed() && !o->GetTransform().Parent()) Destroy(o.get());
    FlushDestroyed();
    _objects.clear();
    if (g_current == this) g_current = _previous;
}

// ------------------------------------------------------------------ objects

GameObject* World::NewObject(std::string name) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* o = owned.get();
    // _worldIndex must equal the object's position in _objects; DestroyTree relies on it to remove
    // the object without a search.
    o->_worldIndex = _objects.size();
    o->_scene = _activeScene;
    o->_constructing = _constructionDepth > 0;
    if (o->_constructing) _constructed.push_back(o);
    _objects.push_back(std::move(owned));
    return o;
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
    GameObject* o = NewObject(std::move(name));
    if (parent) {
        o->_transform.SetParent(parent, false);
    }
    // Comes after the parenting, so the active state takes the parent's into account.
    o->RefreshActiveInHierarchy();
    return o;
}

// Build may instantiate further templates. The depth counter makes those inner calls return
// without waking anything; only the call that brings it back to zero runs AwakenTree.
GameObject* World::Instantiate(const Template& t, Transform* parent) {
    ++_constructionDepth;
    GameObject* root = NewObject(t.Name() + "(Clone)");
    if (parent) root->_transform.SetParent(parent, false);
    try {
        t.Build(*root);
    } catch (...) {
        // The count has to be restored on failure too, or later objects would keep counting as
        // under construction and not wake.
        --_constructionDepth;
        throw;
    }
    --_constructionDepth;
    if (_constructionDepth == 0) AwakenTree(*root);
    return root;
}

GameObject* World::Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    ++_constructionDepth;
    GameObject* root = nullptr;
    try {
        root = NewObject(t.Name() + "(Clone)");
        if (parent) root->_transform.SetParent(parent, false);
        t.Build(*root);
        // Set after Build, so it overrides the placement the template gave the root, and before
        // AwakenTree, so Awake already sees the final position.
        root->_transform.SetPosition(position);
        root->_transform.SetRotation(rotation);
    } catch (...) {
        --_constructionDepth;
        throw;
    }
    --_constructionDepth;
    if (_constructionDepth == 0) AwakenTree(*root);
    return root;
}

void World::AwakenTree(GameObject& root) {
    // Every object built in this construction, in creation order (parents before children),
    // gets Awake and OnEnable once the whole copy exists.
    std::vector<GameObject*> built;
    // Taking the list away first leaves _constructed empty, so an Awake that instantiates
    // something starts a batch of its own.
    built.swap(_constructed);
    (void)root;
    // Cleared for the whole batch before any callback, because ActivateComponent refuses an object
    // still marked as constructing.
    for (GameObject* o : built) o->_constructing = false;
    for (GameObject* o : built) {
        if (o->IsDestroyed()) continue;
        const Transform* parent = o->_transform.Parent();
        // Relies on parents coming first in the batch: the parent's flag is already settled here.
        // A child with _activeSelf true under a parent switched off therefore comes out inactive.
        o->_activeInHierarchy = o->_activeSelf && (!parent || parent->GetGameObject()._activeInHierarchy);
    }
    for (GameObject* o : built) {
        if (o->IsDestroyed() || !o->_activeInHierarchy) continue;
        // Walked by index with the size read again each time, since Awake may add components and
        // so reallocate the vector. The state is tested again for each one because an earlier
        // callback may have destroyed or disabled it.
        for (size_t i = 0; i < o->_components.size(); ++i) {
            Component& c = *o->_components[i];
            if (!c.IsDestroyed() && o->_activeInHierarchy) ActivateComponent(c);
        }
    }
}

void World::RegisterComponent(Component& c) {
    GameObject& o = c.GetGameObject();
    if (o._constructing) return;  // awakened when the construction completes
    if (o.ActiveInHierarchy()) ActivateComponent(c);
}

// Awake runs once in a component's life, OnEnable on each activation. Calling this again on a
// component that is already enabled does nothing, as _enabledState stops it.
void World::ActivateComponent(Component& c) {
    GameObject& o = c.GetGameObject();
    if (c.IsDestroyed() || o._constructing || !o.ActiveInHierarchy()) return;
    if (!c._awoken) {
        c._awoken = true;
        c.Awake();
        // Awake may have destroyed the component or switched its object off; going on would put it
        // in the tick lists regardless.
        if (c.IsDestroyed() || !o.ActiveInHierarchy()) return;
    }
    if (!c._enabled || c._enabledState) return;
    c._enabledState = true;
    for (int l = 0; l < 3; ++l) {
        if (c._ticks & kTickBits[l]) {
            // The slot is the index about to be filled: with 5 entries in the list, the component
            // gets slot 5. DeactivateComponent uses it to find the entry directly.
            c._tickSlot[l] = static_cast<int>(_tickLists[l].size());
            _tickLists[l].push_back(&c);
        }
    }
    if (!c._started && !c._startQueued) {
        c._startQueued = true;
        _pendingStarts.emplace_back(&c);
    }
    c.OnEnable();
}

void World::DeactivateComponent(Component& c) {
    if (!c._enabledState) return;
    // Cleared before OnDisable runs, so a callback that leads back here returns at once.
    c._enabledState = false;
    for (int l = 0; l < 3; ++l) {
        if (c._tickSlot[l] >= 0) {
            // Blanked rather than erased: erasing would shift later entries under a running walk
            // and make their _tickSlot values wrong.
            _tickLists[l][static_cast<size_t>(c._tickSlot[l])] = nullptr;
            c._tickSlot[l] = -1;
            _tickListDirty[l] = true;
        }
    }
    c.OnDisable();
}

void World::OnParentChanging(GameObject& object, Transform* newParent) {
    // An object detached to the top level keeps the scene it was in.
    if (!newParent) return;
    Scene* scene = newParent->GetGameObject()._scene;
    if (object._scene == scene) return;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->_scene = scene;
        for (Transform* c : o->_transform.Children()) stack.push_back(&c->GetGameObject());
    }
}

void World::Destroy(GameObject* object) {
    if (!object || object->IsDestroyed()) return;
    // Disable the whole tree (OnDisable), then mark it gone; memory is freed at the end of the frame.
    if (object->_activeInHierarchy) {
        object->_activeSelf = false;
        object->RefreshActiveInHierarchy();
    }
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->MarkDestroyed();
        for (auto& c : o->_components) c->MarkDestroyed();
        for (Transform* ch : o->_transform.Children()) stack.push_back(&ch->GetGameObject());
    }
    // Only the top object is queued; DestroyTree reaches the descendants through their transforms.
    _destroyedObjects.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->IsDestroyed()) return;
    DeactivateComponent(*component);
    component->MarkDestroyed();
    _destroyedComponents.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // A child may be passed as well: the climb to the root means its whole tree moves, not just
    // the branch below it.
    GameObject* root = &object->GetTransform().Root().GetGameObject();
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->_scene = _persistentScene.get();
        for (Transform* c : o->_transform.Children()) stack.push_back(&c->GetGameObject());
    }
}

// Searches in _objects order, which is not strictly creation order, since DestroyTree fills gaps
// with the last object. With duplicate names, which one is returned can change after a
// destruction.
GameObject* World::Find(std::string_view name) const {
    for (const auto& o : _objects)
        if (!o->IsDestroyed() && o->ActiveInHierarchy() && o->Name() == name) return o.get();
    return nullptr;
}

void World::DestroyTree(GameObject& root) {
    // OnDestroy for every component that woke, children first.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Parents are recorded before their children, so the reverse walk below visits children
        // first. Root A with children B and C is recorded as A, C, B and gets OnDestroy as B, C,
        // A.
        order.push_back(o);
        for (Transform* c : o->_transform.Children()) stack.push_back(&c->GetGameObject());
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (auto& c : (*it)->_components)
            if (c->_awoken) {
                c->_awoken = false;
                c->OnDestroy();
            }
    // The parent outlives this tree, so its child list must drop the pointer before the transform
    // is freed.
    if (Transform* p = root._transform.Parent()) {
        auto& siblings = p->_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &root._transform));
        root._transform._parent = nullptr;
    }
    for (GameObject* o : order) {
        const size_t idx = o->_worldIndex;
        if (idx < _objects.size() && _objects[idx].get() == o) {
            // Constant-time removal: the last object takes the freed place. With 5 objects and idx
            // 1, the one at 4 moves to 1 and its _worldIndex becomes 1.
            if (idx != _objects.size() - 1) {
                std::swap(_objects[idx], _objects.back());
                _objects[idx]->_worldIndex = idx;
            }
            _objects.pop_back();
        }
    }
}

void World::FlushDestroyed() {
    // Destroying may destroy more (OnDestroy callbacks); loop until nothing is pending.
    while (!_destroyedObjects.empty() || !_destroyedComponents.empty()) {
        std::vector<Component*> comps;
        // Swapped out so that callbacks queue into an empty list, which the next pass of the loop
        // picks up.
        comps.swap(_destroyedComponents);
        for (Component* c : comps) {
            GameObject& o = c->GetGameObject();
            if (o.IsDestroyed()) continue;  // goes with its object
            if (c->_awoken) c->OnDestroy();
            auto& list = o._components;
            list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
                       list.end());
        }
        std::vector<GameObject*> objs;
        objs.swap(_destroyedObjects);
        // A destroyed object may sit under another destroyed root: free only the topmost ones.
        for (GameObject* o : objs) {
            // Happens when a child is destroyed first and its parent later in the same frame: both
            // are queued, but the parent's DestroyTree already frees the child.
            bool underDestroyed = false;
            for (Transform* p = o->_transform.Parent(); p; p = p->Parent())
                if (std::find(objs.begin(), objs.end(), &p->GetGameObject()) != objs.end()) underDestroyed = true;
            if (!underDestroyed) DestroyTree(*o);
        }
    }
}

// ------------------------------------------------------------------ scenes

void World::RegisterScene(const std::string& name, SceneBuilder builder) { _sceneBuilders[name] = std::move(builder); }

Scene* World::GetSceneByName(std::string_view name) const {
    for (const auto& s : _scenes)
        if (s->Name() == name && s->IsLoaded()) return s.get();
    return nullptr;
}

void World::UnloadScene(Scene* scene) {
    if (!scene || scene == _persistentScene.get()) return;
    for (auto& o : _objects)
        if (o->_scene == scene && !o->IsDestroyed() && !o->GetTransform().Parent()) Destroy(o.get());
    scene->_loaded = false;
    if (_activeScene == scene) {
        _activeScene = nullptr;
        // There is no early exit, so the most recently added scene that is still loaded becomes
        // active; with none left it stays null.
        for (auto& s : _scenes)
            if (s->IsLoaded()) _activeScene = s.get();
    }
}

Scene* World::LoadScene(const std::string& name, LoadSceneMode mode) {
    auto it = _sceneBuilders.find(name);
    // Checked before anything is unloaded, so an unknown name leaves the present scenes as they
    // were.
    if (it == _sceneBuilders.end()) {
        Log::Error("Scene '" + name + "' is not registered");
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        for (auto& s : _scenes)
            if (s->IsLoaded()) UnloadScene(s.get());
    }
    _scenes.push_back(std::make_unique<Scene>(name));
    Scene* scene = _scenes.back().get();
    Scene* previousActive = _activeScene;
    // NewObject labels objects with the active scene, so it must be the new one while the builder
    // runs and during the Awake calls that follow.
    _activeScene = scene;
    ++_constructionDepth;
    try {
        it->second(*this);
    } catch (...) {
        --_constructionDepth;
        throw;
    }
    --_constructionDepth;
    // AwakenTree wakes the whole batch and ignores its argument, so any object would do; the empty
    // test covers a builder that made none.
    if (_constructionDepth == 0 && !_constructed.empty()) AwakenTree(*_constructed.front());
    if (mode == LoadSceneMode::Additive && previousActive) _activeScene = previousActive;
    return scene;
}

// ------------------------------------------------------------------ frame loop

void World::RunStarts() {
    // Repeats until the queue stays empty, so a component activated by another's Start gets its
    // own Start in the same phase.
    while (!_pendingStarts.empty()) {
        std::vector<Ref<Component>> pending;
        pending.swap(_pendingStarts);
        for (const auto& ref : pending) {
            Component* c = ref.Get();
            if (!c) continue;
            c->_startQueued = false;
            // A component disabled before its Start leaves the queue here; with _startQueued
            // cleared, ActivateComponent queues it again when it is next enabled.
            if (c->_started || !c->IsActiveAndEnabled()) continue;
            c->_started = true;
            c->Start();
        }
    }
}

void World::RunTickList(int list) {
    auto& l = _tickLists[list];
    const size_t n = l.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = l[i];
        if (!c) continue;
        if (!c->_started) continue;  // Start runs first; it is queued for the next phase
        switch (list) {
            case kUpdate: c->Update(); break;
            case kFixed: c->FixedUpdate(); break;
            default: c->LateUpdate(); break;
        }
    }
    if (_tickListDirty[list]) CompactTickList(list);
}

// Closes the holes while keeping the order, and renumbers the slots: A, null, B, null, C becomes
// A, B, C with slots 0, 1, 2.
void World::CompactTickList(int list) {
    auto& l = _tickLists[list];
    size_t w = 0;
    for (size_t r = 0; r < l.size(); ++r) {
        if (!l[r]) continue;
        l[w] = l[r];
        l[w]->_tickSlot[list] = static_cast<int>(w);
        ++w;
    }
    l.resize(w);
    _tickListDirty[list] = false;
}

void World::SetRestAfter(double seconds, std::function<bool()> busy) {
    _restAfter = seconds > 0.0 ? seconds : 0.0;
    _busy = std::move(busy);
    _lastActivity = _clock.UnscaledTime;
}

void World::Step(float unscaledDelta) {
    const int steps = _clock.BeginFrame(unscaledDelta);
    _tasks.GameTime = _clock.GameTime;
    _tasks.UnscaledTime = _clock.UnscaledTime;

    if (_inputHook) _inputHook();                      // 1. input
    if (_restAfter > 0.0) {
        // Runs after the input hook, so input noted there ends the rest in this same frame.
        if (_inputNoted || _tweens->RunningCount(false) > 0 || (_busy && _busy())) _lastActivity = _clock.UnscaledTime;
        // The small tolerance absorbs rounding. With _restAfter 3 and the last activity at 10, the
        // world rests from 13 on.
        _clock.SetResting(_clock.UnscaledTime - _lastActivity >= _restAfter - 1e-9);
    } else {
        _clock.SetResting(false);
    }
    _inputNoted = false;
    for (int i = 0; i < steps; ++i) {                  // 2. physics steps
        _clock.BeginFixedStep();
        // Repeated in each step, so a component activated during one step can take part in the
        // next step of the same frame.
        RunStarts();
        RunTickList(kFixed);
        _tasks.RunPhysicsStep();
        _physics->Step(_clock.FixedDeltaTime);
    }
    _clock.EndFixedSteps();
    // Drained before RunStarts, so components that the handed-over work activates get Start and
    // Update in this frame.
    MainThreadQueue::Shared().Drain();                 // 3. update: results handed over by worker threads first
    RunStarts();
    RunTickList(kUpdate);
    _tasks.RunUpdate(_clock.GameTime, _clock.UnscaledTime);  // 4. routines
    _tweens->Update(_clock.DeltaTime, _clock.UnscaledDeltaTime, _clock.Resting);  // 5. tweens
    RunTickList(kLate);                                // 6. late update
    if (_renderHook) _renderHook();                    // 7. render
    FlushDestroyed();                                  // 8. destruction
    if (_endOfFrameHook) _endOfFrameHook();
}

}  // namespace Engine
