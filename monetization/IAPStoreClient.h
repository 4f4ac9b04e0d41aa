// The game's purchase client: what a phone's store library does for the game, against the store of
// the service backend (docs/SERVICES.md). It fetches the catalogue, starts purchases, confirms
// (consumes) them, lists the transactions still pending and restores owned non-consumables.
//
// Every receipt is verified here with the store's Ed25519 public key (a setting; the game holds no
// private key): a purchase whose signature does not verify, or whose receipt names another
// transaction, product or account, comes back with SignatureValid false and must grant nothing.
// Money stays in integer micros and decimal text; no float carries a price.
//
// Results arrive on the main thread through Platform::Services (never inside the call). Callbacks
// hold only a weak reference to the client. Depends on Platform::Services, OpenSSL's libcrypto.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {
struct HttpRequest;
struct HttpResult;
}  // namespace Platform

namespace Morrow::IAP {

// Why a purchase did not complete (the store library's reasons).
enum class StoreFailure : int {
    PurchasingUnavailable = 0,
    ExistingPurchasePending = 1,
    ProductUnavailable = 2,
    SignatureInvalid = 3,
    UserCancelled = 4,
    PaymentDeclined = 5,
    DuplicateTransaction = 6,
    Unknown = 7,
};
const char* StoreFailureName(StoreFailure reason);

// One product as the store lists it.
struct StoreProductInfo {
    std::string Id;
    std::string Type = "Consumable";  // Consumable, NonConsumable or Subscription
    bool AvailableToPurchase = true;
    std::int64_t PriceMicros = 0;
    std::string LocalizedPrice;        // decimal text: "1.99"
    std::string IsoCurrencyCode;       // "USD"
    std::string LocalizedPriceString;  // "$1.99"
    std::string Title, Description;
};

// One delivered transaction.
struct StorePurchase {
    std::string TransactionId, ProductId;
    std::string Receipt, Signature;
    bool SignatureValid = false;
    std::int64_t PriceMicros = 0;  // from the verified receipt
    std::string Currency;
};

struct PurchaseAnswer {
    bool Answered = false;       // false: the store could not be reached
    bool Deferred = false;       // the payment is pending on the store's side; it comes later
    StoreFailure Reason = StoreFailure::Unknown;
    std::vector<StorePurchase> Purchases;  // empty on failure; may repeat one transaction
    std::string Message;
};

class IAPStoreClient : public std::enable_shared_from_this<IAPStoreClient> {
public:
    static constexpr int TimeoutMs = 8000;

    // `account` names the player at the store; `publicKeyHex` is the store's key (64 hex digits).
    static std::shared_ptr<IAPStoreClient> Create(std::string account, std::string publicKeyHex);

    void FetchProducts(std::function<void(bool ok, std::vector<StoreProductInfo> products, std::string message)> done);
    void Purchase(const std::string& productId, std::function<void(PurchaseAnswer)> done);
    // `done(true)` once the store holds the transaction confirmed (a second confirm answers the same).
    void Confirm(const std::string& transactionId, std::function<void(bool confirmed)> done);
    void FetchPending(std::function<void(bool ok, std::vector<StorePurchase> purchases)> done);
    void Restore(std::function<void(bool ok, std::vector<StorePurchase> purchases, std::string message)> done);

    // Whether `signature` (hex) is the store's Ed25519 signature of `receipt`.
    bool VerifySignature(const std::string& receipt, const std::string& signature) const;
    bool HasKey() const { return _keyValid; }
    const std::string& Account() const { return _account; }
    // Requests sent and not yet answered.
    int InFlight() const { return _inFlight; }

private:
    IAPStoreClient(std::string account, std::string publicKeyHex);
    // What a request's answer does with the client, when the client still exists.
    using Answer = std::function<void(IAPStoreClient& client, const Platform::HttpResult& result)>;
    // Sends `request` with the store's timeout, counting it in flight until it is answered; `answer`
    // runs on the main thread only while the client lives.
    void Send(Platform::HttpRequest request, Answer answer);
    std::vector<StorePurchase> ReadPurchases(const std::string& body) const;

    std::string _account;
    unsigned char _key[32] = {};
    bool _keyValid = false;
    int _inFlight = 0;
};

}  // namespace Morrow::IAP
