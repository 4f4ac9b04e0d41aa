// The content assets of the screens: the challenge sequence, the collection's items and its pages.
// The shipped files are checked for what the game promises (enough challenges over every car size,
// an icon for every item a level rewards, pages that hold every item), and the loaders refuse what
// would break the game, naming the file and the field.
#include "app/Art/SpriteArt.h"
#include "app/Domain/ChallengeConfig.h"
#include "app/Domain/ItemsConfig.h"
#include "board/LevelConfig.h"
#include "engine/Render/DrawList2D.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>

using namespace Game::Domain;

namespace {

// The loop walks ids 0 to Count() - 1, so the shipped challenges must answer to unbroken ids. A
// failed load stops the test here with the loader's own error text, before config is used.
TEST(ChallengeConfigTest, ShipsFiveChallengesOfThreeTiersOrMoreOverEveryCarSize) {
    Engine::LoadError error;
    const auto config = ChallengeConfig::Load(&error);
    ASSERT_TRUE(config) << error.Text();
    EXPECT_GE(config->Count(), 5);
    // Gathers the required car types of all challenges together. The comparison below is exact:
    // each of 0, 1 and 2 must be asked for at least once, and a type outside them fails too.
    std::set<int> sizes;
    for (int id = 0; id < config->Count(); ++id) {
        const auto data = config->Find(id);
        ASSERT_TRUE(data);
        EXPECT_GE(data->Rewards.size(), 3u) << id;
        for (const int type : data->ItemRequireType) sizes.insert(type);
    }
    EXPECT_EQ(sizes, (std::set<int>{0, 1, 2}));
    // The loop visited Count() ids, so a larger dictionary would hold entries that it never
    // checked.
    EXPECT_EQ(static_cast<int>(config->_challengeDict.size()), config->Count()) << "no challenge after a gap";
}

TEST(ChallengeConfigTest, EveryItemALevelRewardsHasAnIconAndAPageSlot) {
    const auto items = ItemsConfig::Load();
    const auto pages = CollectionConfig::Load();
    ASSERT_TRUE(items && pages);
    Engine::ImageRegistry registry;
    // The registry starts as a fresh local object, so the sprites must be registered before the
    // icon lookups below.
    Art::RegisterAll(registry);
    // A set, because several levels may reward the same item and one check per id is enough.
    std::set<int> rewarded;
    for (int level = 0; level < LevelConfig::CountShippedLevels(); ++level) {
        const auto config = LevelConfig::Load(LevelConfig::PathForLevelIndex(level));
        ASSERT_TRUE(config) << level;
        rewarded.insert(config->ItemRewards.begin(), config->ItemRewards.end());
    }
    // Adds the item table's own ids, so an entry that no level rewards still needs an icon and a
    // page.
    for (const auto& [id, item] : items->_itemDict) rewarded.insert(id);
    for (const int id : rewarded) {
        const ItemData* item = items->GetItemData(id);
        // Must be an ASSERT: the next line reads through the pointer.
        ASSERT_TRUE(item) << "item " << id << " has no entry";
        EXPECT_TRUE(registry.Find(item->Icon)) << item->Icon;
        // Page 0 is a valid answer; a negative one means that no page holds the item.
        EXPECT_GE(pages->PageOf(id), 0) << "item " << id << " has no page";
    }
    for (const auto& [page, data] : pages->_collectionDict) EXPECT_TRUE(registry.Find(data.backgroud)) << data.backgroud;
}

struct RefusedCase {
    const char* Json;
    const char* Field;  // named in the message
};
class RefusedChallengeTest : public ::testing::TestWithParam<RefusedCase> {};

// Parsing happens inside the try, but only DataAssetError is caught: a typing slip in a case's
// JSON throws another type and fails the test instead of passing as a refusal.
TEST_P(RefusedChallengeTest, IsRefusedWithTheField) {
    try {
        ChallengeConfig::FromJson(nlohmann::json::parse(GetParam().Json), "ChallengeConfig.json");
        FAIL() << "accepted";
    } catch (const AssetJson::DataAssetError& e) {
        // Joins the problems, so the field may be named in any of them, and a mismatch prints the
        // whole list.
        std::string all;
        for (const std::string& p : e.Problems()) all += p + "\n";
        EXPECT_NE(all.find(GetParam().Field), std::string::npos) << all;
    }
}

// Wraps the body as the single entry challenge_0 by joining adjacent literals, so the argument
// must be string literals, not a variable.
#define CHALLENGE(body) "{\"_challengeDict\": [{\"Key\": \"challenge_0\", \"Value\": {" body "}}]}"
// A reward list shared by the cases that break some other field. The key is spelled RewardTye here
// and in the expected message, so both must change together.
#define TIERS "\"Rewards\": [{\"Icon\": \"icon_gold\", \"RewardTye\": 0, \"Value\": 10}]"
// Each case names the field it breaks, down to the element where there is one: type 7 at index 0
// must be reported as ItemRequireType[0]. Zero and -3 cover both the edge and the inside of the
// refused ValueRequire range.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChallengeTest,
    ::testing::Values(RefusedCase{CHALLENGE("\"ItemRequireType\": [0], \"ValueRequire\": 0, " TIERS), "ValueRequire"},
                      RefusedCase{CHALLENGE("\"ItemRequireType\": [0], \"ValueRequire\": -3, " TIERS), "ValueRequire"},
                      RefusedCase{CHALLENGE("\"ItemRequireType\": [0], \"ValueRequire\": 5, \"Rewards\": []"), "Rewards"},
                      RefusedCase{CHALLENGE("\"ItemRequireType\": [7], \"ValueRequire\": 5, " TIERS), "ItemRequireType[0]"},
                      RefusedCase{CHALLENGE("\"ItemRequireType\": [0], \"ValueRequire\": 5, \"Rewards\": [{\"RewardTye\": 0, "
                                            "\"Value\": -50}]"),
                                  "Rewards[0].Value"},
                      RefusedCase{CHALLENGE("\"ItemRequireType\": [0], \"ValueRequire\": 5, \"Rewards\": [{\"RewardTye\": 9, "
                                            "\"Value\": 5}]"),
                                  "RewardTye"},
                      RefusedCase{"{\"_challengeDict\": 3}", "_challengeDict"}));

// Equal pages let an item's place follow from its id: with 6 slots, item 7 is on page 1, slot 1.
// The cases are a first key of 1, pages of 6 and 4 slots, a page of 0 slots, and no pages.
TEST(CollectionConfigTest, PagesMustRunFromZeroWithTheSameSlots) {
    for (const char* json : {R"({"_collectionDict": [{"Key": 1, "Value": {"backgroud": "a", "Slots": 6}}]})",
                             R"({"_collectionDict": [{"Key": 0, "Value": {"backgroud": "a", "Slots": 6}},
                                                     {"Key": 1, "Value": {"backgroud": "b", "Slots": 4}}]})",
                             R"({"_collectionDict": [{"Key": 0, "Value": {"backgroud": "a", "Slots": 0}}]})",
                             R"({"_collectionDict": []})"}) {
        // Only the exception's type is checked here, not the field it names.
        EXPECT_THROW(CollectionConfig::FromJson(nlohmann::json::parse(json), "CollectionConfig.json"),
                     AssetJson::DataAssetError)
            << json;
    }
    EXPECT_THROW(ItemsConfig::FromJson(nlohmann::json::parse(R"({"_itemDict": [{"Key": 0, "Value": {"Icon": ""}}]})"),
                                       "ItemsConfig.json"),
                 AssetJson::DataAssetError);
}

}  // namespace
