// A reference to addressable content set on a component (the address it names). The reference keeps
// the handle of its own load: loading it again while that load lives reuses it, and ReleaseAsset
// gives it back. Copies share one handle, so a routine may hold a copy safely.
// Main thread.
#pragma once

#include "assets/Addressables.h"

#include <memory>
#include <string>

namespace Morrow::Addressables {

class AssetReference {
public:
    AssetReference() = default;
    explicit AssetReference(std::string address) { _state->Address = std::move(address); }

    const std::string& RuntimeKey() const { return _state->Address; }
    void SetRuntimeKey(std::string address) { _state->Address = std::move(address); }
    bool RuntimeKeyIsValid() const { return !_state->Address.empty(); }
    // A load of this reference was started and not released.
    bool OperationHandleValid() const { return _state->Handle && !_state->Handle->Released; }
    template <class T>
    AsyncOperationHandle<T> OperationHandle() const {
        return AsyncOperationHandle<T>(_state->Handle);
    }

    // Starts this reference's load (or returns the one it holds).
    template <class T>
    AsyncOperationHandle<T> LoadAssetAsync() {
        if (!OperationHandleValid()) _state->Handle = Addressables::LoadAssetAsync<T>(_state->Address).State();
        return AsyncOperationHandle<T>(_state->Handle);
    }
    AsyncOperationHandle<Engine::Scene> LoadSceneAsync(Engine::LoadSceneMode mode) {
        if (!OperationHandleValid()) _state->Handle = Addressables::LoadSceneAsync(_state->Address, mode).State();
        return AsyncOperationHandle<Engine::Scene>(_state->Handle);
    }
    // A new copy, owned by the caller (Addressables::ReleaseInstance).
    AsyncOperationHandle<Engine::GameObject> InstantiateAsync(Engine::Transform* parent = nullptr) const {
        return Addressables::InstantiateAsync(_state->Address, parent);
    }
    void ReleaseAsset() {
        if (_state->Handle) AsyncOperationHandle<>(_state->Handle).Release();
        _state->Handle.reset();
    }

private:
    struct State {
        std::string Address;
        std::shared_ptr<OperationState> Handle;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace Morrow::Addressables
