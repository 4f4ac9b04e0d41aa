// A purchase survives the game being killed at each step of its settlement: with the fault hook
// CORVANE_CRASH_AT the game ends at once before the grant, after it, or after the store confirmed,
// and the next start leaves the save holding the pack's gold once, the store holding the
// transaction confirmed once and analytics the purchase's revenue once. Runs the game itself with
// the backend embedded in its data folder.
#include "support/GameRun.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using TestSupport::QueryInt;
using TestSupport::Ran;

Ran Game(const std::string& env, const std::filesystem::path& data, const std::string& play, const std::string& extra = "") {
    const auto out = data.parent_path() / "out.txt";
    const auto shot = data.parent_path() / "shot.png";
    const std::string cmd = env + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + TestSupport::ShellQuote(CORVANE_GAME_PATH) +
                            " --data-dir " + TestSupport::ShellQuote(data.string()) + " --level 3 --seed 1 --frames 30 --screenshot " +
                            TestSupport::ShellQuote(shot.string()) + " --play " + TestSupport::ShellQuote(play) + " " + extra;
    return TestSupport::RunLogged(cmd, out);
}

nlohmann::json Save(const std::filesystem::path& data) {
    return nlohmann::json::parse(TestSupport::ReadAll(data / "corvane-save.json"), nullptr, false);
}

class PurchaseCrashTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PurchaseCrashTest, RestartHoldsTheRewardsOnceAndTheStoreTheTransactionConfirmedOnce) {
    const auto dir = TestSupport::MakeTempDir(std::string("purchase-crash-") + GetParam());
    const auto data = dir / "data";
    const Ran first = Game("", data, "wait 0.5");
    if (first.Log.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(first.Exit, 0) << first.Log;
    const double gold0 = Save(data)["Gold"]["Value"].get<double>();

    const Ran crashed = Game(std::string("CORVANE_CRASH_AT=") + GetParam(), data, "ui Shop; ui Buy_Small_Coins_Pack; ui Buy; wait 3");
    EXPECT_EQ(crashed.Exit, 70) << "ended at the fault point\n" << crashed.Log;

    // Time for the held purchase reports to reach the backend after a launch advert.
    const Ran restarted = Game("", data, "wait 6");
    ASSERT_EQ(restarted.Exit, 0) << restarted.Log;
    const nlohmann::json save = Save(data);
    EXPECT_EQ(save["Gold"]["Value"].get<double>(), gold0 + 500.0);
    EXPECT_EQ(save["Transactions"].size(), 1u);
    const auto store = data / "services" / "store.sqlite";
    EXPECT_EQ(QueryInt(store, "SELECT COUNT(*) FROM transactions"), 1);
    EXPECT_EQ(QueryInt(store, "SELECT COUNT(*) FROM transactions WHERE state = 'confirmed' AND confirmed_at IS NOT NULL"), 1);
    // The purchase's revenue reached analytics and attribution once, whichever run reported it.
    const auto analytics = data / "services" / "analytics.sqlite";
    EXPECT_EQ(QueryInt(analytics, "SELECT COUNT(*) FROM events WHERE name = 'iap'"), 1) << restarted.Log;
    EXPECT_EQ(QueryInt(analytics, "SELECT COUNT(*) FROM events WHERE name = 'af_purchase'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Points, PurchaseCrashTest,
                         ::testing::Values("purchase-before-grant", "purchase-after-grant", "purchase-after-confirm"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             std::erase(name, '-');
                             return name;
                         });

TEST(PurchaseExitTest, NormalExitWaitsForThePurchaseStillOnItsWay) {
    const auto dir = TestSupport::MakeTempDir("purchase-exit");
    const auto data = dir / "data";
    const auto scenario = dir / "slow-store.json";
    {
        std::ofstream out(scenario);
        out << R"({"endpoints": {"store": {"latency_ms": 600}}})";
    }
    const Ran first = Game("", data, "wait 0.5");
    if (first.Log.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no GL context";
    const double gold0 = Save(data)["Gold"]["Value"].get<double>();
    // The script ends with the press: the answer and the confirmation come while the game exits.
    const Ran ran = Game("", data, "wait 2; ui Shop; ui Buy_Small_Coins_Pack; ui Buy; wait 0.1",
                         "--services-scenario " + TestSupport::ShellQuote(scenario.string()));
    ASSERT_EQ(ran.Exit, 0) << ran.Log;
    EXPECT_EQ(Save(data)["Gold"]["Value"].get<double>(), gold0 + 500.0);
    EXPECT_EQ(QueryInt(data / "services" / "store.sqlite", "SELECT COUNT(*) FROM transactions WHERE state = 'confirmed'"), 1);
}

}  // namespace
