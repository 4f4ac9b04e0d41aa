/*
 * Sets up the shop's panels by asking IAPManager about each key and passing the answer to the
 * panel that carries it. InitProducts does all of this; it runs in Start and again at the ready
 * event, so it has to give a right result when repeated. OnDestroy ends the subscription made in
 * Start.
 */
#include "app/Shop/PopupShop.h"

#include "app/Screens/ScreenEvents.h"
#include "app/Shop/IAPManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "services/SoundManager.h"

namespace Pemmel::GUI {

void PopupShop::OnActivated() {
    PopupBase::OnActivated();
    ScreenEvents::Popup(PopupName);
}

void PopupShop::Start() {
    InitProducts();
    if (_readyId == 0) {
        const Engine::Ref<PopupShop> self(this);
        _readyId = IAPManager::OnPurchaseModuleInitted.Add([self] {
            if (PopupShop* shop = self.Get()) shop->InitProducts();
        });
    }
}

void PopupShop::OnDestroy() {
    IAPManager::OnPurchaseModuleInitted.Remove(_readyId);
    _readyId = 0;
}

void PopupShop::InitProducts() {
    // Everything is hidden first, so a pack the store no longer reports does not stay on show;
    // Present turns panels back on.
    for (const Engine::Ref<ItemPanelScript>& ref : _itemIAPs)
        if (ItemPanelScript* panel = ref.Get()) panel->GetGameObject().SetActive(false);
    bool anyProduct = false;
    for (int k = 0; k < ProductKeyCount; ++k) {
        const auto key = static_cast<ProductKeyType>(k);
        const Morrow::IAP::StoreProductInfo* product = IAPManager::GetProduct(key);
        // The free pack counts here only if the store lists it, so its panel and the note can show
        // together.
        anyProduct |= product != nullptr;
        if (!product && key != ProductKeyType::Watch_Ads_Golds) {
            Engine::Log::Info(std::string("Null product :") + ProductKeyName(key));
            continue;
        }
        ItemPanelScript* panel = nullptr;
        for (const Engine::Ref<ItemPanelScript>& ref : _itemIAPs) {
            ItemPanelScript* p = ref.Get();
            if (p && p->item == key) {
                panel = p;
                break;
            }
        }
        if (!panel) continue;
        panel->Init();
        panel->Present(product);
    }
    if (Engine::GameObject* note = _storeUnavailable.Get()) note->SetActive(!anyProduct);
}

void PopupShop::RestoreButton() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
    IAPManager::RestorePurchases();
}

}  // namespace Pemmel::GUI
