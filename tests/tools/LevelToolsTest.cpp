// The level tools: the sheet import, the level checks, the solver (its model checked against the
// game's own drives, its wins replayed in the game), the generator, and the command lines of
// corvane-levels and corvane-sim --solve.
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "support/HeadlessWorld.h"
#include "tools/corvane-levels/LevelCheck.h"
#include "tools/corvane-levels/LevelCsv.h"
#include "tools/corvane-levels/LevelGenerator.h"
#include "tools/corvane-sim/SimOptions.h"
#include "tools/corvane-sim/SimRunner.h"
#include "tools/solver/BoardLayout.h"
#include "tools/solver/BoardModel.h"
#include "tools/solver/LevelJson.h"
#include "tools/solver/Replay.h"
#include "tools/solver/Solver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
constexpr ColorType Red = ColorType::Red, Green = ColorType::Green, Blue = ColorType::Blue, Yellow = ColorType::Yellow;
constexpr CarType S4 = CarType::Slot4, S6 = CarType::Slot6;

const BoardLayout& Layout() {
    std::string error;
    const BoardLayout* layout = BoardLayout::Shared(&error);
    if (!layout) throw std::runtime_error(error);
    return *layout;
}

const GameConfig& Config() { return *GameConfig::Load(); }

// A level written in code: cars by size, colour, place and heading, tunnels with their queues, the
// line; the colour mapping follows from the colours used, in order of first use.
class LevelBuilder {
public:
    LevelBuilder& Car(CarType type, ColorType colour, float x, float z, float angle = 0.f) {
        _level.CarDatas.push_back({type, colour, Vec(x, z), Rot(angle)});
        return *this;
    }
    LevelBuilder& Tunnel(float x, float z, float angle, std::vector<TunnelData::TunnelCar> cars) {
        _level.TunnelDatas.push_back({std::move(cars), Vec(x, z), Rot(angle)});
        return *this;
    }
    LevelBuilder& Line(ColorType colour, int count) {
        _level.CustomerOrder.insert(_level.CustomerOrder.end(), static_cast<std::size_t>(count),
                                    static_cast<std::int32_t>(colour));
        return *this;
    }
    LevelBuilder& Slots(int open) {
        _level.UnlockedParkingSlot = open;
        return *this;
    }
    LevelConfig Build() const {
        LevelConfig level = _level;
        auto use = [&level](ColorType c) {
            if (!level.ColorMapping.ContainsKey(c))
                level.ColorMapping.Add(c, static_cast<std::int32_t>(level.ColorMapping.Count()));
        };
        for (const CarData& c : level.CarDatas) use(c.ColorType);
        for (const TunnelData& t : level.TunnelDatas)
            for (const auto& c : t.TunnelCars) use(c.ColorType);
        for (const std::int32_t c : level.CustomerOrder) use(static_cast<ColorType>(c));
        return level;
    }

private:
    static std::string Vec(float x, float z) { return "(" + std::to_string(x) + ", 0, " + std::to_string(z) + ")"; }
    static std::string Rot(float a) { return "(0, " + std::to_string(a) + ", 0)"; }
    LevelConfig _level;
};

struct CliRun {
    int Exit = -1;
    std::string Out;
};

class LevelTools : public ::testing::Test {
protected:
    void SetUp() override { _dir = TestSupport::MakeTempDir("level-tools"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    fs::path Dir() const { return _dir; }

    fs::path Write(const std::string& name, const std::string& text) const {
        const fs::path p = _dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    fs::path WriteLevel(const std::string& name, const LevelConfig& level) const {
        return Write(name, LevelToText(level));
    }

    // Runs a tool; stdout and stderr together.
    CliRun Run(const std::string& tool, const std::vector<std::string>& args) const {
        const fs::path out = _dir / "cli.out";
        std::string command = TestSupport::ShellQuote(tool);
        for (const std::string& a : args) command += " " + TestSupport::ShellQuote(a);
        command += " > " + TestSupport::ShellQuote(out.string()) + " 2>&1";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TestSupport::ReadAll(out)};
    }

private:
    fs::path _dir;
};

bool Has(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// ------------------------------------------------------------------ the sheet

constexpr const char* kHeader =
    "Level,Record,Difficulty,Slots,Background,GoldReward,GoldRevive,Seats,Color,X,Z,Angle,Tunnel,Value\n";

TEST(ImportCsv, FillsEveryFieldOfTheLevelFromItsRows) {
    const std::string sheet = std::string("# spreadsheet: 1AbCdEfGhIjKlMnOpQrStUvWxYz0123456789abcdefgh\n# gid: 77\n") +
                              kHeader +
                              "3,level,Hard,3,2,250,120,,,,,,,\n"
                              "3,tunnelcar,,,,,,6,green,,,,A,\n"  // before its tunnel's row
                              "3,car,,,,,,4,Red,-2.5,-1,90,,\n"
                              "4,level,,,,,,,,,,,,\n"
                              "3,car,,,,,,10,2,1.5,-3.25,,,\n"
                              "3,tunnel,,,,,,,,3.5,-7.5,0,A,\n"
                              "3,tunnelcar,,,,,,4,Yellow,,,,A,\n"
                              "# a comment row\n"
                              "3,line,,,,,,,,,,,,\"Red*4, Blue*10\"\n"
                              "3,line,,,,,,,,,,,,Green*6 Yellow*4\n"
                              "3,colors,,,,,,,,,,,,Blue Red Green Yellow\n"
                              "3,items,,,,,,,,,,,,12 3\n"
                              "4,car,,,,,,4,Red,0,0,,,\n"
                              "4,line,,,,,,,,,,,,Red*4\n";
    const CsvImport imported = ImportLevelCsv({{"levels.csv", sheet}});
    ASSERT_TRUE(imported.Errors.empty()) << Joined(imported.Errors);
    ASSERT_EQ(imported.Levels.size(), 2u);
    const LevelConfig& level = *imported.Levels.at(3);
    EXPECT_EQ(level.Level, 3);
    EXPECT_EQ(level.Difficulty, LevelDifficulty::Hard);
    EXPECT_EQ(level.UnlockedParkingSlot, 3);
    EXPECT_EQ(level.BackgoundType, InGameBackgoundType::Background2);
    EXPECT_EQ(level.GoldReward, 250.f);
    EXPECT_EQ(level.GoldRevive, 120.f);
    ASSERT_EQ(level.CarDatas.size(), 2u);
    EXPECT_EQ(level.CarDatas[0], (CarData{S4, Red, "(-2.5, 0, -1)", "(0, 90, 0)"}));
    EXPECT_EQ(level.CarDatas[1], (CarData{CarType::Slot10, Blue, "(1.5, 0, -3.25)", "(0, 0, 0)"}));
    ASSERT_EQ(level.TunnelDatas.size(), 1u);
    EXPECT_EQ(level.TunnelDatas[0].Position, "(3.5, 0, -7.5)");
    EXPECT_EQ(level.TunnelDatas[0].TunnelCars, (std::vector<TunnelData::TunnelCar>{{S6, Green}, {S4, Yellow}}));
    std::vector<std::int32_t> line(4, 0);
    line.insert(line.end(), 10, 2);
    line.insert(line.end(), 6, 1);
    line.insert(line.end(), 4, 3);
    EXPECT_EQ(level.CustomerOrder, line);
    EXPECT_EQ(level.ColorMapping, (ColorMappingCustomerOderIndex{{Blue, 0}, {Red, 1}, {Green, 2}, {Yellow, 3}}));
    EXPECT_EQ(level.CustomerColorCounting,
              (ColorMappingCustomerOderIndex{{Blue, 10}, {Red, 4}, {Green, 6}, {Yellow, 4}}));
    EXPECT_EQ(level.ItemRewards, (std::vector<std::int32_t>{12, 3}));
    EXPECT_EQ(level._spreadSheetId, "1AbCdEfGhIjKlMnOpQrStUvWxYz0123456789abcdefgh");
    EXPECT_EQ(level._sheetGId, "77");
    EXPECT_EQ(level._headerRow, 3);
    EXPECT_EQ(level._dataStartRow, 4);
    EXPECT_EQ(level._primaryKeyColumn, 1);

    // Defaults, and a colour order that follows first use when the sheet gives none.
    const LevelConfig& plain = *imported.Levels.at(4);
    EXPECT_EQ(plain.Difficulty, LevelDifficulty::Easy);
    EXPECT_EQ(plain.UnlockedParkingSlot, 4);
    EXPECT_EQ(plain.ColorMapping, (ColorMappingCustomerOderIndex{{Red, 0}}));
    EXPECT_TRUE(plain.ItemRewards.empty());
}

struct BadSheetCase {
    const char* Name;
    std::vector<std::string> Files;  // sheets; "{H}" stands for the header line
    std::string Mentions;            // in one of the errors
    std::vector<int> Refused;
    bool SoundLevelImported = true;  // level 1, where the sheet has it
};
void PrintTo(const BadSheetCase& c, std::ostream* os) { *os << c.Name; }

class BadSheet : public ::testing::TestWithParam<BadSheetCase> {};

// Level 1 is always sound; the case spoils level 2 (or the file), which is then left out whole.
TEST_P(BadSheet, NamesFileRowAndColumnAndLeavesOutOnlyTheSpoiltLevel) {
    std::vector<CsvSource> sources;
    for (std::size_t i = 0; i < GetParam().Files.size(); ++i) {
        std::string text = GetParam().Files[i];
        if (const auto at = text.find("{H}"); at != std::string::npos) text.replace(at, 3, kHeader);
        sources.push_back({"sheet" + std::to_string(i + 1) + ".csv", text});
    }
    const CsvImport imported = ImportLevelCsv(sources);
    EXPECT_TRUE(Has(imported.Errors, GetParam().Mentions)) << Joined(imported.Errors);
    EXPECT_EQ(imported.Refused, GetParam().Refused);
    for (const int n : GetParam().Refused) EXPECT_FALSE(imported.Levels.count(n));
    EXPECT_EQ(imported.Levels.count(1) == 1, GetParam().SoundLevelImported)
        << "a sound level is imported beside a spoilt one";
}

const std::string kGood =
    "{H}1,level,,,,,,,,,,,,\n1,car,,,,,,4,Red,0,0,,,\n1,line,,,,,,,,,,,,Red*4\n2,level,,,,,,,,,,,,\n";

INSTANTIATE_TEST_SUITE_P(
    Tools, BadSheet,
    ::testing::Values(
        BadSheetCase{"Colour",
                     {kGood + "2,car,,,,,,4,Purpel,0,0,,,\n"},
                     "sheet1.csv:6: column Color (I): 'Purpel' is not a colour",
                     {2}},
        BadSheetCase{"Seats",
                     {kGood + "2,car,,,,,,5,Red,0,0,,,\n"},
                     "sheet1.csv:6: column Seats (H): '5' is not a car size",
                     {2}},
        BadSheetCase{"DecimalComma",
                     {kGood + "2,car,,,,,,4,Red,\"1,5\",0,,,\n"},
                     "sheet1.csv:6: column X (J): '1,5' is not a number",
                     {2}},
        BadSheetCase{"MissingPlace",
                     {kGood + "2,car,,,,,,4,Red,,0,,,\n"},
                     "sheet1.csv:6: column X (J): a number is needed",
                     {2}},
        BadSheetCase{
            "Record", {kGood + "2,bus,,,,,,,,,,,,\n"}, "sheet1.csv:6: column Record (B): 'bus' is not a record", {2}},
        BadSheetCase{"UnusedCell",
                     {kGood + "2,line,,,,,,4,,,,,,Red*4\n"},
                     "sheet1.csv:6: column Seats (H): a line row does not use this column",
                     {2}},
        BadSheetCase{"CellOutsideHeader",
                     {kGood + "2,line,,,,,,,,,,,,Red*4,oops\n"},
                     "sheet1.csv:6: column O: a value outside",
                     {2}},
        BadSheetCase{"UnknownTunnel",
                     {kGood + "2,tunnelcar,,,,,,4,Red,,,,B,\n"},
                     "sheet1.csv:6: level 2: the level has no tunnel row for tunnel 'B'",
                     {2}},
        BadSheetCase{"TunnelPlacedTwice",
                     {kGood + "2,tunnel,,,,,,,,0,0,,A,\n2,tunnel,,,,,,,,1,0,,A,\n"},
                     "sheet1.csv:7: column Tunnel (M): tunnel 'A' is already placed in row 6",
                     {2}},
        BadSheetCase{"SecondLevelRow",
                     {kGood + "2,level,,,,,,,,,,,,\n"},
                     "sheet1.csv:6: a second level row for level 2 (the first is row 5)",
                     {2}},
        BadSheetCase{"ItemNumber",
                     {kGood + "2,items,,,,,,,,,,,,x\n"},
                     "sheet1.csv:6: column Value (N): 'x' is not an item number",
                     {2}},
        BadSheetCase{"RunCount",
                     {kGood + "2,line,,,,,,,,,,,,Red*0\n"},
                     "sheet1.csv:6: column Value (N): 'Red*0': expected Colour*N",
                     {2}},
        BadSheetCase{"ColoursLeftOut",
                     {kGood + "2,car,,,,,,4,Red,0,0,,,\n2,line,,,,,,,,,,,,Red*4\n2,colors,,,,,,,,,,,,Blue\n"},
                     "sheet1.csv:8: level 2: the colors row leaves out Red",
                     {2}},
        BadSheetCase{"NoPassengers", {kGood}, "sheet1.csv:5: level 2: CustomerOrder: the passenger line is empty", {2}},
        BadSheetCase{"NoLevelRow",
                     {"{H}1,car,,,,,,4,Red,0,0,,,\n1,line,,,,,,,,,,,,Red*4\n"},
                     "sheet1.csv:2: level 1: has no level row",
                     {1},
                     false},
        BadSheetCase{"LevelNumber",
                     {kGood + "two,line,,,,,,,,,,,,Red\n"},
                     "sheet1.csv:6: column Level (A): 'two' is not a level number",
                     {2}},
        BadSheetCase{"LevelInTwoFiles",
                     {kGood, "{H}2,line,,,,,,,,,,,,Red*4\n"},
                     "sheet2.csv:2: column Level (A): level 2 is also defined in sheet1.csv",
                     {2}},
        BadSheetCase{"UnknownColumn",
                     {"Level,Record,Colour\n1,level,\n"},
                     "sheet1.csv:1: column C: unknown column 'Colour'",
                     {},
                     false}));

TEST(ImportCsv, ReadsQuotesLineEndsAndAByteOrderMark) {
    const auto rows = ParseCsv(
        "\xEF\xBB\xBF"
        "a,\"b,\"\"c\"\"\",d\r\n\"multi\nline\",e\n\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b,\"c\"", "d"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"multi\nline", "e"}));
}

TEST_F(LevelTools, ImportCommandWritesTheSoundLevelsAndExitsOneForTheRest) {
    const fs::path sheet =
        Write("sheet.csv", std::string(kHeader) +
                               "1,level,,,,,,,,,,,,\n1,car,,,,,,4,Red,0,0,,,\n1,line,,,,,,,,,,,,Red*4\n"
                               "2,level,,,,,,,,,,,,\n2,car,,,,,,4,Mauve,0,0,,,\n2,line,,,,,,,,,,,,Red*4\n");
    const CliRun run =
        Run(CORVANE_LEVELS_PATH, {"import-csv", sheet.string(), "--out", (Dir() / "out").string(), "--sheet-id", "S1"});
    EXPECT_EQ(run.Exit, 1) << run.Out;
    EXPECT_NE(run.Out.find("sheet.csv:6: column Color (I): 'Mauve' is not a colour"), std::string::npos) << run.Out;
    EXPECT_FALSE(fs::exists(Dir() / "out/Level2.json"));
    const json written = json::parse(TestSupport::ReadAll(Dir() / "out/Level1.json"));
    EXPECT_EQ(written["_spreadSheetId"], "S1");
    EXPECT_EQ(written["CustomerColorCounting"], json::parse(R"([{"Key": 0, "Value": 4}])"));
    EXPECT_NO_THROW(LevelConfig::FromJson(written, "Level1.json"));
}

// ------------------------------------------------------------------ the checks

// Two cars and a tunnel that lets one car out, all apart and free: a sound, winnable level.
LevelBuilder SoundLevel() {
    LevelBuilder b;
    b.Car(S4, Red, -3.f, -2.f).Car(S4, Blue, 0.f, -2.f).Tunnel(3.f, -7.5f, 0.f, {{S4, Green}});
    b.Line(Red, 4).Line(Blue, 4).Line(Green, 4);
    return b;
}

TEST(LevelChecks, ASoundLevelPassesAndItsWinIsConfirmedByTheGame) {
    const LevelConfig level = SoundLevel().Build();
    const LevelCheck check = CheckLevel(level, Config(), Layout(), "");
    EXPECT_TRUE(check.Problems.empty()) << Joined(check.Problems);
    ASSERT_TRUE(check.Solution.has_value());
    EXPECT_TRUE(check.Solution->Verified()) << check.Solution->Script;
}

struct ProblemCase {
    const char* Name;
    std::function<void(LevelConfig&)> Spoil;
    std::string Expected;
};
void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.Name; }

class LevelProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(LevelProblem, IsReportedOnItsField) {
    LevelConfig level = SoundLevel().Build();
    GetParam().Spoil(level);
    const LevelCheck check = CheckLevel(level, Config(), Layout(), "");
    EXPECT_TRUE(Has(check.Problems, GetParam().Expected)) << Joined(check.Problems);
}

void Place(CarData& car, float x, float z, float angle = 0.f) {
    car.Position = "(" + std::to_string(x) + ", 0, " + std::to_string(z) + ")";
    car.Rotation = "(0, " + std::to_string(angle) + ", 0)";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, LevelProblem,
    ::testing::Values(ProblemCase{"OutsideTheLot", [](LevelConfig& l) { Place(l.CarDatas[0], -4.5f, -2.f); },
                                  "CarDatas[0]: reaches outside the lot"},
                      // A 4-seat car is 2.6 long: standing at z 1.7 its nose is on the top edge.
                      ProblemCase{"OnTheEdge", [](LevelConfig& l) { Place(l.CarDatas[0], -3.f, 1.7f); },
                                  "CarDatas[0]: touches the lot's Top edge"},
                      ProblemCase{"Overlap", [](LevelConfig& l) { Place(l.CarDatas[1], -1.5f, -1.f, 45.f); },
                                  "CarDatas[1]: overlaps CarDatas[0]"},
                      ProblemCase{"OnATunnel", [](LevelConfig& l) { Place(l.CarDatas[1], 3.f, -6.f, 90.f); },
                                  "CarDatas[1]: overlaps TunnelDatas[0]"},
                      ProblemCase{"CarColourUnmapped", [](LevelConfig& l) { l.ColorMapping.Remove(Blue); },
                                  "CarDatas[1].ColorType: Blue is not in ColorMapping"},
                      ProblemCase{"PassengerColourUnmapped", [](LevelConfig& l) { l.ColorMapping.Remove(Blue); },
                                  "CustomerOrder[4]: Blue is not in ColorMapping"},
                      ProblemCase{"TunnelCarColourUnmapped",
                                  [](LevelConfig& l) { l.TunnelDatas[0].TunnelCars[0].ColorType = Yellow; },
                                  "TunnelDatas[0].TunnelCars[0].ColorType: Yellow is not in ColorMapping"},
                      ProblemCase{"NotAColour", [](LevelConfig& l) { l.CustomerOrder[0] = 12; },
                                  "CustomerOrder[0]: 12 is not a colour (0 to 9)"},
                      ProblemCase{"SeatsAndPassengers", [](LevelConfig& l) { l.CustomerOrder.push_back(0); },
                                  "CustomerOrder: Red has 4 seats for 5 passengers"},
                      ProblemCase{"PaletteTooSmall",
                                  [](LevelConfig& l) {
                                      for (const int c : {4, 5, 6, 7}) l.ColorMapping.Add(static_cast<ColorType>(c), c);
                                  },
                                  "ColorMapping: the level uses 7 colours"},
                      ProblemCase{"NoOpenSlot", [](LevelConfig& l) { l.UnlockedParkingSlot = 0; },
                                  "UnlockedParkingSlot: 0 opens no slot"},
                      ProblemCase{"MouthOutsideTheLot",
                                  [](LevelConfig& l) { l.TunnelDatas[0].Rotation = "(0, 180, 0)"; },
                                  "TunnelDatas[0]: its mouth opens outside the lot"},
                      ProblemCase{"TunnelInTheMouth",
                                  [](LevelConfig& l) {
                                      l.TunnelDatas.push_back({{}, "(3, 0, -3.5)", "(0, 0, 0)"});
                                  },
                                  "TunnelDatas[0]: a tunnel stands in its mouth"},
                      ProblemCase{"MouthsOverlap",
                                  [](LevelConfig& l) {
                                      l.TunnelDatas.push_back({{{S4, Green}}, "(-1.3, 0, -4)", "(0, 90, 0)"});
                                  },
                                  "TunnelDatas[0]: its mouth overlaps TunnelDatas[1]'s mouth"},
                      ProblemCase{"DrivesIntoATunnel", [](LevelConfig& l) { Place(l.CarDatas[1], 3.f, -1.f, 180.f); },
                                  "CarDatas[1]: drives into TunnelDatas[0] and can never leave"},
                      // One slot: the second red run waits for a red car while blue holds the slot.
                      ProblemCase{"NotWinnable",
                                  [](LevelConfig& l) {
                                      l.UnlockedParkingSlot = 1;
                                      l.CustomerOrder = {0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1};
                                  },
                                  "not winnable without power-ups"}));

TEST(LevelChecks, ACarInATunnelsMouthIsANoteUnlessMouthsAreStrict) {
    LevelConfig level = SoundLevel().Build();
    Place(level.CarDatas[1], 3.f, -4.f);  // right in front of the mouth; it can drive off
    LevelCheck check = CheckLevel(level, Config(), Layout(), "", {true, false, false, {}});
    EXPECT_TRUE(check.Problems.empty()) << Joined(check.Problems);
    EXPECT_TRUE(Has(check.Notes, "TunnelDatas[0]: CarDatas[1] stands in its mouth")) << Joined(check.Notes);
    check = CheckLevel(level, Config(), Layout(), "", {false, false, true, {}});
    EXPECT_TRUE(Has(check.Problems, "TunnelDatas[0]: its mouth is blocked by CarDatas[1]")) << Joined(check.Problems);
}

TEST(LevelChecks, ASetMustCountFromOneWithoutGapsAndGiveEachItemOnce) {
    auto level = [](int n, std::vector<std::int32_t> items) {
        auto l = std::make_shared<LevelConfig>(SoundLevel().Build());
        l->Level = n;
        l->ItemRewards = std::move(items);
        return l;
    };
    const std::vector<std::string> problems = CheckLevelSet({{"d/Level1.json", level(1, {1})},
                                                             {"d/Level2.json", level(5, {2})},
                                                             {"d/Level4.json", level(4, {1, 0})},
                                                             {"d/Level5.json", nullptr}});
    EXPECT_TRUE(Has(problems, "Level2.json: Level: says 5 in the file of level 2")) << Joined(problems);
    EXPECT_TRUE(Has(problems, "Level4.json: ItemRewards: item 1 is also the reward of Level1.json"));
    EXPECT_TRUE(Has(problems, "Level4.json: ItemRewards: 0 is not an item"));
    EXPECT_TRUE(Has(problems, "Level3.json: missing, so the game never reaches Level4.json"));
    EXPECT_EQ(problems.size(), 4u) << Joined(problems);
}

TEST_F(LevelTools, ValidateCommandPrintsOneLinePerProblemAndASummary) {
    LevelConfig bad = SoundLevel().Build();
    bad.Level = 7;
    Place(bad.CarDatas[1], -2.f, -2.f);
    const fs::path badFile = WriteLevel("Level7.json", bad);
    LevelConfig good = SoundLevel().Build();
    good.Level = 8;
    const fs::path goodFile = WriteLevel("Level8.json", good);

    const CliRun failing = Run(CORVANE_LEVELS_PATH, {"validate", badFile.string(), goodFile.string()});
    EXPECT_EQ(failing.Exit, 1) << failing.Out;
    EXPECT_NE(("\n" + failing.Out).find("\nLevel7.json: CarDatas[1]: overlaps CarDatas[0]\n"), std::string::npos)
        << failing.Out;
    EXPECT_NE(
        failing.Out.find("validated 2 levels: 1 problem; 1 wins confirmed by the game; slowest to solve: Level8.json"),
        std::string::npos)
        << failing.Out;

    const CliRun passing = Run(CORVANE_LEVELS_PATH, {"validate", goodFile.string()});
    EXPECT_EQ(passing.Exit, 0) << passing.Out;
}

// ------------------------------------------------------------------ the solver

// Which cars a single tap sends out of the lot, played in the game: the car's state after the tap.
std::vector<bool> LeavesWhenTappedInTheGame(const LevelConfig& level, const fs::path& dir) {
    const fs::path file = dir / "drive.json", state = dir / "drive.state.json";
    EXPECT_TRUE(WriteLevelFile(level, file.string()));
    std::vector<bool> leaves;
    for (std::size_t i = 0; i < level.CarDatas.size(); ++i) {
        SimOptions options;
        options.LevelFile = file.string();
        std::string error;
        options.Actions = *ParseSimActions("tap car " + std::to_string(i) + "; wait 2", "test", false, error);
        options.UntilMode = SimOptions::Until::Seconds;
        options.UntilSeconds = 3.0;
        options.StatePath = state.string();
        SimRunner(options).Run();
        const json snapshot = json::parse(TestSupport::ReadAll(state));
        leaves.push_back(snapshot["cars"][i]["state"] != "Waiting");
    }
    return leaves;
}

TEST_F(LevelTools, ModelLetsOutExactlyTheCarsTheGameLetsOut) {
    // Cars facing every edge and one askew; side by side with a little room; drives that pass a
    // neighbour's side closely and drives that end in a neighbour's flank.
    LevelBuilder b;
    b.Car(S4, Red, -3.6f, -7.f)               // 0: behind 1
        .Car(S6, Blue, -3.6f, -3.f)           // 1: free
        .Car(S4, Green, -1.7f, -6.5f)         // 2: 0.2 beside 1; its way ends in 5
        .Car(S4, Yellow, -0.3f, -3.4f, 45.f)  // 3: askew, towards 4
        .Car(S4, Red, 3.f, -0.5f, 270.f)      // 4: towards the left edge, into 5's side
        .Car(S4, Blue, -1.f, 0.8f)            // 5: free
        .Car(S4, Green, 3.8f, -7.2f, 180.f)   // 6: free towards the bottom edge, 0.1 beside 7
        .Car(S4, Yellow, 2.1f, -4.6f);        // 7: into 4
    b.Line(Red, 8).Line(Blue, 10).Line(Green, 8).Line(Yellow, 8);
    const LevelConfig level = b.Build();
    const BoardModel model = BoardModel::Build(level, Layout());
    const Puzzle puzzle(model);
    std::vector<int> moves;
    puzzle.Moves(puzzle.Start(), moves);
    std::vector<bool> modelLeaves(level.CarDatas.size(), false);
    for (const int m : moves) modelLeaves[static_cast<std::size_t>(m)] = true;
    ASSERT_TRUE(CheckLevel(level, Config(), Layout(), "", {false, false, true, {}}).Problems.empty());
    const std::vector<bool> gameLeaves = LeavesWhenTappedInTheGame(level, Dir());
    EXPECT_EQ(modelLeaves, gameLeaves);
    EXPECT_NE(std::count(gameLeaves.begin(), gameLeaves.end(), true), 0);
    EXPECT_NE(std::count(gameLeaves.begin(), gameLeaves.end(), false), 0);
}

// Three slots; the front red car blocks a blue one, a tunnel holds two more cars; the line wants the
// blue passengers early, so tapping the cars in their listed order runs out of slots.
LevelConfig OrderMatters() {
    LevelBuilder b;
    b.Car(S4, Red, -3.f, 0.f)               // 0
        .Car(S4, Blue, -3.f, -4.f)          // 1: behind 0
        .Car(S4, Green, 0.f, -2.f)          // 2
        .Car(S4, Yellow, 0.f, -6.f, 180.f)  // 3
        .Tunnel(3.5f, -7.5f, 0.f, {{S4, Red}, {S6, Blue}})
        .Slots(3);
    b.Line(Red, 2).Line(Blue, 4).Line(Red, 2).Line(Red, 4).Line(Blue, 6).Line(Green, 4).Line(Yellow, 4);
    return b.Build();
}

TEST(Solver, FindsAWinThatTheGameConfirmsWhereTheListedOrderLoses) {
    const LevelConfig level = OrderMatters();
    const BoardModel model = BoardModel::Build(level, Layout());
    const Puzzle puzzle(model);
    Puzzle::State state = puzzle.Start();
    for (const int car : {0, 2, 3}) state = puzzle.Tap(state, car);
    EXPECT_EQ(puzzle.StatusOf(state), Puzzle::Status::Lost);

    const SolveResult result = Solve(model);
    ASSERT_EQ(result.Result, SolveResult::Outcome::Win);
    EXPECT_EQ(result.Taps.size(), model.Cars.size()) << "every car leaves once";
    const Script script = MakeScript(puzzle, result.Taps, Layout());
    EXPECT_EQ(script.WaitFirst, 1.5) << "the tunnel's first car takes a moment to come out";
    EXPECT_TRUE(std::any_of(script.Taps.begin(), script.Taps.end(), [](const ScriptTap& t) {
        return t.ListIndex >= 4;
    })) << "cars out of the tunnel are listed after the lot's";
    const ReplayResult replay = Replay(level, script.Text());
    EXPECT_TRUE(replay.Won) << script.Text() << "\n" << replay.Detail;
}

TEST(Solver, ReportsNoWinWhenNoneExists) {
    // One slot and interleaved colours; and a car shut in by a tunnel.
    LevelConfig interleaved = LevelBuilder().Car(S4, Red, -2.f, -2.f).Car(S4, Blue, 2.f, -2.f).Slots(1).Build();
    interleaved.CustomerOrder = {0, 0, 2, 0, 0, 2, 2, 2};
    LevelConfig shut = LevelBuilder().Car(S4, Red, 3.5f, -2.f, 180.f).Tunnel(3.5f, -7.5f, 0.f, {}).Line(Red, 4).Build();
    for (const LevelConfig* level : {&interleaved, &shut}) {
        const SolveResult result = Solve(BoardModel::Build(*level, Layout()));
        EXPECT_EQ(result.Result, SolveResult::Outcome::NoWin);
    }
    const SolveResult budget = Solve(BoardModel::Build(OrderMatters(), Layout()), {1, 0.0});
    EXPECT_EQ(budget.Result, SolveResult::Outcome::Undecided) << "a search cut short decides nothing";
}

TEST_F(LevelTools, SimSolvePrintsARunnableScriptOrSaysThereIsNone) {
    const fs::path winnable = WriteLevel("order.json", OrderMatters());
    const CliRun found = Run(CORVANE_SIM_PATH, {"--level-file", winnable.string(), "--solve"});
    ASSERT_EQ(found.Exit, 0) << found.Out;
    const std::size_t at = found.Out.find("script: ");
    ASSERT_NE(at, std::string::npos) << found.Out;
    const std::string script = found.Out.substr(at + 8, found.Out.find('\n', at) - at - 8);
    EXPECT_NE(found.Out.find("states in"), std::string::npos) << found.Out;
    EXPECT_EQ(Run(CORVANE_SIM_PATH, {"--level-file", winnable.string(), "--do", script}).Exit, 0) << script;

    LevelConfig hopeless = OrderMatters();
    hopeless.UnlockedParkingSlot = 1;
    const CliRun none =
        Run(CORVANE_SIM_PATH, {"--level-file", WriteLevel("hopeless.json", hopeless).string(), "--solve"});
    EXPECT_EQ(none.Exit, 1) << none.Out;
    EXPECT_NE(none.Out.find("no win without power-ups; searched"), std::string::npos) << none.Out;
    EXPECT_EQ(Run(CORVANE_SIM_PATH, {"--level-file", (Dir() / "missing.json").string(), "--solve"}).Exit, 2);
}

// ------------------------------------------------------------------ the generator

TEST(Generator, ASeedGivesTheSameLevelsAndEachOnePassesTheChecks) {
    GenerateOptions options;
    options.Seed = 42;
    options.Difficulty = 4;
    options.Count = 2;
    options.Tunnels = 1;
    options.Attempts = 6;
    options.FirstNumber = 30;
    std::string error;
    const auto first = GenerateLevels(options, Config(), Layout(), &error);
    ASSERT_EQ(first.size(), 2u) << error;
    const auto again = GenerateLevels(options, Config(), Layout(), &error);
    ASSERT_EQ(again.size(), 2u) << error;
    options.Seed = 43;
    const auto other = GenerateLevels(options, Config(), Layout(), &error);
    ASSERT_EQ(other.size(), 2u) << error;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(LevelToText(*first[i].Level), LevelToText(*again[i].Level));
        EXPECT_EQ(first[i].Script, again[i].Script);
        EXPECT_NE(LevelToText(*first[i].Level), LevelToText(*other[i].Level));
        EXPECT_EQ(first[i].Level->Level, 30 + static_cast<int>(i));
        EXPECT_EQ(first[i].Level->TunnelDatas.size(), 1u);
        const LevelCheck check = CheckLevel(*first[i].Level, Config(), Layout(), "", {true, false, true, {}});
        EXPECT_TRUE(check.Problems.empty()) << Joined(check.Problems);
        EXPECT_GT(first[i].Measure.Score, 0.0);
    }
}

}  // namespace
