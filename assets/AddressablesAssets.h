// The concrete asset components:
//   AddressablesImage         a picture shown by the UI image `image` once loaded (kept on a failure)
//   AddressablesAnimator      a controller given to the animator `animator` once loaded
//   AddressablesMeshRenderer  the mesh renderer of a loaded template
//   AddressablesGameObject    a loaded template's object
//   AddressablesSprite, AddressablesTexture  a picture
// Main thread.
#pragma once

#include "assets/AddressablesComponent.h"
#include "assets/Animator.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Ui/UiImage.h"

namespace Morrow::Addressables {

class AddressablesImage : public AddressablesComponent<Sprite>, public IAddressableComponentEvent {
public:
    Engine::Ref<Engine::UiImage> image;
    void OnAssetLoadSuccess() override {
        if (Engine::UiImage* i = image.Get(); i && asset) i->SetSprite(asset->Name);
    }
    void OnAssetLoadFail() override {}
};

class AddressablesAnimator : public AddressablesComponent<AnimatorController>, public IAddressableComponentEvent {
public:
    Engine::Ref<Animator> animator;
    void OnAssetLoadSuccess() override {
        if (Animator* a = animator.Get(); a && asset) a->SetController(asset);
    }
    void OnAssetLoadFail() override {}
};

class AddressablesMeshRenderer : public AddressablesComponent<Engine::MeshRenderer> {};
class AddressablesGameObject : public AddressablesComponent<Engine::GameObject> {};
class AddressablesSprite : public AddressablesComponent<Sprite> {};
class AddressablesTexture : public AddressablesComponent<Texture> {};

}  // namespace Morrow::Addressables
