// The backend's store: its catalogue, purchases with receipts that verify only with its key,
// confirmation at most once, the pending list, restoration, the scenario's outcomes, and the
// signing key and transactions kept across a restart in the state directory.
#include "backend/ServiceBackend.h"
#include "backend/StoreService.h"
#include "monetization/IAPStoreClient.h"
#include "support/BackendRequests.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using nlohmann::json;
using TestSupport::Get;
using TestSupport::Post;
using TestSupport::ScenarioOf;

// Each account's calls come from an install of its own, signed in.
json Answer(Backend::ServiceBackend& b, const Backend::Request& r, int status = 200) {
    // The account comes from the query, or from the body if it names one as a string; a body that
    // isn't JSON is passed over, so malformed requests can be sent through here too.
    std::string account = r.Query.count("account") ? r.Query.at("account") : std::string();
    if (const json body = json::parse(r.Body.empty() ? "{}" : r.Body, nullptr, false);
        body.is_object() && body.contains("account") && body["account"].is_string())
        account = body["account"].get<std::string>();
    // player-1 acts from store-player-1. An account that is no safe id goes from store-anyone, so
    // the sign-in succeeds and the refusal under test comes from the store's own check.
    const std::string install = "store-" + (Backend::IsSafeId(account) ? account : std::string("anyone"));
    const Backend::Reply reply = b.Handle(TestSupport::As(b, install, r));
    // Doesn't stop the test, so the body is still returned; a body that isn't JSON comes back as a
    // discarded value.
    EXPECT_EQ(reply.Answer.Status, status) << r.Path << " " << reply.Answer.Body;
    return json::parse(reply.Answer.Body, nullptr, false);
}

// Expects status 200 even for purchases that fail: a declined or duplicate one is told by the
// outcome and reason in the body.
json Buy(Backend::ServiceBackend& b, const std::string& product = "corvane.coins.small", const std::string& account = "player-1") {
    return Answer(b, Post("/v1/store/purchase", {{"account", account}, {"product_id", product}}));
}

class StoreServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // In memory, so each test starts with no transactions and leaves no files.
        ASSERT_TRUE(backend.OpenInMemory(Backend::Scenario::EverythingAnswers(), error)) << error;
    }
    // The game's own check of a receipt, with the store's public key.
    bool Verifies(const json& t, const std::string& account = "player-1") {
        auto client = Morrow::IAP::IAPStoreClient::Create(account, backend.StorePublicKey());
        // Checks the receipt as the exact text delivered. Parsing it and writing it out again
        // could change its bytes, and the signature would no longer match.
        return client->VerifySignature(t["receipt"].get<std::string>(), t["signature"].get<std::string>());
    }
    Backend::ServiceBackend backend;
};

TEST_F(StoreServiceTest, CatalogueListsEveryStoreItemWithPriceAsMicrosAndDecimalText) {
    const json products = Answer(backend, Get("/v1/store/products"))["products"];
    // Stops here on a wrong count, because the lines below index into the list; they also fix the
    // order of the items.
    ASSERT_EQ(products.size(), 8u);
    const json& small = products[2];
    EXPECT_EQ(small["id"], "corvane.coins.small");
    EXPECT_EQ(small["type"], "Consumable");
    EXPECT_EQ(small["price_micros"], 990000);
    EXPECT_EQ(small["price"], "0.99");
    EXPECT_EQ(small["currency"], "USD");
    EXPECT_EQ(small["localized_price"], "$0.99");
    EXPECT_EQ(small["title"], "Small Coins");
    EXPECT_EQ(products[0]["type"], "NonConsumable");
}

TEST_F(StoreServiceTest, PriceTextNeedsNoFloat) {
    // 990000 millionths are 0 whole units and 99 hundredths. The cases below add a price above one
    // unit, the two zeros of a round price, and an amount too large for 32 bits.
    EXPECT_EQ(Backend::PriceText(990000), "0.99");
    EXPECT_EQ(Backend::PriceText(49990000), "49.99");
    EXPECT_EQ(Backend::PriceText(5000000), "5.00");
    EXPECT_EQ(Backend::PriceText(1'000'000'000'000), "1000000.00");
}

TEST_F(StoreServiceTest, PurchaseIsPendingWithAReceiptThatOnlyTheStoresKeyVerifies) {
    const json answer = Buy(backend);
    EXPECT_EQ(answer["outcome"], "complete");
    ASSERT_EQ(answer["transactions"].size(), 1u);
    const json t = answer["transactions"][0];
    EXPECT_TRUE(Verifies(t));
    // The receipt is JSON text held as a string inside the JSON answer, so it is parsed a second
    // time.
    const json receipt = json::parse(t["receipt"].get<std::string>());
    EXPECT_EQ(receipt["transaction_id"], t["id"]);
    EXPECT_EQ(receipt["price_micros"], 990000);
    EXPECT_EQ(backend.StoreTransactionCount("pending"), 1);

    // A changed receipt, or another store's key, does not verify.
    std::string forged = t["receipt"].get<std::string>();
    // Six digits replace six, so the length stays the same and the signature has to catch the
    // changed content itself.
    forged.replace(forged.find("990000"), 6, "000001");
    auto client = Morrow::IAP::IAPStoreClient::Create("player-1", backend.StorePublicKey());
    EXPECT_FALSE(client->VerifySignature(forged, t["signature"].get<std::string>()));
    Backend::ServiceBackend other;
    std::string error;
    // A second store opened in memory has a key of its own, so the untouched receipt must fail
    // against it.
    ASSERT_TRUE(other.OpenInMemory(Backend::Scenario::EverythingAnswers(), error));
    EXPECT_FALSE(Morrow::IAP::IAPStoreClient::Create("player-1", other.StorePublicKey())
                     ->VerifySignature(t["receipt"].get<std::string>(), t["signature"].get<std::string>()));
}

TEST_F(StoreServiceTest, ConfirmationHappensOnceAndOnlyForTheTransactionsOwner) {
    const std::string id = Buy(backend)["transactions"][0]["id"];
    // Tried first on purpose: the false in the next answer shows that the refused attempt didn't
    // confirm anything.
    Answer(backend, Post("/v1/store/confirm", {{"account", "player-2"}, {"transaction_id", id}}), 403);  // another account's
    EXPECT_EQ(Answer(backend, Post("/v1/store/confirm", {{"account", "player-1"}, {"transaction_id", id}}))["already"], false);
    // Repeating a confirmation is answered with 200 and not as an error, so a client that lost the
    // first answer can ask again; the count below stays at 1.
    EXPECT_EQ(Answer(backend, Post("/v1/store/confirm", {{"account", "player-1"}, {"transaction_id", id}}))["already"], true);
    EXPECT_EQ(backend.StoreTransactionCount("confirmed"), 1);
    EXPECT_TRUE(Answer(backend, Get("/v1/store/pending", {{"account", "player-1"}}))["transactions"].empty());
}

TEST_F(StoreServiceTest, PendingListHoldsWhatIsNotConfirmedForThatAccountOnly) {
    const std::string a = Buy(backend)["transactions"][0]["id"];
    // A second account's purchase, which would make the list two long if it weren't filtered by
    // account.
    Buy(backend, "corvane.coins.mid", "player-2");
    const json pending = Answer(backend, Get("/v1/store/pending", {{"account", "player-1"}}))["transactions"];
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]["id"], a);
    EXPECT_TRUE(Verifies(pending[0]));
}

TEST_F(StoreServiceTest, RestoreGivesBackConfirmedNonConsumablesOnly) {
    // Both are bought and confirmed, so their type is the one thing that can keep the coins out of
    // the restored list.
    for (const char* product : {"corvane.starter_pack", "corvane.coins.small"}) {
        const std::string id = Buy(backend, product)["transactions"][0]["id"];
        Answer(backend, Post("/v1/store/confirm", {{"account", "player-1"}, {"transaction_id", id}}));
    }
    const json restored = Answer(backend, Post("/v1/store/restore", {{"account", "player-1"}}))["transactions"];
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0]["product_id"], "corvane.starter_pack");
    EXPECT_TRUE(Verifies(restored[0]));
    // Owning a non-consumable blocks buying it again; the refusal still has status 200 and gives
    // its reason in the body.
    EXPECT_EQ(Buy(backend, "corvane.starter_pack")["reason"], "DuplicateTransaction") << "owned already";
}

// One row for each scenario outcome. The answer and the stored state are separate fields because
// they can differ: "declined" is answered as "failed" and kept as "failed", while "cancelled" is
// answered as "failed" but kept as "cancelled".
struct StoreOutcomeCase {
    const char* Outcome;
    const char* Answer;    // the purchase's outcome
    size_t Delivered;      // transactions in the answer
    const char* State;     // kept in store.sqlite
    bool Pending;          // on the pending list
};

// Takes SetUp from the fixture, so each outcome runs against a fresh store and the count of 1
// below is exact.
class StoreOutcomeTest : public StoreServiceTest, public ::testing::WithParamInterface<StoreOutcomeCase> {};

TEST_P(StoreOutcomeTest, ScenarioDecidesThePurchase) {
    const StoreOutcomeCase& c = GetParam();
    // Joins to, for example, {"store": {"outcome": "declined"}}. The scenario is changed on the
    // open backend and applies to the purchase that follows.
    backend.SetScenario(ScenarioOf(std::string(R"({"store": {"outcome": ")") + c.Outcome + "\"}}"));
    const json answer = Buy(backend);
    EXPECT_EQ(answer["outcome"], c.Answer);
    ASSERT_EQ(answer["transactions"].size(), c.Delivered);
    if (c.Delivered > 0) {
        // "bad_signature" delivers a transaction that must fail the game's check; the other
        // outcomes that deliver must pass it.
        EXPECT_EQ(Verifies(answer["transactions"][0]), std::string(c.Outcome) != "bad_signature");
    }
    // One transaction is kept whatever was delivered: "duplicate" hands over two in its answer but
    // stores one, and "declined" hands over none and still leaves its record.
    EXPECT_EQ(backend.StoreTransactionCount(c.State), 1);
    // "pending" delivers nothing at purchase, so this list is where the game finds that
    // transaction later. Failed and cancelled ones must not appear here.
    EXPECT_EQ(Answer(backend, Get("/v1/store/pending", {{"account", "player-1"}}))["transactions"].size(), c.Pending ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreOutcomeTest,
                         ::testing::Values(StoreOutcomeCase{"complete", "complete", 1, "pending", true},
                                           StoreOutcomeCase{"duplicate", "complete", 2, "pending", true},
                                           StoreOutcomeCase{"bad_signature", "complete", 1, "pending", true},
                                           StoreOutcomeCase{"pending", "pending", 0, "pending", true},
                                           StoreOutcomeCase{"declined", "failed", 0, "failed", false},
                                           StoreOutcomeCase{"cancelled", "failed", 0, "cancelled", false}),
                         [](const ::testing::TestParamInfo<StoreOutcomeCase>& c) { return std::string(c.param.Outcome); });

TEST_F(StoreServiceTest, OutcomeCanBeSetPerProductAndBadScenariosNameTheField) {
    // Names no general outcome, so the product that isn't listed still completes.
    backend.SetScenario(ScenarioOf(R"({"store": {"products": {"corvane.coins.mid": "declined"}}})"));
    EXPECT_EQ(Buy(backend, "corvane.coins.mid")["reason"], "PaymentDeclined");
    EXPECT_EQ(Buy(backend, "corvane.coins.small")["outcome"], "complete");
    // An unknown outcome, a list where an object belongs, and a number where an outcome's name
    // belongs.
    for (const char* bad : {R"({"store": {"outcome": "maybe"}})", R"({"store": []})", R"({"store": {"products": {"x": 1}}})"}) {
        std::string error;
        EXPECT_FALSE(Backend::Scenario::Parse(json::parse(bad), error)) << bad;
        // rfind from position 0 tests that the message starts with the field's name, not merely
        // that it contains it.
        EXPECT_EQ(error.rfind("store", 0), 0u) << error;
    }
}

TEST_F(StoreServiceTest, RefusesUnknownProductsAndAccountsThatAreNotIds) {
    EXPECT_EQ(Answer(backend, Post("/v1/store/purchase", {{"account", "player-1"}, {"product_id", "corvane.gems"}}), 404)["reason"],
              "ProductUnavailable");
    // The quote would end a string in SQL put together from text; the account must be refused as
    // an id with 400.
    Answer(backend, Post("/v1/store/purchase", {{"account", "x'; DROP TABLE transactions; --"}, {"product_id", "corvane.coins.small"}}),
           400);
    // No account at all is refused in the same way, not answered with an empty list.
    Answer(backend, Get("/v1/store/pending"), 400);
    EXPECT_EQ(backend.StoreTransactionCount("pending"), 0);
}

TEST(StoreStateTest, KeyAndTransactionsSurviveARestartInTheStateDirectory) {
    const auto dir = TestSupport::MakeTempDir("store-state");
    std::string key, id, error;
    {
        Backend::ServiceBackend b;
        ASSERT_TRUE(b.Open(dir, Backend::Scenario::EverythingAnswers(), error)) << error;
        key = b.StorePublicKey();
        // The block ends here so that the first backend is destroyed, and its files released,
        // before the second opens the same directory.
        id = Buy(b)["transactions"][0]["id"];
    }
    struct stat st {};
    ASSERT_EQ(stat((dir / "store-signing-key").c_str(), &st), 0);
    // The mask drops the file type from st_mode and leaves the permissions: read and write for the
    // owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the private key is its owner's alone";
    Backend::ServiceBackend b;
    ASSERT_TRUE(b.Open(dir, Backend::Scenario::EverythingAnswers(), error)) << error;
    // The same key after the restart means that receipts delivered before it still verify.
    EXPECT_EQ(b.StorePublicKey(), key);
    EXPECT_EQ(key.size(), 64u);
    // Confirms with the second backend what the first one sold, which works only if the
    // transaction was read back from disk.
    Answer(b, Post("/v1/store/confirm", {{"account", "player-1"}, {"transaction_id", id}}));
    // The table as others read it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "store.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // cid is a column's position in the table, so this gives the columns in declared order; the
    // check below fails if one is renamed, added or moved.
    sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('transactions') ORDER BY cid", -1, &s, nullptr);
    std::vector<std::string> columns;
    while (sqlite3_step(s) == SQLITE_ROW) columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    // Finalized before s is used for the next statement, as sqlite3_close refuses to close a
    // database that still has open statements.
    sqlite3_finalize(s);
    EXPECT_EQ(columns, (std::vector<std::string>{"id", "product_id", "state", "created_at", "confirmed_at"}));
    // Looks at the stored row itself, so the confirmation is shown to be on disk and not just in
    // the backend's answer.
    sqlite3_prepare_v2(db, "SELECT state, confirmed_at IS NOT NULL FROM transactions WHERE id = ?", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "confirmed");
    EXPECT_EQ(sqlite3_column_int(s, 1), 1);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST(StoreStateTest, DamagedSigningKeyIsRefusedNamingTheFile) {
    const auto dir = TestSupport::MakeTempDir("store-key");
    {
        // The block closes the stream, so the damaged text is on disk before Open reads it.
        std::ofstream out(dir / "store-signing-key");
        out << "not a key\n";
    }
    Backend::ServiceBackend b;
    std::string error;
    // Open has to fail here. Carrying on with a new key would leave receipts signed with the old
    // one unverifiable, so the error names the file for someone to look at.
    EXPECT_FALSE(b.Open(dir, Backend::Scenario::EverythingAnswers(), error));
    EXPECT_NE(error.find("store-signing-key"), std::string::npos) << error;
}

}  // namespace
