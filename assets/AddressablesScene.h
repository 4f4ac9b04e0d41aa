// A scene by reference: LoadAddress loads it in `loadSceneMode` and raises onSceneLoadComplete or
// onSceneLoadFail in a later frame. Destroying the component gives its hold on the scene back; the
// scene is unloaded only when nothing else holds it (another component or caller that loaded the
// same address additively shares it).
// Main thread.
#pragma once

#include "assets/AddressablesBase.h"
#include "assets/AddressablesEvent.h"
#include "assets/IAddressableSceneEvent.h"
#include "engine/Task.h"

namespace Morrow::Addressables {

class AddressablesScene : public AddressablesBase {
public:
    Engine::LoadSceneMode loadSceneMode = Engine::LoadSceneMode::Additive;
    AddressablesEvent<> onSceneLoadComplete;
    AddressablesEvent<> onSceneLoadFail;

    void OnEnable() override;
    void OnDisable() override { SetCallback(false); }
    void SetCallback(bool isEnable) override;
    virtual void LoadAddress();

private:
    Engine::Task<> LoadRoutine(AsyncOperationHandle<Engine::Scene> handle);
    std::pair<int, int> _tokens{0, 0};
};

}  // namespace Morrow::Addressables
