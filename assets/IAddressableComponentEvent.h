// Observer of an asset component's own load (the image and animator components implement it).
#pragma once

namespace Morrow::Addressables {

class IAddressableComponentEvent {
public:
    virtual ~IAddressableComponentEvent() = default;
    virtual void OnAssetLoadSuccess() = 0;
    virtual void OnAssetLoadFail() = 0;
};

}  // namespace Morrow::Addressables
