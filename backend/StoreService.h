// The backend's store: the product catalogue, purchases with receipts signed by the backend,
// confirmation (consumption), the pending list and restoration.
//
//   GET  /v1/store/products                       {"products":[{id, type, price_micros, price, currency,
//                                                  localized_price, title, description}]}
//   POST /v1/store/purchase {account, product_id} {"outcome", "reason", "transactions":[signed]}
//   POST /v1/store/confirm  {account, transaction_id}  {"state":"confirmed"} (again: the same answer)
//   GET  /v1/store/pending  ?account=             {"transactions":[signed]} still to be confirmed
//   POST /v1/store/restore  {account}             {"transactions":[signed]} owned non-consumables
//
// A signed transaction is {"id","product_id","receipt","signature"}: the receipt is JSON text
// naming the transaction, product, account, time and price; the signature is Ed25519 over the
// receipt's bytes, in hex. The private key is made on first open and kept in the state directory
// (store-signing-key, readable by its owner only); games hold only the public key and verify each
// receipt themselves.
//
// Every call but the catalogue speaks for an account, which belongs to the install whose session
// first used it; another install's session is refused (403).
// State: DIR/store.sqlite, table transactions (id, product_id, state, created_at, confirmed_at),
// state one of pending, confirmed, cancelled, failed; table receipts (transaction_id, account,
// receipt, signature) says whose each transaction is. A transaction is confirmed at most once.
// The catalogue comes from the resource "IAPSettings" (each store item's id, type and store
// listing). Not thread-safe on its own: the ServiceBackend calls it under its lock.
// Depends on Sqlite, OpenSSL's libcrypto, Engine::Resources.
#pragma once

#include "backend/Sqlite.h"
#include "backend/StoreScenario.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Backend {

struct Request;
struct Response;

struct StoreProduct {
    std::string Id;
    std::string Type = "Consumable";  // Consumable, NonConsumable or Subscription
    std::int64_t PriceMicros = 0;     // millionths of the currency unit
    std::string Currency = "USD";     // ISO 4217
    std::string Title, Description;
};

// Money as decimal text without a float on the way: 1990000 micros -> "1.99", 5000000 -> "5.00".
std::string PriceText(std::int64_t micros);

class StoreService {
public:
    using Handler = std::function<Response(const Request&)>;
    using AddRoute = std::function<void(const char* method, const char* path, const char* endpoint, Handler)>;

    StoreService();
    ~StoreService();
    StoreService(const StoreService&) = delete;
    StoreService& operator=(const StoreService&) = delete;

    // Opens DIR/store.sqlite and DIR/store-signing-key (making a key on first open).
    bool Open(const std::filesystem::path& stateDir, std::string& error);
    // Keeps nothing on disk; a fresh key each time.
    bool OpenInMemory(std::string& error);
    // Registers the routes above, all under the endpoint name "store".
    void AddRoutes(const AddRoute& add);
    // The scenario part the answers follow (the backend keeps the scenario).
    void SetScenario(const StoreScenario* scenario) { _scenario = scenario; }

    // The catalogue of the resource "IAPSettings"; empty with `error` when it cannot be read.
    static std::vector<StoreProduct> LoadCatalogue(std::string& error);
    void SetCatalogue(std::vector<StoreProduct> products) { _catalogue = std::move(products); }
    const std::vector<StoreProduct>& Catalogue() const { return _catalogue; }

    // The public key as 64 hex digits (what the game is given to verify receipts).
    std::string PublicKeyHex() const;

    // ---- for tests, tools and benchmarks
    std::int64_t CountTransactions(const std::string& state);
    std::string StateOf(const std::string& transactionId);

    Response Products(const Request&);
    Response Purchase(const Request&);
    Response Confirm(const Request&);
    Response Pending(const Request&);
    Response Restore(const Request&);

private:
    struct Key;
    bool CreateTables(std::string& error);
    const StoreProduct* Find(std::string_view id) const;
    std::string Sign(const std::string& text) const;
    std::string NewTransactionId();
    // True when `account` is the session's install's (claiming it on its first use); false with
    // `refused` the 401 or 403 answer.
    bool OwnedBy(const std::string& account, const std::string& install, Response& refused);

    Sql::Database _db;
    Sql::Statement _insertTransaction, _insertReceipt, _findTransaction, _confirm;
    std::unique_ptr<Key> _key;
    std::vector<StoreProduct> _catalogue;
    const StoreScenario* _scenario = nullptr;
};

}  // namespace Backend
