// Building a level on the board: colour remapping, open slots, backgrounds and the passenger
// counter, retrying, which level asset a saved index plays, and levels that must not be built.
#include "board/BoardFixture.h"

#include "board/EnvController.h"
#include "engine/Ui/Text.h"
#include "services/PoolManager.h"

#include <map>
#include <set>

namespace {

using BoardTest::BoardFixture;
using BoardTest::LevelBuilder;

// Each test describes a level with LevelBuilder, hands it to the board through Build or
// StartLevel, lets game time run and then reads cars, line, slots, backgrounds and messages back
// from the board. A StartLevel that returns true has not finished the level yet, so the tests let
// some time pass, or wait for the ready event or for touch to come on, before they look.
// LevelSetup holds the single scenarios, while OpenSlots, SavedLevel and BrokenLevel each run one
// body over a table of cases. Tests that need a level the builder does not write copy its
// LevelConfig and change the copy.
class LevelSetup : public BoardFixture {};

// The new colours are not fixed in advance, so the test checks the relation between authored and
// shown colours: one to one for the three mapped colours, unchanged for yellow.
TEST_F(LevelSetup, EveryAuthoredColourOfTheMappingBecomesOneDistinctPaletteColour) {
    // A copy, so that the one-palette list below replaces nothing in the fixture's own Config.
    auto config = std::make_shared<GameConfig>(*Config);
    // One palette with as many colours as the mapping has keys: each of the three must be used
    // exactly once, whichever authored colour gets it.
    config->ComboColorDatas = {ComboColorData{{ColorType::Orange, ColorType::Pink, ColorType::Cyan}}};
    Manager->SetGameConfig(config);
    LevelBuilder level;
    level.Mapping({Red, Blue, Green})
        .Car(CarType::Slot4, Red, -3.f, -2.f)
        .Car(CarType::Slot4, Blue, 0.f, -2.f)
        .Car(CarType::Slot4, Green, 3.f, -2.f)
        .Car(CarType::Slot4, Red, -3.f, -6.f)
        .Car(CarType::Slot4, Yellow, 3.f, -6.f)
        .Line({Red, Blue, Green, Red, Yellow, Blue});
    Build(level);

    const std::vector<ColorType> authoredCars{Red, Blue, Green, Red, Yellow};
    const std::vector<ColorType> authoredLine{Red, Blue, Green, Red, Yellow, Blue};
    // Collects, for each authored colour, every colour it was given on the board. Red is entered
    // from cars 0 and 3 and from line places 0 and 3; if those four disagreed, its set would hold
    // more than one colour.
    std::map<ColorType, std::set<ColorType>> seen;
    for (std::size_t i = 0; i < authoredCars.size(); ++i)
        seen[authoredCars[i]].insert(Car(static_cast<int>(i)).GetColorType());
    const std::vector<CustomerController*> line = Line().Customers();
    // The loop below uses the place in the line as an index into authoredLine, so a longer line
    // must stop the test here.
    ASSERT_EQ(line.size(), authoredLine.size());
    for (std::size_t i = 0; i < line.size(); ++i) seen[authoredLine[i]].insert(line[i]->GetColorType());

    std::set<ColorType> used;
    // Yellow is left out because it has no entry in the mapping; it is checked on its own at the
    // end.
    for (const ColorType authored : {Red, Blue, Green}) {
        ASSERT_EQ(seen[authored].size(), 1u) << "one new colour per authored colour, cars and passengers alike";
        const ColorType now = *seen[authored].begin();
        EXPECT_TRUE(now == ColorType::Orange || now == ColorType::Pink || now == ColorType::Cyan) << ColorTypeName(now);
        used.insert(now);
    }
    // Two authored colours merged into one would still pass the checks in the loop, but would
    // leave fewer than three entries here.
    EXPECT_EQ(used.size(), 3u) << "the three authored colours stay apart";
    EXPECT_EQ(seen[Yellow], std::set<ColorType>{Yellow}) << "a colour that is not a key of the mapping keeps itself";
}

// The number of open slots a level asks for and the number that must be open on a row of seven.
struct SlotCase {
    int Unlocked;
    int ExpectedOpen;
};

class OpenSlots : public BoardFixture, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(OpenSlots, TheFirstUnlockedSlotsOfTheRowOpen) {
    Build(LevelBuilder().Unlocked(GetParam().Unlocked).Car(CarType::Slot4, Red, 0.f, -2.f).Line(Red, 4));
    ASSERT_EQ(Board().ParkingSlots().size(), 7u);
    // Checks position as well as number: with 4 unlocked, slots 0 to 3 must be open and 4 to 6
    // locked, so four open slots elsewhere in the row would fail.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Slot(i).IsUnlocked(), i < GetParam().ExpectedOpen) << "slot " << i;
    EXPECT_EQ(Board().HasSlotLock(), GetParam().ExpectedOpen < 7);
}

// An ordinary level, the whole row, where no lock may remain, and the smallest number a level may
// open.
INSTANTIATE_TEST_SUITE_P(Board, OpenSlots, ::testing::Values(SlotCase{4, 4}, SlotCase{7, 7}, SlotCase{1, 1}));

// The retry comes at an awkward moment: car 0 has two passengers aboard and car 1 is driving, so
// there are riders, a held slot and a moving car to clear away.
TEST_F(LevelSetup, RetryRebuildsCarsLineAndSlotsFromTheSameLevel) {
    Build(LevelBuilder()
              .Car(CarType::Slot4, Red, -2.f, -3.f)
              .Car(CarType::Slot6, Blue, 2.f, -3.f)
              .Line({Red, Red, Blue, Red, Red, Blue, Blue, Blue, Blue, Blue}));
    // Taken before the first tap, while the car still stands where the level put it.
    const Engine::Vector3 start = Car(0).GetTransform().Position();
    Tap(Car(0));
    // Two is as far as car 0 gets for now: the line begins red, red, blue, and the blue passenger
    // at the head holds back the other reds until a blue car has parked.
    ASSERT_TRUE(RunUntil([&] { return Car(0).GetGameObject().GetComponentsInChildren<CustomerController>().size() == 2; }));
    Tap(Car(1));
    Frames(10);  // Car 1 is still on its way out when the player gives up

    Board().ResetLevel();
    EXPECT_EQ(Board().CurPercentUnlock, 0.f);
    // Read after ResetLevel has returned, so the wait below needs a ready event raised later, by
    // the rebuilt level.
    const int ready = Events.ReadyCount;
    ASSERT_TRUE(RunUntil([&] { return Events.ReadyCount > ready; }, 5.0));
    Seconds(1.0);  // anything left over from the old board would show by now

    ASSERT_EQ(Board().Cars().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Car(i).Car_State(), CarController::CarState::Waiting) << i;
        EXPECT_FALSE(Car(i).IsMoving()) << i;
        // The car's own passenger list and the objects hanging below it are checked separately,
        // since clearing one does not clear the other.
        EXPECT_TRUE(Car(i).Customers().empty()) << i;
        EXPECT_TRUE(Car(i).GetGameObject().GetComponentsInChildren<CustomerController>(true).empty())
            << "nobody rides along from the last try";
    }
    EXPECT_EQ(Car(0).GetTransform().Position(), start);
    // All ten are back in the line, including those who had already boarded.
    EXPECT_EQ(Line().Count(), 10);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Slot(i).IsOccupied()) << i;
    EXPECT_TRUE(Board().CarsMovingToParkingSlot().empty());
}

// The board keeps one background object per type, so the pointer from the first build tells
// whether a later build used the same object again.
TEST_F(LevelSetup, SameBackgroundIsMadeOnceAndSwitchingHidesTheOthers) {
    LevelBuilder level;
    level.Car(CarType::Slot4, Red, 0.f, -2.f).Line(Red, 4);
    Build(level);
    Engine::GameObject* first = Board().InGameBackground(InGameBackgoundType::Background1);
    ASSERT_NE(first, nullptr);
    Build(level);
    EXPECT_EQ(Board().InGameBackground(InGameBackgoundType::Background1), first);

    // Same cars and passengers as the first level; only the background type differs, so a switch
    // can come from nothing else.
    auto second = std::make_shared<LevelConfig>(*level.Build());
    second->BackgoundType = InGameBackgoundType::Background2;
    ASSERT_TRUE(Board().StartLevel(second, "second"));
    Seconds(0.5);
    ASSERT_NE(Board().InGameBackground(InGameBackgoundType::Background2), nullptr);
    // Going back to the first type must show the object made at the start and hide the second one,
    // which stays in existence.
    ASSERT_TRUE(Board().StartLevel(level.Build(), "first again"));
    Seconds(0.5);
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_FALSE(Board().InGameBackground(InGameBackgoundType::Background2)->ActiveSelf());
}

TEST_F(LevelSetup, OnlyTheLevelsOwnBackgroundShowsAndTheCountFollowsIt) {
    // 1, 2, 3, then 1 again: new backgrounds and one seen before, with lines of different lengths.
    const std::pair<InGameBackgoundType, int> levels[] = {{InGameBackgoundType::Background1, 4},
                                                          {InGameBackgoundType::Background2, 6},
                                                          {InGameBackgoundType::Background3, 8},
                                                          {InGameBackgoundType::Background1, 10}};
    // On the fourth round background 1 returns with a label that last read 4, so it passes only if
    // the count is written anew to 10.
    for (const auto& [type, passengers] : levels) {
        SCOPED_TRACE("background " + std::to_string(static_cast<int>(type)));
        auto level = std::make_shared<LevelConfig>(*LevelBuilder().Car(CarType::Slot4, Red, 0.f, -2.f).Line(Red, passengers).Build());
        level->BackgoundType = type;
        ASSERT_TRUE(Board().StartLevel(level, "level"));
        Seconds(0.5);
        int shown = 0;
        // A type that has not been used yet may have no object, as 2 and 3 in the first round, and
        // a null counts as not shown.
        for (const auto t : {InGameBackgoundType::Background1, InGameBackgoundType::Background2, InGameBackgoundType::Background3})
            if (const Engine::GameObject* b = Board().InGameBackground(t); b && b->ActiveSelf()) ++shown;
        EXPECT_EQ(shown, 1);
        const Engine::GameObject* own = Board().InGameBackground(type);
        // The count above proves that just one background shows; this proves that it is the one
        // the level asked for.
        ASSERT_TRUE(own && own->ActiveSelf());
        const Engine::Text* label = own->GetComponent<EnvController>()->TxtTotalCustomer();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText(), std::to_string(passengers)) << "the count is on the background that shows";
    }
}

// Only a red car exists, so the four reds board and the two blues stay: the counter must go from 6
// to 2 and the line cannot run empty.
TEST_F(LevelSetup, PassengerCounterShowsWhoStillWaits) {
    Build(LevelBuilder().Car(CarType::Slot4, Red, 0.f, -2.f).Line(Red, 4).Line(Blue, 2));
    const EnvController* env = Board().InGameBackground(InGameBackgoundType::Background1)->GetComponent<EnvController>();
    ASSERT_NE(env, nullptr);
    const Engine::Text* label = env->TxtTotalCustomer();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "6");
    Tap(Car(0));
    // The label is read as soon as the line is down to two, with no further frames, so it may not
    // lag behind the line.
    ASSERT_TRUE(RunUntil([&] { return Line().Count() == 2; }));
    EXPECT_EQ(label->GetText(), "2");
}

// The saved index counts from zero, while asset names count from one. Plays is the asset name
// without its extension.
struct LevelIndexCase {
    int SavedIndex;
    const char* Plays;
};

class SavedLevel : public BoardFixture, public ::testing::WithParamInterface<LevelIndexCase> {};

// Up to index 199 the asset number is the index plus one. Index 200 would need Level201, so the
// level before it, Level200, plays again. From 201 on the levels cycle: 201 gives Level6, and 240,
// which is 39 further on, gives Level45.
TEST_P(SavedLevel, PlaysItsAssetOrTheLevelBeforeOrCyclesFromTheLoopStart) {
    // Must be set before StartLevel, which is called without a level here and picks one from the
    // saved index.
    Model->GameData().Level = GetParam().SavedIndex;
    Board().StartLevel();
    ASSERT_TRUE(Board().RefusalText().empty()) << Board().RefusalText();
    // Compares only the end of the path, so the folder does not matter; the extension keeps Level6
    // from matching Level60.
    EXPECT_TRUE(Board().LevelFile().ends_with(std::string(GetParam().Plays) + ".json")) << Board().LevelFile();
}

// Two hundred levels ship and the loop starts at level 5 (GameConfig.LevelLoopStart).
INSTANTIATE_TEST_SUITE_P(Board, SavedLevel,
                         ::testing::Values(LevelIndexCase{0, "Level1"}, LevelIndexCase{59, "Level60"},
                                           LevelIndexCase{60, "Level61"}, LevelIndexCase{199, "Level200"},
                                           LevelIndexCase{200, "Level200"}, LevelIndexCase{201, "Level6"},
                                           LevelIndexCase{240, "Level45"}));

// Break spoils one thing in a copy of a good level. Field is text the player's message must
// contain: the name of the field, and in many cases the refused value and the limit too.
struct BrokenLevelCase {
    const char* Name;
    std::function<void(LevelConfig&)> Break;
    const char* Field;
};

// GoogleTest finds this overload by argument lookup and prints the case name in its output instead
// of the bytes of the struct.
void PrintTo(const BrokenLevelCase& c, std::ostream* os) { *os << c.Name; }

class BrokenLevel : public BoardFixture, public ::testing::WithParamInterface<BrokenLevelCase> {};

TEST_P(BrokenLevel, IsNotBuiltAndThePlayerIsToldWhichFileAndField) {
    LevelBuilder good;
    good.Car(CarType::Slot4, Red, -2.f, -3.f).Car(CarType::Slot4, Blue, 2.f, -3.f).Line(Red, 4).Line(Blue, 4);
    Build(good);
    // A copy of the list of pointers. The comparison at the end therefore asks for the very same
    // car objects, not just as many cars.
    const std::vector<CarController*> carsBefore = Board().Cars();
    const int lineBefore = Line().Count();

    // The builder's level must stay whole, because it is built once more at the end to show that
    // the board recovers.
    auto broken = std::make_shared<LevelConfig>(*good.Build());
    GetParam().Break(*broken);
    EXPECT_FALSE(Board().StartLevel(broken, "LevelConfig/Broken.json"));
    // Gives anything built over later frames time to appear, so that the checks below would catch
    // it.
    Seconds(0.5);

    ASSERT_FALSE(Screen.Messages.empty());
    const std::string& message = Screen.Messages.back();
    EXPECT_NE(message.find("LevelConfig/Broken.json"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().Field), std::string::npos) << message;
    // The old cars still stand there, as the next check shows, so touch has to be off to keep them
    // from being played.
    EXPECT_FALSE(UITouchHandler::EnabledTouch) << "the old board must not be played on";
    EXPECT_EQ(Board().Cars(), carsBefore) << "nothing of the broken level is built";
    EXPECT_EQ(Line().Count(), lineBefore);
    EXPECT_TRUE(TaskErrors.empty());

    // The player can go on: the next good level builds as usual.
    Build(good);
    EXPECT_TRUE(UITouchHandler::EnabledTouch);
}

// Every case starts from the same level of two cars, eight passengers and no tunnel, which is why
// the indexes in the expected texts are 0 or 1.
INSTANTIATE_TEST_SUITE_P(
    Board, BrokenLevel,
    ::testing::Values(
        BrokenLevelCase{"MalformedPosition", [](LevelConfig& l) { l.CarDatas[1].Position = "(1.5,,2)"; },
                        "CarDatas[1].Position"},
        BrokenLevelCase{"MalformedRotation", [](LevelConfig& l) { l.CarDatas[0].Rotation = "0 90"; },
                        "CarDatas[0].Rotation"},
        BrokenLevelCase{"MoreOpenSlotsThanTheBoardHas", [](LevelConfig& l) { l.UnlockedParkingSlot = 9; },
                        "UnlockedParkingSlot: 9 but the board has 7 slots"},
        BrokenLevelCase{"NoOpenSlot", [](LevelConfig& l) { l.UnlockedParkingSlot = 0; },
                        "UnlockedParkingSlot: 0 opens no slot"},
        BrokenLevelCase{"PaletteShorterThanTheColours",
                        [](LevelConfig& l) {
                            // Maps seven colours, 0 to 6, to seven different palette places, so a
                            // palette with fewer than seven colours cannot serve them all.
                            for (int c = 0; c < 7; ++c) l.ColorMapping.Add(static_cast<ColorType>(c), c);
                        },
                        "ColorMapping"},
        BrokenLevelCase{"EmptyPassengerOrder", [](LevelConfig& l) { l.CustomerOrder.clear(); }, "CustomerOrder"},
        // Structures the board cannot play: thousands of cars would run for minutes and take gigabytes.
        BrokenLevelCase{"ThousandsOfCarsAtOneSpot",
                        [](LevelConfig& l) { l.CarDatas.assign(3000, l.CarDatas[0]); },
                        "CarDatas: 3000 cars, more than the 48 a level may hold"},
        BrokenLevelCase{"TooManyTunnels",
                        [](LevelConfig& l) { l.TunnelDatas.assign(9, TunnelData{{}, "(0, 0, 0)", "(0, 0, 0)"}); },
                        "TunnelDatas: 9 tunnels"},
        BrokenLevelCase{"TooManyCarsInATunnel",
                        [](LevelConfig& l) {
                            // The good level has no tunnels, so the one added here is entry 0 in
                            // the message.
                            l.TunnelDatas.push_back(TunnelData{std::vector<TunnelData::TunnelCar>(17), "(0, 0, 0)",
                                                               "(0, 0, 0)"});
                        },
                        "TunnelDatas[0].TunnelCars: 17 cars"},
        BrokenLevelCase{"TooManyPassengers", [](LevelConfig& l) { l.CustomerOrder.assign(2001, 0); },
                        "CustomerOrder: 2001 passengers"},
        BrokenLevelCase{"CarFarAway", [](LevelConfig& l) { l.CarDatas[1].Position = "(1e30, 0, 0)"; },
                        "CarDatas[1].Position: x is 1e+30, beyond 1000 world units"},
        BrokenLevelCase{"CarAtNoNumber", [](LevelConfig& l) { l.CarDatas[1].Position = "(nan, 0, 0)"; },
                        "CarDatas[1].Position: expected three numbers, got '(nan, 0, 0)': x 'nan' is not finite"},
        BrokenLevelCase{"PassengerOfNoColour", [](LevelConfig& l) { l.CustomerOrder[0] = 12; },
                        "CustomerOrder[0]: 12 is not a colour (0 to 9)"},
        BrokenLevelCase{"NegativeRevivePrice", [](LevelConfig& l) { l.GoldRevive = -100.f; },
                        "GoldRevive: -100 gold is outside 0 to 1000000"},
        BrokenLevelCase{"AbsurdReward", [](LevelConfig& l) { l.GoldReward = 1e30f; },
                        "GoldReward: 1e+30 gold is outside 0 to 1000000"}));

// The limits refuse absurd files, not the dense levels to come: a level at every limit at once
// (a full lot, every tunnel full, the longest line, every slot open) is built and takes taps.
TEST_F(LevelSetup, ALevelAtEveryLimitIsBuilt) {
    LevelBuilder level;
    // Eight cars to a row, 1.3 apart, with rows 1.2 apart and red and blue alternating. Car 9, for
    // example, is blue and stands at x -3.2, z -4.8.
    for (std::size_t i = 0; i < LevelLimits::MaxLotCars; ++i)
        level.Car(CarType::Slot4, i % 2 ? Blue : Red, -4.5f + static_cast<float>(i % 8) * 1.3f,
                  -6.f + static_cast<float>(i / 8) * 1.2f);
    // The tunnels are placed empty here and filled in the copied config below.
    for (std::size_t t = 0; t < LevelLimits::MaxTunnels; ++t) {
        level.Tunnel(-4.f + static_cast<float>(t), 5.f, 180.f, {});
    }
    auto config = std::make_shared<LevelConfig>(*level.Build());
    for (TunnelData& tunnel : config->TunnelDatas)
        tunnel.TunnelCars.assign(LevelLimits::MaxTunnelCars, {CarType::Slot4, Red});
    config->CustomerOrder.assign(LevelLimits::MaxPassengers, static_cast<std::int32_t>(Red));
    config->UnlockedParkingSlot = 7;
    config->CarDatas.back().Position = "(1000, 0, -1000)";  // the edge of the world, still a place
    // Ten full turns: a large angle, but still a finite number that the level may use.
    config->CarDatas.back().Rotation = "(0, 3600, 0)";

    // Read before StartLevel, so a ready event raised during that call is counted as well.
    const int ready = Events.ReadyCount;
    ASSERT_TRUE(Board().StartLevel(config, "LevelConfig/Dense.json")) << Board().RefusalText();
    ASSERT_TRUE(RunUntil([&] { return Events.ReadyCount > ready; }, 10.0));
    EXPECT_TRUE(Board().RefusalText().empty()) << Board().RefusalText();
    // A lower bound, because the list may also hold cars that belong to tunnels.
    EXPECT_GE(Board().Cars().size(), LevelLimits::MaxLotCars);
    EXPECT_TRUE(UITouchHandler::EnabledTouch);
}

// The level is built without the car, and the log says which entry was skipped.
TEST_F(LevelSetup, CarOfAnUndefinedTypeIsSkippedWithALogLine) {
    LevelBuilder level;
    level.Car(CarType::Slot4, Red, -2.f, -3.f).Car(CarType::Slot4, Blue, 2.f, -3.f).Line(Red, 4);
    auto config = std::make_shared<LevelConfig>(*level.Build());
    config->CarDatas[1].CarType = static_cast<CarType>(7);
    // An unknown car type is no reason to refuse the level: Validate stays silent and
    // UndefinedCars reports the entry instead.
    ASSERT_TRUE(config->Validate().empty());
    EXPECT_EQ(config->UndefinedCars(), std::vector<std::string>{"CarDatas[1].CarType: unknown car type 7"});
    EXPECT_TRUE(Board().StartLevel(config, "LevelConfig/Odd.json"));
    ASSERT_TRUE(RunUntil([&] { return UITouchHandler::EnabledTouch; }, 5.0));
    ASSERT_EQ(Board().Cars().size(), 1u);
    // With one car left, its x shows which: -2 is the first entry, while the skipped one was
    // authored at 2.
    EXPECT_FLOAT_EQ(Car(0).GetTransform().Position().x, -2.f);
    EXPECT_TRUE(TaskErrors.empty());
}

}  // namespace
