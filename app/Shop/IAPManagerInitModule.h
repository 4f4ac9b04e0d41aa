// Start-up's purchase module: Init(container) makes the purchase service on the container, starts
// it with the store items of `settings` and puts up the purchase overlay (with the store's payment
// sheet) from the template `canvas`, registering it with the service. Depends on IAPManager.
#pragma once

#include "app/Shop/IAPSettings.h"
#include "engine/Component.h"

#include <memory>
#include <string>

class IAPManagerInitModule : public Engine::Component {
public:
    std::shared_ptr<const IAPSettings> settings;  // the resource "IAPSettings" when unset
    std::string canvas = "Prefabs/UI/IAPCanvas";  // the overlay's template

    void Init(Engine::GameObject& container);
};
