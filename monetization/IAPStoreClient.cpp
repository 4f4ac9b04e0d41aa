/*
 * Sends the store's requests as JSON over HTTP and turns the replies into products, purchases or
 * failure reasons. Requests pass through Send, which counts them and drops the reply when the
 * client no longer exists. Purchase, FetchPending and Restore share ReadPurchases, which checks
 * each receipt against the key read in the constructor. Purchases with a bad receipt are still
 * handed over, so a caller must test SignatureValid before granting, and must call Confirm itself,
 * as nothing here confirms a purchase on its own.
 */
#include "monetization/IAPStoreClient.h"

#include "engine/Hex.h"
#include "engine/JsonFile.h"
#include "platform/HttpTransport.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

namespace Morrow::IAP {
namespace {

using nlohmann::json;

using Engine::Unhex;

// Gives an empty string for a missing key, a value that is not text, or a j that is not an object.
// The limit counts bytes and cuts instead of refusing: a receipt above 4096 bytes loses its tail,
// so its signature no longer verifies.
std::string Text(const json& j, const char* key, size_t maxChars = 200) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>().substr(0, maxChars) : std::string();
}

// The match is exact, and a missing reason arrives as an empty string, which gives Unknown.
StoreFailure ReasonOf(const std::string& name) {
    static const std::pair<const char*, StoreFailure> names[] = {
        {"PurchasingUnavailable", StoreFailure::PurchasingUnavailable},
        {"ExistingPurchasePending", StoreFailure::ExistingPurchasePending},
        {"ProductUnavailable", StoreFailure::ProductUnavailable},
        {"SignatureInvalid", StoreFailure::SignatureInvalid},
        {"UserCancelled", StoreFailure::UserCancelled},
        {"PaymentDeclined", StoreFailure::PaymentDeclined},
        {"DuplicateTransaction", StoreFailure::DuplicateTransaction}};
    for (const auto& [n, r] : names)
        if (name == n) return r;
    return StoreFailure::Unknown;
}

}  // namespace

// The reverse of ReasonOf: a new reason needs a case here and a row there, or it reads back as
// Unknown.
const char* StoreFailureName(const StoreFailure reason) {
    switch (reason) {
        case StoreFailure::PurchasingUnavailable: return "PurchasingUnavailable";
        case StoreFailure::ExistingPurchasePending: return "ExistingPurchasePending";
        case StoreFailure::ProductUnavailable: return "ProductUnavailable";
        case StoreFailure::SignatureInvalid: return "SignatureInvalid";
        case StoreFailure::UserCancelled: return "UserCancelled";
        case StoreFailure::PaymentDeclined: return "PaymentDeclined";
        case StoreFailure::DuplicateTransaction: return "DuplicateTransaction";
        case StoreFailure::Unknown: return "Unknown";
    }
    return "Unknown";
}

std::shared_ptr<IAPStoreClient> IAPStoreClient::Create(std::string account, std::string publicKeyHex) {
    // The constructor is private, out of reach of make_shared. Shared ownership is required, since
    // Send relies on weak_from_this.
    return std::shared_ptr<IAPStoreClient>(new IAPStoreClient(std::move(account), std::move(publicKeyHex)));
}

IAPStoreClient::IAPStoreClient(std::string account, std::string publicKeyHex) : _account(std::move(account)) {
    // When Unhex refuses the text the client still works, but _keyValid stays false and
    // VerifySignature rejects every receipt.
    _keyValid = Unhex(publicKeyHex, _key, sizeof _key);
}

bool IAPStoreClient::VerifySignature(const std::string& receipt, const std::string& signature) const {
    // An Ed25519 signature is 64 bytes, written as 128 hex digits.
    unsigned char sig[64];
    if (!_keyValid || !Unhex(signature, sig, sizeof sig)) return false;
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, _key, sizeof _key);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so no digest is named and the whole receipt goes in with one
    // call. EVP_DigestVerify can also return a negative error, hence the comparison with 1. Both
    // free functions below accept null, which covers a failed allocation.
    const bool ok = key && ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) > 0 &&
                    EVP_DigestVerify(ctx, sig, sizeof sig, reinterpret_cast<const unsigned char*>(receipt.data()),
                                     receipt.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

std::vector<StorePurchase> IAPStoreClient::ReadPurchases(const std::string& body) const {
    std::vector<StorePurchase> out;
    const json j = Engine::ParseUntrusted(body, 16);
    // The const operator[] must not be used on a missing key, so contains comes first. A body
    // without a transactions array gives an empty list.
    if (!j.is_object() || !j.contains("transactions") || !j["transactions"].is_array()) return out;
    for (const json& t : j["transactions"]) {
        // Caps the list at 1000 purchases; later entries are passed over.
        if (!t.is_object() || out.size() >= 1000) continue;
        StorePurchase p;
        p.TransactionId = Text(t, "id", 80);
        p.ProductId = Text(t, "product_id", 100);
        p.Receipt = Text(t, "receipt", 4096);
        p.Signature = Text(t, "signature", 200);
        // Without an id the purchase could not be confirmed or told apart, so it is left out.
        if (p.TransactionId.empty()) continue;
        // The receipt must be the store's own and speak of this very transaction, product and player.
        if (VerifySignature(p.Receipt, p.Signature)) {
            // The signature covers the receipt's exact text, so that text is verified first and
            // parsed only afterwards.
            const json r = Engine::ParseUntrusted(p.Receipt, 4);
            p.SignatureValid = r.is_object() && Text(r, "transaction_id", 80) == p.TransactionId &&
                               Text(r, "product_id", 100) == p.ProductId && Text(r, "account", 80) == _account;
            if (p.SignatureValid) {
                const auto micros = r.find("price_micros");
                // The price comes from the signed receipt, not from the entry around it. 1990000
                // is kept, while the text "1990000" or a missing price gives 0.
                p.PriceMicros = micros != r.end() && micros->is_number_integer() ? micros->get<std::int64_t>() : 0;
                p.Currency = Text(r, "currency", 8);
            }
        }
        out.push_back(std::move(p));
    }
    return out;
}

void IAPStoreClient::Send(Platform::HttpRequest request, Answer answer) {
    request.TimeoutMs = TimeoutMs;
    ++_inFlight;
    // A weak reference, so a waiting request does not keep the client alive. If the client goes
    // first, the caller's `done` never runs.
    std::weak_ptr<IAPStoreClient> self = weak_from_this();
    Platform::Services::Send(std::move(request), [self, answer = std::move(answer)](const Platform::HttpResult& r) {
        auto client = self.lock();
        if (!client) return;
        // Lowered before the answer runs: with a single request out, its callback already sees
        // InFlight() as 0. The locked pointer keeps the client alive until the answer returns,
        // even if the callback drops the last other owner.
        --client->_inFlight;
        answer(*client, r);
    });
}

void IAPStoreClient::FetchProducts(std::function<void(bool, std::vector<StoreProductInfo>, std::string)> done) {
    Platform::HttpRequest request;
    request.Path = "/v1/store/products";
    Send(std::move(request), [done = std::move(done)](IAPStoreClient&, const Platform::HttpResult& r) {
        const json j = Engine::ParseUntrusted(r.Body, 16);
        if (!r.Success() || !j.is_object() || !j.contains("products") || !j["products"].is_array()) {
            // A successful reply with an unusable body lands here too, with a message such as
            // "status 200".
            done(false, {}, r.Answered() ? "status " + std::to_string(r.Status) : r.Error);
            return;
        }
        std::vector<StoreProductInfo> products;
        for (const json& p : j["products"]) {
            if (!p.is_object() || products.size() >= 200) continue;
            StoreProductInfo info;
            info.Id = Text(p, "id", 100);
            info.Type = Text(p, "type", 20);
            const auto micros = p.find("price_micros");
            // -1 marks a missing or non-integer price, so that a real price of 0 stays valid. Such
            // a product, or one without an id, is still listed but with AvailableToPurchase false.
            info.PriceMicros = micros != p.end() && micros->is_number_integer() ? micros->get<std::int64_t>() : -1;
            info.LocalizedPrice = Text(p, "price", 24);
            info.IsoCurrencyCode = Text(p, "currency", 8);
            info.LocalizedPriceString = Text(p, "localized_price", 32);
            info.Title = Text(p, "title", 80);
            info.Description = Text(p, "description", 200);
            info.AvailableToPurchase = !info.Id.empty() && info.PriceMicros >= 0;
            products.push_back(std::move(info));
        }
        done(true, std::move(products), {});
    });
}

void IAPStoreClient::Purchase(const std::string& productId, std::function<void(PurchaseAnswer)> done) {
    Platform::HttpRequest request;
    request.Method = "POST";
    request.Path = "/v1/store/purchase";
    request.Body = json{{"account", _account}, {"product_id", productId}}.dump();
    Send(std::move(request), [done = std::move(done)](IAPStoreClient& client, const Platform::HttpResult& r) {
        PurchaseAnswer a;
        a.Answered = r.Answered();
        const json j = Engine::ParseUntrusted(r.Body, 16);
        if (!r.Success() || !j.is_object()) {
            // No reply means PurchasingUnavailable, a JSON object gives its own reason, and other
            // bodies give Unknown. For example, a 402 with the reason "PaymentDeclined" gives
            // PaymentDeclined and a message starting "status 402".
            a.Reason = !r.Answered() ? StoreFailure::PurchasingUnavailable
                       : j.is_object() ? ReasonOf(Text(j, "reason", 40))
                                       : StoreFailure::Unknown;
            a.Message = r.Answered() ? "status " + std::to_string(r.Status) + " " + Text(j, "error", 120) : r.Error;
            done(std::move(a));
            return;
        }
        const std::string outcome = Text(j, "outcome", 20);
        a.Deferred = outcome == "pending";
        // A completed purchase that names no reason also gets Unknown here, so success must be
        // read from Purchases and Deferred, not from Reason.
        a.Reason = ReasonOf(Text(j, "reason", 40));
        a.Message = outcome;
        // Only "complete" delivers purchases; "pending" sets Deferred and leaves the list empty.
        if (outcome == "complete") a.Purchases = client.ReadPurchases(r.Body);
        done(std::move(a));
    });
}

void IAPStoreClient::Confirm(const std::string& transactionId, std::function<void(bool)> done) {
    Platform::HttpRequest request;
    request.Method = "POST";
    request.Path = "/v1/store/confirm";
    request.Body = json{{"account", _account}, {"transaction_id", transactionId}}.dump();
    Send(std::move(request), [done = std::move(done)](IAPStoreClient&, const Platform::HttpResult& r) {
        const json j = Engine::ParseUntrusted(r.Body, 8);
        // False also covers a lost reply, when the store may have confirmed already; asking again
        // is harmless, as a second confirm answers the same.
        done(r.Success() && j.is_object() && Text(j, "state", 20) == "confirmed");
    });
}

void IAPStoreClient::FetchPending(std::function<void(bool, std::vector<StorePurchase>)> done) {
    Platform::HttpRequest request;
    request.Path = "/v1/store/pending";
    request.Query = {{"account", _account}};
    Send(std::move(request), [done = std::move(done)](IAPStoreClient& client, const Platform::HttpResult& r) {
        if (!r.Success()) {
            done(false, {});
            return;
        }
        // `true` speaks of the HTTP reply only: the list may be empty, and each entry carries its
        // own SignatureValid.
        done(true, client.ReadPurchases(r.Body));
    });
}

void IAPStoreClient::Restore(std::function<void(bool, std::vector<StorePurchase>, std::string)> done) {
    Platform::HttpRequest request;
    request.Method = "POST";
    request.Path = "/v1/store/restore";
    // Only the account is sent; the store decides what it owns. Restored purchases pass the same
    // receipt check as new ones.
    request.Body = json{{"account", _account}}.dump();
    Send(std::move(request), [done = std::move(done)](IAPStoreClient& client, const Platform::HttpResult& r) {
        if (!r.Success()) {
            done(false, {}, r.Answered() ? "status " + std::to_string(r.Status) : r.Error);
            return;
        }
        done(true, client.ReadPurchases(r.Body), {});
    });
}

}  // namespace Morrow::IAP
