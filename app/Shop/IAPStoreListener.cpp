/*
 * Takes the store's answers and turns a verified delivery into rewards, an analytics report and a
 * confirmation back to the store. Setup must run first, as it fills the two indexes through which
 * the catalogue, deliveries and failures find their item. ProcessPurchase hands on to Report and
 * Confirm, and a failed confirmation goes round through ConfirmLater back to Confirm until one
 * succeeds. An id stays in _confirming from the first request until that success, which keeps a
 * repeated delivery from reaching the grant.
 */
#include "app/Shop/IAPStoreListener.h"

#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "app/Shop/IAPCanvas.h"
#include "app/Shop/IAPManager.h"
#include "app/Shop/ShopConfig.h"
#include "board/GameAccess.h"
#include "engine/Log.h"
#include "monetization/AppFlyerManagerTessel.h"
#include "monetization/FirebaseManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace {

// A crash on purpose at a named point (CORVANE_CRASH_AT=POINT): the process ends at once, with no
// clean-up, as a kill would end it.
void CrashPoint(const char* point) {
    const char* at = std::getenv("CORVANE_CRASH_AT");
    // The null test comes first because a string_view must not be built from a null pointer. _exit
    // runs no destructors or exit handlers and flushes no stdio buffers.
    if (at && std::string_view(at) == point) _exit(70);
}

// Micros as decimal text: 1990000 -> "1.99".
std::string Decimal(const std::int64_t micros) {
    // Adding 5000 micros, half a cent, makes the integer division round to the nearest cent:
    // 994999 gives 99 cents and 995000 gives 100, printed as 1.00.
    const std::int64_t cents = (micros + 5000) / 10000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
    return text;
}

}  // namespace

void IAPStoreListener::Setup(IAPManager& owner, const std::vector<IAPItem>& storeItems) {
    manager = &owner;
    if (!items.empty()) return;  // set up once: a second Init registers nothing twice
    // The copy is made before indexing because both maps point at elements of this vector; growing
    // or replacing it afterwards would leave those pointers dangling.
    items = storeItems;
    for (IAPItem& item : items) {
        productsTypeToProductLink[item.productKeyType] = &item;
        productsKeyToProductLink[item.id] = &item;
    }
}

IAPItem* IAPStoreListener::ItemOf(const ProductKeyType key) const {
    const auto it = productsTypeToProductLink.find(key);
    return it == productsTypeToProductLink.end() ? nullptr : it->second;
}

IAPItem* IAPStoreListener::ItemOf(const std::string_view id) const {
    const auto it = productsKeyToProductLink.find(id);
    return it == productsKeyToProductLink.end() ? nullptr : it->second;
}

void IAPStoreListener::OnInitialized(const std::vector<Morrow::IAP::StoreProductInfo>& products) {
    for (const auto& product : products) {
        if (!product.AvailableToPurchase || product.Id.empty()) continue;
        // A product with no matching item is ignored, and an item the store does not offer keeps
        // its product empty.
        if (IAPItem* item = ItemOf(product.Id)) item->product = product;
    }
    if (IAPManager* m = manager.Get()) m->OnInitialized();
}

void IAPStoreListener::OnInitializeFailed(const std::string& message) {
    if (IAPManager* m = manager.Get()) m->OnInitializeFailed(message);
}

bool IAPStoreListener::ProcessPurchase(const Morrow::IAP::StorePurchase& purchase, const Delivery delivery) {
    Engine::Log::Info("[IAPManager]: purchase " + purchase.TransactionId + " of " + purchase.ProductId + " delivered");
    IAPItem* item = ItemOf(purchase.ProductId);
    // Tested before anything is recorded, so an unverified receipt changes neither ownedProducts
    // nor the save.
    if (!purchase.SignatureValid) {
        Engine::Log::Error("[IAPManager]: the receipt of " + purchase.TransactionId + " does not verify; nothing is granted");
        if (item) IAPManager::OnPurchaseFailded.Invoke(item->productKeyType, PurchaseFailureReason::SignatureInvalid);
        return false;
    }
    if (!item) {
        Engine::Log::Error("[IAPManager]: can't find the product " + purchase.ProductId + " of " + purchase.TransactionId);
        return false;
    }
    // Done ahead of the returns below, so the product counts as owned even when the grant was made
    // earlier or cannot be made now.
    if (item->productType != ProductType::Consumable) ownedProducts.insert(item->id);
    if (_confirming.count(purchase.TransactionId)) return true;  // delivered again while its confirmation is out

    Game::Domain::GameModel* model = GameManager::CurrentModel();
    const auto config = ShopConfig::Load();
    const IAPData* data = config ? config->Get(item->productKeyType) : nullptr;
    // Leaving before Confirm keeps the transaction unconfirmed; a confirmation now would settle a
    // purchase whose rewards were never paid.
    if (!model || !data) {
        Engine::Log::Error("[IAPManager]: " + purchase.TransactionId + " cannot be granted now (no player model or no pack "
                           "configuration); the store keeps it for the next start");
        return false;
    }
    CrashPoint("purchase-before-grant");
    const auto granted = model->GrantPurchase(purchase.TransactionId, data->Rewards);
    if (granted == Game::Domain::GameModel::GrantResult::NotSaved) {
        Engine::Log::Error("[IAPManager]: " + purchase.TransactionId + " could not be saved; the store keeps it for the next start");
        return false;
    }
    // Only a first grant notifies and reports, so a redelivered transaction is not counted twice
    // as revenue.
    if (granted == Game::Domain::GameModel::GrantResult::Granted) {
        CrashPoint("purchase-after-grant");
        IAPManager::OnPurchaseComplete.Invoke(item->productKeyType);
        Report(*item, purchase);
    } else {
        Engine::Log::Info("[IAPManager]: " + purchase.TransactionId + " was granted before; confirming it only");
    }
    // Restored transactions are confirmed already.
    if (delivery != Delivery::Restore) Confirm(purchase.TransactionId);
    return true;
}

double IAPStoreListener::ConfirmRetrySeconds(const int attempt) {
    double seconds = 2.0;
    // Doubles once per earlier attempt: attempt 1 waits 2 s, attempt 3 waits 8 s, and attempt 6
    // reaches 64, which the last line cuts to 60.
    for (int i = 1; i < attempt && seconds < 60.0; ++i) seconds *= 2.0;
    return std::min(seconds, 60.0);
}

void IAPStoreListener::Confirm(const std::string& transactionId, const int attempt) {
    IAPManager* m = manager.Get();
    Morrow::IAP::IAPStoreClient* client = m ? m->Client() : nullptr;
    if (!client) return;
    // Inserted before the request goes out, so the id is already there if the answer comes at
    // once. On a retry it is still present and the insert changes nothing.
    _confirming.insert(transactionId);
    const Engine::Ref<IAPStoreListener> self(this);
    // The callback holds a Ref and its own copy of the id, because the answer may come after the
    // listener is gone; then there is nothing to update or retry.
    client->Confirm(transactionId, [self, transactionId, attempt](bool confirmed) {
        if (confirmed) CrashPoint("purchase-after-confirm");
        IAPStoreListener* l = self.Get();
        if (confirmed || !l) {
            if (l) l->_confirming.erase(transactionId);
            return;
        }
        const double wait = ConfirmRetrySeconds(attempt);
        Engine::Log::Warning("[IAPManager]: " + transactionId + " not confirmed; trying again in " +
                             std::to_string(static_cast<int>(wait)) + " s");
        // Still counted as confirming, so a delivery meanwhile grants and confirms nothing twice.
        l->ConfirmLater(transactionId, attempt + 1).Forget();
    });
}

// The id is taken by value so that the coroutine keeps its own copy across the wait; a reference
// could outlive the callback's string.
Engine::Task<> IAPStoreListener::ConfirmLater(std::string transactionId, const int attempt) {
    // The number passed in is that of the coming attempt, while the wait belongs to the one that
    // failed, hence the minus one: attempt 2 starts after 2 s. Unscaled time keeps the wait
    // independent of the game's time scale.
    co_await Engine::Delay(ConfirmRetrySeconds(attempt - 1), Engine::TimeScaling::Unscaled);
    Confirm(transactionId, attempt);
}

void IAPStoreListener::Report(const IAPItem& item, const Morrow::IAP::StorePurchase& purchase) {
    // Sent when the purchase completes, with its own transaction id; money as decimal text.
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    const GameManager* game = GameManager::Instance();
    // Currency and price fall back to the catalogue separately, each only when the purchase lacks
    // it and the item has a product. A purchase with price 0 of a product listed at 1990000 micros
    // is reported as 1.99.
    const std::string currency = purchase.Currency.empty() && item.product ? item.product->IsoCurrencyCode : purchase.Currency;
    const std::int64_t micros = purchase.PriceMicros > 0 || !item.product ? purchase.PriceMicros : item.product->PriceMicros;
    const std::string price = Decimal(micros);
    Morrow::Firebase::FirebaseManager::EventIAP(model ? model->CurLevelStr() : "", std::to_string(GameAccess::GameId()),
                                               game && game->InGame ? "ingame" : "shop", purchase.TransactionId,
                                               "(" + price + " " + currency + ")");
    if (auto* attribution = Morrow::AppFlyer::AppFlyerManagerTessel::Instance())
        attribution->OnIAPAppFlyer("ShopPopup", item.id, price, currency);
}

void IAPStoreListener::OnPurchaseFailed(const std::string& productId, const PurchaseFailureReason reason,
                                        const std::string& message) {
    Engine::Log::Info("[IAPManager]: purchase of " + productId + " failed: " + Morrow::IAP::StoreFailureName(reason) +
                      (message.empty() ? std::string() : " (" + message + ")"));
    if (const IAPItem* item = ItemOf(productId)) {
        IAPManager::OnPurchaseFailded.Invoke(item->productKeyType, reason);
    } else {
        Engine::Log::Info("[IAPManager]: can't find the product " + productId);
    }
    // Reached for an unknown product id too, so the manager is told that the payment ended whether
    // or not an item was found.
    if (IAPManager* m = manager.Get()) m->FinishPayment(false);
}
