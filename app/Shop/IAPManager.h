// The purchase service: one manager for the run (registered statically), set up at start-up by
// IAPManagerInitModule. It registers the store items with the purchase client, starts purchases and
// restorations, and reports completed and failed purchases through static notifications.
//
// The rewards of a purchase are granted here, once per transaction, whoever listens: the store
// listener verifies the receipt, pays the pack's rewards and records the transaction id in one
// write of the save, and only then confirms the purchase to the store. At start the store's
// pending transactions are delivered again: one the save already holds is confirmed without a
// second grant. A receipt that does not verify grants nothing. The purchase event goes to
// analytics when the purchase completes, with that purchase's transaction id and the price as
// decimal text. The free pack (Watch_Ads_Golds) is paid for with a rewarded advert and granted here
// too, even when the shop is gone by the time the advert pays.
//
// A second Init, while the first is still under way or after it, registers nothing twice. A second
// BuyProduct while a payment is open is refused (ExistingPurchasePending); so a double press buys
// once. Fault hooks: CORVANE_CRASH_AT=purchase-before-grant|purchase-after-grant|purchase-after-confirm
// end the process there at once (docs/SERVICES.md). Main thread only.
// Depends on IAPStoreClient, GameModel, ShopConfig, the overlay, analytics and attribution.
#pragma once

#include "app/Shop/IAPSettings.h"
#include "app/Shop/IAPTypes.h"
#include "engine/Delegate.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "monetization/IAPStoreClient.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

class IAPCanvas;
class IAPStoreListener;

class IAPManager : public Engine::Component {
public:
    static constexpr const char* StoreKeySetting = "StorePublicKey";

    // ---- static notifications
    static inline Delegate<> OnPurchaseModuleInitted;
    static inline Delegate<ProductKeyType> OnPurchaseComplete;
    static inline Delegate<ProductKeyType, PurchaseFailureReason> OnPurchaseFailded;

    bool isInititalized = false;
    Engine::Ref<IAPStoreListener> storeListener;

    static IAPManager* Instance() { return _instance.Get(); }

    // Sets up the store on `initObject` (the listener goes there) with `settings`' items. Asynchronous:
    // isInititalized turns true when the store has answered with its catalogue.
    void Init(Engine::GameObject& initObject, std::shared_ptr<const IAPSettings> settings);

    // The store's product of `key`; none before the store is ready or for a key without an item.
    static const Morrow::IAP::StoreProductInfo* GetProduct(ProductKeyType key);
    static void BuyProduct(ProductKeyType key);
    static void RestorePurchases();
    static bool IsNonConsumable(ProductKeyType key);
    static bool IsSubscribed(ProductKeyType key);
    // The free pack, once its advert has paid: its rewards in one write.
    static void GrantFreePack();

    // The overlay the manager speaks through.
    static void SetOverlay(IAPCanvas* overlay);
    static IAPCanvas* Overlay() { return _overlay.Get(); }

    // True while the store's catalogue, a payment or a restoration is awaited from the store (not
    // while the payment sheet waits on the player): scripted runs wait then, so a script sees the
    // same shop whatever the network's speed.
    static bool IsBusy();
    // A payment is open (the sheet asks, the store works, its confirmation is out) or a restoration
    // runs: the app-open advert stays away meanwhile.
    static bool IsPurchaseInFlight();
    // Store requests not yet answered (purchases, confirmations, restorations).
    static int OutstandingWork();
    // A normal exit: lets outstanding purchase work finish for at most `seconds`, running its results.
    static void WaitForOutstanding(double seconds);

    Morrow::IAP::IAPStoreClient* Client() const { return _client.get(); }

    void OnDestroy() override;

    // ---- for the store listener
    void OnInitialized();
    void OnInitializeFailed(const std::string& message);
    void FinishPayment(bool ok);

private:
    void StartStore();
    void OpenPayment(ProductKeyType key);
    void SendPurchase(std::string productId);

    static inline Engine::Ref<IAPManager> _instance;
    static inline Engine::Ref<IAPCanvas> _overlay;
    std::shared_ptr<Morrow::IAP::IAPStoreClient> _client;
    std::shared_ptr<const IAPSettings> _settings;
    bool _initStarted = false;
    bool _initInFlight = false;
    bool _askAgain = false;
    bool _paymentOpen = false;     // from the press until the purchase is settled
    bool _awaitingStore = false;   // the purchase request is out
    bool _restoring = false;
};
