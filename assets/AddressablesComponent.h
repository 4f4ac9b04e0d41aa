// An asset component: loads the asset of type T behind its reference and keeps it in `asset`.
//   enabled:   loads when loadOnStart is set and nothing has loaded yet, then subscribes its own
//              observer methods (when it implements IAddressableComponentEvent)
//   LoadAddress: starts the load at once; with isSynchronous the asset is set before it returns
//              (local content only: content that would need the network fails at once)
//   completion, in a later frame: `asset` = the result and OnAssetLoadComplete, or OnAssetLoadFail
//              (OnAssetLoadFailCallbacks: IAddressableComponentEvent owns the plain name) with `asset` left as it was
//   disabled:  unsubscribes; destroyed: releases its handles (the routine stops with the component)
// Main thread.
#pragma once

#include "assets/AddressablesBase.h"
#include "assets/AddressablesEvent.h"
#include "assets/IAddressableComponentEvent.h"
#include "assets/Signaler.h"
#include "engine/GameObject.h"
#include "engine/Task.h"

namespace Morrow::Addressables {

template <class T>
class AddressablesComponent : public AddressablesBase {
public:
    using Asset = typename AssetTraits<T>::Result;

    // A T from the component's own object when it is created (for component types), if not set.
    Asset loader{};
    AddressablesEvent<> OnAssetLoadComplete;
    AddressablesEvent<> OnAssetLoadFailCallbacks;  // the observer interface owns the plain name

    const Asset& GetAsset() const { return asset; }
    int LoadsStarted() const { return _loads; }

    void Awake() override {
        if constexpr (std::is_same_v<T, Engine::GameObject>) {
            if (!loader) loader = &GetGameObject();
        } else if constexpr (std::is_base_of_v<Engine::Component, T>) {
            if (!loader) loader = GetGameObject().template GetComponent<T>();
        }
    }
    void OnEnable() override {
        if (loadOnStart && !IsComplete() && !_asyncOperation.IsValid()) LoadAddress();
        SetCallback(true);
    }
    void OnDisable() override { SetCallback(false); }

    void SetCallback(bool isEnable) override {
        auto* observer = dynamic_cast<IAddressableComponentEvent*>(this);
        if (!observer) return;
        if (isEnable && _tokens.first == 0) {
            _tokens = {OnAssetLoadComplete.Add([observer] { observer->OnAssetLoadSuccess(); }),
                       OnAssetLoadFailCallbacks.Add([observer] { observer->OnAssetLoadFail(); })};
        } else if (!isEnable && _tokens.first != 0) {
            OnAssetLoadComplete.Remove(_tokens.first);
            OnAssetLoadFailCallbacks.Remove(_tokens.second);
            _tokens = {0, 0};
        }
    }

    virtual void LoadAddress() {
        ++_loads;
        AsyncOperationHandle<T> handle = Addressables::LoadAssetAsync<T>(addressablesPath.RuntimeKey());
        SetOperation(AsyncOperationHandle<>(handle));
        Synchronous();
        LoadRoutine(handle).Forget();
    }

    virtual void Synchronous() {
        if (!isSynchronous) return;
        AsyncOperationHandle<T> handle(_asyncOperation);
        handle.WaitForCompletion();
        if (handle.Succeeded()) asset = handle.GetResult();
    }

protected:
    Asset asset{};
    Signaler _signaler;

private:
    Engine::Task<> LoadRoutine(AsyncOperationHandle<T> handle) {
        co_await Engine::NextFrame();  // the outcome comes in a later frame, even for a synchronous load
        const std::shared_ptr<OperationState> state = handle.State();
        Engine::WaitUntil until([state] { return state->IsDone() || state->Released; });
        co_await until;
        if (handle.State() != _asyncOperation.State()) co_return;  // a newer load took over
        if (handle.Succeeded()) {
            asset = handle.GetResult();
            ReleaseEarlier();
            OnAssetLoadComplete.Invoke();
        } else {
            OnAssetLoadFailCallbacks.Invoke();
        }
    }

    std::pair<int, int> _tokens{0, 0};
    int _loads = 0;
};

}  // namespace Morrow::Addressables
