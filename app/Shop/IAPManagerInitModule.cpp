/*
 * Puts the purchase service and its overlay in place at start-up and can be run again without
 * making a second of either. The manager is found or added and initialised first, on every call;
 * the overlay is built only while none is registered.
 */
#include "app/Shop/IAPManagerInitModule.h"

#include "app/Shop/IAPCanvas.h"
#include "app/Shop/IAPManager.h"
#include "app/Shop/ShopTemplates.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/UiFactory.h"
#include "engine/World.h"

void IAPManagerInitModule::Init(Engine::GameObject& container) {
    IAPManager* manager = container.GetComponent<IAPManager>();
    if (!manager) manager = container.AddComponent<IAPManager>();
    // A failed load leaves settings null, which is passed on as it is; the next call tries the
    // load again.
    if (!settings) settings = IAPSettings::Load();
    manager->Init(container, settings);
    if (IAPManager::Overlay()) return;  // one overlay, however often start-up runs this
    Engine::World& world = container.World();
    if (!world.Templates().Find(canvas)) ShopTemplates::Register(world);
    const Engine::Template* t = world.Templates().Find(canvas);
    // Returning here leaves the overlay unregistered, so a later Init tries to build it again.
    if (!t) {
        Engine::Log::Error("[IAPManager]: no purchase overlay template " + canvas);
        return;
    }
    // The overlay lies on a canvas of its own, drawn over the popups; it lives for the run.
    Engine::Canvas* root = Engine::UiFactory::CreateCanvas(world, "IAPCanvasRoot", IAPCanvas::SortingOrder);
    world.DontDestroyOnLoad(&root->GetGameObject());
    Engine::GameObject* overlay = world.Instantiate(*t, &root->GetTransform());
    overlay->GetTransform().SetLocalPosition({0.f, 0.f, 0.f});
    overlay->GetTransform().SetLocalScale({1.f, 1.f, 1.f});
    IAPManager::SetOverlay(overlay->GetComponent<IAPCanvas>());
}
