// The on-screen number of gold, points or one power-up stock. It watches the matching value of the
// player model from its first frame until it is destroyed and redraws when that value reports a
// change; UIPowerupView also switches between an empty look and an owned look. The gold counter's
// "+" (named "Shop") opens the shop.
// Depends on ModelWatch, Text, SoundManager, PopupManager.
#pragma once

#include "app/Core/Observable.h"
#include "app/Domain/GameData.h"
#include "app/Screens/ModelWatch.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ui/Text.h"

namespace Pemmel::GUI {

class UIResource : public Engine::Component, public Core::IObserver {
public:
    Game::Domain::ResourceType _type = Game::Domain::ResourceType::Gold;
    Engine::Ref<Engine::Text> _txtValue;

    void Start() override;
    void OnDestroy() override;
    void UpdateValue();
    void OnObjectChanged(Core::Observable& ob) override;
    void OnShopOpenButtonClick();
    // The amount shown (0 without a model).
    float CurrentAmount() const;

protected:
    virtual void UpdateValueCustom(float /*amount*/) {}

private:
    ModelWatch _watch;
};

class UIPowerupView : public UIResource {
public:
    Engine::Ref<Engine::GameObject> None;
    Engine::Ref<Engine::GameObject> Amount;

protected:
    void UpdateValueCustom(float amount) override;
};

}  // namespace Pemmel::GUI
