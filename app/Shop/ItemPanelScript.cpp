/*
 * Runs one shop panel from set-up to purchase. Init subscribes to the purchase events and fills
 * the reward slots, Present decides whether the panel shows and writes its texts, and a press goes
 * to IAPManager or to a rewarded advert. The result comes back through the completion and failure
 * events, which the panels share, so the handlers drop the keys of other packs. Init has to run
 * before Present, which reads the title from the _config loaded there. OnDestroy ends both
 * subscriptions.
 */
#include "app/Shop/ItemPanelScript.h"

#include "app/Domain/GameModel.h"
#include "app/Shop/IAPCanvas.h"
#include "app/Shop/IAPManager.h"
#include "app/Shop/ItemRewardView.h"
#include "app/GameManager.h"
#include "board/GameAccess.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "monetization/FirebaseManager.h"
#include "monetization/MAXManager.h"
#include "services/SoundManager.h"

void ItemPanelScript::Init() {
    _config = ShopConfig::Load();
    // PopupShop calls Init again when the store becomes ready, so an id of 0 stands for not yet
    // subscribed; without the test one purchase would reach this panel twice.
    if (_completeId == 0) {
        const Engine::Ref<ItemPanelScript> self(this);
        _completeId = IAPManager::OnPurchaseComplete.Add([self](ProductKeyType key) {
            if (ItemPanelScript* p = self.Get()) p->HandlePurchaseComplete(key);
        });
        _failedId = IAPManager::OnPurchaseFailded.Add([self](ProductKeyType key, PurchaseFailureReason reason) {
            if (ItemPanelScript* p = self.Get()) p->HandlePurchaseFailded(key, reason);
        });
    }
    const IAPData* data = _config ? _config->Get(item) : nullptr;
    // Leaves before a slot is cleared, so views built earlier stay when the pack has no entry or
    // no template is set.
    if (!data || !_rewardPfb) return;
    // The shorter list ends the loop: four rewards on a panel with one slot show only the first.
    for (size_t i = 0; i < data->Rewards.size() && i < _rootRewardViews.size(); ++i) {
        Engine::GameObject* parentObject = _rootRewardViews[i].Parent.Get();
        Engine::Transform* parent = parentObject ? &parentObject->GetTransform() : nullptr;
        if (!parent) continue;
        // A copy of the child list is walked, so destroying a child cannot disturb the loop;
        // clearing first keeps a second Init from stacking views.
        const std::vector<Engine::Transform*> old = parent->Children();
        for (Engine::Transform* child : old) GetWorld().Destroy(&child->GetGameObject());
        Engine::GameObject* view = GetWorld().Instantiate(*_rewardPfb, parent);
        if (auto* reward = view->GetComponent<ItemRewardView>()) reward->Setup(data->Rewards[i], _rootRewardViews[i].HasBonus);
    }
}

bool ItemPanelScript::Present(const Morrow::IAP::StoreProductInfo* product) {
    bool shown = true;
    if (product) {
        if (product->Type == "Subscription") {
            _isSubscribed = IAPManager::IsSubscribed(item);
            shown = !_isSubscribed;
        } else if (product->Type == "NonConsumable") {
            shown = !IAPManager::IsNonConsumable(item);
        }
    }
    GetGameObject().SetActive(shown);
    if (!shown) return false;
    if (Engine::Text* type = typeText.Get()) type->SetText(product ? product->Type : ProductTypeName(ProductType::Consumable));
    // A LocalizedPrice of "$0.99" with the code "USD" reads "($0.99 USD)"; the free pack reads
    // FREE even if the store lists it.
    if (Engine::Text* price = priceText.Get())
        price->SetText(item == ProductKeyType::Watch_Ads_Golds || !product
                           ? "FREE"
                           : "(" + product->LocalizedPrice + " " + product->IsoCurrencyCode + ")");
    // Each showing starts without the mark, so a consumable bought before the panels are set up
    // again loses it.
    if (Engine::Text* purchased = purchasedText.Get()) purchased->GetGameObject().SetActive(false);
    const IAPData* data = _config ? _config->Get(item) : nullptr;
    if (Engine::Text* name = nameText.Get(); name && data) name->SetText(data->Title);
    return true;
}

void ItemPanelScript::BuyButton() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
    if (item != ProductKeyType::Watch_Ads_Golds) {
        IAPManager::BuyProduct(item);
        return;
    }
    Morrow::MAX::MAXManager* max = Morrow::MAX::MAXManager::Instance();
    if (!max) {
        IAPManager::GrantFreePack();
        return;
    }
    Engine::Log::Info("Show Ads completed");
    if (!max->IsRewardedReady()) {
        if (IAPCanvas* overlay = IAPManager::Overlay()) overlay->ShowMessage("Rewarded Video not ready");
        return;
    }
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    Morrow::Firebase::FirebaseManager::EventSeeAd(model ? model->CurLevelStr() : "", std::to_string(GameAccess::GameId()),
                                                 "shop", "reward");
    // The service grants the pack: the shop may be gone by the time the advert pays.
    max->ShowRewardedVideo([] { IAPManager::GrantFreePack(); }, [] {}, [] {});
}

void ItemPanelScript::HandlePurchaseComplete(const ProductKeyType key) {
    if (key != item) return;
    // With no store product neither type can match, and just the purchased mark is set.
    if (const auto* product = IAPManager::GetProduct(key)) {
        if (product->Type == "NonConsumable") {
            GetGameObject().SetActive(false);
        } else if (product->Type == "Subscription") {
            _isSubscribed = true;
            GetGameObject().SetActive(false);
        }
    }
    if (Engine::Text* purchased = purchasedText.Get()) purchased->GetGameObject().SetActive(true);
}

void ItemPanelScript::HandlePurchaseFailded(const ProductKeyType key, const PurchaseFailureReason reason) {
    if (key != item) return;
    Engine::Log::Info(std::string(ProductKeyName(key)) + " OnPurchaseFailed " + Morrow::IAP::StoreFailureName(reason));
}

void ItemPanelScript::OnDestroy() {
    IAPManager::OnPurchaseComplete.Remove(_completeId);
    IAPManager::OnPurchaseFailded.Remove(_failedId);
    // Zero lets a later Init subscribe anew.
    _completeId = _failedId = 0;
}
