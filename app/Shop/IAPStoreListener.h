// The purchase client's listener, on the start-up container: it indexes the store items by pack and
// by store id, attaches the store's products once the catalogue arrives, and processes every
// delivered transaction (a purchase's answer, the pending list at start, a restoration):
//   1. the receipt must verify, else nothing is granted (SignatureInvalid);
//   2. the id must belong to an item, else it is logged and left with the store;
//   3. a transaction the save does not hold has its pack's rewards and its id written in one save;
//      one the save holds grants nothing; what the grant reports (a purchase's revenue, or that a
//      restoration restored) is held in the analytics queue before the save and sent after it;
//   4. then the store is told to confirm it (restorations are confirmed already); a confirmation
//      that fails is tried again after 2, 4, 8 ... 60 s while the game runs, and at the next start.
// A transaction delivered twice while its confirmation is out is processed once.
// Depends on IAPManager, IAPStoreClient, GameModel, ShopConfig, analytics and attribution.
#pragma once

#include "app/Shop/IAPSettings.h"
#include "app/Shop/IAPTypes.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "monetization/IAPStoreClient.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class IAPManager;

class IAPStoreListener : public Engine::Component {
public:
    enum class Delivery { Purchase, Redelivery, Restore };

    std::map<ProductKeyType, IAPItem*> productsTypeToProductLink;
    std::map<std::string, IAPItem*, std::less<>> productsKeyToProductLink;
    Engine::Ref<IAPManager> manager;
    std::vector<IAPItem> items;
    // Products the player owns for good (non-consumables and subscriptions the store knows of).
    std::set<std::string, std::less<>> ownedProducts;

    void Setup(IAPManager& owner, const std::vector<IAPItem>& storeItems);
    void OnInitialized(const std::vector<Morrow::IAP::StoreProductInfo>& products);
    void OnInitializeFailed(const std::string& message);
    // Returns true when the transaction is (now or already) held by the save.
    bool ProcessPurchase(const Morrow::IAP::StorePurchase& purchase, Delivery delivery);
    void OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason, const std::string& message);

    IAPItem* ItemOf(ProductKeyType key) const;
    IAPItem* ItemOf(std::string_view id) const;
    int ConfirmsInFlight() const { return static_cast<int>(_confirming.size()); }

    // Seconds before confirmation attempt n (1-based) is made again after a failure: 2, 4, ... 60.
    static double ConfirmRetrySeconds(int attempt);
    // At start: reports held by a run that ended between holding and sending them are sent when the
    // save holds their grant, and dropped when it does not (the store delivers that purchase again).
    void SettleHeldReports();
    static constexpr const char* ReportKeyPrefix = "purchase:";
    static std::string ReportKey(const std::string& transactionId);

private:
    void Confirm(const std::string& transactionId, int attempt = 1);
    Engine::Task<> ConfirmLater(std::string transactionId, int attempt);
    void Report(const IAPItem& item, const Morrow::IAP::StorePurchase& purchase);
    void ReportRestore(const IAPItem& item, const Morrow::IAP::StorePurchase& purchase);
    std::set<std::string, std::less<>> _confirming;
};
