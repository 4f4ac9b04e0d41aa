// Level data and game configuration: the position text format, colours and seats, palette choice,
// which level asset a saved index plays, and how broken level and configuration files are refused.
#include "board/BoardTypes.h"
#include "board/CustomerConfig.h"
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "board/StringUtil.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A private resources folder per test, so fixture files never meet the shipped content.
class ResourceDir : public ::testing::Test {
protected:
    void SetUp() override {
        _previousRoot = Engine::Resources::Root();
        const char* base = std::getenv("CORVANE_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // An unset or empty variable falls back to the system's temporary folder. Process id,
        // suite and test name keep tests that run side by side apart; a parameterised test has
        // slashes in its names, which simply become nested folders.
        _root = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                ("leveldata-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // A run that was cut short may have left files under the same name, and an old level file
        // would change what a lookup finds.
        fs::remove_all(_root);
        fs::create_directories(_root);
        Engine::Resources::SetRoot(_root);
    }
    void TearDown() override {
        Engine::Resources::SetRoot(_previousRoot);
        // The error code form keeps a failed delete from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(_root, ec);
    }

    // Takes the path as the loader does, relative to the root and without its extension:
    // "LevelConfig/Level3" lands in LevelConfig/Level3.json, with the folder made on the way.
    void Write(const std::string& assetPath, const std::string& text) const {
        const fs::path file = _root / (assetPath + ".json");
        fs::create_directories(file.parent_path());
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // the test loads it.
        std::ofstream(file) << text;
    }
    void WriteJson(const std::string& assetPath, const json& value) const { Write(assetPath, value.dump(2)); }

    fs::path _root;

private:
    fs::path _previousRoot;
};

void ExpectNear(const Engine::Vector3& actual, const Engine::Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// ------------------------------------------------------------------ position and rotation text

struct VectorTextCase {
    const char* Text;
    std::optional<Engine::Vector3> Expected;  // nullopt: the parse must fail
    // Counts from 0, so 0, 1 and 2 stand for x, y and z. Read only when Expected is empty.
    int FailingPiece = 0;                     // -1: too few pieces
};

void PrintTo(const VectorTextCase& c, std::ostream* os) { *os << "'" << c.Text << "'"; }

class VectorText : public ::testing::TestWithParam<VectorTextCase> {};

// Success and failure share one body: with an expected value the numbers are compared and the test
// ends; without one the call must throw, and the error must carry the failing piece, the untouched
// input and that input quoted in its message.
TEST_P(VectorText, ParsesOrNamesTheFailingPiece) {
    const VectorTextCase& c = GetParam();
    if (c.Expected) {
        ExpectNear(StringUtil::GetPosition(c.Text), *c.Expected);
        return;
    }
    try {
        (void)StringUtil::GetPosition(c.Text);
        FAIL() << "parsed";
    } catch (const StringUtil::FormatError& e) {
        EXPECT_EQ(e.Piece(), c.FailingPiece) << e.what();
        EXPECT_EQ(e.Text(), c.Text);
        EXPECT_NE(std::string(e.what()).find(std::string("got '") + c.Text + "'"), std::string::npos) << e.what();
    }
    // A rotation is read from the same text format and must refuse the same texts.
    EXPECT_THROW((void)StringUtil::GetRotation(c.Text), StringUtil::FormatError);
}

// The cases pin the rules down together. Parentheses at the ends are dropped even when doubled,
// commas split the rest, and pieces after the third are ignored even when they are not numbers.
// Blanks around a number are fine, inside it they are not. A value too small for a float becomes
// 0, while one too large, such as 1e39 against a limit of about 3.4e38, is refused, as are
// hexadecimal, inf and nan.
INSTANTIATE_TEST_SUITE_P(
    LevelData, VectorText,
    ::testing::Values(
        VectorTextCase{"(1.5,0,-3)", Engine::Vector3(1.5f, 0.f, -3.f)},
        VectorTextCase{"1.5, 0, -3", Engine::Vector3(1.5f, 0.f, -3.f)},
        VectorTextCase{"(1.50, 0.00, -3.25)", Engine::Vector3(1.5f, 0.f, -3.25f)},
        VectorTextCase{"((2,3,4))", Engine::Vector3(2.f, 3.f, 4.f)},
        VectorTextCase{"(1,2,3,4)", Engine::Vector3(1.f, 2.f, 3.f)},
        VectorTextCase{"(1,2,3,oops)", Engine::Vector3(1.f, 2.f, 3.f)},
        VectorTextCase{"(1,2,3", Engine::Vector3(1.f, 2.f, 3.f)},
        VectorTextCase{"(+1.5e2, -2E-1 ,\t3 )", Engine::Vector3(150.f, -0.2f, 3.f)},
        VectorTextCase{"(.5, 5., -.5)", Engine::Vector3(0.5f, 5.f, -0.5f)},
        VectorTextCase{"(0, 1e-50, 0)", Engine::Vector3(0.f, 0.f, 0.f)},
        // A decimal comma splits the number: the text is misread, never read with the phone's locale.
        VectorTextCase{"(1,5, 2,0, 3,0)", Engine::Vector3(1.f, 5.f, 2.f)},
        VectorTextCase{"(1,5; 2,0)", std::nullopt, 1},
        // Only parentheses are stripped, so the space before one is part of the first number.
        VectorTextCase{" (1,2,3)", std::nullopt, 0},
        VectorTextCase{"(1.5,,2)", std::nullopt, 1},
        VectorTextCase{"(1,2)", std::nullopt, -1},
        VectorTextCase{"", std::nullopt, -1},
        VectorTextCase{"()", std::nullopt, -1},
        VectorTextCase{"(1,2,abc)", std::nullopt, 2},
        VectorTextCase{"(1,2,3x)", std::nullopt, 2},
        VectorTextCase{"(1 2,0,0)", std::nullopt, 0},
        VectorTextCase{"(+-1,0,0)", std::nullopt, 0},
        VectorTextCase{"(0x10,0,0)", std::nullopt, 0},
        VectorTextCase{"(0,inf,0)", std::nullopt, 1},
        VectorTextCase{"(0,0,nan)", std::nullopt, 2},
        VectorTextCase{"(0,1e39,0)", std::nullopt, 1}));

// Two locales can influence number reading, the C++ global one and the C library's, so both are
// set to a decimal comma. A reader that followed either would not get 1.25 out of "1.25".
TEST(LevelDataVectorText, ReadsPointDecimalsWhateverTheLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet, so the bare new needs no delete.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // setlocale returns a pointer into storage that a later call may overwrite, so the name is
    // copied at once.
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    // Systems name and install locales differently; the first one accepted is used. If none is,
    // the C++ side still has its comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    const Engine::Vector3 parsed = StringUtil::GetPosition("(1.25, -0.5, 3)");
    // Both are settings of the whole process, so they are put back before the result is checked
    // and later tests see the usual ones.
    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
    ExpectNear(parsed, {1.25f, -0.5f, 3.f});
}

TEST(LevelDataVectorText, FailureSaysWhichNumberAndWhy) {
    try {
        (void)StringUtil::GetPosition("(1.5,,2)");
        FAIL() << "parsed";
    } catch (const StringUtil::FormatError& e) {
        // Compared in full because this text ends up in level errors: a piece with nothing in it
        // is reported as empty, one with other text is quoted.
        EXPECT_STREQ(e.what(), "expected three numbers, got '(1.5,,2)': y is empty");
    }
    try {
        (void)StringUtil::GetPosition("(1,2,abc)");
        FAIL() << "parsed";
    } catch (const StringUtil::FormatError& e) {
        EXPECT_STREQ(e.what(), "expected three numbers, got '(1,2,abc)': z 'abc' is not a number");
    }
}

struct RotationCase {
    const char* Text;
    Engine::Vector3 Direction;
    Engine::Vector3 Turned;
};

// The one-angle cases settle which way each axis turns; those with several angles settle the
// order, since another order could send the vector elsewhere.
TEST(LevelDataVectorText, RotationTurnsZThenXThenY) {
    const RotationCase cases[] = {
        // A quarter turn about the vertical axis: forward becomes right.
        {"(0, 90, 0)", Engine::Vec3::Forward, Engine::Vec3::Right},
        {"(0, 90, 0)", Engine::Vec3::Up, Engine::Vec3::Up},
        {"(90, 0, 0)", Engine::Vec3::Forward, {0.f, -1.f, 0.f}},
        {"(0, 0, 90)", Engine::Vec3::Right, Engine::Vec3::Up},
        // Order: x first sends right nowhere, then y turns it backward (y first would end up pointing up).
        {"(90, 90, 0)", Engine::Vec3::Right, {0.f, 0.f, -1.f}},
        // z first lifts right to up, then x tips up to forward, then y turns forward to right.
        {"(90, 90, 90)", Engine::Vec3::Right, Engine::Vec3::Right},
        {"(0, 0, 90)", Engine::Vec3::Forward, Engine::Vec3::Forward},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.Text);
        ExpectNear(StringUtil::GetRotation(c.Text) * c.Direction, c.Turned);
    }
}

// ------------------------------------------------------------------ colours, seats, names

TEST(LevelDataTypes, CustomerOrderEntryBecomesItsColourElseRed) {
    // Entries 0 to 9 are the colours themselves. What lies outside, on either side and however
    // far, turns into Red instead of an invalid colour.
    const std::pair<int, ColorType> cases[] = {{0, ColorType::Red},  {4, ColorType::Black}, {9, ColorType::Cyan},
                                               {10, ColorType::Red}, {-1, ColorType::Red},  {1 << 30, ColorType::Red}};
    for (const auto& [entry, colour] : cases) EXPECT_EQ(ColorMappingCustomerOderIndex::GetColorType(entry), colour) << entry;
}

TEST(LevelDataTypes, SeatCountPerCarType) {
    EXPECT_EQ(SeatCount(CarType::Slot4), 4);
    EXPECT_EQ(SeatCount(CarType::Slot6), 6);
    EXPECT_EQ(SeatCount(CarType::Slot10), 10);
    // A type outside the known three offers no seats, so code adding up seats can go on with a
    // damaged value.
    EXPECT_EQ(SeatCount(static_cast<CarType>(3)), 0);
    EXPECT_EQ(SeatCount(static_cast<CarType>(-1)), 0);
}

TEST(LevelDataTypes, NamesMatchStoredValuesAndReadBack) {
    // The position in this table is the stored value, so reordering the enumeration, which would
    // change the colours of existing levels, breaks the test.
    const char* colours[] = {"Red", "Green", "Blue", "Yellow", "Black", "Gray", "Orange", "Pink", "Purple", "Cyan"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ColorTypeName(static_cast<ColorType>(i)), colours[i]);
        EXPECT_EQ(ParseColorType(colours[i]), static_cast<ColorType>(i));
    }
    EXPECT_EQ(CarTypeName(CarType::Slot10), "Slot10");
    EXPECT_EQ(ParseCarType("Slot6"), CarType::Slot6);
    EXPECT_EQ(InGameBackgoundTypeName(InGameBackgoundType::Background3), "Background3");
    EXPECT_EQ(ParseLevelDifficulty("Hard"), LevelDifficulty::Hard);
    EXPECT_EQ(CustomerStateName(CustomerState::SittingOnCar), "SittingOnCar");
    EXPECT_EQ(ParseCustomerFacingDirection("Backward"), CustomerFacingDirection::Backward);
    // A value from a damaged file still names itself in a log line.
    EXPECT_EQ(ColorTypeName(static_cast<ColorType>(12)), "12");
    // Names are matched exactly, case included, and an unknown one gives nullopt and not some
    // default.
    EXPECT_EQ(ParseColorType("red"), std::nullopt);
    EXPECT_EQ(ParseCarType("Slot8"), std::nullopt);
}

TEST(LevelDataTypes, CustomerMappingCountsInOrderOfFirstAppearance) {
    LevelConfig level;
    // 2 stands three times, 0 twice and 11 once. The count runs over raw entries, so 11 keeps its
    // own number although it is no colour and GetColorType would make Red of it.
    level.CustomerOrder = {2, 0, 2, 2, 0, 11};
    const auto counts = level.GetCustomerMapping();
    using Entry = OrderedDictionary<std::int32_t, std::int32_t>::Entry;
    // Entries compare in order: sorting by number would give 0 first and fail.
    EXPECT_EQ(counts.Entries(), (std::vector<Entry>{{2, 3}, {0, 2}, {11, 1}}));
}

// ------------------------------------------------------------------ palette choice

GameConfig WithPalettes(std::initializer_list<std::size_t> sizes) {
    GameConfig config;
    // Runs on across the palettes and wraps at 10: sizes 4 and 3 give colours 0 to 3 and then 4 to
    // 6, so no palette of up to 10 repeats a colour.
    int colour = 0;
    for (const std::size_t size : sizes) {
        ComboColorData palette;
        for (std::size_t i = 0; i < size; ++i) palette.ColorTypes.push_back(static_cast<ColorType>(colour++ % 10));
        config.ComboColorDatas.push_back(palette);
    }
    return config;
}

struct PaletteCase {
    std::vector<std::size_t> Sizes;
    int Requested;
    std::vector<std::size_t> Candidates;  // indices the draw chooses among, in list order
};

// The choice has three steps. Palettes of exactly the requested size win; without one, the
// smallest size that is still large enough; without that either, the smallest there is. Equal
// sizes all stay in. For sizes 6, 5, 3, 5 and a request of 4, no palette fits exactly, 3 is too
// small and 5 beats 6, which leaves indices 1 and 3.
TEST(LevelDataPalette, DrawsUniformlyAmongTheRightPalettesWithTheSharedSource) {
    const PaletteCase cases[] = {
        {{3, 4, 4, 5}, 4, {1, 2}},
        {{3, 4, 4, 5}, 3, {0}},
        {{3, 4, 4, 5}, 6, {0}},  // no palette has enough: the smallest stands in and the level is refused
        {{3, 4, 4, 5}, 2, {0}},
        {{3, 6, 5}, 4, {2}},        // no 4-colour palette: the smallest with enough, not the smallest
        {{6, 5, 3, 5}, 4, {1, 3}},
        {{4, 3, 5, 3}, 6, {1, 3}},  // a smaller palette restarts the collection, equal ones join it
        {{5, 5}, 0, {0, 1}},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE("request " + std::to_string(c.Requested));
        GameConfig config;
        for (const std::size_t size : c.Sizes) config.ComboColorDatas.push_back({std::vector<ColorType>(size, ColorType::Red)});
        EXPECT_EQ(config.PaletteCandidates(c.Requested), c.Candidates);
        std::set<std::size_t> drawn;
        // Enough fixed seeds that each candidate turns up at least once, as the count below the
        // loop demands.
        for (std::uint64_t seed = 1; seed <= 64; ++seed) {
            // The shared source and a private one start from the same seed, so the private one
            // foretells the draw. This holds only while GetRandomColorTypes makes a single Range
            // over the candidates its first draw.
            Engine::Random::Shared().Seed(seed);
            Engine::Random sameSeed(seed);
            const std::size_t expected = c.Candidates[static_cast<std::size_t>(sameSeed.Range(0, static_cast<int>(c.Candidates.size())))];
            const std::vector<ColorType>& palette = config.GetRandomColorTypes(c.Requested);
            // The palette itself, not a copy: the level manager copies it before shuffling.
            EXPECT_EQ(&palette, &config.ComboColorDatas[expected].ColorTypes);
            drawn.insert(expected);
        }
        EXPECT_EQ(drawn.size(), c.Candidates.size());
    }
}

// With no palettes there is nothing to draw from, and the caller gets an exception and not an
// empty list.
TEST(LevelDataPalette, NoPaletteAtAllThrows) {
    const GameConfig config;
    EXPECT_THROW((void)config.GetRandomColorTypes(3), std::out_of_range);
}

TEST(LevelDataPalette, LevelNeedingMoreColoursThanItsPaletteIsReported) {
    // Only the number of keys matters to the check, so the values can stay at 0.
    LevelConfig level;
    for (const ColorType c : {ColorType::Red, ColorType::Blue, ColorType::Green, ColorType::Pink, ColorType::Cyan})
        level.ColorMapping.Add(c, 0);

    // Size 5 fits exactly, so the draw can reach only that palette and the smaller ones beside it
    // do no harm.
    EXPECT_EQ(CheckLevelAgainstConfig(level, WithPalettes({3, 5, 4})), std::vector<std::string>{});
    const auto tooFew = CheckLevelAgainstConfig(level, WithPalettes({4, 3, 3}));
    // No palette holds 5, so the draw falls back to the smallest size, 3, which two palettes
    // share: indices 1 and 2 each bring a message. The palette of 4 is left out because it cannot
    // be drawn.
    ASSERT_EQ(tooFew.size(), 2u);
    EXPECT_EQ(tooFew[0],
              "ColorMapping: the level uses 5 colours but palette ComboColorDatas[1], which the draw may pick, has only 3");
    EXPECT_EQ(CheckLevelAgainstConfig(level, GameConfig{}),
              std::vector<std::string>{"ComboColorDatas: the game configuration holds no colour palette"});
    // A level without remapped colours needs nothing of the palettes.
    EXPECT_TRUE(CheckLevelAgainstConfig(LevelConfig{}, WithPalettes({3})).empty());
}

// ------------------------------------------------------------------ which level a saved index plays

class LevelLookup : public ResourceDir {
protected:
    // An empty object is enough, as the lookup asks only whether a file exists. Loading one would
    // be refused for its empty passenger line.
    void Ship(int first, int last) const {
        for (int n = first; n <= last; ++n) Write("LevelConfig/Level" + std::to_string(n), "{}");
    }
};

// An index n from 0 up plays Level n + 1 if that exists, otherwise Level n if that does. Beyond
// that it cycles over the levels from the loop start to the last, here 100 - 5 + 1 = 96 of them:
// index 195 gives 5 + 95 = 100, and 196 starts over with 5 + 96 mod 96 = 5.
TEST_F(LevelLookup, PlaysItsOwnLevelThenTheLastAgainThenCyclesFromTheLoopStart) {
    Ship(1, 100);
    struct Case {
        int Index, LoopStart;
        const char* Path;
        bool Cycled;
    };
    const Case cases[] = {
        {0, 5, "LevelConfig/Level1", false},
        {99, 5, "LevelConfig/Level100", false},
        {100, 5, "LevelConfig/Level100", false},  // one past the end replays the last level
        {101, 5, "LevelConfig/Level6", true},     // 5 + (101 - 100) mod 96
        {195, 5, "LevelConfig/Level100", true},
        {196, 5, "LevelConfig/Level5", true},
        {197, 5, "LevelConfig/Level6", true},
        {101, 1, "LevelConfig/Level2", true},
        {200, 1, "LevelConfig/Level1", true},
        {101, 0, "LevelConfig/Level2", true},      // a loop start below 1 counts as 1
        {150, 500, "LevelConfig/Level100", true},  // a loop start past the end replays the last level
        {-3, 5, "LevelConfig/Level1", false},      // a damaged save still leads to a level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.Index) + ", loop start " + std::to_string(c.LoopStart));
        const LevelPathChoice choice = LevelConfig::FindLevelPath(c.Index, c.LoopStart);
        EXPECT_EQ(choice.Path, c.Path);
        // Cycled tells the caller that the level came out of the loop; replaying the last level at
        // one past the end is not marked so.
        EXPECT_EQ(choice.Cycled, c.Cycled);
    }
    EXPECT_EQ(LevelConfig::PathForLevelIndex(0), "LevelConfig/Level1");
    // Only the name is built, from index + 1; Level101 was not written and still gets its path.
    EXPECT_EQ(LevelConfig::PathForLevelIndex(100), "LevelConfig/Level101");
}

// The gap at 4 ends the count at 3 even though Level5 exists. Index 5 finds no Level6 and steps
// back to Level5; index 6 finds neither Level7 nor Level6, so it cycles over levels 2 and 3 and
// lands on 3.
TEST_F(LevelLookup, CountsOnlyTheUnbrokenRunOfLevelsFromOne) {
    Ship(1, 3);
    Ship(5, 5);
    Write("LevelConfig/Level04", "{}");  // not what "LevelConfig/Level4" finds
    Write("LevelConfig/Notes", "{}");
    EXPECT_EQ(LevelConfig::CountShippedLevels(), 3);
    EXPECT_EQ(LevelConfig::FindLevelPath(4, 2).Path, "LevelConfig/Level5");  // an asset that exists is played
    EXPECT_EQ(LevelConfig::FindLevelPath(5, 2).Path, "LevelConfig/Level5");
    const LevelPathChoice past = LevelConfig::FindLevelPath(6, 2);
    EXPECT_EQ(past.Path, "LevelConfig/Level3");  // 2 + (6 - 3) mod 2
    EXPECT_TRUE(past.Cycled);
}

// The empty path is the answer for a game without levels; the lookup does not throw.
TEST_F(LevelLookup, NoShippedLevelLeadsNowhere) {
    const LevelPathChoice choice = LevelConfig::FindLevelPath(0, 1);
    EXPECT_EQ(choice.Path, "");
    EXPECT_FALSE(choice.Cycled);
}

// ------------------------------------------------------------------ reading level files

json GoodLevel() {
    // The common starting point of the level file tests. It has to be accepted as it stands,
    // because each BadLevel case damages it in one place and expects that to be the first
    // complaint. The keys of ColorMapping run 2, 0, 1, so a loader that sorts them is found out.
    return json::parse(R"json({
        "Level": 3, "BackgoundType": 2, "Difficulty": 2, "GoldRevive": 150.5, "GoldReward": 40,
        "ItemRewards": [7, 2], "UnlockedParkingSlot": 5,
        "CarDatas": [
            {"CarType": 0, "ColorType": 2, "Position": "(1.50, 0.00, -3.25)", "Rotation": "(0, 90, 0)"},
            {"CarType": 2, "ColorType": 0, "Position": "(-2, 0, 1)", "Rotation": "(0, 0, 0)"},
            {"CarType": 1, "ColorType": 1, "Position": "(0, 0, 4)", "Rotation": "(0, 180, 0)"}],
        "TunnelDatas": [{"TunnelCars": [{"CarType": 1, "ColorType": 2}, {"CarType": 0, "ColorType": 0}],
                         "Position": "(3, 0, 5)", "Rotation": "(0, 270, 0)"}],
        "CustomerColorCounting": [{"Key": 2, "Value": 4}, {"Key": 0, "Value": 14}],
        "CustomerOrder": [2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1],
        "ColorMapping": [{"Key": 2, "Value": 0}, {"Key": 0, "Value": 1}, {"Key": 1, "Value": 2}],
        "_spreadSheetId": "sheet", "_sheetGId": "17", "_headerRow": 2, "_dataStartRow": 3, "_primaryKeyColumn": 4
    })json");
}

using LevelFiles = ResourceDir;

TEST_F(LevelFiles, GoodLevelKeepsEveryFieldAndTheStoredOrder) {
    WriteJson("LevelConfig/Level3", GoodLevel());
    Engine::LoadError error;
    const auto level = LevelConfig::Load("LevelConfig/Level3", &error);
    ASSERT_TRUE(level) << error.Text();
    EXPECT_EQ(level->Level, 3);
    EXPECT_EQ(level->BackgoundType, InGameBackgoundType::Background3);
    EXPECT_EQ(level->Difficulty, LevelDifficulty::Hard);
    EXPECT_FLOAT_EQ(level->GoldRevive, 150.5f);
    EXPECT_EQ(level->ItemRewards, (std::vector<std::int32_t>{7, 2}));
    EXPECT_EQ(level->UnlockedParkingSlot, 5);
    ASSERT_EQ(level->CarDatas.size(), 3u);
    EXPECT_EQ(level->CarDatas[1], (CarData{CarType::Slot10, ColorType::Red, "(-2, 0, 1)", "(0, 0, 0)"}));
    // The text stays as authored; the board reads it when it places the car.
    EXPECT_EQ(level->CarDatas[0].Position, "(1.50, 0.00, -3.25)");
    ASSERT_EQ(level->TunnelDatas.size(), 1u);
    EXPECT_EQ(level->TunnelDatas[0].TunnelCars,
              (std::vector<TunnelData::TunnelCar>{{CarType::Slot6, ColorType::Blue}, {CarType::Slot4, ColorType::Red}}));
    // The remapping follows the stored key order, which is not the colours' numeric order.
    EXPECT_EQ(level->ColorMapping.Keys(), (std::vector<ColorType>{ColorType::Blue, ColorType::Red, ColorType::Green}));
    EXPECT_EQ(level->CustomerColorCounting.Keys(), (std::vector<ColorType>{ColorType::Blue, ColorType::Red}));
    EXPECT_EQ(level->CustomerOrder.size(), 20u);
    EXPECT_EQ(level->_sheetGId, "17");
    EXPECT_EQ(level->_primaryKeyColumn, 4);
    // Loading again hands out the same shared level.
    EXPECT_EQ(LevelConfig::Load("LevelConfig/Level3"), level);
}

TEST_F(LevelFiles, MissingMembersTakeTheValuesOfANewLevel) {
    // The passenger line is the one member that cannot be left out, since an empty line is
    // refused; the rest fall back to their defaults.
    Write("LevelConfig/Level1", R"({"CustomerOrder": [0]})");
    Engine::LoadError error;
    const auto level = LevelConfig::Load("LevelConfig/Level1", &error);
    ASSERT_TRUE(level) << error.Text();
    EXPECT_EQ(level->Level, 0);
    EXPECT_EQ(level->BackgoundType, InGameBackgoundType::Background1);
    EXPECT_EQ(level->Difficulty, LevelDifficulty::Easy);
    EXPECT_EQ(level->GoldRevive, 100.f);
    EXPECT_EQ(level->GoldReward, 100.f);
    EXPECT_EQ(level->UnlockedParkingSlot, 4);
    EXPECT_TRUE(level->CarDatas.empty() && level->TunnelDatas.empty() && level->ItemRewards.empty());
    EXPECT_TRUE(level->ColorMapping.Empty() && level->CustomerColorCounting.Empty());
    EXPECT_EQ(level->_spreadSheetId.size(), 44u);
    EXPECT_EQ(level->_sheetGId, "0");
    EXPECT_EQ(level->_headerRow, 1);
    EXPECT_EQ(level->_dataStartRow, 1);
    EXPECT_EQ(level->_primaryKeyColumn, 1);
}

// One way to damage GoodLevel. Name labels the case in the output, and Break edits the parsed JSON
// before it is written to disk.
struct BadLevelCase {
    const char* Name;
    std::function<void(json&)> Break;
    const char* Expected;  // "Record.Field: why", as it must appear after the file name
};

void PrintTo(const BadLevelCase& c, std::ostream* os) { *os << c.Name; }

class BadLevel : public ResourceDir, public ::testing::WithParamInterface<BadLevelCase> {};

TEST_P(BadLevel, IsRefusedNamingFileRecordAndField) {
    json level = GoodLevel();
    GetParam().Break(level);
    WriteJson("LevelConfig/Level7", level);
    Engine::LoadError error;
    EXPECT_EQ(LevelConfig::Load("LevelConfig/Level7", &error), nullptr);
    // The full path of the file comes first, then the place inside it. Only this beginning is
    // compared, as some expected texts stop short of the details and a damaged file may list
    // further problems behind the first.
    const std::string expected = (_root / "LevelConfig/Level7.json").string() + ": " + GetParam().Expected;
    EXPECT_EQ(error.Text().substr(0, expected.size()), expected) << error.Text();
}

// Types are strict: text is no number and a name is no colour. A null differs from a member left
// out, which takes its default; a missing Rotation still fails, because its default is an empty
// text and that splits into one piece where three are needed. Indices in the messages count from
// 0. An oversized value is cut off in the message, so a megabyte of text does not flood the log.
INSTANTIATE_TEST_SUITE_P(
    LevelData, BadLevel,
    ::testing::Values(
        BadLevelCase{"TextForAnInteger", [](json& j) { j["Level"] = "three"; },
                     "Level: expected an integer, got \"three\""},
        BadLevelCase{"FractionForAnInteger", [](json& j) { j["UnlockedParkingSlot"] = 4.5; },
                     "UnlockedParkingSlot: expected an integer, got 4.5"},
        BadLevelCase{"TextForANumber", [](json& j) { j["GoldReward"] = "100"; }, "GoldReward: expected a number"},
        BadLevelCase{"NullList", [](json& j) { j["ItemRewards"] = nullptr; }, "ItemRewards: expected a list, got null"},
        BadLevelCase{"ObjectForTheCarList", [](json& j) { j["CarDatas"] = json::object(); },
                     "CarDatas: expected a list"},
        BadLevelCase{"CarNotARecord", [](json& j) { j["CarDatas"][1] = 5; }, "CarDatas[1]: expected an object, got 5"},
        BadLevelCase{"ColourByName", [](json& j) { j["CarDatas"][1]["ColorType"] = "Red"; },
                     "CarDatas[1].ColorType: expected an integer, got \"Red\""},
        BadLevelCase{"PositionAsNumbers", [](json& j) { j["CarDatas"][0]["Position"] = json::array({1, 2, 3}); },
                     "CarDatas[0].Position: expected text"},
        BadLevelCase{"UnknownTunnelCarColour", [](json& j) { j["TunnelDatas"][0]["TunnelCars"][1]["ColorType"] = 10; },
                     "TunnelDatas[0].TunnelCars[1].ColorType: unknown colour 10"},
        BadLevelCase{"UnknownBackground", [](json& j) { j["BackgoundType"] = 3; }, "BackgoundType: unknown background 3"},
        BadLevelCase{"UnknownDifficulty", [](json& j) { j["Difficulty"] = -1; }, "Difficulty: unknown difficulty -1"},
        BadLevelCase{"MalformedCarPosition", [](json& j) { j["CarDatas"][2]["Position"] = "(1.5,,2)"; },
                     "CarDatas[2].Position: expected three numbers, got '(1.5,,2)': y is empty"},
        BadLevelCase{"MissingCarRotation", [](json& j) { j["CarDatas"][1].erase("Rotation"); },
                     "CarDatas[1].Rotation: expected three numbers, got '': only 1 piece"},
        BadLevelCase{"ShortTunnelRotation", [](json& j) { j["TunnelDatas"][0]["Rotation"] = "(0, 90)"; },
                     "TunnelDatas[0].Rotation: expected three numbers, got '(0, 90)': only 2 pieces"},
        BadLevelCase{"EmptyPassengerLine", [](json& j) { j["CustomerOrder"] = json::array(); },
                     "CustomerOrder: the passenger line is empty"},
        BadLevelCase{"NoPassengerLine", [](json& j) { j.erase("CustomerOrder"); },
                     "CustomerOrder: the passenger line is empty"},
        BadLevelCase{"ColourMappedTwice", [](json& j) { j["ColorMapping"][2]["Key"] = 2; },
                     "ColorMapping[2].Key: the key 2 is listed twice"},
        BadLevelCase{"UnknownMappedColour", [](json& j) { j["ColorMapping"][0]["Key"] = 12; },
                     "ColorMapping[0].Key: unknown colour 12"},
        BadLevelCase{"MappingEntryWithoutKey", [](json& j) { j["ColorMapping"][1].erase("Key"); },
                     "ColorMapping[1]: has no Key"},
        BadLevelCase{"IntegerOutOfRange", [](json& j) { j["CustomerOrder"][3] = 5000000000LL; },
                     "CustomerOrder[3]: the integer 5000000000 is out of range"},
        BadLevelCase{"NotAnObject", [](json& j) { j = json::array({1}); }, "expected an object, got [1]"},
        BadLevelCase{"MappingObjectWithATextKey", [](json& j) { j["ColorMapping"] = {{"Red", 0}}; },
                     "ColorMapping.Red: a key must be a whole number"},
        BadLevelCase{"MappingObjectWithAnUnknownColour", [](json& j) { j["ColorMapping"] = {{"0", 0}, {"12", 1}}; },
                     "ColorMapping[1].Key: unknown colour 12"},
        BadLevelCase{"HugeListShownShort", [](json& j) { j["Level"] = json::array(); j["Level"].push_back(std::string(1 << 20, 'x')); },
                     "Level: expected an integer, got [\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."}));

// A writer that gives every number a fraction, or keeps dictionaries as objects, still makes a level.
TEST_F(LevelFiles, IntegersWithAZeroFractionAndDictionariesAsObjectsLoad) {
    // Whole numbers written with a fraction of zero pass, where BadLevel shows 4.5 being refused;
    // a dictionary may be an object whose keys are numbers written as text, as well as a list of
    // Key and Value.
    json level = GoodLevel();
    level["UnlockedParkingSlot"] = 4.0;
    level["CarDatas"][0]["CarType"] = 1.0;
    level["CustomerOrder"][0] = 2.0;
    level["ColorMapping"] = json::parse(R"({"2": 0, "0": 1, "1": 2})");
    level["CustomerColorCounting"] = json::object();
    WriteJson("LevelConfig/Level3", level);
    Engine::LoadError error;
    const auto loaded = LevelConfig::Load("LevelConfig/Level3", &error);
    ASSERT_TRUE(loaded) << error.Text();
    EXPECT_EQ(loaded->UnlockedParkingSlot, 4);
    EXPECT_EQ(loaded->CarDatas[0].CarType, CarType::Slot6);
    EXPECT_EQ(loaded->CustomerOrder[0], 2);
    // An object keeps no order, so its keys are taken in ascending order.
    EXPECT_EQ(loaded->ColorMapping.Keys(), (std::vector<ColorType>{ColorType::Red, ColorType::Green, ColorType::Blue}));
    EXPECT_TRUE(loaded->CustomerColorCounting.Empty());
}

TEST_F(LevelFiles, CarOfAnUndefinedTypeLoadsAndIsNamedInTheLog) {
    json level = GoodLevel();
    // Type 5 is not defined. Unlike an unknown colour, which gets the file refused, it costs only
    // that one car and a warning naming its place.
    level["TunnelDatas"][0]["TunnelCars"][1]["CarType"] = 5;
    WriteJson("LevelConfig/Level3", level);
    const Engine::LogCapture log;
    const auto loaded = LevelConfig::Load("LevelConfig/Level3");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning,
                             "Level3.json: TunnelDatas[0].TunnelCars[1].CarType: unknown car type 5; the car is skipped"));
}

TEST_F(LevelFiles, EveryProblemOfAFileIsListed) {
    json level = GoodLevel();
    level["CarDatas"][0]["ColorType"] = 12;
    level["TunnelDatas"][0]["Position"] = "(a,b,c)";
    level["CustomerOrder"] = json::array();
    WriteJson("LevelConfig/Level2", level);
    Engine::LoadError error;
    ASSERT_EQ(LevelConfig::Load("LevelConfig/Level2", &error), nullptr);
    // Checking goes on after the first problem, so an author can mend the file in one pass.
    // Problems are joined with "; " in the order cars, tunnels, passenger line. Message leaves out
    // the file name that Text puts in front.
    EXPECT_EQ(error.Message,
              "CarDatas[0].ColorType: unknown colour 12; "
              "TunnelDatas[0].Position: expected three numbers, got '(a,b,c)': x 'a' is not a number; "
              "CustomerOrder: the passenger line is empty");
}

TEST_F(LevelFiles, MisspeltMemberLoadsButIsReported) {
    json level = GoodLevel();
    // The cars move under a name one letter short. As a missing CarDatas is allowed, the level
    // loads without cars, and the warning is the only sign of the slip.
    level["CarData"] = level["CarDatas"];
    level.erase("CarDatas");
    WriteJson("LevelConfig/Level4", level);
    const Engine::LogCapture log;
    const auto loaded = LevelConfig::Load("LevelConfig/Level4");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->CarDatas.empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Level4.json: CarData: unknown member ignored"));
}

TEST_F(LevelFiles, BrokenJsonAndMissingFilesAreRefused) {
    Write("LevelConfig/Level1", R"({"CustomerOrder": [0],)");
    Engine::LoadError error;
    EXPECT_EQ(LevelConfig::Load("LevelConfig/Level1", &error), nullptr);
    EXPECT_NE(error.Text().find("Level1.json: malformed JSON"), std::string::npos) << error.Text();
    EXPECT_EQ(LevelConfig::Load("LevelConfig/Level9", &error), nullptr);
    EXPECT_NE(error.Text().find("Level9.json"), std::string::npos) << error.Text();
}

// ------------------------------------------------------------------ game configuration files

json SmallGameConfig() {
    // Holds doubled entries so that first-match lookups show: car type 1, which is Slot6, appears
    // twice, and colour 3, Yellow, is listed twice within the first of them. It names materials by
    // file, so GameConfigFiles has to write those before the configuration loads.
    return json::parse(R"json({
        "LevelShowInter": 3, "PricePowerUp": 250, "LevelLoopStart": 2,
        "CustomerPrefab": "Prefabs/Customer", "TunnelPrefab": "Prefabs/Tunnel",
        "CarPrefabDatas": [
            {"CarType": 1, "Prefab": "Prefabs/Cars/Car6", "Size": [1.8, 1.3, 3.2],
             "ColorTypeDatas": [{"ColorType": 3, "Material": "Car6_Yellow"}, {"ColorType": 3, "Material": "Car6_Red"}]},
            {"CarType": 1, "Prefab": "Prefabs/Cars/Other", "Size": [9, 9, 9], "ColorTypeDatas": []}],
        "InGameBackgroundDict": [{"Key": 1, "Value": "Prefabs/Backgrounds/Background2"}],
        "ComboColorDatas": [{"ColorTypes": [0, 1, 2]}]
    })json");
}

class GameConfigFiles : public ResourceDir {
protected:
    // The base comes first, since it sets up the folder that Write fills.
    void SetUp() override {
        ResourceDir::SetUp();
        Write("Materials/Car6_Yellow", R"({"Name": "Car6_Yellow", "Color": [1, 0.8, 0.1], "Gloss": 0.7})");
        // Without a Name the material still loads; a Name that is given has to equal the file
        // name.
        Write("Materials/Car6_Red", R"({"Color": [1, 0, 0, 1]})");
    }
};

TEST_F(GameConfigFiles, LookupsTakeTheFirstMatchingEntry) {
    WriteJson("GameConfig", SmallGameConfig());
    Engine::LoadError error;
    const auto config = GameConfig::Load(&error);
    ASSERT_TRUE(config) << error.Text();
    EXPECT_EQ(GameConfig::Load(), config);
    EXPECT_TRUE(config->HasUnlockItems);  // left out: the value of a new configuration
    EXPECT_EQ(config->LevelShowInter, 3.f);
    EXPECT_EQ(config->LevelShowBanner, 5.f);
    EXPECT_EQ(config->PricePowerUp, 250.f);
    EXPECT_EQ(config->LevelLoopStart, 2);

    // Yellow is listed with two materials and the first wins. The second, Car6_Red, is a red
    // material filed under Yellow, which is why asking for Red below finds nothing.
    const auto yellow = config->GetMaterial(CarType::Slot6, ColorType::Yellow);
    ASSERT_TRUE(yellow);
    EXPECT_EQ(yellow->Name, "Car6_Yellow");
    EXPECT_FLOAT_EQ(yellow->Color.y, 0.8f);
    // The file gives three components; the fourth, left out, is 1.
    EXPECT_EQ(yellow->Color.w, 1.f);
    EXPECT_EQ(yellow->Gloss, 0.7f);
    EXPECT_EQ(config->GetMaterial(CarType::Slot6, ColorType::Red), nullptr);
    EXPECT_EQ(config->GetMaterial(CarType::Slot4, ColorType::Yellow), nullptr);

    EXPECT_EQ(config->GetCarPrefabPath(CarType::Slot6), "Prefabs/Cars/Car6");
    // A car type without an entry is answered softly: an empty path, a zero size and a null
    // template, which the caller has to check.
    EXPECT_EQ(config->GetCarPrefabPath(CarType::Slot10), "");
    ExpectNear(config->GetCarSize(CarType::Slot6), {1.8f, 1.3f, 3.2f});
    ExpectNear(config->GetCarSize(CarType::Slot4), Engine::Vec3::Zero);
    EXPECT_EQ(config->GetCarPrefab(CarType::Slot10), nullptr);

    // A background without an entry throws, unlike a car type without one.
    EXPECT_NO_THROW((void)config->GetInGameBackgroundPrefab(InGameBackgoundType::Background2));
    try {
        (void)config->GetInGameBackgroundPrefab(InGameBackgoundType::Background1);
        FAIL() << "found a background that is not configured";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "key not found");
    }
}

TEST_F(GameConfigFiles, TemplatesResolveThroughTheWorldsRegistry) {
    WriteJson("GameConfig", SmallGameConfig());
    const auto config = GameConfig::Load();
    ASSERT_TRUE(config);
    // Made after the configuration has loaded, so the prefab paths are looked up when asked for
    // and not at load time.
    Engine::World world;
    const auto nothing = [](Engine::GameObject&) {};
    const Engine::Template* car6 = world.Templates().Register("Prefabs/Cars/Car6", nothing);
    const Engine::Template* other = world.Templates().Register("Prefabs/Cars/Other", nothing);
    const Engine::Template* customer = world.Templates().Register("Prefabs/Customer", nothing);
    EXPECT_EQ(config->GetCarPrefab(CarType::Slot6), car6);
    EXPECT_NE(config->GetCarPrefab(CarType::Slot6), other);
    EXPECT_EQ(config->GetCustomerPrefab(), customer);
    // Configured but never registered: no template, and no crash.
    EXPECT_EQ(config->GetTunnelPrefab(), nullptr);
    // There is an entry but no template, so null comes back; the exception is kept for a missing
    // entry.
    EXPECT_EQ(config->GetInGameBackgroundPrefab(InGameBackgoundType::Background2), nullptr);
    EXPECT_EQ(config->GetCarPrefab(CarType::Slot4), nullptr);
}

struct BadConfigCase {
    const char* Name;
    std::function<void(json&)> Break;
    // The beginning of the text after the file name; for materials it ends at the field, since the
    // material's own message follows.
    const char* Expected;
};

void PrintTo(const BadConfigCase& c, std::ostream* os) { *os << c.Name; }

class BadGameConfig : public GameConfigFiles, public ::testing::WithParamInterface<BadConfigCase> {};

TEST_P(BadGameConfig, IsRefusedNamingTheField) {
    json config = SmallGameConfig();
    GetParam().Break(config);
    WriteJson("GameConfig", config);
    // Both are written for each case but matter only to the ones that point a car at them: one has
    // a colour above 1, the other carries another material's name.
    Write("Materials/Car6_Dim", R"({"Color": [2, 0, 0]})");
    Write("Materials/Car6_Renamed", R"({"Name": "Car6_Yellow"})");
    Engine::LoadError error;
    EXPECT_EQ(GameConfig::Load(&error), nullptr);
    const std::string expected = (_root / "GameConfig.json").string() + ": " + GetParam().Expected;
    EXPECT_EQ(error.Text().substr(0, expected.size()), expected) << error.Text();
}

// The configuration is held to more than a level is: an unknown car type is refused here and only
// warned of there. A material is opened while the configuration loads, so a misspelt name or a
// broken material file shows up at once under the car entry that uses it.
INSTANTIATE_TEST_SUITE_P(
    LevelData, BadGameConfig,
    ::testing::Values(
        BadConfigCase{"MissingMaterial",
                      [](json& j) { j["CarPrefabDatas"][0]["ColorTypeDatas"][1]["Material"] = "Car6_Gren"; },
                      "CarPrefabDatas[0].ColorTypeDatas[1].Material: "},
        BadConfigCase{"MaterialColourOutOfRange",
                      [](json& j) { j["CarPrefabDatas"][0]["ColorTypeDatas"][0]["Material"] = "Car6_Dim"; },
                      "CarPrefabDatas[0].ColorTypeDatas[0].Material: "},
        BadConfigCase{"MaterialNamedForAnotherFile",
                      [](json& j) { j["CarPrefabDatas"][0]["ColorTypeDatas"][0]["Material"] = "Car6_Renamed"; },
                      "CarPrefabDatas[0].ColorTypeDatas[0].Material: "},
        BadConfigCase{"UnknownCarType", [](json& j) { j["CarPrefabDatas"][1]["CarType"] = 3; },
                      "CarPrefabDatas[1].CarType: unknown car type 3"},
        BadConfigCase{"FlatCar", [](json& j) { j["CarPrefabDatas"][0]["Size"] = json::array({1.8, 0, 3.2}); },
                      "CarPrefabDatas[0].Size: every extent must be greater than 0"},
        BadConfigCase{"SizeAsText", [](json& j) { j["CarPrefabDatas"][0]["Size"] = "(1.8, 1.3, 3.2)"; },
                      "CarPrefabDatas[0].Size: expected [x, y, z]"},
        BadConfigCase{"ColourTwiceInAPalette", [](json& j) { j["ComboColorDatas"][0]["ColorTypes"][2] = 0; },
                      "ComboColorDatas[0].ColorTypes[2]: Red is listed twice"},
        BadConfigCase{"EmptyPalette", [](json& j) { j["ComboColorDatas"].push_back({{"ColorTypes", json::array()}}); },
                      "ComboColorDatas[1].ColorTypes: the palette is empty"},
        BadConfigCase{"BackgroundTwice",
                      [](json& j) { j["InGameBackgroundDict"].push_back({{"Key", 1}, {"Value", "Prefabs/X"}}); },
                      "InGameBackgroundDict[1].Key: the key 1 is listed twice"},
        BadConfigCase{"LoopStartZero", [](json& j) { j["LevelLoopStart"] = 0; },
                      "LevelLoopStart: levels are numbered from 1, got 0"},
        BadConfigCase{"FlagAsNumber", [](json& j) { j["HasUnlockItems"] = 1; },
                      "HasUnlockItems: expected true or false, got 1"}));

TEST_F(GameConfigFiles, MaterialProblemsNameTheMaterialFileAndMember) {
    Write("Materials/Car6_Dim", R"({"Color": [2, 0, 0]})");
    Write("Materials/Car6_Renamed", R"({"Name": "Car6_Yellow"})");
    Engine::LoadError error;
    EXPECT_EQ(Engine::Material::Load("Car6_Dim", &error), nullptr);
    // Loaded on its own, the material error names the material's file and the component, counted
    // from 0; through the configuration the same fault is reported under the car entry.
    EXPECT_EQ(error.Text(), (_root / "Materials/Car6_Dim.json").string() + ": Color[0]: expected a number from 0 to 1, got 2");
    EXPECT_EQ(Engine::Material::Load("Car6_Renamed", &error), nullptr);
    EXPECT_EQ(error.Message, "Name: 'Car6_Yellow' does not match the file name 'Car6_Renamed'");
}

// ------------------------------------------------------------------ passenger pictures

TEST(LevelDataCustomerConfig, PictureComesFromTheFirstEntryOfTheColourOnly) {
    CustomerConfig config;
    CustomerSpriteData red{ColorType::Red, {}};
    red.StateSpriteDatas.Add(CustomerState::Waiting,
                             {{{CustomerFacingDirection::Left, "RedLeft"}, {CustomerFacingDirection::Left, "RedLeft2"}}});
    // A second entry for Red holds the only sitting picture. The lookup stops at the first entry
    // of the colour and does not go on when the state is absent there, so this picture cannot be
    // reached.
    CustomerSpriteData laterRed{ColorType::Red, {}};
    laterRed.StateSpriteDatas.Add(CustomerState::SittingOnCar, {{{CustomerFacingDirection::Backward, "RedSitting"}}});
    config.CustomerSpriteDatas = {red, laterRed};

    EXPECT_EQ(config.GetSprite(ColorType::Red, CustomerState::Waiting, CustomerFacingDirection::Left), "RedLeft");
    // A facing, state or colour without a picture gives an empty name and no exception.
    EXPECT_EQ(config.GetSprite(ColorType::Red, CustomerState::Waiting, CustomerFacingDirection::Forward), "");
    EXPECT_EQ(config.GetSprite(ColorType::Red, CustomerState::SittingOnCar, CustomerFacingDirection::Backward), "");
    EXPECT_EQ(config.GetSprite(ColorType::Blue, CustomerState::Waiting, CustomerFacingDirection::Left), "");
}

class CustomerConfigFiles : public ResourceDir {};

TEST_F(CustomerConfigFiles, SpeedMustBePositiveAndStatesKnown) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"CustomerSpeed": 0})", "CustomerSpeed: must be greater than 0"},
        {R"({"CustomerSpeed": "fast"})", "CustomerSpeed: expected a number, got \"fast\""},
        {R"({"CustomerSpriteDatas": [{"ColorType": 0, "StateSpriteDatas": [{"Key": 5, "Value": {}}]}]})",
         "CustomerSpriteDatas[0].StateSpriteDatas[0].Key: unknown passenger state 5"},
        {R"({"CustomerSpriteDatas": [{"ColorType": 0, "StateSpriteDatas": [{"Key": 0, "Value": {"FacingDirectionDatas": [{"FacingDirection": 4}]}}]}]})",
         "CustomerSpriteDatas[0].StateSpriteDatas[0].Value.FacingDirectionDatas[0].FacingDirection: unknown facing 4"},
    };
    for (const auto& [text, expected] : cases) {
        Write("CustomerConfig", text);
        // The same file is rewritten in each round, so anything cached from the round before has
        // to go.
        Engine::Resources::ClearCache();
        Engine::LoadError error;
        EXPECT_EQ(CustomerConfig::Load(&error), nullptr) << text;
        EXPECT_EQ(error.Message, expected);
    }
}

// ------------------------------------------------------------------ the shipped content

TEST(LevelDataShippedContent, GameConfigurationServesEveryCarSizeAndColour) {
    // These tests read the real content and have no ResourceDir; clearing the cache drops what
    // earlier tests loaded from their own folders.
    Engine::Resources::ClearCache();
    Engine::LoadError error;
    const auto config = GameConfig::Load(&error);
    ASSERT_TRUE(config) << error.Text();
    for (const CarType carType : {CarType::Slot4, CarType::Slot6, CarType::Slot10}) {
        SCOPED_TRACE(CarTypeName(carType));
        EXPECT_FALSE(config->GetCarPrefabPath(carType).empty());
        const Engine::Vector3 size = config->GetCarSize(carType);
        EXPECT_TRUE(size.x > 0.f && size.y > 0.f && size.z > 0.f);
        // Size and colour are combined freely in level data, so a gap for a single pair would
        // leave such a car without a material.
        for (int c = 0; c < ColorTypeCount; ++c)
            EXPECT_TRUE(config->GetMaterial(carType, static_cast<ColorType>(c))) << ColorTypeName(static_cast<ColorType>(c));
    }
    // A bigger car is bigger in every direction, so it never fits where a smaller one is blocked.
    const Engine::Vector3 s4 = config->GetCarSize(CarType::Slot4), s6 = config->GetCarSize(CarType::Slot6),
                          s10 = config->GetCarSize(CarType::Slot10);
    EXPECT_TRUE(s4.x < s6.x && s6.x < s10.x && s4.z < s6.z && s6.z < s10.z);
    // For 3 to 6 colours each candidate must match exactly, which means that no larger or smaller
    // palette has to stand in.
    for (const int colours : {3, 4, 5, 6})
        for (const std::size_t i : config->PaletteCandidates(colours))
            EXPECT_EQ(config->ComboColorDatas[i].ColorTypes.size(), static_cast<std::size_t>(colours));
    for (const auto type : {InGameBackgoundType::Background1, InGameBackgoundType::Background2, InGameBackgoundType::Background3})
        EXPECT_NO_THROW((void)config->GetInGameBackgroundPrefab(type));
    EXPECT_GE(config->LevelLoopStart, 1);
}

TEST(LevelDataShippedContent, EveryPassengerHasAPictureForEveryStateAndFacing) {
    Engine::Resources::ClearCache();
    Engine::LoadError error;
    const auto config = CustomerConfig::Load(&error);
    ASSERT_TRUE(config) << error.Text();
    EXPECT_GT(config->CustomerSpeed, 0.f);
    std::set<std::string> pictures;
    for (int c = 0; c < ColorTypeCount; ++c)
        for (int s = 0; s < 3; ++s)
            for (int f = 0; f < 4; ++f) {
                const std::string sprite = config->GetSprite(static_cast<ColorType>(c), static_cast<CustomerState>(s),
                                                             static_cast<CustomerFacingDirection>(f));
                EXPECT_FALSE(sprite.empty()) << c << "/" << s << "/" << f;
                pictures.insert(sprite);
            }
    // 10 colours * 3 states * 4 facings = 120. The set drops repeats, so a picture used twice
    // brings the count below that.
    EXPECT_EQ(pictures.size(), 120u);  // no two states or colours share a picture by mistake
}

}  // namespace
