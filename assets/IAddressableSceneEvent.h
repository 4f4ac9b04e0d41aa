// Observer of a scene component's own load.
#pragma once

namespace Morrow::Addressables {

class IAddressableSceneEvent {
public:
    virtual ~IAddressableSceneEvent() = default;
    virtual void OnSceneLoadSuccess() = 0;
    virtual void OnSceneLoadFail() = 0;
};

}  // namespace Morrow::Addressables
