// The shop against the backend's store in process: each purchase is granted once by the purchase
// service (a double press, two shops, a shop closed before the store answered), the store's
// outcomes (declined, cancelled, pending, badly signed, delivered twice), redelivery at start,
// restoration of a non-consumable and the free pack with and without an advert.
#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "app/Screens/GameScreenTemplates.h"
#include "app/Screens/PopupManager.h"
#include "app/Screens/UiTemplates.h"
#include "app/Shop/IAPCanvas.h"
#include "app/Shop/IAPManager.h"
#include "app/Shop/IAPManagerInitModule.h"
#include "app/Shop/IAPStoreListener.h"
#include "app/Shop/ItemRewardView.h"
#include "app/Shop/PaymentSheet.h"
#include "app/Shop/PopupShop.h"
#include "app/Shop/ShopConfig.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "tests/support/HeadlessWorld.h"

#include <fstream>
#include "backend/ServiceBackend.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Storage.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"
#include "engine/World.h"
#include "monetization/AppOpenAdController.h"
#include "monetization/FirebaseManager.h"
#include "monetization/MAXManager.h"
#include "support/InProcessTransport.h"
#include "services/SoundManager.h"
#include "support/BackendRequests.h"
#include "support/HeadlessWorld.h"
#include "tools/corvane-sim/SimAdClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

using Game::Domain::GameModel;
using Pemmel::GUI::PopupManager;
using Pemmel::GUI::PopupShop;

namespace {

using TestSupport::ScenarioOf;

// Runs the real game manager, purchase service and shop screens against a backend in the same
// process. Answers arrive as frames run, so tests act, let frames pass until the work is done, and
// then compare the model with the store's own records.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetStderrEnabled(false);
        Engine::Storage::SetDataDirectory(_dir);
        // Settings are read again after the directory has changed, so that values from an earlier
        // test or from the real data directory are not carried over.
        Engine::Settings::Reload();
        // The queue is shared by the whole process. Callbacks left in it by an earlier test would
        // otherwise run against this test's objects.
        Engine::MainThreadQueue::Shared().Clear();
        backend = std::make_shared<Backend::ServiceBackend>();
        std::string error;
        ASSERT_TRUE(backend->OpenInMemory(Backend::Scenario::EverythingAnswers(), error)) << error;
        transport = std::make_shared<Platform::InProcessTransport>(backend);
        Platform::Services::SetTransport(transport);
        // Receipts are checked against this key. It has to come from this test's backend, or even
        // good purchases would be refused as badly signed.
        Engine::Settings::SetString(IAPManager::StoreKeySetting, backend->StorePublicKey());

        Engine::World& world = hw.World();
        managerObject = world.CreateGameObject("GameManager");
        // The object stays inactive until the model is in place, so the manager wakes with the
        // model given here.
        managerObject->SetActive(false);
        game = managerObject->AddComponent<GameManager>();
        game->SetGameModel(GameModel::Load(game->GameConfig()));
        managerObject->SetActive(true);
        world.CreateGameObject("SoundManager")->AddComponent<SoundManager>();
        Pemmel::GUI::UiTemplates::CreateUiRoot(world);
        Pemmel::GUI::GameScreenTemplates::Register(world);
        // Tests compare against this starting balance, so they do not depend on how much gold a
        // new save begins with.
        gold0 = Model().GetGold();
    }
    // Transport, queue, data directory, settings and log switch are process-wide, so each is put
    // back for the next test. The directory is reset before the settings are reloaded, as
    // otherwise they would be read from this test's directory again.
    void TearDown() override {
        Platform::Services::SetTransport(nullptr);
        Engine::MainThreadQueue::Shared().Clear();
        Engine::Storage::SetDataDirectory({});
        Engine::Settings::Reload();
        Engine::Log::SetStderrEnabled(true);
    }

    // Start-up's purchase step, run until the store has answered.
    void StartStore() {
        // Waits twice, because the service can count as initialised while requests, such as
        // redelivered purchases, are still out. Tests that compare gold need those finished too.
        auto* module = managerObject->AddComponent<IAPManagerInitModule>();
        module->Init(*managerObject);
        Until([] { return IAPManager::Instance() && IAPManager::Instance()->isInititalized; });
        Until([] { return IAPManager::OutstandingWork() == 0; });
    }
    void Until(const std::function<bool()>& done, int frames = 600) {
        // The condition is tested before each frame, so one that already holds costs no frames.
        // After 600 frames the wait gives up.
        for (int i = 0; i < frames && !done(); ++i) hw.Frame();
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but
        // carries on with its next line.
        ASSERT_TRUE(done());
    }
    void Settle() {
        // Both conditions are needed: no request may be outstanding, and the service must no
        // longer be busy with a purchase or restoration.
        Until([] { return IAPManager::OutstandingWork() == 0 && !IAPManager::IsBusy(); });
    }
    PopupShop* OpenShop() {
        PopupShop* shop = PopupManager::Instance()->Open<PopupShop>("PopupShop");
        hw.Frame();  // the shop sets its panels up when it first runs
        return shop;
    }
    static Engine::Button* Find(Engine::GameObject& root, const std::string& name) {
        // Buttons that are hidden, or sit under a hidden parent, are passed over. A pack taken off
        // sale therefore counts as not found, just as a player could not press it.
        for (Engine::Button* b : root.GetComponentsInChildren<Engine::Button>())
            if (b->GetGameObject().Name() == name && b->GetGameObject().ActiveInHierarchy()) return b;
        return nullptr;
    }
    void Press(Engine::GameObject& root, const std::string& name) {
        Engine::Button* button = Find(root, name);
        ASSERT_TRUE(button) << "no visible button " << name;
        button->Click();
    }
    // The sheet sits on the purchase service's overlay and not in the shop, so it can be answered
    // whether or not a shop is open.
    PaymentSheet* Sheet() { return IAPManager::Overlay()->GetGameObject().GetComponent<PaymentSheet>(); }
    // Buy in the payment sheet and wait for the store.
    void AnswerSheet(bool buy) {
        // Checked first, so that a press which opened no sheet is reported here and not as a
        // missing "Buy" button.
        ASSERT_TRUE(Sheet()->IsShown());
        Press(IAPManager::Overlay()->GetGameObject(), buy ? "Buy" : "Cancel");
        Settle();
    }
    void Buy(PopupShop* shop, const char* pack = "Buy_Small_Coins_Pack") {
        ASSERT_TRUE(shop);
        Press(shop->GetGameObject(), pack);
        AnswerSheet(true);
    }
    ItemPanelScript* Panel(PopupShop* shop, ProductKeyType key) {
        // Hidden panels are found as well, which lets tests assert that a pack is off sale. Null
        // means that the shop has no living panel for the key.
        for (auto& ref : shop->_itemIAPs)
            if (ItemPanelScript* p = ref.Get(); p && p->item == key) return p;
        return nullptr;
    }
    GameModel& Model() { return *game->GameModel(); }
    std::string LoadingText() { return IAPManager::Overlay()->LoadingText(); }
    // The rewards of a pack from the shop's configuration.
    static float GoldOf(ProductKeyType key) {
        // Adds up the rewards of kind 0 only, as a pack may also hold power-ups. Reading the
        // configuration keeps the tests right when the amounts change.
        float gold = 0.f;
        for (const auto& r : ShopConfig::Load()->Get(key)->Rewards)
            if (r.RewardTye == 0) gold += r.Value;
        return gold;
    }

    const std::filesystem::path _dir = TestSupport::MakeTempDir("shop");
    TestSupport::HeadlessWorld hw;
    std::shared_ptr<Backend::ServiceBackend> backend;
    std::shared_ptr<Platform::InProcessTransport> transport;
    Engine::GameObject* managerObject = nullptr;
    GameManager* game = nullptr;
    float gold0 = 0.f;
};

// Goes through every key, the free pack included. The panel's activity and its buy button are
// checked separately, because a visible panel without a working button would sell nothing.
TEST_F(ShopTest, ShopShowsEveryPackTheStoreSellsWithItsPriceAndTheFreePack) {
    StartStore();
    PopupShop* shop = OpenShop();
    ASSERT_TRUE(shop);
    for (int k = 0; k < ProductKeyCount; ++k) {
        ItemPanelScript* panel = Panel(shop, static_cast<ProductKeyType>(k));
        ASSERT_TRUE(panel) << k;
        EXPECT_TRUE(panel->GetGameObject().ActiveSelf()) << ProductKeyName(panel->item);
        EXPECT_TRUE(Find(shop->GetGameObject(), ItemPanelScript::BuyButtonName(panel->item)));
    }
    EXPECT_EQ(Panel(shop, ProductKeyType::Small_Coins_Pack)->priceText->GetText(), "(0.99 USD)");
    EXPECT_EQ(Panel(shop, ProductKeyType::Small_Coins_Pack)->nameText->GetText(), "Small Coins");
    EXPECT_EQ(Panel(shop, ProductKeyType::Watch_Ads_Golds)->priceText->GetText(), "FREE");
    // The starter pack's four rewards, its power-ups with the bonus mark.
    EXPECT_EQ(Panel(shop, ProductKeyType::Starter_Pack)->GetGameObject().GetComponentsInChildren<ItemRewardView>().size(), 4u);
}

TEST_F(ShopTest, ShopWithoutAStoreShowsOnlyTheFreePackAndBuyingSaysTheNetworkFailed) {
    // Cut off before Init, so the very first query fails. StartStore cannot be used here, as it
    // waits for an answer that does not come.
    transport->SetReachable(false);
    auto* module = managerObject->AddComponent<IAPManagerInitModule>();
    module->Init(*managerObject);
    hw.Frames(5);
    PopupShop* shop = OpenShop();
    EXPECT_FALSE(Panel(shop, ProductKeyType::Small_Coins_Pack)->GetGameObject().ActiveSelf());
    EXPECT_TRUE(Panel(shop, ProductKeyType::Watch_Ads_Golds)->GetGameObject().ActiveSelf());
    EXPECT_TRUE(shop->_storeUnavailable->ActiveSelf());
    IAPManager::BuyProduct(ProductKeyType::Small_Coins_Pack);
    EXPECT_EQ(IAPManager::Overlay()->MessageText(), "Network error. Please try again later");
    IAPManager::RestorePurchases();
    EXPECT_EQ(IAPManager::Overlay()->MessageText(), "Network error. Please try again later");
    // The store is asked again: once it answers, the open shop shows its packs.
    transport->SetReachable(true);
    // This press works as a new attempt to reach the store. It must bring the packs into the shop
    // that is already open and must not buy anything, which the unchanged gold at the end
    // confirms.
    IAPManager::BuyProduct(ProductKeyType::Small_Coins_Pack);
    Until([] { return IAPManager::Instance()->isInititalized; });
    EXPECT_TRUE(Panel(shop, ProductKeyType::Small_Coins_Pack)->GetGameObject().ActiveSelf());
    EXPECT_FALSE(shop->_storeUnavailable->ActiveSelf());
    EXPECT_EQ(Model().GetGold(), gold0);
}

// The second press arrives while the sheet is still asking, so it must not queue another purchase.
// One answer then gives one grant, one saved transaction and one confirmation.
TEST_F(ShopTest, DoublePressBuysOnceAndAConsumableCanBeBoughtAgain) {
    StartStore();
    PopupShop* shop = OpenShop();
    Press(shop->GetGameObject(), "Buy_Small_Coins_Pack");
    Press(shop->GetGameObject(), "Buy_Small_Coins_Pack");  // the sheet is already asking
    EXPECT_TRUE(Morrow::Admob::AppOpenAdController::IsPurchaseInFlight()) << "no app-open advert over the sheet";
    AnswerSheet(true);
    // The flag has to be cleared once the purchase is over, or app-open adverts would stay
    // blocked.
    EXPECT_FALSE(Morrow::Admob::AppOpenAdController::IsPurchaseInFlight());
    EXPECT_EQ(Model().GetGold(), gold0 + 500.f);
    EXPECT_EQ(Model().GameData().Transactions.size(), 1u);
    EXPECT_EQ(backend->StoreTransactionCount("confirmed"), 1);
    EXPECT_EQ(LoadingText(), "Payment complete!");
    ItemPanelScript* panel = Panel(shop, ProductKeyType::Small_Coins_Pack);
    EXPECT_TRUE(panel->GetGameObject().ActiveSelf()) << "a consumable stays on sale";
    EXPECT_TRUE(panel->purchasedText->GetGameObject().ActiveSelf());

    // Buying the same pack again in the same shop shows that the guard against a double press does
    // not block a later, separate purchase of a consumable.
    Buy(shop);
    EXPECT_EQ(Model().GetGold(), gold0 + 1000.f);
    EXPECT_EQ(backend->StoreTransactionCount("confirmed"), 2);
    // What the save holds on disk.
    const auto reloaded = GameModel::Load(game->GameConfig());
    // A model loaded anew from disk holds the gold and the transaction ids, so a restart knows
    // what has been granted already.
    EXPECT_EQ(reloaded->GetGold(), gold0 + 1000.f);
    EXPECT_EQ(reloaded->GameData().Transactions, Model().GameData().Transactions);
}

// Both shops hear of the purchase and mark the pack as bought, but the grant belongs to the
// service. If each shop granted it, the gold would rise by twice the pack.
TEST_F(ShopTest, TwoOpenShopsGrantAPurchaseOnceAndBothShowIt) {
    StartStore();
    PopupShop* first = OpenShop();
    PopupShop* second = OpenShop();
    ASSERT_NE(first, second);
    Buy(second, "Buy_Mid_Coins_Pack");
    EXPECT_EQ(Model().GetGold(), gold0 + GoldOf(ProductKeyType::Mid_Coins_Pack));
    EXPECT_TRUE(Panel(first, ProductKeyType::Mid_Coins_Pack)->purchasedText->GetGameObject().ActiveSelf());
    EXPECT_TRUE(Panel(second, ProductKeyType::Mid_Coins_Pack)->purchasedText->GetGameObject().ActiveSelf());
}

TEST_F(ShopTest, PurchaseThatCompletesAfterTheShopClosedIsStillGranted) {
    StartStore();
    // The delay is set after start-up, so that only the purchase is slow and there is time to
    // close the shop.
    backend->SetScenario(ScenarioOf(R"({"endpoints": {"store": {"latency_ms": 500}}})"));
    PopupShop* shop = OpenShop();
    Press(shop->GetGameObject(), "Buy_Prime_Pack");
    Press(IAPManager::Overlay()->GetGameObject(), "Buy");
    hw.Frame();
    EXPECT_TRUE(IAPManager::IsBusy());
    // Closed while the store's answer is still out. The grant must not depend on the panel whose
    // button was pressed.
    shop->OnCloseBtnClick();
    Settle();
    const auto& rewards = ShopConfig::Load()->Get(ProductKeyType::Prime_Pack)->Rewards;
    EXPECT_EQ(Model().GetGold(), gold0 + rewards[0].Value);
    // The power-ups are compared with the reward alone, without a starting value. This holds only
    // as long as a new save begins with none of them.
    EXPECT_EQ(Model().GameData().Sort.Value, rewards[1].Value) << "every reward of the pack, in one write";
    EXPECT_EQ(Model().GameData().Shuffle.Value, rewards[2].Value);
    EXPECT_EQ(Model().GameData().Helicopter.Value, rewards[3].Value);
    EXPECT_EQ(backend->StoreTransactionCount("confirmed"), 1);
}

// What the store does with one purchase, and the grant, transaction state and overlay text that
// must follow from it.
struct OutcomeCase {
    const char* Name;
    const char* Outcome;
    int GoldTimes;          // how often the pack's gold is granted
    const char* State;      // the store's transaction afterwards
    const char* Loading;    // the overlay's last text
};

class ShopOutcomeTest : public ShopTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Whatever the outcome, the store ends with exactly one transaction in the expected state. Gold
// and saved transactions must agree: both grow by one purchase or neither does.
TEST_P(ShopOutcomeTest, GrantsOnlyWhatTheStoreSoldWithAReceiptThatVerifies) {
    const OutcomeCase& c = GetParam();
    // For "declined" the pieces join to {"store": {"outcome": "declined"}}. The scenario is set
    // before start-up and applies to the purchase that follows.
    backend->SetScenario(ScenarioOf(std::string(R"({"store": {"outcome": ")") + c.Outcome + "\"}}"));
    StartStore();
    Buy(OpenShop());
    // A purchase delivered twice still counts once, 500 and not 1000, because the second delivery
    // carries a transaction that the save already holds.
    EXPECT_EQ(Model().GetGold(), gold0 + 500.f * static_cast<float>(c.GoldTimes));
    EXPECT_EQ(Model().GameData().Transactions.size(), static_cast<size_t>(c.GoldTimes));
    EXPECT_EQ(backend->StoreTransactionCount(c.State), 1);
    EXPECT_EQ(LoadingText(), c.Loading);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShopOutcomeTest,
    ::testing::Values(OutcomeCase{"Complete", "complete", 1, "confirmed", "Payment complete!"},
                      OutcomeCase{"DeliveredTwice", "duplicate", 1, "confirmed", "Payment complete!"},
                      OutcomeCase{"Declined", "declined", 0, "failed", "Payment failed!"},
                      OutcomeCase{"CancelledAtTheStore", "cancelled", 0, "cancelled", "Payment failed!"},
                      // Not confirmed: the store keeps it, and it is refused again next time.
                      OutcomeCase{"BadSignature", "bad_signature", 0, "pending", "Payment failed!"},
                      OutcomeCase{"LeftPending", "pending", 0, "pending", "Payment in progress.."}),
    [](const ::testing::TestParamInfo<OutcomeCase>& c) { return std::string(c.param.Name); });

TEST_F(ShopTest, CancelInThePaymentSheetBuysNothing) {
    StartStore();
    PopupShop* shop = OpenShop();
    Press(shop->GetGameObject(), "Buy_Small_Coins_Pack");
    // The sheet shows the product name and price to the player before anything is charged.
    EXPECT_EQ(Sheet()->_question->GetText(), "Buy Small Coins for $0.99?");
    AnswerSheet(false);
    EXPECT_EQ(Model().GetGold(), gold0);
    EXPECT_EQ(LoadingText(), "Payment failed!");
    // Neither an open nor a completed purchase may be left with the store, since a pending one
    // would be delivered at the next start.
    EXPECT_EQ(backend->StoreTransactionCount("pending") + backend->StoreTransactionCount("confirmed"), 0);
}

TEST_F(ShopTest, StartDeliversPendingPurchasesAgainAndConfirmsThoseTheSaveHoldsWithoutASecondGrant) {
    // Two purchases an earlier run left with the store: one granted before the crash, one not.
    const std::string account = [] {
        // Called for its effect and not for its result: the next line reads the account id from
        // the settings. The purchases below must use the same account as the game, or the store
        // would not deliver them to it.
        Morrow::Firebase::FirebaseManager::UserID();
        return Engine::Settings::GetString("IdGuid");
    }();
    // Bought through the game's own session, as the earlier run did.
    auto purchase = [&] {
        // Sent straight to the store and past the purchase service, so the transaction stays
        // unconfirmed as if the game had stopped right after buying.
        Platform::HttpRequest r;
        r.Method = "POST";
        r.Path = "/v1/store/purchase";
        r.Body = nlohmann::json{{"account", account}, {"product_id", "corvane.coins.small"}}.dump();
        std::string id;
        // The answer comes in a later frame and writes to a local variable, so the wait below has
        // to see it filled before the function returns.
        Platform::Services::Send(r, [&id](const Platform::HttpResult& res) {
            id = nlohmann::json::parse(res.Body)["transactions"][0]["id"].get<std::string>();
        });
        Until([&id] { return !id.empty(); });
        return id;
    };
    // The two are bought in this order, and the check at the end relies on it.
    const std::string granted = purchase(), notGranted = purchase();
    // Records the first purchase in the save without confirming it, which is the state left by a
    // crash between granting and confirming.
    ASSERT_EQ(Model().GrantPurchase(granted, ShopConfig::Load()->Get(ProductKeyType::Small_Coins_Pack)->Rewards),
              GameModel::GrantResult::Granted);
    StartStore();
    Until([this] { return backend->StoreTransactionCount("confirmed") == 2; });
    // The direct grant gives 500 and the redelivered second purchase another 500. A repeated grant
    // of the first would make it 1500.
    EXPECT_EQ(Model().GetGold(), gold0 + 1000.f) << "the one granted before is not granted again";
    // Each id appears once, and the one granted first comes first. Both are confirmed with the
    // store although only one was granted in this step.
    EXPECT_EQ(Model().GameData().Transactions, (std::vector<std::string>{granted, notGranted}));
}

// Init is called twice before the store has answered and once after it. None of the calls may add
// a second listener, a second overlay or a second "ready" notice.
TEST_F(ShopTest, SecondInitWhileTheFirstIsPendingRegistersNothingTwice) {
    auto* module = managerObject->AddComponent<IAPManagerInitModule>();
    int ready = 0;
    // The event is static and the handler refers to a local counter, so the handler is removed by
    // its id before the test ends.
    const int id = IAPManager::OnPurchaseModuleInitted.Add([&ready] { ++ready; });
    module->Init(*managerObject);
    module->Init(*managerObject);
    Until([] { return IAPManager::Instance()->isInititalized && IAPManager::OutstandingWork() == 0; });
    module->Init(*managerObject);
    hw.Frames(10);
    IAPManager::OnPurchaseModuleInitted.Remove(id);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(managerObject->GetComponentsInChildren<IAPStoreListener>().size(), 1u);
    // Eight products, matching the shipped store file. A repeated registration would show up here
    // as more.
    EXPECT_EQ(managerObject->GetComponent<IAPStoreListener>()->items.size(), 8u);
    EXPECT_EQ(hw.World().FindObjectsOfType<IAPCanvas>().size(), 1u);
}

// A non-consumable belongs to the account, so the store can give it back after the save is gone.
// The transaction ids in the save keep a second restoration from paying again.
TEST_F(ShopTest, RestoreGivesBackANonConsumableOnceAfterTheSaveWasLost) {
    StartStore();
    PopupShop* shop = OpenShop();
    Buy(shop, "Buy_Starter_Pack");
    const float starterGold = GoldOf(ProductKeyType::Starter_Pack);
    EXPECT_EQ(Model().GetGold(), gold0 + starterGold);
    EXPECT_FALSE(Panel(shop, ProductKeyType::Starter_Pack)->GetGameObject().ActiveSelf()) << "owned: no longer on sale";
    EXPECT_TRUE(IAPManager::IsNonConsumable(ProductKeyType::Starter_Pack));

    // The save is lost; the store still knows the player owns the pack.
    Model().GameData().Gold.Value = gold0;
    // The ids have to go along with the gold. If they stayed, the restored purchase would be taken
    // as already granted and nothing would come back.
    Model().GameData().Transactions.clear();
    Model().SaveGame();
    Press(shop->GetGameObject(), "Restore");
    Settle();
    EXPECT_EQ(LoadingText(), "Restoration completed!");
    EXPECT_EQ(Model().GetGold(), gold0 + starterGold);
    // This time the save holds the transaction, so the same answer from the store must change
    // nothing.
    IAPManager::RestorePurchases();
    Settle();
    EXPECT_EQ(Model().GetGold(), gold0 + starterGold) << "a second restoration grants nothing";
    // It cannot be bought twice.
    IAPManager::BuyProduct(ProductKeyType::Starter_Pack);
    // The sheet still appears for an owned pack and is answered with "Buy", yet no gold is added
    // and the store still has a single confirmed transaction.
    AnswerSheet(true);
    EXPECT_EQ(Model().GetGold(), gold0 + starterGold);
    EXPECT_EQ(backend->StoreTransactionCount("confirmed"), 1);
}

// One way through the free pack: whether an advert manager exists, how its advert ends, and
// whether the shop is still open by then.
struct FreePackCase {
    const char* Name;
    bool AdManager;
    SimAdClient::Outcome Ads;
    // The shop is closed after the press and before the advert ends, so the reward must not rely
    // on the shop.
    bool CloseShopFirst;
    float Gold;  // granted
    const char* Message;
};

class FreePackTest : public ShopTest, public ::testing::WithParamInterface<FreePackCase> {};

// The free pack skips the payment sheet. Without an advert manager it is given at once; with one,
// only an advert watched to its end pays.
TEST_P(FreePackTest, IsGrantedOnceTheAdvertPays) {
    const FreePackCase& c = GetParam();
    if (c.AdManager) {
        Engine::GameObject* ads = hw.World().CreateGameObject("MAXManager");
        // Kept inactive until the simulated client is set, so that the manager wakes with that
        // client. The frames that follow give it time to have an advert ready.
        ads->SetActive(false);
        ads->AddComponent<Morrow::MAX::MAXManager>()->SetClient(std::make_shared<SimAdClient>(c.Ads));
        ads->SetActive(true);
        hw.Frames(3);
    }
    StartStore();
    PopupShop* shop = OpenShop();
    Press(shop->GetGameObject(), "Buy_Watch_Ads_Golds");
    if (c.CloseShopFirst) shop->OnCloseBtnClick();
    // Longer than a full advert, so the result has been settled in every case, including those
    // that show none.
    hw.Seconds(SimAdClient::ShowSeconds + 0.5);
    EXPECT_EQ(Model().GetGold(), gold0 + c.Gold);
    EXPECT_EQ(IAPManager::Overlay()->MessageText(), c.Message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreePackTest,
    ::testing::Values(FreePackCase{"WithoutAnAdManagerAtOnce", false, SimAdClient::Outcome::Watch, false, 100.f, ""},
                      FreePackCase{"AfterTheAdvert", true, SimAdClient::Outcome::Watch, false, 100.f, ""},
                      FreePackCase{"AfterTheAdvertWithTheShopGone", true, SimAdClient::Outcome::Watch, true, 100.f, ""},
                      FreePackCase{"NoAdvertReady", true, SimAdClient::Outcome::None, false, 0.f, "Rewarded Video not ready"},
                      FreePackCase{"AdvertFailed", true, SimAdClient::Outcome::Fail, false, 0.f, ""}),
    [](const ::testing::TestParamInfo<FreePackCase>& c) { return std::string(c.param.Name); });

}  // namespace

namespace {

// A faulty configuration text together with the member that its error message has to point at.
struct ShopFileCase {
    const char* Name;
    bool Settings;       // IAPSettings, else ShopConfig
    const char* Text;
    const char* Member;  // what the message must name
};

class ShopFileTest : public ::testing::TestWithParam<ShopFileCase> {};

// The loaders refuse bad data by throwing. If nothing is thrown, the message stays empty and the
// search for the member fails, so a file accepted by mistake fails the test too.
TEST_P(ShopFileTest, BadFileIsRefusedNamingTheMember) {
    const ShopFileCase& c = GetParam();
    std::string message;
    try {
        const auto json = nlohmann::json::parse(c.Text);
        if (c.Settings) {
            IAPSettings::FromJson(json, "IAPSettings.json");
        } else {
            ShopConfig::FromJson(json, "ShopConfig.json");
        }
    } catch (const std::exception& e) {
        message = e.what();
    }
    EXPECT_NE(message.find(c.Member), std::string::npos) << "message: " << message;
}

// The expected paths include the index of the faulty entry. In PackTwice the first item gives the
// key as the number 2 and the second as "Small_Coins_Pack"; both mean the same pack, so the error
// must name storeItems[1].
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopFileTest,
    ::testing::Values(
        ShopFileCase{"NoItems", true, R"({})", "storeItems"},
        ShopFileCase{"IdWithSpaces", true, R"({"storeItems": [{"id": "a b", "productKeyType": 2, "productType": 0}]})",
                     "storeItems[0].id"},
        ShopFileCase{"FreePackInTheStore", true,
                     R"({"storeItems": [{"id": "a", "productKeyType": "Watch_Ads_Golds", "productType": 0}]})",
                     "storeItems[0].productKeyType"},
        ShopFileCase{"PackTwice", true,
                     R"({"storeItems": [{"id": "a", "productKeyType": 2, "productType": 0}, {"id": "b", "productKeyType": "Small_Coins_Pack", "productType": 0}]})",
                     "storeItems[1].productKeyType"},
        ShopFileCase{"UnknownType", true, R"({"storeItems": [{"id": "a", "productKeyType": 2, "productType": 5}]})",
                     "storeItems[0].productType"},
        ShopFileCase{"UnknownPack", false, R"({"_productIAP": [{"Key": "Gem_Pack", "Value": {}}]})", "_productIAP[0].Key"},
        ShopFileCase{"NoTitle", false, R"({"_productIAP": [{"Key": "Prime_Pack", "Value": {"Rewards": [{"RewardTye": 0, "Value": 5}]}}]})",
                     "_productIAP[0].Value.Title"},
        ShopFileCase{"NoReward", false, R"({"_productIAP": [{"Key": "Prime_Pack", "Value": {"Title": "P", "Rewards": []}}]})",
                     "_productIAP[0].Value.Rewards"},
        ShopFileCase{"RewardOfNoKind", false,
                     R"({"_productIAP": [{"Key": "Prime_Pack", "Value": {"Title": "P", "Rewards": [{"RewardTye": 7, "Value": 5}]}}]})",
                     "_productIAP[0].Value.Rewards[0].RewardTye"},
        ShopFileCase{"NegativeReward", false,
                     R"({"_productIAP": [{"Key": "Prime_Pack", "Value": {"Title": "P", "Rewards": [{"RewardTye": 0, "Value": -5}]}}]})",
                     "_productIAP[0].Value.Rewards[0].Value"}),
    [](const ::testing::TestParamInfo<ShopFileCase>& c) { return std::string(c.param.Name); });

// Every panel of the shop reads the configuration: a broken file is told once, not once a panel,
// and a later load (after the cache is cleared, as a new root does) reads the file again.
TEST(ShopFiles, ABrokenFileIsToldOnceAndReadAgainWhenTheCacheIsCleared) {
    const std::filesystem::path root = TestSupport::MakeTempDir("shop-root");
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before anything loads it.
    const auto write = [&](const std::string& text) { std::ofstream(root / "ShopConfig.json") << text; };
    write(R"({"_productIAP": [{"Key": "Gem_Pack", "Value": {}}]})");
    Engine::Resources::SetRoot(root);
    {
        Engine::LogCapture log;
        // Stands for many panels asking in turn. Every call has to fail, but only the first may
        // write to the log.
        for (int i = 0; i < 9; ++i) EXPECT_FALSE(ShopConfig::Load());
        int told = 0;
        // Each line that names the faulty member adds 1, so the total is the number of times the
        // error was logged.
        for (const auto& line : log.Lines()) told += line.Text.find("_productIAP[0].Key") != std::string::npos;
        EXPECT_EQ(told, 1);
        Engine::LoadError error;
        EXPECT_FALSE(ShopConfig::Load(&error));
        // Repeated lets a caller tell an old failure from a new one and stay quiet, while the text
        // still carries the full reason.
        EXPECT_TRUE(error.Repeated);
        EXPECT_NE(error.Text().find("_productIAP[0].Key"), std::string::npos) << "a repeat still says why";
    }
    write(R"({"_productIAP": [{"Key": "Prime_Pack", "Value": {"Title": "P", "Rewards": [{"RewardTye": 0, "Value": 5}]}}]})");
    // The failure is remembered along with loaded files. Without clearing the cache, the repaired
    // file would not be read.
    Engine::Resources::ClearCache();
    EXPECT_TRUE(ShopConfig::Load());
    // The root is put back before the directory is removed, so that later tests do not look for
    // resources in a place that is gone.
    Engine::Resources::SetRoot({});
    std::filesystem::remove_all(root);
}

// Checks the files that ship with the game and not test data. The store file lists eight packs,
// while the configuration must cover every key, including the free pack that the store refuses to
// list.
TEST(ShopFiles, ShippedFilesNameEveryStorePackOnceAndEveryPackHasRewards) {
    Engine::LoadError error;
    const auto settings = IAPSettings::Load(&error);
    ASSERT_TRUE(settings) << error.Text();
    const auto config = ShopConfig::Load(&error);
    ASSERT_TRUE(config) << error.Text();
    EXPECT_EQ(settings->storeItems.size(), 8u);
    for (int k = 0; k < ProductKeyCount; ++k) EXPECT_TRUE(config->Get(static_cast<ProductKeyType>(k))) << k;
}

}  // namespace

namespace {

class ShopRetryTest : public ShopTest {};

// Granting and confirming are separate steps. If the confirmation is lost, the player already has
// the gold and the store still has the purchase open, so only the confirmation may be repeated.
TEST_F(ShopRetryTest, ConfirmationThatFailsIsTriedAgainAndTheGrantIsNotRepeated) {
    StartStore();
    PopupShop* shop = OpenShop();
    Press(shop->GetGameObject(), "Buy_Small_Coins_Pack");
    // The store takes the purchase, then stops answering before the confirmation.
    Press(IAPManager::Overlay()->GetGameObject(), "Buy");
    transport->SetReachable(false);  // the purchase's answer is on its way; the confirmation is not
    // Waits for the grant to be recorded, which shows that gold does not wait for the
    // confirmation.
    Until([this] { return Model().GameData().Transactions.size() == 1; });
    hw.Seconds(1.0);
    // The grant is saved but the store has not heard of it. A restart at this point would have the
    // purchase delivered again.
    EXPECT_EQ(backend->StoreTransactionCount("pending"), 1);
    transport->SetReachable(true);
    // Covers the first two waits between attempts plus a second to spare, so the confirmation can
    // succeed even if the first retry was used up while the store was out of reach.
    hw.Seconds(IAPStoreListener::ConfirmRetrySeconds(1) + IAPStoreListener::ConfirmRetrySeconds(2) + 1.0);
    EXPECT_EQ(backend->StoreTransactionCount("confirmed"), 1);
    EXPECT_EQ(Model().GetGold(), gold0 + 500.f);
    EXPECT_EQ(IAPStoreListener::ConfirmRetrySeconds(10), 60.0);
}

}  // namespace
