/*
 * Sells the catalogue's products through request handlers, with Ed25519-signed receipts kept in
 * SQLite. Open or OpenInMemory must succeed first: they set up the key, the catalogue and the
 * prepared statements that the handlers share. A purchase writes a transaction and its receipt
 * together; Confirm moves a pending one to confirmed, and Pending and Restore read stored rows
 * back without signing anew. Handlers that speak for an account pass through OwnedBy before they
 * touch its transactions. The scenario, when one is set, decides how a purchase ends.
 */
#include "backend/StoreService.h"

#include "backend/JsonResponse.h"
#include "backend/ServiceBackend.h"
#include "engine/Hex.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Storage.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace Backend {
namespace {

using nlohmann::json;

constexpr const char* kKeyFile = "store-signing-key";

using Engine::Hex;
using Engine::Unhex;

// Writes `text` to `file` readable by its owner only, through a temporary name so a crash leaves
// either no key or the whole key.
bool WritePrivate(const std::filesystem::path& file, const std::string& text, std::string& error) {
    const std::filesystem::path tmp = file.string() + ".tmp";
    // A leftover from an interrupted run would make the O_EXCL open below fail, so it goes first.
    std::filesystem::remove(tmp);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = tmp.string() + ": cannot be created";
        return false;
    }
    // The bytes are synced before the rename; otherwise a power loss could leave the final name on
    // an empty or partial file. A short write counts as a failure.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

bool IsProductId(std::string_view id) {
    if (id.empty() || id.size() > 100) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string LocalizedPrice(std::int64_t micros, const std::string& currency) {
    if (currency == "USD") return "$" + PriceText(micros);
    if (currency == "EUR") return PriceText(micros) + " \u20ac";
    if (currency == "GBP") return "\u00a3" + PriceText(micros);
    return PriceText(micros) + " " + currency;
}

}  // namespace

// Works in integers throughout. 1994999 micros give (1994999 + 5000) / 10000 = 199 cents, "1.99";
// 1995000 give 200, "2.00". The sign is taken off first, so -1995000 becomes "-2.00": halves round
// away from zero.
std::string PriceText(const std::int64_t micros) {
    const bool negative = micros < 0;
    // Negating after the cast to unsigned is defined even for the smallest int64, whose positive
    // value does not fit the signed type.
    const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(micros) : static_cast<std::uint64_t>(micros);
    // Cents, rounded half up from the micros.
    const std::uint64_t cents = (m + 5000) / 10000;
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "", static_cast<unsigned long long>(cents / 100),
                  static_cast<unsigned long long>(cents % 100));
    return text;
}

// Owns the OpenSSL key. Pkey stays null until a key is loaded or made, and EVP_PKEY_free accepts
// null.
struct StoreService::Key {
    EVP_PKEY* Pkey = nullptr;
    ~Key() { EVP_PKEY_free(Pkey); }
};

StoreService::StoreService() = default;
StoreService::~StoreService() = default;

// Opens the database, then loads or makes the key, then settles the catalogue and the tables. A
// key file that cannot be used is an error and is not replaced: a new key has a different public
// key, and games holding the old one would refuse its receipts.
bool StoreService::Open(const std::filesystem::path& stateDir, std::string& error) {
    if (!_db.Open(stateDir / "store.sqlite", &error)) return false;
    const std::filesystem::path keyFile = stateDir / kKeyFile;
    _key = std::make_unique<Key>();
    std::error_code ec;
    if (std::filesystem::exists(keyFile, ec)) {
        // A key is 64 hex digits and a line end; nothing else under the name is waited on or read for ever.
        const Engine::Storage::ReadResult read = Engine::Storage::ReadFile(keyFile, 4096);
        if (!read.Ok()) {
            error = read.Error;
            return false;
        }
        std::string hex = read.Bytes;
        while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' ')) hex.pop_back();
        std::array<unsigned char, 32> raw{};
        if (!Unhex(hex, raw.data(), raw.size()) ||
            !(_key->Pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()))) {
            error = keyFile.string() + ": not a signing key (64 hex digits)";
            return false;
        }
    } else {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        const bool made = ctx && EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_keygen(ctx, &_key->Pkey) > 0;
        EVP_PKEY_CTX_free(ctx);
        std::array<unsigned char, 32> raw{};
        size_t len = raw.size();
        if (!made || EVP_PKEY_get_raw_private_key(_key->Pkey, raw.data(), &len) <= 0) {
            error = "the store's signing key could not be made";
            return false;
        }
        // The key must be on disk before the store opens: a receipt signed with an unsaved key
        // could not be verified against the key of the next run.
        if (!WritePrivate(keyFile, Hex(raw.data(), len) + "\n", error)) return false;
    }
    // A catalogue given through SetCatalogue before opening is kept; the resource is read only
    // when there is none.
    if (_catalogue.empty()) _catalogue = LoadCatalogue(error);
    if (_catalogue.empty()) Engine::Log::Error("The store sells nothing: " + error);
    return CreateTables(error);
}

// Same steps as Open without a key file, so receipts signed by one run do not verify against the
// public key of the next.
bool StoreService::OpenInMemory(std::string& error) {
    if (!_db.OpenMemory(&error)) return false;
    _key = std::make_unique<Key>();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    const bool made = ctx && EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_keygen(ctx, &_key->Pkey) > 0;
    EVP_PKEY_CTX_free(ctx);
    if (!made) {
        error = "the store's signing key could not be made";
        return false;
    }
    if (_catalogue.empty()) _catalogue = LoadCatalogue(error);
    return CreateTables(error);
}

// Creates what is missing and leaves existing tables alone, then prepares the statements; the
// order matters because SQLite resolves table names when a statement is prepared.
bool StoreService::CreateTables(std::string& error) {
    // The catalogue failing to load is not fatal: the store then sells nothing and says so.
    error.clear();
    const bool ok =
        _db.Exec("CREATE TABLE IF NOT EXISTS transactions (id TEXT PRIMARY KEY, product_id TEXT NOT NULL, "
                 "state TEXT NOT NULL CHECK (state IN ('pending', 'confirmed', 'cancelled', 'failed')), "
                 "created_at INTEGER NOT NULL, confirmed_at INTEGER)",
                 &error) &&
        _db.Exec("CREATE TABLE IF NOT EXISTS receipts (transaction_id TEXT PRIMARY KEY REFERENCES transactions (id), "
                 "account TEXT NOT NULL, receipt TEXT NOT NULL, signature TEXT NOT NULL)",
                 &error) &&
        _db.Exec("CREATE INDEX IF NOT EXISTS receipts_account ON receipts (account)", &error) &&
        // Whose each account is: the install whose session first used it.
        _db.Exec("CREATE TABLE IF NOT EXISTS accounts (account TEXT PRIMARY KEY, install_id TEXT NOT NULL)", &error);
    if (!ok) return false;
    _insertTransaction = _db.Prepare(
        "INSERT INTO transactions (id, product_id, state, created_at, confirmed_at) VALUES (?, ?, ?, ?, NULL)", &error);
    _insertReceipt =
        _db.Prepare("INSERT INTO receipts (transaction_id, account, receipt, signature) VALUES (?, ?, ?, ?)", &error);
    // The join with receipts ties the transaction to its account: another account's id gives no
    // row, just like an unknown id, and Confirm tells the two apart with a second query.
    _findTransaction = _db.Prepare(
        "SELECT t.state, t.product_id FROM transactions t JOIN receipts r ON r.transaction_id = t.id "
        "WHERE t.id = ? AND r.account = ?",
        &error);
    // The state test in the WHERE clause keeps a row that has left 'pending' from being confirmed
    // again or having its time overwritten.
    _confirm = _db.Prepare("UPDATE transactions SET state = 'confirmed', confirmed_at = ? WHERE id = ? AND state = 'pending'",
                           &error);
    return _insertTransaction && _insertReceipt && _findTransaction && _confirm;
}

// All or nothing: one bad item empties the list and is named by its index in `error`, so a
// half-read catalogue is not put on sale.
std::vector<StoreProduct> StoreService::LoadCatalogue(std::string& error) {
    std::vector<StoreProduct> out;
    Engine::LoadError e;
    const auto j = Engine::Resources::ReadJson("IAPSettings", &e);
    if (!j) {
        error = e.Text();
        return out;
    }
    const auto items = j->find("storeItems");
    if (!j->is_object() || items == j->end() || !items->is_array()) {
        error = Engine::Resources::PathOf("IAPSettings").string() + ": storeItems: expected an array";
        return out;
    }
    for (size_t i = 0; i < items->size(); ++i) {
        const json& item = (*items)[i];
        const std::string where = Engine::Resources::PathOf("IAPSettings").string() + ": storeItems[" + std::to_string(i) + "]";
        const json* store = item.is_object() && item.contains("store") ? &item["store"] : nullptr;
        if (!store || !store->is_object() || !IsProductId(Text(item, "id"))) {
            error = where + ": expected an id and a store listing";
            out.clear();
            return out;
        }
        StoreProduct p;
        p.Id = Text(item, "id");
        const auto type = item.find("productType");
        // 1 is NonConsumable and 2 Subscription; a missing, non-integer or other value ends as
        // Consumable.
        const int t = type != item.end() && type->is_number_integer() ? type->get<int>() : 0;
        p.Type = t == 1 ? "NonConsumable" : t == 2 ? "Subscription" : "Consumable";
        const auto micros = store->find("price_micros");
        // -1 stands for a missing or non-integer price and fails the range check below, while 0
        // passes. The upper bound of 10^12 micros is 1,000,000 currency units.
        p.PriceMicros = micros != store->end() && micros->is_number_integer() ? micros->get<std::int64_t>() : -1;
        p.Currency = Text(*store, "currency");
        p.Title = Text(*store, "title");
        p.Description = Text(*store, "description");
        if (p.PriceMicros < 0 || p.PriceMicros > 1'000'000'000'000 || p.Currency.size() != 3 || p.Title.empty()) {
            error = where + ".store: expected price_micros (0 or more), a three-letter currency and a title";
            out.clear();
            return out;
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::string StoreService::PublicKeyHex() const {
    if (!_key || !_key->Pkey) return {};
    std::array<unsigned char, 32> raw{};
    size_t len = raw.size();
    if (EVP_PKEY_get_raw_public_key(_key->Pkey, raw.data(), &len) <= 0) return {};
    return Hex(raw.data(), len);
}

// Ed25519 hashes the message itself, so no digest is named and the text is signed in one call. The
// 64 signature bytes become 128 hex digits; an empty string means failure. The key must be set
// already.
std::string StoreService::Sign(const std::string& text) const {
    std::array<unsigned char, 64> sig{};
    size_t len = sig.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, _key->Pkey) > 0 &&
                    EVP_DigestSign(ctx, sig.data(), &len, reinterpret_cast<const unsigned char*>(text.data()), text.size()) > 0;
    EVP_MD_CTX_free(ctx);
    return ok ? Hex(sig.data(), len) : std::string();
}

// 12 random bytes make an id of "txn-" and 24 hex digits. The table's primary key would refuse a
// repeat, and the purchase would then answer 500.
std::string StoreService::NewTransactionId() {
    // Unique across restarts of the backend: drawn from the system's entropy, not a seeded source.
    std::random_device rd;
    std::array<unsigned char, 12> b{};
    for (auto& x : b) x = static_cast<unsigned char>(rd());
    return "txn-" + Hex(b.data(), b.size());
}

// The pointer leads into _catalogue and dangles once SetCatalogue replaces it, so use it within
// the call. The first match wins when an id is listed twice.
const StoreProduct* StoreService::Find(std::string_view id) const {
    for (const StoreProduct& p : _catalogue)
        if (p.Id == id) return &p;
    return nullptr;
}

void StoreService::AddRoutes(const AddRoute& add) {
    add("GET", "/v1/store/products", "store", [this](const Request& r) { return Products(r); });
    add("POST", "/v1/store/purchase", "store", [this](const Request& r) { return Purchase(r); });
    add("POST", "/v1/store/confirm", "store", [this](const Request& r) { return Confirm(r); });
    add("GET", "/v1/store/pending", "store", [this](const Request& r) { return Pending(r); });
    add("POST", "/v1/store/restore", "store", [this](const Request& r) { return Restore(r); });
}

// Looks up the account's owner and, when there is none, claims it for this install; even listing
// pending transactions can be that first use. Callers check the account's form beforehand, so a
// malformed name is not stored.
bool StoreService::OwnedBy(const std::string& account, const std::string& install, Response& refused) {
    // Comes before the claim; otherwise an account could be bound to an empty install id.
    if (install.empty()) {
        refused = Error(401, "no session token: sign in first");
        return false;
    }
    Sql::Statement find = _db.Prepare("SELECT install_id FROM accounts WHERE account = ?");
    find.Bind(1, account);
    if (find.Step()) {
        if (find.Text(0) == install) return true;
        refused = Error(403, "account: another install's account");
        return false;
    }
    Sql::Statement claim = _db.Prepare("INSERT INTO accounts (account, install_id) VALUES (?, ?)");
    claim.Bind(1, account).Bind(2, install);
    if (!claim.Run()) {
        refused = Error(500, "the account could not be stored");
        return false;
    }
    return true;
}

Response StoreService::Products(const Request&) {
    json products = json::array();
    for (const StoreProduct& p : _catalogue)
        products.push_back({{"id", p.Id},
                            {"type", p.Type},
                            {"price_micros", p.PriceMicros},
                            {"price", PriceText(p.PriceMicros)},
                            {"currency", p.Currency},
                            {"localized_price", LocalizedPrice(p.PriceMicros, p.Currency)},
                            {"title", p.Title},
                            {"description", p.Description}});
    return Json(200, {{"products", products}});
}

// Checks the request, picks the outcome, signs a receipt, stores both rows and only then answers.
// Declined and cancelled purchases are stored too, and answer 200 with outcome "failed" and a
// reason.
Response StoreService::Purchase(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string account = Text(body, "account"), productId = Text(body, "product_id");
    if (!IsSafeId(account)) return Error(400, "account: expected letters, digits, '-' or '_'");
    if (Response refused; !OwnedBy(account, request.Install, refused)) return refused;
    const StoreProduct* product = IsProductId(productId) ? Find(productId) : nullptr;
    if (!product) return Error(404, "product_id: not sold here", "ProductUnavailable");
    if (product->Type != "Consumable") {
        // A non-consumable is bought once per account.
        Sql::Statement owned = _db.Prepare(
            "SELECT COUNT(*) FROM transactions t JOIN receipts r ON r.transaction_id = t.id "
            "WHERE r.account = ? AND t.product_id = ? AND t.state IN ('pending', 'confirmed')");
        // Subscriptions count here too. Only pending and confirmed rows block, so after a declined
        // or cancelled attempt the product can be bought again.
        owned.Bind(1, account).Bind(2, productId);
        if (owned.Step() && owned.Int(0) > 0)
            return Json(200, {{"outcome", "failed"}, {"reason", "DuplicateTransaction"}, {"transactions", json::array()}});
    }
    const std::string outcome = _scenario ? _scenario->OutcomeFor(productId) : "complete";
    // Only these two outcomes end a transaction at once. "complete", "pending", "bad_signature"
    // and "duplicate" all start as pending and differ in the signature or in what the answer
    // carries.
    const std::string state = outcome == "declined" ? "failed" : outcome == "cancelled" ? "cancelled" : "pending";
    const std::string id = NewTransactionId();
    const std::int64_t now = NowMs();
    // Dumped once: the signature covers these exact bytes, so the same string must be signed,
    // stored and sent. Dumping it anew with other spacing or key order would break verification.
    const std::string receipt = json{{"transaction_id", id},
                                     {"product_id", productId},
                                     {"account", account},
                                     {"purchased_at", now},
                                     {"price_micros", product->PriceMicros},
                                     {"currency", product->Currency}}
                                    .dump();
    std::string signature = Sign(receipt);
    if (signature.empty()) return Error(500, "the receipt could not be signed");
    // Swaps the first hex digit ('0' to '1', others to '0'), so the text is still hex of the right
    // length but does not verify. It is stored this way, so Pending and Restore return it too.
    if (outcome == "bad_signature") signature[0] = signature[0] == '0' ? '1' : '0';
    {
        // Both rows or neither: leaving the scope without a commit rolls back. A transaction
        // without its receipt would have no account and would not show up in the joined queries.
        Sql::Transaction tx(_db);
        if (!tx.Begun()) return Error(500, "the transaction could not be stored");
        _insertTransaction.Reset();
        _insertTransaction.Bind(1, id).Bind(2, productId).Bind(3, state).Bind(4, now);
        _insertReceipt.Reset();
        _insertReceipt.Bind(1, id).Bind(2, account).Bind(3, receipt).Bind(4, signature);
        if (!_insertTransaction.Run() || !_insertReceipt.Run() || !tx.Commit())
            return Error(500, "the transaction could not be stored");
    }
    const json signed_{{"id", id}, {"product_id", productId}, {"receipt", receipt}, {"signature", signature}};
    if (outcome == "declined")
        return Json(200, {{"outcome", "failed"}, {"reason", "PaymentDeclined"}, {"transactions", json::array()}});
    if (outcome == "cancelled")
        return Json(200, {{"outcome", "failed"}, {"reason", "UserCancelled"}, {"transactions", json::array()}});
    // The row is already stored, so the purchase turns up in Pending although this answer carries
    // no transaction.
    if (outcome == "pending") return Json(200, {{"outcome", "pending"}, {"transactions", json::array()}});
    json list = json::array({signed_});
    if (outcome == "duplicate") list.push_back(signed_);
    return Json(200, {{"outcome", "complete"}, {"transactions", list}});
}

// Moves a transaction from pending to confirmed for its own account. A repeat gets 200 with
// `already` true, so a client that lost the first answer can ask again; cancelled and failed ones
// get 409.
Response StoreService::Confirm(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string account = Text(body, "account"), id = Text(body, "transaction_id");
    if (!IsSafeId(account) || !IsSafeId(id)) return Error(400, "account and transaction_id: expected letters, digits, '-' or '_'");
    if (Response refused; !OwnedBy(account, request.Install, refused)) return refused;
    _findTransaction.Reset();
    _findTransaction.Bind(1, id).Bind(2, account);
    if (!_findTransaction.Step()) {
        _findTransaction.Reset();
        Sql::Statement any = _db.Prepare("SELECT COUNT(*) FROM transactions WHERE id = ?");
        any.Bind(1, id);
        if (any.Step() && any.Int(0) > 0) return Error(403, "transaction_id: another account's transaction");
        return Error(404, "no such transaction");
    }
    const std::string state = _findTransaction.Text(0);
    _findTransaction.Reset();
    if (state == "confirmed") return Json(200, {{"state", "confirmed"}, {"already", true}});
    if (state != "pending") return Error(409, "the transaction is " + state);
    _confirm.Reset();
    _confirm.Bind(1, NowMs()).Bind(2, id);
    if (!_confirm.Run()) return Error(500, "the transaction could not be confirmed");
    return Json(200, {{"state", "confirmed"}, {"already", false}});
}

Response StoreService::Pending(const Request& request) {
    const auto account = request.Query.find("account");
    if (account == request.Query.end() || !IsSafeId(account->second))
        return Error(400, "account: expected letters, digits, '-' or '_'");
    if (Response refused; !OwnedBy(account->second, request.Install, refused)) return refused;
    // Oldest first, with rowid settling equal times. At most 100 come back; confirmed ones drop
    // out, so later calls reach the rest.
    Sql::Statement s = _db.Prepare(
        "SELECT t.id, t.product_id, r.receipt, r.signature FROM transactions t JOIN receipts r ON r.transaction_id = t.id "
        "WHERE r.account = ? AND t.state = 'pending' ORDER BY t.created_at, t.rowid LIMIT 100");
    s.Bind(1, account->second);
    json list = json::array();
    while (s.Step()) list.push_back({{"id", s.Text(0)}, {"product_id", s.Text(1)}, {"receipt", s.Text(2)}, {"signature", s.Text(3)}});
    // Step() is false both at the end and on an error; without this test a list cut short would
    // pass for a full one.
    if (s.Failed()) return Error(500, "the transactions could not be read");
    return Json(200, {{"transactions", list}});
}

Response StoreService::Restore(const Request& request) {
    json body;
    Response bad;
    if (!ParseBody(request, body, bad)) return bad;
    const std::string account = Text(body, "account");
    if (!IsSafeId(account)) return Error(400, "account: expected letters, digits, '-' or '_'");
    if (Response refused; !OwnedBy(account, request.Install, refused)) return refused;
    Sql::Statement s = _db.Prepare(
        "SELECT t.id, t.product_id, r.receipt, r.signature FROM transactions t JOIN receipts r ON r.transaction_id = t.id "
        "WHERE r.account = ? AND t.state = 'confirmed' ORDER BY t.created_at, t.rowid LIMIT 1000");
    s.Bind(1, account);
    json list = json::array();
    while (s.Step()) {
        // The type comes from the current catalogue, not from the row, so a product no longer
        // listed is left out as well.
        const StoreProduct* p = Find(s.Text(1));
        if (!p || p->Type == "Consumable") continue;  // consumed packs are not given back
        list.push_back({{"id", s.Text(0)}, {"product_id", s.Text(1)}, {"receipt", s.Text(2)}, {"signature", s.Text(3)}});
    }
    if (s.Failed()) return Error(500, "the transactions could not be read");
    return Json(200, {{"transactions", list}});
}

// 0 for a state no row has, -1 when the query fails.
std::int64_t StoreService::CountTransactions(const std::string& state) {
    Sql::Statement s = _db.Prepare("SELECT COUNT(*) FROM transactions WHERE state = ?");
    s.Bind(1, state);
    return s.Step() ? s.Int(0) : -1;
}

// Empty for an unknown id and also when the query fails.
std::string StoreService::StateOf(const std::string& transactionId) {
    Sql::Statement s = _db.Prepare("SELECT state FROM transactions WHERE id = ?");
    s.Bind(1, transactionId);
    return s.Step() ? s.Text(0) : std::string();
}

}  // namespace Backend
