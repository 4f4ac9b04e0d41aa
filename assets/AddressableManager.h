// The service framework's one entry to the asset system: assets and object templates by address or
// reference, copies of templates, scenes by address, and the two-step remote-content flow (does a
// label still need downloading, then download it with progress once per frame).
//
// Every operation returns at once and reports through its callback in a later frame, except a
// template already cached by address, which answers in the same call. A null callback is skipped.
// Templates loaded by address stay cached with their load handle; the handle is released when the
// cached object is gone (replaced, destroyed, or the manager goes), never while the cache still
// hands the object out. Failures never pass for success: a size query or download that fails calls
// `onFail` with the reason (and logs "Addressables | ..."), never "nothing to download" or 1.
// Each scene load's completion reaches the caller that asked for it; HandleLoadScene only keeps
// the latest callback for readers that look at it.
// Main thread. Depends on Addressables.
#pragma once

#include "assets/Addressables.h"
#include "assets/AssetReference.h"
#include "engine/Log.h"
#include "engine/Task.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "services/Singleton.h"

#include <functional>
#include <map>
#include <string>

namespace Morrow::Addressables {

using FailCallback = std::function<void(const std::string& error)>;

class AddressableManager : public Singleton<AddressableManager> {
public:
    AddressableManager() { IsPersistence = true; }

    std::function<void(bool)> HandleLoadScene;

    void Start() override { _dictLoadedAssets.clear(); }
    void OnDestroy() override;

    template <class T>
    void LoadAssetAsync(const std::string& keyName, std::function<void(T*)> callback) {
        auto it = _dictLoadedAssets.find(keyName);
        if (it != _dictLoadedAssets.end()) {
            if (Engine::GameObject* object = it->second.Object.Get()) {
                if (callback) callback(ComponentOf<T>(object));
                return;
            }
            it->second.Handle.Release();  // its object is gone: the hold goes with it
            _dictLoadedAssets.erase(it);
        }
        LoadTemplateRoutine<T>(keyName, std::move(callback)).Forget();
    }

    template <class T>
    void LoadAssetAsync(AssetReference assetRef, std::function<void(T*)> callback) {
        ReferenceRoutine<Engine::GameObject>(assetRef, [callback](Engine::GameObject* object) {
            if (callback) callback(object ? ComponentOf<T>(object) : nullptr);
        }).Forget();
    }

    template <class T>
    void LoadAnyAssetAsync(const std::string& keyName, std::function<void(typename AssetTraits<T>::Result)> callback) {
        AnyAssetRoutine<T>(keyName, std::move(callback)).Forget();
    }

    template <class T>
    void LoadAnyAssetAsync(AssetReference assetRef, std::function<void(typename AssetTraits<T>::Result)> callback) {
        ReferenceRoutine<T>(assetRef, std::move(callback)).Forget();
    }

    // The copy belongs to the caller: Addressables::ReleaseInstance when done.
    template <class T>
    void InstantiateAsync(const std::string& keyName, std::function<void(T*)> callback) {
        InstantiateRoutine<T>(Addressables::InstantiateAsync(keyName), std::move(callback)).Forget();
    }
    template <class T>
    void InstantiateAsync(AssetReference _ref, std::function<void(T*)> callback) {
        InstantiateRoutine<T>(_ref.InstantiateAsync(), std::move(callback)).Forget();
    }

    template <class T>
    void SpawnAssetAsync(const std::string& keyName, Engine::Vector3 position, Engine::Quaternion rotation,
                         Engine::Transform* parent, std::function<void(T*)> callback) {
        const Engine::Ref<Engine::GameObject> parentRef(parent ? &parent->GetGameObject() : nullptr);
        const bool hasParent = parent != nullptr;
        const Engine::Ref<AddressableManager> self(this);
        LoadAssetAsync<Engine::GameObject>(keyName, [self, keyName, position, rotation, parentRef, hasParent,
                                                     callback](Engine::GameObject* prefab) {
            AddressableManager* manager = self.Get();
            const Engine::Template* t = manager && prefab ? manager->CachedTemplate(keyName) : nullptr;
            if (!t || (hasParent && !parentRef)) {
                if (callback) callback(nullptr);
                return;
            }
            Engine::GameObject* copy = manager->GetWorld().Instantiate(
                *t, position, rotation, hasParent ? &parentRef.Get()->GetTransform() : nullptr);
            if (callback) callback(ComponentOf<T>(copy));
        });
    }

    // Returns the scene handle to the caller, who owns it (releasing it unloads the scene).
    AsyncOperationHandle<Engine::Scene> LoadSceneAsync(const std::string& sceneName, Engine::LoadSceneMode loadSceneMode,
                                                       bool activeOnLoad);
    void LoadSceneAsync(const std::string& sceneName, Engine::LoadSceneMode loadSceneMode, std::function<void(bool)> OnComplete);

    // callback(true) when content under `label` still has to be downloaded, callback(false) when it
    // is all cached; onFail(why) when that cannot be known.
    void PrecheckDownload(const std::string& label, std::function<void(bool)> callback, FailCallback onFail = {});
    // callback(progress 0..1) in this frame and once per frame while downloading, ending with 1 once
    // every bundle is cached and checked; onFail(why) instead of the 1 when it fails.
    void DownloadRemoteAssets(const std::string& label, std::function<void(float)> callback, FailCallback onFail = {});

    // ---- for tests and tools
    bool IsCached(const std::string& keyName) const;
    const Engine::Template* CachedTemplate(const std::string& keyName) const;

private:
    struct Cached {
        Engine::Ref<Engine::GameObject> Object;
        AsyncOperationHandle<Engine::GameObject> Handle;
    };

    template <class T>
    static T* ComponentOf(Engine::GameObject* object) {
        if constexpr (std::is_same_v<T, Engine::GameObject>) return object;
        else return object ? object->GetComponent<T>() : nullptr;
    }
    static void Report(const FailCallback& onFail, const std::string& error);

    template <class T>
    Engine::Task<> LoadTemplateRoutine(std::string keyName, std::function<void(T*)> callback) {
        AsyncOperationHandle<Engine::GameObject> handle = Addressables::LoadAssetAsync<Engine::GameObject>(keyName);
        const std::shared_ptr<OperationState> state = handle.State();
        Engine::WaitUntil until([state] { return state->IsDone(); });
        co_await until;
        Engine::GameObject* object = handle.Succeeded() ? handle.GetResult() : nullptr;
        if (!object) {
            handle.Release();
            if (callback) callback(nullptr);
            co_return;
        }
        Cached& slot = _dictLoadedAssets[keyName];
        slot.Handle.Release();  // a load that finished earlier gives its place (and its hold) up
        slot = {object, handle};
        if (callback) callback(ComponentOf<T>(object));
    }

    template <class T>
    Engine::Task<> AnyAssetRoutine(std::string keyName, std::function<void(typename AssetTraits<T>::Result)> callback) {
        AsyncOperationHandle<T> handle = Addressables::LoadAssetAsync<T>(keyName);
        const std::shared_ptr<OperationState> state = handle.State();
        Engine::WaitUntil until([state] { return state->IsDone(); });
        co_await until;
        if (!handle.Succeeded()) Engine::Log::Warning("Addressables | " + handle.OperationException());
        if (callback) callback(handle.Succeeded() ? handle.GetResult() : typename AssetTraits<T>::Result{});
        handle.Release();  // the asset is only sure inside the callback
    }

    template <class T>
    Engine::Task<> ReferenceRoutine(AssetReference reference, std::function<void(typename AssetTraits<T>::Result)> callback) {
        AsyncOperationHandle<T> handle = reference.LoadAssetAsync<T>();  // the reference keeps the handle
        const std::shared_ptr<OperationState> state = handle.State();
        Engine::WaitUntil until([state] { return state->IsDone() || state->Released; });
        co_await until;
        if (callback) callback(handle.Succeeded() ? handle.GetResult() : typename AssetTraits<T>::Result{});
    }

    template <class T>
    Engine::Task<> InstantiateRoutine(AsyncOperationHandle<Engine::GameObject> handle, std::function<void(T*)> callback) {
        const std::shared_ptr<OperationState> state = handle.State();
        Engine::WaitUntil until([state] { return state->IsDone(); });
        co_await until;
        if (callback) callback(handle.Succeeded() ? ComponentOf<T>(handle.GetResult()) : nullptr);
    }

    Engine::Task<> SceneRoutine(AsyncOperationHandle<Engine::Scene> handle, std::function<void(bool)> onComplete);
    Engine::Task<> PrecheckRoutine(std::string label, std::function<void(bool)> callback, FailCallback onFail);
    Engine::Task<> DownloadRoutine(std::string label, std::function<void(float)> callback, FailCallback onFail);

    std::map<std::string, Cached> _dictLoadedAssets;
};

}  // namespace Morrow::Addressables
