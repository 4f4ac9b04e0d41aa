/*
 * Runs the shop's dealings with the store: start-up, buying, restoring and the free pack. Init
 * must come first; it makes the listener and the client, and StartStore then fetches the products,
 * whose arrival goes through the listener. A purchase passes from BuyProduct through OpenPayment
 * and the payment sheet to SendPurchase, and the listener processes what comes back. The flags
 * _initInFlight, _paymentOpen, _awaitingStore and _restoring keep these flows apart and feed the
 * busy queries. Store callbacks hold a Ref to the manager and give up when it is gone.
 */
#include "app/Shop/IAPManager.h"

#include "app/Shop/IAPCanvas.h"
#include "app/Shop/IAPStoreListener.h"
#include "app/Shop/PaymentSheet.h"
#include "app/Shop/ShopConfig.h"
#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "monetization/AppOpenAdController.h"
#include "monetization/FirebaseManager.h"

#include <chrono>
#include <thread>

namespace {
constexpr const char* kNetworkError = "Network error. Please try again later";
}

// ------------------------------------------------------------------ start

void IAPManager::Init(Engine::GameObject& initObject, std::shared_ptr<const IAPSettings> settings) {
    // Two flags are needed because isInititalized turns true only once the store has answered;
    // _initStarted covers the time until then.
    if (isInititalized || _initStarted) {
        Engine::Log::Info("[IAP Manager]: Module is already initialized!");
        return;
    }
    _initStarted = true;
    _instance = this;
    // A return to the foreground brings no app-open advert over a payment.
    Morrow::Admob::AppOpenAdController::SetPurchaseInFlightQuery([] { return IsPurchaseInFlight(); });
    // Without settings an empty default object is used, so the line below can read storeItems
    // without a check.
    _settings = settings ? std::move(settings) : std::make_shared<IAPSettings>();
    IAPStoreListener* listener = initObject.GetComponent<IAPStoreListener>();
    if (!listener) listener = initObject.AddComponent<IAPStoreListener>();
    listener->Setup(*this, _settings->storeItems);
    storeListener = listener;
    listener->SettleHeldReports();

    // The purchase client's services: the player's store account and the store's public key.
    const std::string key = Engine::Settings::GetString(StoreKeySetting);
    Morrow::Firebase::FirebaseManager::UserID();  // makes the player's id when there is none yet
    const std::string account = Engine::Settings::GetString("IdGuid");
    _client = Morrow::IAP::IAPStoreClient::Create(account, key);
    if (!_client->HasKey() || account.empty()) {
        Engine::Log::Error(std::string("[IAPManager]: purchases are unavailable: ") +
                           (account.empty() ? "no player id" : "the setting StorePublicKey holds no store key"));
        // Without a client StartStore returns at once, so isInititalized stays false. GetProduct
        // then gives null, and a press on a buy button ends in the network message.
        _client.reset();
        return;
    }
    StartStore();
}

void IAPManager::StartStore() {
    if (!_client || isInititalized) return;
    if (_initInFlight) {
        _askAgain = true;  // asked while an attempt is out: one more once it has failed
        return;
    }
    _initInFlight = true;
    _askAgain = false;
    const Engine::Ref<IAPManager> self(this);
    _client->FetchProducts([self](bool ok, std::vector<Morrow::IAP::StoreProductInfo> products, std::string message) {
        IAPManager* m = self.Get();
        if (!m) return;
        // Cleared before the listener is told and before the retry below. With the flag still set,
        // that StartStore would only note another request and send nothing.
        m->_initInFlight = false;
        IAPStoreListener* listener = m->storeListener.Get();
        if (!listener) return;
        if (ok) {
            listener->OnInitialized(products);
        } else {
            listener->OnInitializeFailed(message);
            // StartStore clears _askAgain when it sends, so a request made during an attempt
            // brings one more try and not an endless loop while the network is down.
            if (m->_askAgain) m->StartStore();
        }
    });
}

void IAPManager::OnInitialized() {
    // Set before the event, so that a handler calling GetProduct already gets products.
    isInititalized = true;
    OnPurchaseModuleInitted.Invoke();
    Engine::Log::Info("[IAPManager]: Module is initialized!");
    if (IAPStoreListener* listener = storeListener.Get()) {
        // Start-up opens the analytics queue and the player model beside the store, so what a
        // killed run held may only be readable now; settling twice changes nothing.
        listener->SettleHeldReports();
        for (const IAPItem& item : listener->items) {
            if (!item.product) continue;
            const auto& p = *item.product;
            Engine::Log::Info("[IAPManager]: " + p.Id + " | " + p.LocalizedPriceString + " | " + p.Title + " | " + p.Description);
        }
    }
    // What the store still holds for the player is delivered again: a purchase whose grant or
    // confirmation an earlier run did not finish. And what the player owns for good is learnt.
    const Engine::Ref<IAPManager> self(this);
    _client->FetchPending([self](bool ok, std::vector<Morrow::IAP::StorePurchase> purchases) {
        IAPManager* m = self.Get();
        IAPStoreListener* listener = m ? m->storeListener.Get() : nullptr;
        if (!ok || !listener) return;
        for (const auto& p : purchases) listener->ProcessPurchase(p, IAPStoreListener::Delivery::Redelivery);
    });
    // This only learns ownership: it fills ownedProducts, shows no overlay and leaves _restoring
    // false, so the player can buy meanwhile. Purchases with an invalid signature or an id missing
    // from the item list are skipped.
    _client->Restore([self](bool ok, std::vector<Morrow::IAP::StorePurchase> purchases, std::string) {
        IAPManager* m = self.Get();
        IAPStoreListener* listener = m ? m->storeListener.Get() : nullptr;
        if (!ok || !listener) return;
        for (const auto& p : purchases)
            if (p.SignatureValid && listener->ItemOf(p.ProductId)) listener->ownedProducts.insert(p.ProductId);
    });
}

void IAPManager::OnInitializeFailed(const std::string& message) {
    Engine::Log::Info("[IAPManager]: Module initialization is failed!" + (message.empty() ? std::string() : " " + message));
}

void IAPManager::OnDestroy() {
    // Clears the shared instance only if it is this manager, so destroying another one does not
    // unset the one in use.
    if (_instance.Raw() == this) _instance.Reset();
}

// ------------------------------------------------------------------ queries

const Morrow::IAP::StoreProductInfo* IAPManager::GetProduct(const ProductKeyType key) {
    // Gives null before the store is ready, for a key without an item and for an item without
    // store data. The pointer leads into the listener's own item, so use it at once and do not
    // keep it.
    IAPManager* m = Instance();
    if (!m || !m->isInititalized) return nullptr;
    IAPStoreListener* listener = m->storeListener.Get();
    const IAPItem* item = listener ? listener->ItemOf(key) : nullptr;
    return item && item->product ? &*item->product : nullptr;
}

bool IAPManager::IsNonConsumable(const ProductKeyType key) {
    // The answer goes by ownership and not by the product's type: it is true when the product's id
    // is in ownedProducts. Until the restored list has arrived, a product the player owns may
    // still be reported as not owned.
    const auto* product = GetProduct(key);
    IAPManager* m = Instance();
    IAPStoreListener* listener = m ? m->storeListener.Get() : nullptr;
    return product && listener && listener->ownedProducts.count(product->Id) > 0;
}

bool IAPManager::IsSubscribed(const ProductKeyType key) {
    const auto* product = GetProduct(key);
    // Being a subscription is not enough; the product must also be among the owned ones.
    return product && product->Type == "Subscription" && IsNonConsumable(key);
}

void IAPManager::SetOverlay(IAPCanvas* overlay) { _overlay = overlay; }

bool IAPManager::IsBusy() {
    IAPManager* m = Instance();
    if (!m) return false;
    const IAPCanvas* overlay = Overlay();
    const PaymentSheet* sheet = overlay ? overlay->GetGameObject().GetComponent<PaymentSheet>() : nullptr;
    // Tested first because OpenPayment shows the loading panel before it asks, so the last line
    // would otherwise report busy while the player is still deciding.
    if (sheet && sheet->IsShown()) return false;  // waiting on the player, not on the store
    return m->_initInFlight || m->_awaitingStore || m->_restoring || (overlay && overlay->IsLoadingShown());
}

bool IAPManager::IsPurchaseInFlight() {
    IAPManager* m = Instance();
    if (!m) return false;
    const IAPStoreListener* listener = m->storeListener.Get();
    // Covers more than IsBusy does: it is true from the opening of the payment sheet and stays
    // true while the listener still has confirmations under way.
    return m->_paymentOpen || m->_restoring || (listener && listener->ConfirmsInFlight() > 0);
}

int IAPManager::OutstandingWork() {
    IAPManager* m = Instance();
    return m && m->_client ? m->_client->InFlight() : 0;
}

void IAPManager::WaitForOutstanding(const double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Drains the queue itself, because the caller is blocked here and the frame loop cannot do it.
    // The time limit is tested between drains, so a long callback can run past it.
    while (OutstandingWork() > 0 && std::chrono::steady_clock::now() < end) {
        Engine::MainThreadQueue::Shared().Drain();
        // Asked again after the drain, which may have finished the last piece of work; then there
        // is no need to sleep.
        if (OutstandingWork() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (OutstandingWork() > 0)
        Engine::Log::Warning("[IAPManager]: purchase work still outstanding at exit; it is finished at the next start");
}

// ------------------------------------------------------------------ buying

void IAPManager::BuyProduct(const ProductKeyType key) {
    IAPManager* m = Instance();
    if (!m || !m->isInititalized) {
        if (IAPCanvas* overlay = Overlay()) overlay->ShowMessage(kNetworkError);
        if (m) m->StartStore();  // the store may answer by the next press
        return;
    }
    // One payment or restoration at a time. The refused press is reported through the event, and
    // the loading panel of the one already open is left alone.
    if (m->_paymentOpen || m->_restoring) {
        Engine::Log::Info(std::string("[IAPManager]: ") + ProductKeyName(key) + ": a payment or restoration is already open");
        OnPurchaseFailded.Invoke(key, PurchaseFailureReason::ExistingPurchasePending);
        return;
    }
    m->OpenPayment(key);
}

void IAPManager::OpenPayment(const ProductKeyType key) {
    IAPStoreListener* listener = storeListener.Get();
    IAPItem* item = listener ? listener->ItemOf(key) : nullptr;
    // Covers a key without an item, an item the store sent no data for, and a product the store
    // lists but does not sell now. _paymentOpen is not set yet, so there is nothing to undo.
    if (!item || !item->product || !item->product->AvailableToPurchase) {
        Engine::Log::Info(std::string("[IAPManager]: ") + ProductKeyName(key) + " is not sold by the store");
        OnPurchaseFailded.Invoke(key, PurchaseFailureReason::ProductUnavailable);
        if (IAPCanvas* overlay = Overlay()) overlay->ShowMessage("Payment failed!");
        return;
    }
    // Set before the sheet opens, so that a second press is refused while the player is still
    // being asked.
    _paymentOpen = true;
    if (IAPCanvas* overlay = Overlay()) overlay->ShowLoading("Payment in progress..");
    // Copied because the answer comes later, when the item pointer may no longer hold.
    const std::string id = item->id;
    PaymentSheet* sheet = Overlay() ? Overlay()->GetGameObject().GetComponent<PaymentSheet>() : nullptr;
    // An overlay without a payment sheet, or no overlay at all, sends the purchase without asking.
    if (!sheet) {
        SendPurchase(id);
        return;
    }
    const Engine::Ref<IAPManager> self(this);
    sheet->Ask(item->product->Title, item->product->LocalizedPriceString, [self, id](bool buy) {
        IAPManager* m = self.Get();
        if (!m) return;
        if (!buy) {
            // _paymentOpen is not cleared here. The listener's handling of the failure has to lead
            // to FinishPayment, or later purchases would be refused; the same holds for the empty
            // answer in SendPurchase.
            if (IAPStoreListener* l = m->storeListener.Get()) l->OnPurchaseFailed(id, PurchaseFailureReason::UserCancelled, "cancelled in the payment sheet");
            return;
        }
        m->SendPurchase(id);
    });
}

void IAPManager::SendPurchase(std::string productId) {
    // True just from sending to answer, while _paymentOpen also spans the time in the sheet.
    _awaitingStore = true;
    const Engine::Ref<IAPManager> self(this);
    _client->Purchase(productId, [self, productId](Morrow::IAP::PurchaseAnswer answer) {
        IAPManager* m = self.Get();
        if (!m) return;
        m->_awaitingStore = false;
        IAPStoreListener* listener = m->storeListener.Get();
        if (!listener) return;
        // Tested before the empty list, since a deferred payment may bring no purchases yet and
        // would otherwise be reported as failed.
        if (answer.Deferred) {
            // The store settles it later; the pending list brings it at the next start.
            Engine::Log::Info("[IAPManager]: " + productId + ": the payment is pending with the store");
            m->_paymentOpen = false;
            if (IAPCanvas* overlay = Overlay()) overlay->HideLoading();
            return;
        }
        if (answer.Purchases.empty()) {
            // The store's reason counts only if it answered; with no answer the reason becomes
            // PurchasingUnavailable.
            listener->OnPurchaseFailed(productId, answer.Answered ? answer.Reason : PurchaseFailureReason::PurchasingUnavailable,
                                       answer.Message);
            return;
        }
        bool held = false;
        // ProcessPurchase stands to the left of || so that it runs for each purchase. With results
        // true and then false, held stays true; the other way round, the second purchase would be
        // skipped after the first success.
        for (const auto& p : answer.Purchases) held = listener->ProcessPurchase(p, IAPStoreListener::Delivery::Purchase) || held;
        m->FinishPayment(held);
    });
}

void IAPManager::FinishPayment(const bool ok) {
    _paymentOpen = false;
    if (IAPCanvas* overlay = Overlay()) {
        // The text changes first, and HideLoading leaves the panel up for a moment so that the
        // result can be read.
        overlay->ChangeLoadingText(ok ? "Payment complete!" : "Payment failed!");
        overlay->HideLoading();
    }
}

// ------------------------------------------------------------------ restoring

void IAPManager::RestorePurchases() {
    IAPManager* m = Instance();
    if (!m || !m->isInititalized) {
        if (IAPCanvas* overlay = Overlay()) overlay->ShowMessage(kNetworkError);
        if (m) m->StartStore();
        return;
    }
    // Unlike BuyProduct, a press during an open payment or restoration is dropped without an
    // event.
    if (m->_restoring || m->_paymentOpen) return;
    m->_restoring = true;
    if (IAPCanvas* overlay = Overlay()) overlay->ShowLoading("Restoring purchased products..");
    const Engine::Ref<IAPManager> self(m);
    m->_client->Restore([self](bool ok, std::vector<Morrow::IAP::StorePurchase> purchases, std::string message) {
        IAPManager* mm = self.Get();
        if (!mm) return;
        // Cleared before the outcome is looked at, so a failure or a lost listener cannot leave
        // the shop blocked.
        mm->_restoring = false;
        IAPStoreListener* listener = mm->storeListener.Get();
        if (ok && listener)
            for (const auto& p : purchases) listener->ProcessPurchase(p, IAPStoreListener::Delivery::Restore);
        if (!ok) Engine::Log::Info("[IAPManager]: restoration failed: " + message);
        if (IAPCanvas* overlay = Overlay()) {
            overlay->ChangeLoadingText(ok ? "Restoration completed!" : "Restoration failed!");
            overlay->HideLoading();
        }
    });
}

// ------------------------------------------------------------------ the free pack

void IAPManager::GrantFreePack() {
    const auto config = ShopConfig::Load();
    const IAPData* data = config ? config->Get(ProductKeyType::Watch_Ads_Golds) : nullptr;
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    // Both are checked before anything is granted, so a failure leaves the player model unchanged
    // and sends no event.
    if (!data || !model) {
        Engine::Log::Error("[IAPManager]: the free pack cannot be granted: no configuration or no player model");
        return;
    }
    model->GrantRewards(data->Rewards);
    // Sent after the grant, so handlers find the rewards already in the model.
    OnPurchaseComplete.Invoke(ProductKeyType::Watch_Ads_Golds);
}
