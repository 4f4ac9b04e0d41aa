// corvane-sim as tools and players use it: every shipped level won by its script, a seeded run
// replayed byte for byte, bad input refused with the file and the field, continuing and retrying,
// the power-ups run from the script, tunnels in the trace and the state file.
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "board/MainGameScene.h"
#include "engine/Render/Camera.h"
#include "engine/World.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the corvane-sim program as a child process and judges it from outside, by exit code,
// stderr, JSON-lines trace and final state file. The fixture below writes level files into a
// temporary directory, runs the program through the shell and gathers the results into this
// struct, which the tests then query by event name or state field. In the expectations here exit 0
// is a win, 1 a loss, 2 refused input and 3 a run that stopped undecided. Tables of scripts,
// power-up scenarios and bad inputs feed the parameterised tests, so a new case there is usually
// one new row.
struct SimRun {
    // Stays -1 when the shell command did not exit normally, which matches none of the codes the
    // tests expect.
    int Exit = -1;
    std::string Err;
    std::vector<json> Trace;
    // The raw bytes next to the parsed lines: replay tests compare these, because two different
    // texts can parse to equal JSON.
    std::string TraceText;
    // Stays null when the run left no state file or an empty one, so a test that looks inside it
    // needs a run that got far enough to write it.
    json State;
};

// GoogleTest builds a new fixture object for each test, so tests share no files. Runs within one
// test do share the directory and are kept apart by their tag.
class Sim : public ::testing::Test {
protected:
    void SetUp() override { _dir = TestSupport::MakeTempDir("corvane-sim"); }
    // The error_code overload keeps a failed delete from throwing out of TearDown and failing a
    // test that had passed.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    fs::path File(const std::string& name) const { return _dir / name; }

    // The stream is a temporary that is destroyed at the end of its statement, so the file is
    // flushed and closed before the path is handed to a child process.
    fs::path WriteLevel(const std::string& name, const json& level) const {
        const fs::path p = File(name);
        std::ofstream(p) << level.dump(2);
        return p;
    }

    // Appends its own --trace and --state after the caller's arguments and blocks until the
    // program ends. The tag names the output files, so a second run under the same tag in one test
    // writes over the first; give runs separate tags if their files must both survive.
    SimRun Run(const std::vector<std::string>& args, const std::string& tag = "run") const {
        const fs::path trace = File(tag + ".jsonl"), state = File(tag + ".state.json"), err = File(tag + ".err");
        std::string command = TestSupport::ShellQuote(CORVANE_SIM_PATH);
        // Quoting makes a whole script such as "tap car 0; tap car 1" one argument. Unquoted, the
        // shell would end the command at the semicolon.
        for (const std::string& a : args) command += " " + TestSupport::ShellQuote(a);
        command += " --trace " + TestSupport::ShellQuote(trace.string()) + " --state " + TestSupport::ShellQuote(state.string()) + " > /dev/null 2> " +
                   TestSupport::ShellQuote(err.string());
        // system() returns a wait status and not the exit code: on Linux exit 3 comes back as 768,
        // hence the macros on the next step.
        const int status = std::system(command.c_str());
        SimRun run;
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Err = TestSupport::ReadAll(err);
        run.TraceText = TestSupport::ReadAll(trace);
        std::istringstream lines(run.TraceText);
        // json::parse throws on a malformed line, so every run through here also checks that the
        // trace holds one complete JSON value per line. An empty trace leaves the vector empty.
        for (std::string line; std::getline(lines, line);) run.Trace.push_back(json::parse(line));
        // The size is checked first because parsing an empty file would throw and hide the exit
        // code and stderr the test wants to look at.
        if (fs::exists(state) && fs::file_size(state) > 0) run.State = json::parse(TestSupport::ReadAll(state));
        return run;
    }

    // Returns copies in trace order, so front() is the first such event and back() the last. The
    // lookup is on const JSON, which cannot add a missing key, so each trace line must have an
    // "event" field.
    static std::vector<json> Events(const SimRun& run, const std::string& event) {
        std::vector<json> out;
        for (const json& e : run.Trace)
            if (e["event"] == event) out.push_back(e);
        return out;
    }

    // Two red and blue cars side by side and the line the tutorial level uses.
    static json SmallLevel() {
        // Four passengers of each colour match the four seats of each car, so both cars can fill.
        // Because red heads the line, tapping blue with a single open slot loses, which the
        // continue and loss tests build on. In the nested braces a list made up of pairs that
        // start with a string becomes a JSON object, while a plain number list such as
        // CustomerOrder becomes an array.
        return {{"Level", 90},
                {"UnlockedParkingSlot", 4},
                {"CarDatas",
                 {{{"CarType", 0}, {"ColorType", 0}, {"Position", "(-2, 0, -3)"}, {"Rotation", "(0, 0, 0)"}},
                  {{"CarType", 0}, {"ColorType", 2}, {"Position", "(2, 0, -3)"}, {"Rotation", "(0, 0, 0)"}}}},
                {"CustomerOrder", {0, 0, 2, 2, 0, 0, 2, 2}},
                {"ColorMapping", {{{"Key", 0}, {"Value", 0}}, {{"Key", 2}, {"Value", 1}}}}};
    }

private:
    fs::path _dir;
};

// ------------------------------------------------------------------ the shipped levels

struct LevelScript {
    int Level;
    const char* Script;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type. It makes a failure show "Level8" instead of the struct's raw bytes.
void PrintTo(const LevelScript& s, std::ostream* os) { *os << "Level" << s.Level; }

// The winning scripts of the shipped levels; waits give the full cars time to free their slots.
const LevelScript kWinningScripts[] = {
    {1, "tap car 0; tap car 1"},
    {2, "tap car 0; tap car 1; tap car 2"},
    {3, "tap car 0; tap car 1; tap car 0; tap car 2; tap car 3"},
    {4, "tap car 0; tap car 1; tap car 2; tap car 3"},
    {5, "tap car 0; tap car 1; tap car 2; tap car 3"},
    {6, "tap car 4; tap car 2; wait 1.2; tap car 3; wait 1.2; tap car 1; wait 1.2; tap car 0"},
    {7, "tap car 0; tap car 2; tap car 1; tap car 0; tap car 3; tap car 4"},
    {8, "tap car 4; wait 1.2; tap car 6; wait 1.2; tap car 5; tap car 3; wait 1.0; tap car 2; wait 1.0; tap car 7; wait 1.2; "
        "tap car 1; tap car 0"},
    {9, "tap car 0; tap car 3; tap car 1; tap car 2"},
    {10, "tap car 0; tap car 2; tap car 1; tap car 0; tap car 3; tap car 4; tap car 5"},
    {11, "tap car 0; tap car 1; tap car 2; tap car 3; wait 3; tap car 4; tap car 5; tap car 6; tap car 7"},
    {12, "tap car 8; tap car 7; tap car 9; tap car 3; wait 1.2; tap car 6; tap car 2; wait 1.2; tap car 4; tap car 5; "
         "wait 1.2; tap car 1; tap car 0"},
    // Tunnel levels: cars out of a tunnel are numbered after the level's cars, in the order they come out.
    {13, "wait 0.6; tap car 2; tap car 0; tap car 1; tap car 3; tap car 4"},
    {14, "tap car 2; tap car 1; tap car 0; tap car 3; wait 1; tap car 4; wait 1; tap car 5; wait 1; tap car 6"},
    {15, "tap car 1; tap car 0; tap car 3; tap car 2; wait 1; tap car 4; wait 1; tap car 5"},
    {16, "tap car 0; tap car 3; tap car 4; wait 1; tap car 5; wait 1; tap car 7; tap car 1; tap car 6; tap car 2; wait 1; "
         "tap car 8"},
};

// Joins the process-running fixture with a parameter, so the test body reaches both Run() and
// GetParam().
class ShippedLevelWin : public Sim, public ::testing::WithParamInterface<LevelScript> {};

TEST_P(ShippedLevelWin, IsWonByItsScriptWithoutPowerUps) {
    // The seed changes how colours are remapped, so a script has to win under both seeds and not
    // by one lucky colouring.
    for (const char* seed : {"1", "77"}) {
        const SimRun run = Run({"--level", std::to_string(GetParam().Level), "--seed", seed, "--do", GetParam().Script});
        EXPECT_EQ(run.Exit, 0) << run.Err;
        const std::vector<json> ends = Events(run, "end");
        // ASSERT and not EXPECT, since the next line indexes the first element. The count also
        // rules out a loss traced before the win.
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0]["result"], "win");
        EXPECT_EQ(run.State["line"].size(), 0u);
        // A script could still win after a tap that found no free slot, so the log is searched as
        // well as the result.
        for (const json& log : Events(run, "log"))
            EXPECT_NE(log["text"], "No free parking slot found") << "a tap of the script went to waste";
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ShippedLevelWin, ::testing::ValuesIn(kWinningScripts));

// ------------------------------------------------------------------ runs

TEST_F(Sim, SeededScriptedWinReplaysByteForByte) {
    // The table is indexed from 0, so entry 7 is level 8. A row inserted before it would pair the
    // wrong script with this level number.
    const std::vector<std::string> args{"--level", "8", "--seed", "7", "--do", kWinningScripts[7].Script};
    const SimRun first = Run(args, "first");
    const SimRun second = Run(args, "second");
    ASSERT_EQ(first.Exit, 0);
    EXPECT_EQ(first.TraceText, second.TraceText);
    EXPECT_EQ(first.State, second.State);
    // Guards the comparisons above: two empty or cut-off traces would also be equal.
    EXPECT_GT(first.Trace.size(), 100u);
    // The counter-check: if the seed were ignored, the two equal runs would still pass, but this
    // one would show the same cars.
    const SimRun other = Run({"--level", "8", "--seed", "8", "--do", kWinningScripts[7].Script}, "other");
    EXPECT_NE(Events(other, "level_ready")[0]["cars"], Events(first, "level_ready")[0]["cars"])
        << "the seed decides the colour remapping";
}

TEST_F(Sim, TraceLinesCarryGameTimeAndNamesAndStartWithTheReadyBoard) {
    const SimRun run = Run({"--level", "3", "--do", kWinningScripts[2].Script});
    ASSERT_EQ(run.Exit, 0);
    double last = 0.0;
    for (const json& e : run.Trace) {
        ASSERT_TRUE(e["t"].is_number());
        // Equal times are allowed, as several events can fall in the same moment; only a step
        // backwards fails.
        EXPECT_GE(e["t"].get<double>(), last);
        last = e["t"].get<double>();
        ASSERT_TRUE(e["event"].is_string());
    }
    // Taken by value, because Events() returns a temporary vector and a reference into it would
    // dangle after this line.
    const json ready = Events(run, "level_ready").at(0);
    EXPECT_EQ(ready["level"], 3);
    EXPECT_EQ(ready["cars"].size(), 4u);
    EXPECT_EQ(ready["slots"], json({true, true, true, true, false, false, false}));
    EXPECT_EQ(ready["line"].size(), 16u);
    // The scripted first tap drives car 0 into car 1: one bump, one horn, one vibration.
    const std::vector<json> bumps = Events(run, "car_bump");
    ASSERT_EQ(bumps.size(), 1u);
    EXPECT_EQ(bumps[0]["car"], 0);
    EXPECT_EQ(bumps[0]["hit"], 1);
    EXPECT_EQ(Events(run, "vibrate").size(), 1u);
    int horns = 0;
    // The comparison yields 0 or 1, so the sum counts the horns among the other sounds.
    for (const json& s : Events(run, "sound")) horns += s["id"] == "SOUND_FX_CarHorn";
    EXPECT_EQ(horns, 1);
    EXPECT_EQ(Events(run, "car_state").front()["state"], "Waiting");
    EXPECT_FALSE(Events(run, "passenger_seated").empty());
    EXPECT_EQ(Events(run, "analytics").front()["name"], "start_level");
}

// Car 0 has two of its four seats filled and stands waiting for more when the clock stops at 4, so
// the level is neither won nor lost and the exit code is 3.
TEST_F(Sim, StateSnapshotAtTheEndOfAnUndecidedRun) {
    const SimRun run = Run({"--level", "1", "--do", "tap car 0", "--until", "4"});
    EXPECT_EQ(run.Exit, 3);
    ASSERT_EQ(run.State["cars"].size(), 2u);
    const json& car = run.State["cars"][0];
    EXPECT_EQ(car["state"], "Parking");
    EXPECT_EQ(car["seats"], 4);
    EXPECT_EQ(car["claimed"], 2);
    EXPECT_EQ(car["seated"], 2);
    // Compared without a tolerance, so the parked position has to come out as exactly these
    // decimals. A changed slot layout or unrounded output fails here.
    EXPECT_EQ(car["position"], json({-7.35, 0.0, 9.2}));
    EXPECT_EQ(run.State["cars"][1]["state"], "Waiting");
    // The whole object is compared, so a field added to a slot in the state file breaks this line
    // even if the old fields are unchanged.
    EXPECT_EQ(run.State["slots"][0], json({{"open", true}, {"occupied", true}, {"car", 0}}));
    EXPECT_EQ(run.State["slots"][4]["open"], false);
    EXPECT_EQ(run.State["line"].size(), 6u);
    EXPECT_TRUE(run.State["result"].is_null());
}

TEST_F(Sim, ContinueAfterALossFillsTheParkedCarAndPlayGoesOnToAWin) {
    json level = SmallLevel();
    level["UnlockedParkingSlot"] = 1;
    const fs::path file = WriteLevel("OneSlot.json", level);
    // Blue takes the only slot while a red passenger heads the line, which loses. By default a run
    // stops at the end of the level; "--until win" lets it go past the loss to the continue and
    // the red car.
    const SimRun run = Run({"--level-file", file.string(), "--do", "tap car 1; continue; tap car 0", "--until", "win"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    const std::vector<json> ends = Events(run, "end");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0]["result"], "lose");
    EXPECT_EQ(ends[1]["result"], "win");
    // The blue car is filled from the back of the line, then the second slot opens for red.
    const std::vector<json> sent = Events(run, "passenger_sent");
    ASSERT_GE(sent.size(), 4u);
    // Passengers count from 0 in the line R R B B R R B B, so number 2 is the first blue one,
    // reached past the two reds at the head.
    EXPECT_EQ(sent[0]["passenger"], 2);
    EXPECT_EQ(sent[0]["car"], 1);
}

TEST_F(Sim, RetryBuildsTheLevelAgainAndTheNextTryCanWin) {
    json level = SmallLevel();
    level["UnlockedParkingSlot"] = 1;
    // All four reds come first, so after the retry the red car can fill and leave in one go. With
    // the alternating order of the small level it would stop at two seats and block the one slot.
    level["CustomerOrder"] = {0, 0, 0, 0, 2, 2, 2, 2};
    const fs::path file = WriteLevel("Retry.json", level);
    // The red car needs its passengers seated before the one slot is free for blue.
    const SimRun run =
        Run({"--level-file", file.string(), "--do", "tap car 1; retry; tap car 0; wait 2; tap car 1", "--until", "win"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    // One level_ready for the first build and one for the retry, which shows the board was set up
    // again and not just played on.
    EXPECT_EQ(Events(run, "level_ready").size(), 2u);
    EXPECT_EQ(Events(run, "end").front()["result"], "lose");
    EXPECT_EQ(Events(run, "end").back()["result"], "win");
}

// The same losing tap as in the continue test, but with no --until, so the run stops at the loss
// and reports it through the exit code.
TEST_F(Sim, LostRunExitsOne) {
    json level = SmallLevel();
    level["UnlockedParkingSlot"] = 1;
    const SimRun run = Run({"--level-file", WriteLevel("Lost.json", level).string(), "--do", "tap car 1"});
    EXPECT_EQ(run.Exit, 1);
}

TEST_F(Sim, PressReachesTheCarUnderThePointThroughTheCamera) {
    // Where car 0 of the small level shows on the 540 x 960 screen.
    TestSupport::HeadlessWorld headless;
    ASSERT_TRUE(MainGameScene::Load(headless.World()));
    // Car 0 stands at (-2, 0, -3); the point is taken 1.2 above the ground there.
    const Engine::Vector3 p = Engine::Camera::Main()->WorldToScreenPoint({-2.f, 1.2f, -3.f});
    const SimRun run = Run({"--level-file", WriteLevel("Press.json", SmallLevel()).string(), "--do",
                            "press " + std::to_string(p.x) + " " + std::to_string(p.y), "--until", "2"});
    EXPECT_EQ(run.Exit, 3);
    bool driving = false;
    // Accumulates over all the state changes, since the car passes through this state and may be
    // in another by the time the run stops.
    for (const json& e : Events(run, "car_state")) driving = driving || (e["car"] == 0 && e["state"] == "MovingToParking");
    EXPECT_TRUE(driving);
}

TEST_F(Sim, LevelNumbersPastTheLastCycleFromTheLoopStart) {
    // However many levels ship: a number well past the last plays one of the cycle.
    const int shipped = LevelConfig::CountShippedLevels();
    // Computed from the shipped count, so adding levels does not turn this number into a real
    // level.
    const int level = shipped + 38;
    // FindLevelPath counts from 0 while --level counts from 1, hence the minus one. Without it the
    // expected path would belong to the following level.
    const LevelPathChoice plays = LevelConfig::FindLevelPath(level - 1, GameConfig::Load()->LevelLoopStart);
    ASSERT_TRUE(plays.Cycled);
    const SimRun run = Run({"--level", std::to_string(level), "--until", "0.5"});
    EXPECT_EQ(run.Exit, 3) << run.Err;
    EXPECT_EQ(Events(run, "level_ready").at(0)["asset"], plays.Path);
}

// ------------------------------------------------------------------ power-ups and tunnels

struct PowerupScenario {
    // Also used as the name of the level file, so it must be usable in a file name.
    const char* Name;
    const char* Script;
    const char* Until;  // null: the default (the end of the level)
    int Exit;
    std::vector<std::pair<std::string, std::string>> Powerups;  // name, phase, in trace order
    std::vector<std::string> HelicopterPhases;
    // Counts cars that drove to a slot themselves. A car carried by the helicopter is left out, so
    // the helicopter win expects 1 although both cars are served.
    int CarsDrivenToASlot;
};

void PrintTo(const PowerupScenario& s, std::ostream* os) { *os << s.Name; }

class PowerupScript : public Sim, public ::testing::WithParamInterface<PowerupScenario> {};

// The small level: red car 0 and blue car 1 (four seats each), the line R R B B R R B B.
TEST_P(PowerupScript, RunsThePowerUpAndTracesItsPhases) {
    const PowerupScenario& c = GetParam();
    std::vector<std::string> args{"--level-file", WriteLevel(std::string(c.Name) + ".json", SmallLevel()).string(), "--do",
                                  c.Script};
    // With a null Until no option is passed at all, leaving the program's own default in force.
    if (c.Until) args.insert(args.end(), {"--until", c.Until});
    const SimRun run = Run(args);
    EXPECT_EQ(run.Exit, c.Exit) << run.Err;
    std::vector<std::pair<std::string, std::string>> powerups;
    for (const json& e : Events(run, "powerup")) powerups.emplace_back(e["name"], e["phase"]);
    EXPECT_EQ(powerups, c.Powerups);
    std::vector<std::string> phases;
    for (const json& e : Events(run, "helicopter")) phases.push_back(e["phase"]);
    EXPECT_EQ(phases, c.HelicopterPhases);
    // A set, so a car that reports the state more than once still counts once.
    std::set<int> driven;
    for (const json& e : Events(run, "car_state"))
        if (e["state"] == "MovingToParking") driven.insert(e["car"].get<int>());
    EXPECT_EQ(static_cast<int>(driven.size()), c.CarsDrivenToASlot);
}

// The phases of one complete carry, in order. The replay test further down also uses its length,
// so adding a phase here changes both expectations.
const std::vector<std::string> kCarried{"choose", "fly", "lift", "drop", "home"};

// The rows that expect exit 3 give an --until of 2, because nothing in their scripts decides the
// level. The refused second start still expects a single set of carry phases.
INSTANTIATE_TEST_SUITE_P(
    Tools, PowerupScript,
    ::testing::Values(
        // Blue parks with red at the head; Sort brings the blues forward and serving fills blue.
        PowerupScenario{"SortThenWin", "tap car 1; sort; tap car 0", nullptr, 0, {{"sort", "start"}, {"sort", "end"}}, {}, 2},
        PowerupScenario{"Shuffle", "shuffle", "2", 3, {{"shuffle", "start"}, {"shuffle", "end"}}, {}, 0},
        // Red is carried to the VIP slot and filled from anywhere in the line; blue then wins.
        PowerupScenario{"HelicopterThenWin", "helicopter; choose car 0; tap car 1", nullptr, 0,
                        {{"helicopter", "start"}, {"helicopter", "end"}}, kCarried, 1},
        // A second start while the first waits for its car is refused.
        PowerupScenario{"SecondHelicopterIsRefused", "helicopter; helicopter; choose car 0; tap car 1", nullptr, 0,
                        {{"helicopter", "start"}, {"helicopter", "refused"}, {"helicopter", "end"}}, kCarried, 1},
        // Without a helicopter waiting for its car, choosing is no tap at all.
        PowerupScenario{"ChooseWithoutAHelicopterIsNoTap", "choose car 0", "2", 3, {}, {}, 0}));

TEST_F(Sim, ShuffleOfTwoCarsOfOneSizeSwapsTheirColours) {
    const SimRun run = Run({"--level-file", WriteLevel("Shuffle.json", SmallLevel()).string(), "--do", "shuffle", "--until", "2"});
    ASSERT_EQ(run.Exit, 3) << run.Err;
    const json ready = Events(run, "level_ready").at(0)["cars"];
    // Compared with the colours of the ready board and not with fixed numbers, since the colours
    // in the level file are remapped when it loads.
    EXPECT_EQ(run.State["cars"][0]["colour"], ready[1]["colour"]);
    EXPECT_EQ(run.State["cars"][1]["colour"], ready[0]["colour"]);
}

TEST_F(Sim, TunnelsAppearInTheTraceAndTheStateWithTheCarsStillInside) {
    // Stops at 0.2, before the first car comes out; the second run stops at 1, just after. Neither
    // passes a seed, and the colour comparison between them relies on both getting the same
    // colours.
    const SimRun before = Run({"--level", "13", "--until", "0.2"}, "before");
    ASSERT_EQ(before.Exit, 3) << before.Err;
    EXPECT_EQ(Events(before, "level_ready").at(0)["tunnels"], json({3}));
    ASSERT_EQ(before.State["tunnels"].size(), 1u);
    // A reference into before.State, valid because that run lives to the end of the test.
    const json& inside = before.State["tunnels"][0]["remaining"];
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_EQ(inside[0]["type"], "Slot4");
    EXPECT_EQ(inside[2]["type"], "Slot6");
    EXPECT_TRUE(Events(before, "tunnel_release").empty());

    const SimRun after = Run({"--level", "13", "--until", "1"}, "after");
    const std::vector<json> releases = Events(after, "tunnel_release");
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0]["tunnel"], 0);
    EXPECT_EQ(releases[0]["car"], 2) << "numbered after the level's two cars";
    EXPECT_EQ(releases[0]["colour"], inside[0]["colour"]) << "the state names the colour the car comes out in";
    // Of the three cars inside, one has come out: two remain, the lot grows from two cars to
    // three, and the tunnel waits for car 2, the one just released.
    EXPECT_EQ(after.State["tunnels"][0]["remaining"].size(), 2u);
    EXPECT_EQ(after.State["tunnels"][0]["waits_for"], 2);
    EXPECT_EQ(after.State["cars"].size(), 3u);
}

TEST_F(Sim, SeededRunWithPowerUpsAndTunnelsReplaysByteForByte) {
    const std::vector<std::string> args{"--level", "14", "--seed", "5", "--do",
                                        "shuffle; tap car 2; sort; helicopter; choose car 3", "--until", "15"};
    const SimRun first = Run(args, "first");
    const SimRun second = Run(args, "second");
    EXPECT_EQ(first.Exit, 3) << first.Err;
    // These two checks make the replay worth comparing: they prove the script really reached a
    // tunnel release and a full five-phase carry before the texts are matched.
    EXPECT_FALSE(Events(first, "tunnel_release").empty());
    EXPECT_EQ(Events(first, "helicopter").size(), kCarried.size());
    EXPECT_EQ(first.TraceText, second.TraceText);
    EXPECT_EQ(first.State, second.State);
}

// Both runs use the default tag and overwrite each other's files, which is fine while only the
// exit codes are read.
TEST_F(Sim, SolveFindsAWinTheGameConfirmsAndRefusesAMissingLevel) {
    EXPECT_EQ(Run({"--level", "3", "--solve"}).Exit, 0);
    EXPECT_EQ(Run({"--level-file", File("missing.json").string(), "--solve"}).Exit, 2);
}

// ------------------------------------------------------------------ bad input

struct BadInputCase {
    const char* Name;
    // Edits a copy of the valid small level in place, so each case differs from a playable level
    // by one fault.
    std::function<void(json&)> Break;  // null: the level is fine, the arguments are not
    // The placeholder is needed because the temporary directory does not exist yet when the table
    // is built. The first argument is also read to tell file cases from the rest, so the list must
    // not be empty.
    std::vector<std::string> Args;     // "{file}" stands for the level file
    // Each of these must appear somewhere in stderr; order and surrounding words are free.
    std::vector<std::string> Mentions;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.Name; }

class BadInput : public Sim, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInput, StopsWithExitTwoAndSaysWhere) {
    const BadInputCase& c = GetParam();
    json level = SmallLevel();
    // Calling an empty std::function throws bad_function_call, so cases that only spoil the
    // arguments skip this step.
    if (c.Break) c.Break(level);
    const fs::path file = WriteLevel(std::string(c.Name) + ".json", level);
    std::vector<std::string> args;
    for (const std::string& a : c.Args) args.push_back(a == "{file}" ? file.string() : a);
    const SimRun run = Run(args);
    EXPECT_EQ(run.Exit, 2);
    // Taken by value because the placeholder is replaced in the loop variable.
    for (std::string mention : c.Mentions) {
        if (mention == "{file}") mention = file.string();
        EXPECT_NE(run.Err.find(mention), std::string::npos) << run.Err;
    }
    // Limited to the level-file cases. The others name a shipped level that is fine in itself, and
    // a refusal such as a continue before the loss comes only once play is under way.
    if (c.Args.front() == "--level-file") {
        EXPECT_TRUE(Events(run, "level_ready").empty()) << "no board is built from bad input";
    }
}

// The case with too many cars copies the first car while the count is at most 48, so it stops at
// 49, one over the limit, and the message has to give both numbers.
INSTANTIATE_TEST_SUITE_P(
    Tools, BadInput,
    ::testing::Values(
        BadInputCase{"MalformedPosition", [](json& l) { l["CarDatas"][1]["Position"] = "(2,,-3)"; },
                     {"--level-file", "{file}"}, {"{file}", "CarDatas[1].Position"}},
        BadInputCase{"MalformedRotation", [](json& l) { l["CarDatas"][0]["Rotation"] = "(0, ninety, 0)"; },
                     {"--level-file", "{file}"}, {"{file}", "CarDatas[0].Rotation"}},
        BadInputCase{"MoreCarsThanALevelHolds",
                     [](json& l) {
                         while (l["CarDatas"].size() <= LevelLimits::MaxLotCars) l["CarDatas"].push_back(l["CarDatas"][0]);
                     },
                     {"--level-file", "{file}"}, {"{file}", "CarDatas: 49 cars, more than the 48 a level may hold"}},
        BadInputCase{"PaletteShorterThanTheColours",
                     [](json& l) {
                         l["ColorMapping"] = json::array();
                         // Maps seven colours, keys 0 to 6, where the small level maps two and is
                         // accepted.
                         for (int c = 0; c < 7; ++c) l["ColorMapping"].push_back({{"Key", c}, {"Value", c}});
                     },
                     {"--level-file", "{file}"}, {"{file}", "ColorMapping"}},
        BadInputCase{"EmptyPassengerOrder", [](json& l) { l["CustomerOrder"] = json::array(); },
                     {"--level-file", "{file}"}, {"{file}", "CustomerOrder"}},
        BadInputCase{"NotJson", [](json& l) { l = "not a level"; }, {"--level-file", "{file}"}, {"{file}"}},
        BadInputCase{"MissingFile", nullptr, {"--level-file", "/nonexistent/Level.json"}, {"/nonexistent/Level.json"}},
        BadInputCase{"UnknownAction", nullptr, {"--level", "1", "--do", "tap car 0; honk"}, {"--do", "honk"}},
        BadInputCase{"CarThatIsNotThere", nullptr, {"--level", "1", "--do", "tap car 9"}, {"tap car 9", "2 cars"}},
        BadInputCase{"ChooseWithoutACar", nullptr, {"--level", "1", "--do", "helicopter; choose 0"}, {"--do", "choose car I"}},
        BadInputCase{"PowerUpWithAnArgument", nullptr, {"--level", "1", "--do", "sort 2"}, {"--do", "'sort' takes nothing"}},
        BadInputCase{"ChosenCarThatIsNotThere", nullptr, {"--level", "1", "--do", "helicopter; choose car 9"},
                     {"choose car 9", "2 cars"}},
        // The game offers a continue only once a level is lost.
        BadInputCase{"ContinueBeforeTheLevelIsLost", nullptr, {"--level", "1", "--do", "tap car 0; continue"},
                     {"action 'continue': the level is not lost"}},
        BadInputCase{"LevelZero", nullptr, {"--level", "0"}, {"--level"}},
        BadInputCase{"BadUntil", nullptr, {"--level", "1", "--until", "soon"}, {"--until"}}));

}  // namespace

namespace {

// Slot 4 starts closed on level 1, as the snapshot test shows, and tapping it with "--ads watch"
// plays an advert that opens it. The second action must hold until then.
TEST_F(Sim, NextActionWaitsWhileAnAdvertIsOnScreen) {
    const SimRun run = Run({"--level", "1", "--ads", "watch", "--do", "tap slot 4; tap car 0", "--until", "4"});
    ASSERT_EQ(run.Exit, 3) << run.Err;
    // Positions in the trace and not times, because two events can carry the same time while their
    // lines still have an order.
    std::optional<std::size_t> opened, tapped;
    for (std::size_t i = 0; i < run.Trace.size(); ++i) {
        const json& e = run.Trace[i];
        // The event name is tested first so that "slot" and "open" are looked up only on slot
        // events; const JSON needs the key to be there. The !opened test keeps the first match.
        if (!opened && e["event"] == "slot" && e["slot"] == 4 && e["open"] == true) opened = i;
        if (!tapped && e["event"] == "action" && e["text"] == "tap car 0") tapped = i;
    }
    ASSERT_TRUE(opened.has_value()) << "the watched advert opened the slot";
    ASSERT_TRUE(tapped.has_value());
    EXPECT_LT(*opened, *tapped) << "the car is tapped once the advert has closed";
    EXPECT_EQ(run.State["slots"][4]["open"], true);
}

}  // namespace
