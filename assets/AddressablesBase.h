// Base of the components that bind one addressable reference to an object: what to load, whether to
// load when enabled, and the load handle of the component's own load (held for the component's
// lifetime, released when it is destroyed).
// Main thread.
#pragma once

#include "assets/AssetReference.h"
#include "engine/Component.h"

namespace Morrow::Addressables {

class AddressablesBase : public Engine::Component {
public:
    AssetReference addressablesPath;
    bool loadOnStart = true;
    bool isSynchronous = false;     // asset components: the asset is set before LoadAddress returns
    bool isRunInBackground = false;  // not read

    // The current load; invalid until the first load starts.
    const AsyncOperationHandle<>& asyncOperation() const { return _asyncOperation; }

    // A load was started and its handle is done.
    virtual bool IsComplete() const { return _asyncOperation.IsValid() && _asyncOperation.IsDone(); }
    // Subscribes (true) or unsubscribes (false) the component's own observer methods.
    virtual void SetCallback(bool isEnable) = 0;

    void OnDestroy() override { ReleaseHandles(); }

protected:
    // A new load replaces the current handle; the earlier ones stay held until a load succeeds, so
    // what they loaded stays on show after a failure.
    void SetOperation(AsyncOperationHandle<> handle) {
        if (_asyncOperation.IsValid()) _held.push_back(_asyncOperation);
        _asyncOperation = std::move(handle);
    }
    void ReleaseEarlier() {
        for (auto& h : _held) h.Release();
        _held.clear();
    }
    void ReleaseHandles() {
        ReleaseEarlier();
        _asyncOperation.Release();
    }

    AsyncOperationHandle<> _asyncOperation;

private:
    std::vector<AsyncOperationHandle<>> _held;
};

}  // namespace Morrow::Addressables
