// The level tools: the sheet import, the level checks, the solver (its model checked against the
// game's own drives, its wins replayed in the game), the generator, and the command lines of
// corvane-levels and corvane-sim --solve.
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "support/HeadlessWorld.h"
#include "engine/Resources.h"
#include "tools/corvane-levels/Curve.h"
#include "tools/corvane-levels/Difficulty.h"
#include "tools/corvane-levels/LevelCheck.h"
#include "tools/corvane-levels/LevelCsv.h"
#include "tools/corvane-levels/LevelGenerator.h"
#include "tools/corvane-levels/Workers.h"
#include "tools/corvane-sim/SimOptions.h"
#include "tools/corvane-sim/SimRunner.h"
#include "tools/solver/BoardLayout.h"
#include "tools/solver/BoardModel.h"
#include "tools/solver/LevelJson.h"
#include "tools/solver/Replay.h"
#include "tools/solver/Solver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
// The tests below lean on the numbers behind these names as well: lines written out as plain
// integers use Red 0, Green 1, Blue 2 and Yellow 3, so {0, 0, 2, 2} is two red passengers followed
// by two blue ones.
constexpr ColorType Red = ColorType::Red, Green = ColorType::Green, Blue = ColorType::Blue, Yellow = ColorType::Yellow;
constexpr CarType S4 = CarType::Slot4, S6 = CarType::Slot6;

// Throws instead of handing on a null pointer, so a board that cannot be loaded fails the calling
// test with the loader's own text; gtest reports the exception as a failure of that test.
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
    // Adds one car to the lot. Its index in CarDatas is the order of the calls, and tests name
    // cars by that index. The angle is in degrees about the vertical axis: 0 faces the top edge
    // (growing z), 180 the bottom edge, 270 the left edge.
    LevelBuilder& Car(CarType type, ColorType colour, float x, float z, float angle = 0.f) {
        _level.CarDatas.push_back({type, colour, Vec(x, z), Rot(angle)});
        return *this;
    }
    // The list is the tunnel's queue with its front car first. An empty list is allowed and gives
    // a tunnel that only stands in the way, which some tests use as an obstacle.
    LevelBuilder& Tunnel(float x, float z, float angle, std::vector<TunnelData::TunnelCar> cars) {
        _level.TunnelDatas.push_back({std::move(cars), Vec(x, z), Rot(angle)});
        return *this;
    }
    // Appends a run to the end of the line, so repeated calls build a mixed order: Line(Red,
    // 2).Line(Blue, 4).Line(Red, 2) splits the red passengers around the blue. The count must not
    // be negative, as the cast would turn it into a huge size.
    LevelBuilder& Line(ColorType colour, int count) {
        _level.CustomerOrder.insert(_level.CustomerOrder.end(), static_cast<std::size_t>(count),
                                    static_cast<std::int32_t>(colour));
        return *this;
    }
    // Without this call the level keeps the number of open slots that a fresh LevelConfig starts
    // with.
    LevelBuilder& Slots(int open) {
        _level.UnlockedParkingSlot = open;
        return *this;
    }
    // Works on a copy, so the builder stays as it was and can be extended and built again. Colours
    // are collected from the lot's cars first, then the tunnels, then the line; a later colour
    // never moves an earlier one's index.
    LevelConfig Build() const {
        LevelConfig level = _level;
        auto use = [&level](ColorType c) {
            // The mapping's size before the insertion is the next free index. For cars Red and
            // Blue and a tunnel car Green this gives Red 0, Blue 1, Green 2, and the line then
            // finds all three present.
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
    // std::to_string writes six decimals, so -2.5 becomes "-2.500000", while the sheet import
    // writes "-2.5". The same place can therefore have two texts; do not compare a built level
    // with an imported one by its Position strings.
    static std::string Vec(float x, float z) { return "(" + std::to_string(x) + ", 0, " + std::to_string(z) + ")"; }
    static std::string Rot(float a) { return "(0, " + std::to_string(a) + ", 0)"; }
    LevelConfig _level;
};

struct CliRun {
    // Stays -1 when the tool did not end by itself, for example when a signal killed it, or when
    // no terminal could be opened for it.
    int Exit = -1;
    std::string Out;
};

// Gives each test a folder of its own, made in SetUp and removed in TearDown, so that files with
// the same name in two tests, such as Level8.json, cannot meet.
class LevelTools : public ::testing::Test {
protected:
    void SetUp() override { _dir = TestSupport::MakeTempDir("level-tools"); }
    void TearDown() override {
        // With an error code a failed removal is ignored; the throwing form would turn leftovers
        // in the temporary folder into a test failure.
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    fs::path Dir() const { return _dir; }

    // The name may hold folders, which are made on the way. Binary mode keeps the line ends
    // exactly as given, and the unnamed stream is closed at the end of its statement, so a tool
    // started next sees the whole file.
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
        // Each run overwrites this one file, so the output is read back before Run returns. A test
        // must not use the name cli.out for a file of its own.
        const fs::path out = _dir / "cli.out";
        std::string command = TestSupport::ShellQuote(tool);
        for (const std::string& a : args) command += " " + TestSupport::ShellQuote(a);
        command += " > " + TestSupport::ShellQuote(out.string()) + " 2>&1";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not an exit code, and the code may be taken out only
        // after WIFEXITED says there is one. A tool the shell cannot start shows up as 126 or 127,
        // which no test mistakes for the tools' own 1 or 2.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TestSupport::ReadAll(out)};
    }

    // Runs a tool with a terminal for its output (a pseudo-terminal), as a player at a shell sees it.
    CliRun RunOnTerminal(const std::string& tool, const std::vector<std::string>& args) const {
        // Owns the bytes that argv points into, so it must not change or go away once the pointers
        // are taken. Both lists are finished before the fork, which leaves the child nothing to do
        // but call execv.
        std::vector<std::string> words{tool};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        int terminal = -1;
        // Returns twice: in the child, whose input, output and error are now the new terminal, it
        // gives 0; in the parent it gives the child's id and leaves the other end of the terminal
        // in `terminal`.
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid < 0) return {};
        // The child must never return into gtest, or two processes would go on running the tests.
        // _exit, unlike exit, also leaves the parent's copied output buffers and static objects
        // alone; 127 is the shell's code for a program that could not be started.
        if (pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        CliRun run;
        char buffer[4096];
        // The terminal ends with an error (EIO) once the tool has gone.
        for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
            run.Out.append(buffer, static_cast<std::size_t>(n));
        ::close(terminal);
        // The wait comes after the output has been read to its end. The other way round, a tool
        // that fills the terminal's buffer would block on its write while the test waits for it to
        // finish.
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

private:
    fs::path _dir;
};

// True when the part occurs anywhere in at least one line. An empty list gives false, so
// EXPECT_FALSE(Has(...)) also passes when nothing was reported at all.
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
    // The rows are mixed on purpose: level 4 starts in the middle of level 3, a tunnel's car
    // stands above its tunnel, a comment row cuts through the data, and the passenger line is
    // spread over two rows with different separators. The import has to gather each level by its
    // number, not by neighbouring rows.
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
    // The empty Angle of the second car becomes heading 0, and a colour may be given by name or by
    // number: its cell says 2, which is Blue.
    EXPECT_EQ(level.CarDatas[0], (CarData{S4, Red, "(-2.5, 0, -1)", "(0, 90, 0)"}));
    EXPECT_EQ(level.CarDatas[1], (CarData{CarType::Slot10, Blue, "(1.5, 0, -3.25)", "(0, 0, 0)"}));
    ASSERT_EQ(level.TunnelDatas.size(), 1u);
    EXPECT_EQ(level.TunnelDatas[0].Position, "(3.5, 0, -7.5)");
    // The queue follows the order of the tunnelcar rows. Green comes first although its row stands
    // above the tunnel row that places A.
    EXPECT_EQ(level.TunnelDatas[0].TunnelCars, (std::vector<TunnelData::TunnelCar>{{S6, Green}, {S4, Yellow}}));
    // The two line rows are joined in sheet order: four red (0) and ten blue (2) from the first,
    // then six green (1) and four yellow (3) from the second.
    std::vector<std::int32_t> line(4, 0);
    line.insert(line.end(), 10, 2);
    line.insert(line.end(), 6, 1);
    line.insert(line.end(), 4, 3);
    EXPECT_EQ(level.CustomerOrder, line);
    // The colors row decides the indices here. First use would have given Red index 0, as the
    // first car is red; the row puts Blue there instead.
    EXPECT_EQ(level.ColorMapping, (ColorMappingCustomerOderIndex{{Blue, 0}, {Red, 1}, {Green, 2}, {Yellow, 3}}));
    EXPECT_EQ(level.CustomerColorCounting,
              (ColorMappingCustomerOderIndex{{Blue, 10}, {Red, 4}, {Green, 6}, {Yellow, 4}}));
    EXPECT_EQ(level.ItemRewards, (std::vector<std::int32_t>{12, 3}));
    EXPECT_EQ(level._spreadSheetId, "1AbCdEfGhIjKlMnOpQrStUvWxYz0123456789abcdefgh");
    EXPECT_EQ(level._sheetGId, "77");
    // Rows are counted from 1 and comment lines count too: the spreadsheet and gid lines are rows
    // 1 and 2, the header is row 3 and the data starts in row 4.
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
    // The level numbers the import must report as left out, compared as a whole list: one refused
    // too many fails the case as surely as one too few. Empty when the header itself cannot be
    // used, since no row is then read as a level.
    std::vector<int> Refused;
    // False where level 1 is itself the spoilt one, or where the header fails and nothing is
    // imported.
    bool SoundLevelImported = true;  // level 1, where the sheet has it
};
void PrintTo(const BadSheetCase& c, std::ostream* os) { *os << c.Name; }

class BadSheet : public ::testing::TestWithParam<BadSheetCase> {};

// Level 1 is always sound; the case spoils level 2 (or the file), which is then left out whole.
TEST_P(BadSheet, NamesFileRowAndColumnAndLeavesOutOnlyTheSpoiltLevel) {
    std::vector<CsvSource> sources;
    for (std::size_t i = 0; i < GetParam().Files.size(); ++i) {
        std::string text = GetParam().Files[i];
        // Only the first {H} of a file is replaced, which is enough as a sheet has one header.
        // Sheets are named sheet1.csv, sheet2.csv and so on by their place in Files, and the
        // expected messages begin with those names.
        if (const auto at = text.find("{H}"); at != std::string::npos) text.replace(at, 3, kHeader);
        sources.push_back({"sheet" + std::to_string(i + 1) + ".csv", text});
    }
    const CsvImport imported = ImportLevelCsv(sources);
    // Other errors may stand beside the expected one; the exact comparison is left to the Refused
    // list below.
    EXPECT_TRUE(Has(imported.Errors, GetParam().Mentions)) << Joined(imported.Errors);
    EXPECT_EQ(imported.Refused, GetParam().Refused);
    for (const int n : GetParam().Refused) EXPECT_FALSE(imported.Levels.count(n));
    EXPECT_EQ(imported.Levels.count(1) == 1, GetParam().SoundLevelImported)
        << "a sound level is imported beside a spoilt one";
}

// The rows fix the numbers in the expected messages: the header is row 1, level 1 takes rows 2 to
// 4, level 2's level row is row 5, so a row appended to this text is row 6. Adding a row here
// shifts them all. Level 2 is left without passengers, which is a fault by itself and serves the
// NoPassengers case.
const std::string kGood =
    "{H}1,level,,,,,,,,,,,,\n1,car,,,,,,4,Red,0,0,,,\n1,line,,,,,,,,,,,,Red*4\n2,level,,,,,,,,,,,,\n";

// Column letters in the messages count along the header: Level is A, Seats the eighth and so H,
// Color I, X J, Value N. A fifteenth cell is column O, beyond the header. A new column in the
// header changes these letters in every case after it.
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
    // One text covers the byte order mark, a comma and doubled quotes inside a quoted cell, both
    // kinds of line end, and a line break inside quotes, which must not end the row.
    const auto rows = ParseCsv(
        "\xEF\xBB\xBF"
        "a,\"b,\"\"c\"\"\",d\r\n\"multi\nline\",e\n\n");
    // The two rows and the blank line after them make three: a blank line is a row of its own,
    // while the line end that closes the text adds none.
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
    // One refused level is enough for exit code 1, yet level 1 is still written, as the checks
    // below show. A caller cannot take a 1 to mean that the output folder is empty.
    EXPECT_EQ(run.Exit, 1) << run.Out;
    EXPECT_NE(run.Out.find("sheet.csv:6: column Color (I): 'Mauve' is not a colour"), std::string::npos) << run.Out;
    EXPECT_FALSE(fs::exists(Dir() / "out/Level2.json"));
    const json written = json::parse(TestSupport::ReadAll(Dir() / "out/Level1.json"));
    // The sheet has no spreadsheet comment line, so the id can only come from --sheet-id.
    EXPECT_EQ(written["_spreadSheetId"], "S1");
    // A colour table is stored as a list of Key and Value pairs with the colour as a number: four
    // passengers of Red, which is 0.
    EXPECT_EQ(written["CustomerColorCounting"], json::parse(R"([{"Key": 0, "Value": 4}])"));
    // What the import writes must also pass the game's own loader, which throws on a level it
    // cannot take.
    EXPECT_NO_THROW(LevelConfig::FromJson(written, "Level1.json"));
}

// A sheet under a name that is no regular file is refused at once, never waited on or read for ever.
TEST_F(LevelTools, ImportRefusesASheetThatIsNoRegularFile) {
    // Opening a FIFO that nobody writes to blocks, and /dev/zero never comes to an end, so the
    // kind of file has to be checked before any read. The second name is a link: the check must
    // look at what the link leads to.
    const fs::path fifo = Dir() / "sheet.csv", device = Dir() / "endless.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", device);
    for (const fs::path& sheet : {fifo, device}) {
        const CliRun run = Run(CORVANE_LEVELS_PATH, {"import-csv", sheet.string(), "--out", (Dir() / "out").string()});
        EXPECT_EQ(run.Exit, 1) << run.Out;
        EXPECT_NE(run.Out.find(sheet.string() + ": cannot read \"" + sheet.string() + "\": not a regular file"),
                  std::string::npos)
            << run.Out;
    }
}

// ------------------------------------------------------------------ the checks

// Two cars and a tunnel that lets one car out, all apart and free: a sound, winnable level.
LevelBuilder SoundLevel() {
    // The cases below count on these places: CarDatas[0] is red, CarDatas[1] blue, TunnelDatas[0]
    // holds one green car, and CustomerOrder[4] is the first blue passenger. Each colour has four
    // seats for four passengers. Moving or adding anything here changes the indices in the
    // expected messages.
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
    // Changes a fresh copy of the sound level, so whatever is reported comes from this one change.
    std::function<void(LevelConfig&)> Spoil;
    // Must occur in one of the problems; a change may well break a second rule too. Taking Blue
    // out of the mapping, for instance, is reported for the blue car and for the first blue
    // passenger, and two cases look for one each.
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

// Writes the same text form as LevelBuilder. The heading is set along with the place, so a call
// without an angle turns the car back to 0.
void Place(CarData& car, float x, float z, float angle = 0.f) {
    car.Position = "(" + std::to_string(x) + ", 0, " + std::to_string(z) + ")";
    car.Rotation = "(0, " + std::to_string(angle) + ", 0)";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, LevelProblem,
    ::testing::Values(ProblemCase{"ItemThatIsNoItem", [](LevelConfig& l) { l.ItemRewards = {4, -1}; },
                                  "ItemRewards[1]: -1 is not an item (items count from 0)"},
                      ProblemCase{"AbsurdReward", [](LevelConfig& l) { l.GoldReward = 1e30f; },
                                  "GoldReward: 1e+30 gold is outside 0 to 1000000"},
                      ProblemCase{"NegativeRevivePrice", [](LevelConfig& l) { l.GoldRevive = -1.f; },
                                  "GoldRevive: -1 gold is outside 0 to 1000000"},
                      ProblemCase{"MoreOpenSlotsThanTheBoardHas", [](LevelConfig& l) { l.UnlockedParkingSlot = 8; },
                                  "UnlockedParkingSlot: 8 but the board has 7 slots"},
                      ProblemCase{"TooManyPassengers", [](LevelConfig& l) { l.CustomerOrder.assign(2001, 0); },
                                  "CustomerOrder: 2001 passengers, more than the 2000 a level may hold"},
                      ProblemCase{"CarOfAnUndefinedType", [](LevelConfig& l) { l.CarDatas[0].CarType = static_cast<CarType>(3); },
                                  "CarDatas[0].CarType: unknown car type 3"},
                      ProblemCase{"OutsideTheLot", [](LevelConfig& l) { Place(l.CarDatas[0], -4.5f, -2.f); },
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
                                      // The sound level maps three colours; these four make seven.
                                      // No car or passenger uses them, so it is the size of the
                                      // mapping that the rule counts.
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
                                      // An empty tunnel four units straight ahead of the first
                                      // one, which stands at (3, -7.5) and opens towards growing
                                      // z.
                                      l.TunnelDatas.push_back({{}, "(3, 0, -3.5)", "(0, 0, 0)"});
                                  },
                                  "TunnelDatas[0]: a tunnel stands in its mouth"},
                      ProblemCase{"MouthsOverlap",
                                  [](LevelConfig& l) {
                                      // Turned by 90 degrees this tunnel opens sideways, towards
                                      // growing x, while the first opens towards growing z. The
                                      // two tunnels stand apart and only the areas in front of
                                      // them meet.
                                      l.TunnelDatas.push_back({{{S4, Green}}, "(-1.3, 0, -4)", "(0, 90, 0)"});
                                  },
                                  "TunnelDatas[0]: its mouth overlaps TunnelDatas[1]'s mouth"},
                      ProblemCase{"DrivesIntoATunnel", [](LevelConfig& l) { Place(l.CarDatas[1], 3.f, -1.f, 180.f); },
                                  "CarDatas[1]: drives into TunnelDatas[0] and can never leave"},
                      // One slot: the second red run waits for a red car while blue holds the slot.
                      ProblemCase{"NotWinnable",
                                  [](LevelConfig& l) {
                                      // The red car would fill two seats and then hold the only
                                      // slot while a blue passenger is first in line; starting
                                      // with blue fails at once. The new line still has four
                                      // passengers of each colour, so the seat count is right and
                                      // only the search for a win can object.
                                      l.UnlockedParkingSlot = 1;
                                      l.CustomerOrder = {0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1};
                                  },
                                  "not winnable without power-ups"}));

// validate looks at every level the game would build: one with every tunnel full reaches the
// checks of its places instead of being refused for its size.
TEST(LevelChecks, ALevelAtTheGamesLimitsIsLookedAtNotRefused) {
    LevelBuilder b;
    b.Car(S4, Red, -3.f, -2.f);
    // The tunnels stand only 1.2 apart so that they overlap: the test needs a level that is within
    // every limit and yet has a fault in its places.
    for (std::size_t t = 0; t < LevelLimits::MaxTunnels; ++t)
        b.Tunnel(-4.f + static_cast<float>(t) * 1.2f, -7.5f, 0.f,
                 std::vector<TunnelData::TunnelCar>(LevelLimits::MaxTunnelCars, {S4, Red}));
    b.Line(Red, static_cast<int>(LevelLimits::MaxPassengers));
    const LevelConfig level = b.Build();
    // Makes sure the level really is within the limits. If one of them were lowered below what is
    // built here, the test would stop at this line and not blame the place checks.
    ASSERT_TRUE(level.Validate().empty()) << Joined(level.Validate());
    const LevelCheck check = CheckLevel(level, Config(), Layout(), "", {false, false, false, {}});
    // "more than" is the wording of the limit messages, as in "2001 passengers, more than the 2000
    // a level may hold", so its absence means that no limit was reported.
    EXPECT_FALSE(Has(check.Problems, "more than")) << Joined(check.Problems);
    EXPECT_TRUE(Has(check.Problems, "overlaps")) << "its places were checked: " << Joined(check.Problems);
}

TEST(LevelChecks, ACarInATunnelsMouthIsANoteUnlessMouthsAreStrict) {
    LevelConfig level = SoundLevel().Build();
    Place(level.CarDatas[1], 3.f, -4.f);  // right in front of the mouth; it can drive off
    LevelCheck check = CheckLevel(level, Config(), Layout(), "", {true, false, false, {}});
    EXPECT_TRUE(check.Problems.empty()) << Joined(check.Problems);
    EXPECT_TRUE(Has(check.Notes, "TunnelDatas[0]: CarDatas[1] stands in its mouth")) << Joined(check.Notes);
    // The third switch makes mouths strict. The same car in the same place then moves from the
    // notes to the problems.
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
    // The number in the file name is the level's place in the set, and the Level field is only
    // compared with it: Level2.json says 5 and is reported, but still fills place 2. Only place 3
    // is a gap. The null entry holds place 5 and, by the count of three below, adds no problem.
    const std::vector<std::string> problems = CheckLevelSet({{"d/Level1.json", level(1, {1})},
                                                             {"d/Level2.json", level(5, {2})},
                                                             {"d/Level4.json", level(4, {1, 0})},
                                                             {"d/Level5.json", nullptr}});
    EXPECT_TRUE(Has(problems, "Level2.json: Level: says 5 in the file of level 2")) << Joined(problems);
    EXPECT_TRUE(Has(problems, "Level4.json: ItemRewards: item 1 is also the reward of Level1.json"));
    EXPECT_TRUE(Has(problems, "Level3.json: missing, so the game never reaches Level4.json"));
    EXPECT_EQ(problems.size(), 3u) << Joined(problems) << " (an id that is no item is the level's own problem)";
}

TEST_F(LevelTools, ValidateCommandPrintsOneLinePerProblemAndASummary) {
    LevelConfig bad = SoundLevel().Build();
    bad.Level = 7;
    // One unit beside the red car at x -3, with the same z, so the two overlap. It is the level's
    // only problem, and no win is confirmed for it: the one win in the summary belongs to
    // Level8.json.
    Place(bad.CarDatas[1], -2.f, -2.f);
    const fs::path badFile = WriteLevel("Level7.json", bad);
    LevelConfig good = SoundLevel().Build();
    good.Level = 8;
    const fs::path goodFile = WriteLevel("Level8.json", good);

    const CliRun failing = Run(CORVANE_LEVELS_PATH, {"validate", badFile.string(), goodFile.string(), "--jobs", "2"});
    EXPECT_EQ(failing.Exit, 1) << failing.Out;
    // Two workers, yet the lines come in the order of the files, each sound level with its difficulty.
    const std::size_t badAt = failing.Out.find("Level7.json: CarDatas[1]");
    const std::size_t goodAt = failing.Out.find("Level8.json: difficulty score ");
    EXPECT_NE(goodAt, std::string::npos) << failing.Out;
    // If the bad level's line is missing, badAt is npos, the largest value, and this fails as it
    // should. A missing goodAt would let it pass, which is why that one is checked first.
    EXPECT_LT(badAt, goodAt) << failing.Out;
    // The name is cut short after "Level" because either file may be the first one at hand when
    // two workers start.
    EXPECT_NE(failing.Out.find("validate: 0 of 2 done, at Level"), std::string::npos) << failing.Out;
    EXPECT_NE(failing.Out.find(" in all on 2 cores"), std::string::npos) << failing.Out;
    // The added line break lets the pattern match on the very first line too. With a break at both
    // ends the message must be a whole line, naming the file without its folder.
    EXPECT_NE(("\n" + failing.Out).find("\nLevel7.json: CarDatas[1]: overlaps CarDatas[0]\n"), std::string::npos)
        << failing.Out;
    EXPECT_NE(
        failing.Out.find("validated 2 levels: 1 problem; 1 wins confirmed by the game; slowest to solve: Level8.json"),
        std::string::npos)
        << failing.Out;

    const CliRun passing = Run(CORVANE_LEVELS_PATH, {"validate", goodFile.string()});
    EXPECT_EQ(passing.Exit, 0) << passing.Out;
    // Without replays the summary counts the solver's wins.
    const CliRun unreplayed = Run(CORVANE_LEVELS_PATH, {"validate", goodFile.string(), "--no-replay"});
    // Leaving out the replay does not count as a failure: the exit code stays 0 and the summary
    // says how the win was found.
    EXPECT_EQ(unreplayed.Exit, 0) << unreplayed.Out;
    EXPECT_NE(unreplayed.Out.find("validated 1 level: 0 problems; 1 wins found (not replayed)"), std::string::npos)
        << unreplayed.Out;
}

TEST_F(LevelTools, ProgressIsABarWithTheLevelAtHandOnATerminal) {
    LevelConfig level = SoundLevel().Build();
    level.Level = 8;
    const fs::path file = WriteLevel("Level8.json", level);
    const CliRun validate = RunOnTerminal(CORVANE_LEVELS_PATH, {"validate", file.string()});
    EXPECT_EQ(validate.Exit, 0) << validate.Out;
    // A carriage return goes back to the start of the line and the escape sequence clears it, so
    // each state of the bar overwrites the one before. The dots are the part still to be done.
    EXPECT_NE(validate.Out.find("\r\033[Kvalidate [....."), std::string::npos) << validate.Out;
    EXPECT_NE(validate.Out.find("] 0/1 Level8.json"), std::string::npos) << validate.Out;
    EXPECT_NE(validate.Out.find("Level8.json: difficulty score "), std::string::npos) << validate.Out;
    EXPECT_EQ(validate.Out.find("done, at"), std::string::npos) << "no plain progress lines on a terminal";

    const CliRun generate = RunOnTerminal(
        CORVANE_LEVELS_PATH, {"generate", "--seed", "2", "--difficulty", "2", "--count", "2", "--number", "41"});
    EXPECT_EQ(generate.Exit, 0) << generate.Out;
    EXPECT_NE(generate.Out.find("\r\033[Kgenerate [....."), std::string::npos) << generate.Out;
    // Numbers start at 41, so with one of two levels done the one at hand is Level42.
    EXPECT_NE(generate.Out.find("] 1/2 Level42.json"), std::string::npos) << generate.Out;
    EXPECT_EQ(generate.Out.find("done, at"), std::string::npos) << generate.Out;
}

// ------------------------------------------------------------------ the solver

// Which cars a single tap sends out of the lot, played in the game: the car's state after the tap.
std::vector<bool> LeavesWhenTappedInTheGame(const LevelConfig& level, const fs::path& dir) {
    const fs::path file = dir / "drive.json", state = dir / "drive.state.json";
    EXPECT_TRUE(WriteLevelFile(level, file.string()));
    std::vector<bool> leaves;
    // Each car is tapped in a run of its own. In a shared run an earlier car that left would open
    // the way for a later one, and the result would no longer describe the starting position.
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
        // Anything but Waiting counts as leaving, so the run has to be long enough for a blocked
        // car to be Waiting in the snapshot. The script waits 2 seconds and the run ends at 3.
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
    // Passengers match seats: Red 4 + 4, Blue 6 + 4, Green 4 + 4, Yellow 4 + 4. Without that the
    // problem check further down would stop the test.
    b.Line(Red, 8).Line(Blue, 10).Line(Green, 8).Line(Yellow, 8);
    const LevelConfig level = b.Build();
    const BoardModel model = BoardModel::Build(level, Layout());
    const Puzzle puzzle(model);
    std::vector<int> moves;
    // Fills in the taps possible from the start as indices into the model's cars. There is no
    // tunnel here, so they are the indices of CarDatas as well and can be compared with the game
    // car by car.
    puzzle.Moves(puzzle.Start(), moves);
    std::vector<bool> modelLeaves(level.CarDatas.size(), false);
    for (const int m : moves) modelLeaves[static_cast<std::size_t>(m)] = true;
    // Cars that already touch or overlap would make the comparison meaningless, so the layout is
    // checked before the game is asked.
    ASSERT_TRUE(CheckLevel(level, Config(), Layout(), "", {false, false, true, {}}).Problems.empty());
    const std::vector<bool> gameLeaves = LeavesWhenTappedInTheGame(level, Dir());
    EXPECT_EQ(modelLeaves, gameLeaves);
    // Two equal lists prove little if every car gives the same answer; both kinds have to occur.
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
    // The seats match the passengers in each colour (Red 4 + 4, Blue 4 + 6, Green 4, Yellow 4), so
    // a loss can come only from the order of the taps.
    b.Line(Red, 2).Line(Blue, 4).Line(Red, 2).Line(Red, 4).Line(Blue, 6).Line(Green, 4).Line(Yellow, 4);
    return b.Build();
}

TEST(Solver, FindsAWinThatTheGameConfirmsWhereTheListedOrderLoses) {
    const LevelConfig level = OrderMatters();
    const BoardModel model = BoardModel::Build(level, Layout());
    const Puzzle puzzle(model);
    Puzzle::State state = puzzle.Start();
    // Car 0 takes the two red passengers and stays half full, as blue is next in line. Green and
    // yellow then fill the other two of the three slots, and no slot is left for a blue car.
    for (const int car : {0, 2, 3}) state = puzzle.Tap(state, car);
    EXPECT_EQ(puzzle.StatusOf(state), Puzzle::Status::Lost);

    const SolveResult result = Solve(model);
    ASSERT_EQ(result.Result, SolveResult::Outcome::Win);
    // Six taps: the four cars of the lot and the two that come out of the tunnel.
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
    // One slot and two cars. Red first stops after two passengers, when a blue one is at the
    // front; blue first has nobody to pick up. Both orders end stuck, although each colour has
    // four seats for four passengers.
    interleaved.CustomerOrder = {0, 0, 2, 0, 0, 2, 2, 2};
    // The car faces the bottom edge and the tunnel stands straight ahead of it. Unlike a car, a
    // tunnel does not move away, so there is no first tap at all.
    LevelConfig shut = LevelBuilder().Car(S4, Red, 3.5f, -2.f, 180.f).Tunnel(3.5f, -7.5f, 0.f, {}).Line(Red, 4).Build();
    for (const LevelConfig* level : {&interleaved, &shut}) {
        const SolveResult result = Solve(BoardModel::Build(*level, Layout()));
        EXPECT_EQ(result.Result, SolveResult::Outcome::NoWin);
    }
    // The same level is won in the test above, so with a budget of 1 the answer must be Undecided:
    // NoWin is kept for a search that has looked at everything.
    const SolveResult budget = Solve(BoardModel::Build(OrderMatters(), Layout()), {1, 0.0});
    EXPECT_EQ(budget.Result, SolveResult::Outcome::Undecided) << "a search cut short decides nothing";
}

TEST_F(LevelTools, SimSolvePrintsARunnableScriptOrSaysThereIsNone) {
    const fs::path winnable = WriteLevel("order.json", OrderMatters());
    const CliRun found = Run(CORVANE_SIM_PATH, {"--level-file", winnable.string(), "--solve"});
    ASSERT_EQ(found.Exit, 0) << found.Out;
    const std::size_t at = found.Out.find("script: ");
    ASSERT_NE(at, std::string::npos) << found.Out;
    // 8 is the length of "script: "; the rest of that line is the script, exactly as --do takes
    // it.
    const std::string script = found.Out.substr(at + 8, found.Out.find('\n', at) - at - 8);
    EXPECT_NE(found.Out.find("states in"), std::string::npos) << found.Out;
    EXPECT_EQ(Run(CORVANE_SIM_PATH, {"--level-file", winnable.string(), "--do", script}).Exit, 0) << script;

    LevelConfig hopeless = OrderMatters();
    // With one slot the red car blocks it half full, since a blue passenger follows the first two
    // red ones.
    hopeless.UnlockedParkingSlot = 1;
    const CliRun none =
        Run(CORVANE_SIM_PATH, {"--level-file", WriteLevel("hopeless.json", hopeless).string(), "--solve"});
    EXPECT_EQ(none.Exit, 1) << none.Out;
    EXPECT_NE(none.Out.find("no win without power-ups; searched"), std::string::npos) << none.Out;
    // The exit codes differ by cause: 1 says there is no win, 2 that the level could not be read.
    EXPECT_EQ(Run(CORVANE_SIM_PATH, {"--level-file", (Dir() / "missing.json").string(), "--solve"}).Exit, 2);
}

// ------------------------------------------------------------------ the generator

struct GeneratorCase {
    const char* Name;
    std::uint64_t Seed;
    int Difficulty;
    // Both bounds include the cars waiting in tunnels, not just those standing in the lot.
    int MinCars, MaxCars;
    int Tunnels;
    // The share of the lot's area that cars should cover; 0 sets no target and skips the area
    // check.
    double Fill;
};

void PrintTo(const GeneratorCase& c, std::ostream* os) { *os << c.Name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one from LevelTools, and gtest needs exactly one.
class GeneratedLevels : public LevelTools, public ::testing::WithParamInterface<GeneratorCase> {};

// A car's way out crosses only cars that leave before it: everything in its way, in a tunnel's mouth
// in front of it, or ahead of it in its tunnel comes earlier in the order.
void ExpectEachCarFreeAtItsTurn(const BoardModel& model, const std::vector<int>& order) {
    // Turns the order inside out: order {2, 0, 1} gives turn {1, 2, 0}, so "leaves before" becomes
    // a comparison of two numbers. A car missing from the order keeps -1. The caller has checked
    // that the lengths agree, so a car listed twice shows up as another one that never leaves.
    std::vector<int> turn(model.Cars.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) turn[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    for (std::size_t c = 0; c < model.Cars.size(); ++c) {
        const BoardModel::Car& car = model.Cars[c];
        // A failed ASSERT returns from this function only; the calling test goes on with its
        // remaining checks.
        ASSERT_GE(turn[c], 0) << model.NameOf(static_cast<int>(c)) << " never leaves";
        EXPECT_TRUE(car.CanEverLeave()) << model.NameOf(static_cast<int>(c));
        for (const int b : car.Blockers)
            EXPECT_LT(turn[static_cast<std::size_t>(b)], turn[c])
                << model.NameOf(b) << " stands in the way of " << model.NameOf(static_cast<int>(c));
        for (const int b : car.MouthBlockers)
            EXPECT_LT(turn[static_cast<std::size_t>(b)], turn[c])
                << model.NameOf(b) << " stands in the mouth of " << model.NameOf(static_cast<int>(c));
        // A car further back in a tunnel has to wait for the one directly ahead of it. Checking
        // each neighbouring pair covers the whole queue.
        if (car.QueueIndex > 0) {
            EXPECT_LT(turn[static_cast<std::size_t>(model.Tunnels[static_cast<std::size_t>(car.Tunnel)]
                                                        .Queue[static_cast<std::size_t>(car.QueueIndex - 1)])],
                      turn[c]);
        }
    }
}

TEST_P(GeneratedLevels, AreProvenAndTheirBuildingOrderReplaysAsAWin) {
    const GeneratorCase& c = GetParam();
    GenerateOptions options;
    options.Seed = c.Seed;
    options.Difficulty = c.Difficulty;
    options.MinCars = c.MinCars;
    options.MaxCars = c.MaxCars;
    options.Tunnels = c.Tunnels;
    options.Fill = c.Fill;
    std::string error;
    const auto levels = GenerateLevels(options, Config(), Layout(), &error);
    ASSERT_EQ(levels.size(), 1u) << error;
    const GeneratedLevel& g = levels[0];
    const LevelConfig& level = *g.Level;

    // --cars and --tunnels bound the lot whatever the difficulty asks for.
    std::size_t cars = level.CarDatas.size();
    // Tunnel cars count towards the total, so a level with tunnels has fewer cars standing in the
    // lot than the bounds suggest.
    for (const TunnelData& t : level.TunnelDatas) cars += t.TunnelCars.size();
    EXPECT_GE(cars, static_cast<std::size_t>(c.MinCars));
    EXPECT_LE(cars, static_cast<std::size_t>(c.MaxCars));
    EXPECT_EQ(level.TunnelDatas.size(), static_cast<std::size_t>(c.Tunnels));
    if (c.Fill > 0.0) {
        // Only cars standing in the lot cover ground; those in a tunnel are left out of the area
        // though they count as cars above.
        double area = 0.0;
        for (const CarData& car : level.CarDatas) {
            const Engine::Vector3 size = Layout().Car(car.CarType).Size;
            area += size.x * size.z;
        }
        const double lot = (Layout().LotMaxX - Layout().LotMinX) * (Layout().LotMaxZ - Layout().LotMinZ);
        // Cars are added until the fill is reached: the last one may pass it.
        EXPECT_LT(area - 8.5, c.Fill * lot);
    }

    // Every check, the solver's win replayed in the game.
    const fs::path file = WriteLevel("generated.json", level);
    const LevelCheck check = CheckLevel(level, Config(), Layout(), file.string());
    EXPECT_TRUE(check.Problems.empty()) << Joined(check.Problems);
    ASSERT_TRUE(check.Solution && check.Solution->Verified());

    // The building order, reversed, is a win on the model and in the game.
    const BoardModel model = BoardModel::Build(level, Layout());
    // Checked before the order is used: the function below relies on one entry for each car of the
    // model.
    ASSERT_EQ(g.PlayOrder.size(), model.Cars.size());
    ExpectEachCarFreeAtItsTurn(model, g.PlayOrder);
    const ReplayResult played = Replay(file.string(), g.PlayScript);
    EXPECT_TRUE(played.Won) << g.PlayScript << "\n" << played.Detail;
    EXPECT_TRUE(g.Measure.Winnable);
    // A win needs one tap for each car, so the number of taps equals the number of cars, tunnels
    // included.
    EXPECT_EQ(g.Measure.Taps, static_cast<int>(model.Cars.size()));
}

// The numbers are seed, difficulty, fewest and most cars, tunnels and fill: HalfFullWithATunnel is
// seed 11, difficulty 5, 10 to 14 cars, one tunnel and 45 percent of the lot. The names become
// part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Generator, GeneratedLevels,
    ::testing::Values(GeneratorCase{"EasySmallLot", 7, 2, 5, 7, 0, 0.0},
                      GeneratorCase{"HalfFullWithATunnel", 11, 5, 10, 14, 1, 0.45},
                      GeneratorCase{"QuarterFullTwoTunnels", 23, 6, 8, 12, 2, 0.25},
                      GeneratorCase{"DenseWithTwoTunnels", 3, 8, 22, 26, 2, 0.0},
                      GeneratorCase{"DensestLotNoTunnel", 5, 9, 18, 20, 0, 0.0},
                      GeneratorCase{"ThreeTunnelsHardLevelSmallLot", 19, 10, 6, 9, 3, 0.0}),
    [](const ::testing::TestParamInfo<GeneratorCase>& param) { return std::string(param.param.Name); });

TEST(Generator, ASeedGivesTheSameLevels) {
    GenerateOptions options;
    options.Seed = 42;
    options.Difficulty = 4;
    options.Count = 2;
    options.Tunnels = 1;
    options.FirstNumber = 30;
    options.Replay = false;
    std::string error;
    const auto first = GenerateLevels(options, Config(), Layout(), &error);
    ASSERT_EQ(first.size(), 2u) << error;
    const auto again = GenerateLevels(options, Config(), Layout(), &error);
    ASSERT_EQ(again.size(), 2u) << error;
    // Only the seed changes. The comparison below wants every level of this batch to differ from
    // its counterpart, so an ignored seed would be noticed.
    options.Seed = 43;
    const auto other = GenerateLevels(options, Config(), Layout(), &error);
    ASSERT_EQ(other.size(), 2u) << error;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(LevelToText(*first[i].Level), LevelToText(*again[i].Level));
        EXPECT_EQ(first[i].Script, again[i].Script);
        EXPECT_EQ(first[i].Measure.Text(), again[i].Measure.Text());
        EXPECT_NE(LevelToText(*first[i].Level), LevelToText(*other[i].Level));
        // Numbers count up from FirstNumber: the batch holds levels 30 and 31.
        EXPECT_EQ(first[i].Level->Level, 30 + static_cast<int>(i));
    }
}

TEST_F(LevelTools, GenerateWritesNoLevelTheSolverCannotProve) {
    const fs::path out = Dir() / "out";
    const std::vector<std::string> args{"generate", "--seed", "5", "--difficulty", "6", "--cars", "12-14",
                                        "--attempts", "3", "--out", out.string()};
    std::vector<std::string> starved = args;
    // Two states are too few to prove a level of 12 to 14 cars, so each of the three attempts is
    // turned down. The message counts them by reason, which is where the 3 comes from.
    starved.insert(starved.end(), {"--max-states", "2"});
    const CliRun refused = Run(CORVANE_LEVELS_PATH, starved);
    EXPECT_EQ(refused.Exit, 1) << refused.Out;
    EXPECT_NE(refused.Out.find("not proven by the solver 3"), std::string::npos) << refused.Out;
    EXPECT_FALSE(fs::exists(out / "Level1.json"));

    // The same seed and limits without the small budget must succeed. That shows the refusal above
    // came from the missing proof and not from the other options.
    std::vector<std::string> withItems = args;
    withItems.insert(withItems.end(), {"--items", "3,17"});
    const CliRun proven = Run(CORVANE_LEVELS_PATH, withItems);
    EXPECT_EQ(proven.Exit, 0) << proven.Out;
    ASSERT_TRUE(fs::exists(out / "Level1.json"));
    EXPECT_EQ(json::parse(TestSupport::ReadAll(out / "Level1.json"))["ItemRewards"], json::array({3, 17}));
    EXPECT_NE(proven.Out.find("generate: 0 of 1 done, at Level1.json"), std::string::npos)
        << "plain progress off a terminal";
    EXPECT_NE(proven.Out.find(" cars in the lot, "), std::string::npos) << proven.Out;
}

TEST_F(LevelTools, GenerateNamesTheOptionItCannotRead) {
    struct Bad {
        std::vector<std::string> Args;
        const char* Message;
    };
    const std::vector<Bad> cases{
        {{"--sizes", "4,5"}, "--sizes: '5' is not a car size"},
        {{"--sizes", "4:0,6:0"}, "--sizes: every weight is 0"},
        {{"--fill", "1.5"}, "--fill: '1.5' is not a share of the lot"},
        {{"--cars", "20-12"}, "--cars: expected N or MIN-MAX"},
        {{"--background", "4"}, "--background: '4' is not a whole number from 1 to 3"},
        {{"--items", "4,x"}, "--items: 'x' is not an item"},
    };
    for (const Bad& c : cases) {
        std::vector<std::string> args{"generate", "--seed", "1", "--difficulty", "3"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const CliRun run = Run(CORVANE_LEVELS_PATH, args);
        // An option that cannot be read ends with 2, while a run that starts and then fails ends
        // with 1, as in the folder case below.
        EXPECT_EQ(run.Exit, 2) << run.Out;
        EXPECT_NE(run.Out.find(c.Message), std::string::npos) << run.Out;
    }
    // A folder that cannot be made is named before any level is made, not a crash.
    const fs::path file = Write("plain-file", "x");
    const CliRun blocked =
        Run(CORVANE_LEVELS_PATH, {"generate", "--seed", "1", "--difficulty", "3", "--out", (file / "levels").string()});
    EXPECT_EQ(blocked.Exit, 1) << blocked.Out;
    EXPECT_NE(blocked.Out.find("--out: cannot make the folder '" + (file / "levels").string() + "'"), std::string::npos)
        << blocked.Out;
    // A difficulty score in the output would mean that a level had been made before the folder was
    // tried.
    EXPECT_EQ(blocked.Out.find("difficulty score"), std::string::npos) << blocked.Out;
}

// ------------------------------------------------------------------ working in parallel

TEST(Workers, EveryItemIsDoneOnceWithItsOwnResultHoweverManyWorkers) {
    // Seven items for three workers, so a worker has to take several; one worker must give the
    // same results.
    for (const int workers : {1, 3}) {
        // Counters rather than flags, so that an item handed out twice is noticed as well as one
        // left out.
        std::vector<int> started(7, 0), done(7, 0);
        std::vector<std::string> results(7);
        WorkerCallbacks callbacks;
        // The length grows with the item, from 6 characters for item 0 to 30006 for item 6, so a
        // result that is cut short or given to the wrong item cannot pass for the right one.
        callbacks.Work = [](int item) { return "item " + std::to_string(item) + std::string(item * 5000, 'x'); };
        // Started and Done write into the test's own vectors, so they have to be called in the
        // test's process, wherever Work itself runs.
        callbacks.Started = [&](int item) { ++started[static_cast<std::size_t>(item)]; };
        callbacks.Done = [&](int item, const std::string& result) {
            ++done[static_cast<std::size_t>(item)];
            results[static_cast<std::size_t>(item)] = result;
        };
        std::string error;
        ASSERT_TRUE(RunInWorkers(7, workers, callbacks, &error)) << error;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(started[static_cast<std::size_t>(i)], 1) << workers << " workers, item " << i;
            EXPECT_EQ(done[static_cast<std::size_t>(i)], 1) << workers << " workers, item " << i;
            // Results larger than a pipe's buffer arrive whole.
            EXPECT_EQ(results[static_cast<std::size_t>(i)], "item " + std::to_string(i) + std::string(i * 5000, 'x'));
        }
    }
    EXPECT_GE(UsableCores(), 1);
}

// ------------------------------------------------------------------ the difficulty measure

// Three hand-made levels a player would rank alike: cars side by side, each line run served by one
// tap; a column to dig through with a free car of the same colour as its front; and a column whose
// deepest car the line wants first, with three slots.
LevelConfig EasyLevel() {
    LevelBuilder b;
    b.Car(S4, Red, -3.f, -3.f).Car(S4, Blue, 0.f, -3.f).Car(S4, Green, 3.f, -3.f);
    b.Line(Red, 4).Line(Blue, 4).Line(Green, 4);
    return b.Build();
}

LevelConfig MediumLevel() {
    LevelBuilder b;
    b.Car(S4, Red, -3.f, 0.f)            // 0: in front of 1
        .Car(S4, Blue, -3.f, -3.f)       // 1: in front of 2
        .Car(S4, Green, -3.f, -6.f)      // 2
        .Car(S4, Yellow, 0.5f, -1.f)     // 3
        .Car(S4, Red, 0.5f, -5.f, 180.f)  // 4
        .Slots(3);
    // Green is split around blue: the green car takes two passengers, keeps its slot half full
    // while the blue car is served, then takes the last two. Green and blue must therefore hold
    // slots at the same time, which three slots allow.
    b.Line(Red, 4).Line(Green, 2).Line(Blue, 4).Line(Green, 2).Line(Yellow, 4).Line(Red, 4);
    return b.Build();
}

LevelConfig HardLevel() {
    // The line wants the deepest car of the column first: digging to it takes every slot, and a red
    // car tapped too early (the free one, or the front of the column) leaves no slot for the green.
    LevelBuilder b;
    b.Car(S4, Red, -3.f, 0.f)          // 0: in front of 1
        .Car(S4, Blue, -3.f, -3.f)     // 1: in front of 2
        .Car(S4, Green, -3.f, -6.f)    // 2
        .Car(S4, Red, 0.5f, -1.f)      // 3: free
        .Slots(3);
    // The winning way taps 0, 1 and 2, which fills all three slots; green is then served and
    // leaves, blue and red follow, and car 3 comes out last for the other four red passengers.
    // Tapping 3 first leaves two slots for a column of three.
    b.Line(Green, 4).Line(Blue, 4).Line(Red, 8);
    return b.Build();
}

TEST(Difficulty, RanksAnEasyAMediumAndAHardLevelAsAPlayerWould) {
    const DifficultyMeasure easy = MeasureDifficulty(BoardModel::Build(EasyLevel(), Layout()));
    const DifficultyMeasure medium = MeasureDifficulty(BoardModel::Build(MediumLevel(), Layout()));
    const DifficultyMeasure hard = MeasureDifficulty(BoardModel::Build(HardLevel(), Layout()));
    ASSERT_TRUE(easy.Winnable && medium.Winnable && hard.Winnable)
        << easy.Text() << "\n" << medium.Text() << "\n" << hard.Text();
    EXPECT_LT(easy.Score, medium.Score) << easy.Text() << "\n" << medium.Text();
    EXPECT_LT(medium.Score, hard.Score) << medium.Text() << "\n" << hard.Text();

    // The figures behind the scores.
    EXPECT_EQ(easy.Taps, 3);
    EXPECT_EQ(easy.GreedyLoss, 0.0);
    EXPECT_EQ(easy.FirstTapDead, 0.0);
    EXPECT_EQ(easy.SpareSlots, 3) << "each car fills before the next is needed";
    // The depth counts the car itself: 1 means that no car waits for another, and the column of
    // three in the medium level gives 3.
    EXPECT_EQ(easy.ChainDepth, 1);
    EXPECT_EQ(medium.ChainDepth, 3) << "three cars in a column";
    EXPECT_EQ(hard.SpareSlots, 0) << hard.Text();
    // Two cars are free at the start, 0 and 3, and opening with 3 already loses the level.
    EXPECT_GT(hard.FirstTapDead, 0.0) << hard.Text();
}

// ---- the difficulty curve

std::shared_ptr<LevelConfig> ShippedLevel(int number) {
    // These tests read the game's real levels, so a change to one of the levels they name can
    // change their result. A level that cannot be read throws with its problems listed, and the
    // test fails with that text.
    std::vector<std::string> problems;
    auto level =
        LevelConfig::ReadFile(Engine::Resources::PathOf("LevelConfig/Level" + std::to_string(number)), problems);
    if (!level) throw std::runtime_error("Level" + std::to_string(number) + ": " + Joined(problems));
    return level;
}

// A shipped level judged at its own place and at others: a gentle level is off the curve where a
// Hard one belongs and the other way round; a marker that disagrees with the score is a fault.
TEST(Curve, HoldsEachLevelToItsBandAndItsMarkerToItsScore) {
    struct Case {
        int Shipped;  // the level whose content is judged
        // Only the number given to the curve changes; the level's content and its measure stay the
        // same.
        int At;       // as this level number
        std::optional<LevelDifficulty> Marker;  // the marker it carries, if not its own
        // Compared in number and order, each as the start of a problem; an empty list means that
        // the level fits its place.
        std::vector<std::string> Faults;        // the beginnings of the expected problems
    };
    const std::vector<Case> cases{
        {1, 1, {}, {}},
        {20, 20, {}, {}},
        {70, 70, {}, {}},
        {71, 71, {}, {}},
        {70, 3, {}, {"difficulty score"}},                          // a Hard level among the first taps
        {1, 70, {}, {"difficulty score"}},                          // a teaching level as the peak of a ten
        {71, 72, LevelDifficulty::Hard, {"Difficulty: Hard, but"}},  // marked Hard, plays ordinary
        {70, 70, LevelDifficulty::Medium, {"Difficulty: not Hard, but"}},
    };
    for (const Case& c : cases) {
        const auto level = ShippedLevel(c.Shipped);
        const DifficultyMeasure m = MeasureDifficulty(BoardModel::Build(*level, Layout()));
        ASSERT_TRUE(m.Winnable) << c.Shipped;
        const std::vector<std::string> problems = Curve::Problems(c.At, m, c.Marker.value_or(level->Difficulty));
        SCOPED_TRACE("Level" + std::to_string(c.Shipped) + " as level " + std::to_string(c.At) + ": " + m.Text() +
                     ": " + Joined(problems));
        // An ASSERT, because the loop below uses the same index for both lists.
        ASSERT_EQ(problems.size(), c.Faults.size());
        // rfind with position 0 can match only at the very start, so it gives 0 exactly when the
        // problem begins with the expected words.
        for (std::size_t i = 0; i < c.Faults.size(); ++i) EXPECT_EQ(problems[i].rfind(c.Faults[i], 0), 0u);
    }
}

TEST(Curve, PlansABreatherAfterEachHardLevelAndKeepsHardToThePeaks) {
    for (int n = 61; n <= 200; ++n) {
        const Curve::Band b = Curve::For(n);
        EXPECT_EQ(b.Hard, n % 10 == 0) << n;
        // A Hard band starts at or above the Hard score and, by the next line, any other band ends
        // below it. No score can then lie in its band and contradict the level's marker.
        EXPECT_EQ(b.Hard, b.Low >= Curve::HardScore) << n;
        EXPECT_EQ(!b.Hard, b.High < Curve::HardScore) << n;
        // The level after each Hard one must be easier than both its neighbours, and more than 2.0
        // below the Hard one. For 61 this looks back at level 60, which lies outside the loop.
        if (n % 10 == 1) {
            EXPECT_LT(b.Target, Curve::For(n + 1).Target) << n << " is a breather";
            EXPECT_LT(b.Target, Curve::For(n - 1).Target - 2.0) << n << " after the Hard " << n - 1;
        }
    }
    for (int n = 1; n <= 5; ++n) EXPECT_LE(Curve::For(n).High, 3.0) << "level " << n << " teaches the tap";
}

TEST(Curve, AnUnlearnableLevelIsRefusedFromLevelOneHundred) {
    // Filled in by hand, so the rule is tested without having to find such a level: every greedy
    // play loses and 0.6 of the first taps are dead.
    DifficultyMeasure m;
    m.Winnable = true;
    m.Score = 8.5;
    m.GreedyLoss = 1.0;
    m.FirstTapDead = 0.6;
    // Looks for this one problem only. The same figures may also break the band or the marker
    // rule, which is not what is asked here.
    const auto has = [](const std::vector<std::string>& problems) {
        return std::any_of(problems.begin(), problems.end(),
                           [](const std::string& p) { return p.find("every reader of the line loses") != std::string::npos; });
    };
    EXPECT_TRUE(has(Curve::Problems(100, m, LevelDifficulty::Hard)));
    EXPECT_FALSE(has(Curve::Problems(60, m, LevelDifficulty::Hard)));
    // The limit itself is allowed: 0.6 is refused and exactly 0.5 is not.
    m.FirstTapDead = 0.5;
    EXPECT_FALSE(has(Curve::Problems(100, m, LevelDifficulty::Hard))) << "half the first taps is the limit";
}

// validate and curve over a small set: a level moved off its place on the curve fails both.
TEST_F(LevelTools, ValidateAndCurveFailALevelThatLeavesItsBand) {
    LevelConfig first = *ShippedLevel(1);
    const fs::path onCurve = WriteLevel("Level1.json", first);
    LevelConfig hard = *ShippedLevel(70);
    // The number has to match the file name Level2.json. Left at 70 it would be a problem of its
    // own, and the summary below expects exactly one.
    hard.Level = 2;  // the Hard level of a late ten as the second level of the game
    const fs::path offCurve = WriteLevel("Level2.json", hard);

    const CliRun validate = Run(CORVANE_LEVELS_PATH, {"validate", onCurve.string(), offCurve.string(), "--no-replay"});
    EXPECT_EQ(validate.Exit, 1) << validate.Out;
    EXPECT_NE(validate.Out.find("Level2.json: difficulty score "), std::string::npos) << validate.Out;
    EXPECT_NE(validate.Out.find("is outside its band 0.0 to 3.0 (target 1.0)"), std::string::npos) << validate.Out;
    EXPECT_NE(validate.Out.find("validated 2 levels: 1 problem"), std::string::npos) << validate.Out;
    // Level 1 passes by itself, so the failure above is due to the second file alone.
    const CliRun alone = Run(CORVANE_LEVELS_PATH, {"validate", onCurve.string(), "--no-replay"});
    EXPECT_EQ(alone.Exit, 0) << alone.Out;

    const fs::path png = Dir() / "curve.png";
    const CliRun curve = Run(CORVANE_LEVELS_PATH, {"curve", onCurve.string(), offCurve.string(), "--png", png.string()});
    // A level off its band makes curve exit with 1, but the chart and the picture are still
    // produced and are checked below.
    EXPECT_EQ(curve.Exit, 1) << curve.Out;
    EXPECT_NE(curve.Out.find("  10 |"), std::string::npos) << curve.Out;
    EXPECT_NE(curve.Out.find("!"), std::string::npos) << "the level off its band is marked\n" << curve.Out;
    EXPECT_NE(curve.Out.find("Level2.json: difficulty score"), std::string::npos) << curve.Out;
    const std::string picture = TestSupport::ReadAll(png);
    ASSERT_GT(picture.size(), 8u) << curve.Out;
    // A PNG file begins with an eight-byte signature whose second to fourth bytes are the letters
    // PNG; the first byte is not text, so the comparison starts at 1.
    EXPECT_EQ(picture.substr(1, 3), "PNG");
}

}  // namespace
