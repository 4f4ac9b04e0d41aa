// One product panel of the shop: its name, price, type and purchased mark, the reward views of its
// pack and the buy button (named "Buy_" + the pack's name). Pressing buy asks the purchase service
// (or, for the free pack, a rewarded advert); the service grants the rewards, never the panel, so a
// purchase is granted once however many shops are open and also after the shop has closed. The
// panel only follows completions: a non-consumable's panel goes once owned, a consumable's shows
// its purchased mark. Depends on IAPManager, ShopConfig, ItemRewardView, MAXManager.
#pragma once

#include "app/Shop/IAPTypes.h"
#include "app/Shop/ShopConfig.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Template.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"

#include <memory>
#include <vector>

class ItemPanelScript : public Engine::Component {
public:
    struct RootRewardView {
        Engine::Ref<Engine::GameObject> Parent;  // where a reward view goes
        bool HasBonus = false;
    };

    Engine::Ref<Engine::Text> nameText, purchasedText, typeText, priceText;  // any may be absent
    ProductKeyType item = ProductKeyType::Small_Coins_Pack;
    const Engine::Template* _rewardPfb = nullptr;
    std::vector<RootRewardView> _rootRewardViews;
    bool _isSubscribed = false;
    std::shared_ptr<const ShopConfig> _config;
    Engine::Ref<Engine::Button> _buyButton;

    // "Buy_Small_Coins_Pack".
    static std::string BuyButtonName(ProductKeyType key) { return std::string("Buy_") + ProductKeyName(key); }

    // Loads the configuration, listens to the purchase service and builds the reward views.
    void Init();
    // Shows or hides the panel for the store's `product` (none for the free pack) and fills its texts.
    // False when the panel stays hidden (an owned non-consumable, a subscription already running).
    bool Present(const Morrow::IAP::StoreProductInfo* product);
    void BuyButton();
    void HandlePurchaseComplete(ProductKeyType key);
    void HandlePurchaseFailded(ProductKeyType key, PurchaseFailureReason reason);

    void OnDestroy() override;

private:
    int _completeId = 0, _failedId = 0;
};
