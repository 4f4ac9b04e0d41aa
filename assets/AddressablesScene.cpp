/*
 * Loads a scene for its component and reports the outcome through two events. Enabling starts a
 * load if there is none, then subscribes the component's own observer methods; a coroutine waits
 * for the handle and raises the matching event.
 */
#include "assets/AddressablesScene.h"

namespace Morrow::Addressables {

void AddressablesScene::OnEnable() {
    if (loadOnStart && !IsComplete() && !_asyncOperation.IsValid()) LoadAddress();
    SetCallback(true);
}

void AddressablesScene::SetCallback(bool isEnable) {
    auto* observer = dynamic_cast<IAddressableSceneEvent*>(this);
    if (!observer) return;
    if (isEnable && _tokens.first == 0) {
        _tokens = {onSceneLoadComplete.Add([observer] { observer->OnSceneLoadSuccess(); }),
                   onSceneLoadFail.Add([observer] { observer->OnSceneLoadFail(); })};
    } else if (!isEnable && _tokens.first != 0) {
        onSceneLoadComplete.Remove(_tokens.first);
        onSceneLoadFail.Remove(_tokens.second);
        _tokens = {0, 0};
    }
}

void AddressablesScene::LoadAddress() {
    // The new load is requested before the old hold is dropped, so reloading the same additive
    // address can share the scene already held.
    auto handle = Addressables::LoadSceneAsync(addressablesPath.RuntimeKey(), loadSceneMode, true, 100);
    SetOperation(AsyncOperationHandle<>(handle));
    ReleaseEarlier();  // one scene per component: the earlier one is given back
    LoadRoutine(handle).Forget();
}

Engine::Task<> AddressablesScene::LoadRoutine(AsyncOperationHandle<Engine::Scene> handle) {
    const std::shared_ptr<OperationState> state = handle.State();
    Engine::WaitUntil until([state] { return state->IsDone() || state->Released; });
    co_await until;
    // If another LoadAddress replaced the handle during the wait, this outcome is stale and raises
    // nothing.
    if (handle.State() != _asyncOperation.State()) co_return;
    if (handle.Succeeded()) onSceneLoadComplete.Invoke();
    else onSceneLoadFail.Invoke();
}

}  // namespace Morrow::Addressables
