// Files a hostile or unlucky player could leave where the game reads: the game itself
// (corvane --exit-when-interactive), corvane-sim and corvane-levels each end with a clear message
// naming the file and the member, within a time limit, with no sanitizer report, and nothing the
// player owns is changed or lost.
#include "app/Domain/GameData.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#ifndef CORVANE_GAME_PATH
#define CORVANE_GAME_PATH ""  // a build without the windowed game: its runs are skipped
#endif

namespace {

namespace fs = std::filesystem;

std::string Nested(const int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// `text` with the first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Programs a case runs.
enum Program : unsigned { Game = 1, Sim = 2, Levels = 4 };

struct Hostile {
    const char* Name;
    const char* File;  // "res/..." under the resources, "data/..." under the data folder
    std::function<void(const fs::path& file)> Make;
    const char* Message;  // what each program's error output must hold
    unsigned Programs;
    bool BoardBuilds = false;  // a fault of the player's files: the game plays on regardless
};

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.Name; }

struct Ran {
    int Exit = -1;
    std::string Err;
};

class HostileFile : public ::testing::TestWithParam<Hostile> {
protected:
    void SetUp() override {
        // One case runs the game as another user, who must be able to reach it wherever the checkout is.
        _dir = TestSupport::MakeTempDirOthersCanEnter("hostile");
        fs::copy(CORVANE_RESOURCE_DIR, _dir / "res", fs::copy_options::recursive);
        fs::create_directories(_dir / "data");
        Game::Domain::GameData played;
        played.Level = 0;  // the first level, which most cases break
        played.Gold.Value = 1234.5f;
        played.ItemUnlocks = {2, 5};
        _save = Game::Domain::WriteGameSave(played);
        Write(_dir / "data/corvane-save.json", _save);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    Ran Run(const std::string& program, const std::vector<std::string>& args, const std::string& asUser = {}) const {
        const fs::path err = _dir / "err.txt";
        // A run that waits for ever (a FIFO read, a board never built) is cut off and fails the case.
        std::string command = "cd " + TestSupport::ShellQuote(_dir.string()) +
                              " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy CORVANE_RESOURCES=" +
                              TestSupport::ShellQuote((_dir / "res").string()) +
                              " CORVANE_DATA_DIR=" + TestSupport::ShellQuote((_dir / "data").string()) +
                              " timeout 120 " + asUser + TestSupport::ShellQuote(program);
        for (const std::string& a : args) command += " " + TestSupport::ShellQuote(a);
        command += " > " + TestSupport::ShellQuote(err.string()) + " 2>&1";
        const int status = std::system(command.c_str());
        Ran ran;
        ran.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ran.Err = TestSupport::ReadAll(err);
        return ran;
    }

    // Every file of the data folder with its bytes (a FIFO or link by its kind).
    std::map<std::string, std::string> DataFolder() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(_dir / "data")) {
            const std::string name = e.path().filename().string();
            if (e.is_symlink()) {
                files[name] = "link to " + fs::read_symlink(e.path()).string();
            } else if (e.is_fifo()) {
                files[name] = "fifo";
            } else if (e.is_regular_file()) {
                files[name] = TestSupport::ReadAll(e.path());
            } else {
                files[name] = "other";
            }
        }
        return files;
    }

    fs::path _dir;
    std::string _save;
};

void ExpectClean(const Ran& ran, const std::string& what) {
    EXPECT_EQ(ran.Err.find("Sanitizer"), std::string::npos) << what << ":\n" << ran.Err;
    EXPECT_EQ(ran.Err.find("runtime error:"), std::string::npos) << what << ":\n" << ran.Err;
    EXPECT_EQ(ran.Err.find("terminate called"), std::string::npos) << what << ":\n" << ran.Err;
    EXPECT_NE(ran.Exit, 124) << what << " did not end";
}

TEST_P(HostileFile, EndsWithAClearMessageAndLosesNothing) {
    const Hostile& c = GetParam();
    const fs::path file = _dir / c.File;
    fs::remove(file);
    c.Make(file);
    const std::map<std::string, std::string> before = DataFolder();

    if ((c.Programs & Game) && std::string(CORVANE_GAME_PATH).empty()) GTEST_SKIP() << "no windowed game in this build";
    if (c.Programs & Game) {
        const Ran ran = Run(CORVANE_GAME_PATH, {"--exit-when-interactive"});
        ExpectClean(ran, "corvane");
        EXPECT_NE(ran.Err.find(c.Message), std::string::npos) << ran.Err;
        if (c.BoardBuilds) {
            EXPECT_EQ(ran.Exit, 0) << ran.Err;
            // Every file of the player's is still there, under its name or as a backup beside it.
            const std::map<std::string, std::string> after = DataFolder();
            for (const auto& [name, bytes] : before) {
                bool kept = false;
                for (const auto& [now, nowBytes] : after)
                    kept |= (now == name || now.starts_with(name + ".bad-")) && nowBytes == bytes;
                EXPECT_TRUE(kept) << name << " is lost";
            }
        } else {
            EXPECT_EQ(ran.Exit, 2) << ran.Err;
            // A fault of the game's own files leaves the player's alone (the services may add their own
            // files beside them: the event queue, the remote configuration cache).
            const std::map<std::string, std::string> after = DataFolder();
            for (const auto& [name, bytes] : before) {
                const auto now = after.find(name);
                EXPECT_TRUE(now != after.end() && now->second == bytes) << name << " was changed";
            }
            for (const auto& entry : after)
                EXPECT_FALSE(!before.contains(entry.first) && entry.first.starts_with("corvane-save"))
                    << entry.first << " was written";
        }
    }
    if (c.Programs & Sim) {
        const std::map<std::string, std::string> beforeSim = DataFolder();
        const Ran ran = Run(CORVANE_SIM_PATH, {"--level", "1"});
        ExpectClean(ran, "corvane-sim");
        EXPECT_EQ(ran.Exit, 2) << ran.Err;
        EXPECT_NE(ran.Err.find(c.Message), std::string::npos) << ran.Err;
        EXPECT_TRUE(DataFolder() == beforeSim) << "corvane-sim keeps nothing";
    }
    if (c.Programs & Levels) {
        const Ran ran =
            Run(CORVANE_LEVELS_PATH, {"validate", (_dir / "res/LevelConfig/Level1.json").string(), "--no-replay"});
        ExpectClean(ran, "corvane-levels");
        EXPECT_EQ(ran.Exit, 1) << ran.Err;
        EXPECT_NE(ran.Err.find(c.Message), std::string::npos) << ran.Err;
    }
}

const std::string kLevel = "res/LevelConfig/Level1.json";

void Level(const fs::path& file, const std::function<std::string(std::string)>& change) {
    Write(file, change(TestSupport::ReadAll(fs::path(CORVANE_RESOURCE_DIR) / "LevelConfig/Level1.json")));
}
void Asset(const fs::path& file, const std::string& original, const std::function<std::string(std::string)>& change) {
    Write(file, change(TestSupport::ReadAll(fs::path(CORVANE_RESOURCE_DIR) / original)));
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, HostileFile,
    ::testing::Values(
        // The level.
        Hostile{"LevelNestedDeep", "res/LevelConfig/Level1.json", [](const fs::path& f) { Write(f, Nested(100'000)); },
                "Level1.json: malformed JSON: [0][0][0]", Game | Sim | Levels},
        Hostile{"LevelNumberBeyondDouble", "res/LevelConfig/Level1.json",
                [](const fs::path& f) {
                    Level(f, [](std::string text) { return Replaced(text, "\"Level\": 1", "\"Level\": 1e400"); });
                },
                "Level1.json: malformed JSON: Level: number overflow parsing '1e400'", Game | Sim | Levels},
        Hostile{"LevelThatIsAFifo", "res/LevelConfig/Level1.json",
                [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
                "Level1.json: cannot read: not a regular file", Game | Sim | Levels},
        Hostile{"LevelThatIsEndless", "res/LevelConfig/Level1.json",
                [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
                "Level1.json: cannot read: not a regular file", Game | Sim | Levels},
        Hostile{"LevelFarTooLarge", "res/LevelConfig/Level1.json",
                [](const fs::path& f) { Write(f, std::string(17u << 20, ' ') + "{}"); }, "larger than 16777216 bytes",
                Game | Sim | Levels},
        Hostile{
            "LevelOfThousandsOfCars", "res/LevelConfig/Level1.json",
            [](const fs::path& f) {
                Level(f, [](std::string text) {
                    std::string cars;
                    for (int i = 0; i < 3000; ++i)
                        cars +=
                            R"j({"CarType": 0, "ColorType": 0, "Position": "(0, 0, -3)", "Rotation": "(0, 0, 0)"},)j";
                    return Replaced(text, "\"CarDatas\": [", "\"CarDatas\": [" + cars);
                });
            },
            "CarDatas: 3002 cars, more than the 48 a level may hold", Game | Sim | Levels},
        // The game configuration and the materials it names: the message names them, not the level.
        Hostile{"ConfigNegativePrice", "res/GameConfig.json",
                [](const fs::path& f) {
                    Asset(f, "GameConfig.json", [](std::string text) {
                        return Replaced(text, "\"PricePowerUp\": ", "\"PricePowerUp\": -5, \"Was\": ");
                    });
                },
                "GameConfig.json: PricePowerUp: -5 gold is outside 0 to 1000000", Game | Sim | Levels},
        Hostile{"ConfigNegativeHintPrice", "res/GameConfig.json",
                [](const fs::path& f) {
                    Asset(f, "GameConfig.json", [](std::string text) {
                        return Replaced(text, "\"PriceHint\": ", "\"PriceHint\": -1, \"Was\": ");
                    });
                },
                "GameConfig.json: PriceHint: -1 gold is outside 0 to 1000000", Game | Sim | Levels},
        Hostile{"ConfigNestedDeep", "res/GameConfig.json",
                [](const fs::path& f) { Write(f, "{\"ComboColorDatas\": " + Nested(5000) + "}"); },
                "GameConfig.json: malformed JSON: ComboColorDatas[0][0]", Game | Sim | Levels},
        Hostile{"MaterialColourAsText", "res/Materials/Car4_Red.json",
                [](const fs::path& f) { Write(f, R"({"Name": "Car4_Red", "Color": ["NaN", 0, 0, 1]})"); },
                "Car4_Red.json: Color[0]: expected a number from 0 to 1, got \"NaN\"", Game | Sim | Levels},
        // The scene.
        Hostile{"SceneCarSpeedAbsurd", "res/Scenes/MainGame.json",
                [](const fs::path& f) {
                    Asset(f, "Scenes/MainGame.json",
                          [](std::string text) { return Replaced(text, "\"Speed\": 25", "\"Speed\": 1e30"); });
                },
                "MainGame.json: Car.Speed: expected a number from 0 to 200, got 1e+30", Game | Sim | Levels},
        Hostile{"SceneNumberBeyondDouble", "res/Scenes/MainGame.json",
                [](const fs::path& f) {
                    Asset(f, "Scenes/MainGame.json",
                          [](std::string text) { return Replaced(text, "\"Speed\": 25", "\"Speed\": 1e400"); });
                },
                "MainGame.json: malformed JSON: Car.Speed: number overflow parsing '1e400'", Game | Sim},
        // Assets whose fault costs the board only pictures or sounds.
        Hostile{"SoundTableNestedDeep", "res/SoundData.json", [](const fs::path& f) { Write(f, Nested(100'000)); },
                "SoundData.json: malformed JSON", Game, true},
        Hostile{"PassengerSpeedAbsurd", "res/CustomerConfig.json",
                [](const fs::path& f) {
                    Asset(f, "CustomerConfig.json", [](std::string text) {
                        return Replaced(text, "\"CustomerSpeed\": ", "\"CustomerSpeed\": 1e30, \"Was\": ");
                    });
                },
                "CustomerConfig.json: CustomerSpeed: 1e+30 is faster than 200 units a second", Game, true},
        // The screens' content: without it the game plays on with no challenge or no collection.
        Hostile{"ChallengeTierOfNoVehicles", "res/ChallengeConfig.json",
                [](const fs::path& f) {
                    Asset(f, "ChallengeConfig.json", [](std::string text) {
                        return Replaced(text, "\"ValueRequire\": 10", "\"ValueRequire\": 0");
                    });
                },
                "ChallengeConfig.json: _challengeDict[challenge_0].ValueRequire: must be greater than 0, got 0", Game,
                true},
        Hostile{"ItemsNestedDeep", "res/ItemsConfig.json", [](const fs::path& f) { Write(f, Nested(100'000)); },
                "ItemsConfig.json: malformed JSON: [0][0]", Game, true},
        // The player's own files: kept aside, never lost; the game plays on.
        Hostile{"SaveNestedDeep", "data/corvane-save.json", [](const fs::path& f) { Write(f, Nested(100'000)); },
                ">>> Parse GameSave error: malformed JSON: [0][0]", Game, true},
        Hostile{"SaveNumberBeyondDouble", "data/corvane-save.json",
                [](const fs::path& f) { Write(f, R"({"Level": 3, "Gold": {"Value": 1e400, "resourceType": 0}})"); },
                ">>> Parse GameSave error: malformed JSON: Gold.Value: number overflow parsing '1e400'", Game, true},
        Hostile{"SaveThatIsAFifo", "data/corvane-save.json",
                [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
                "Failed to load saved game due to: cannot read", Game, true},
        Hostile{"SaveThatIsEndless", "data/corvane-save.json",
                [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "not a regular file", Game, true},
        Hostile{"SaveThatIsAFolder", "data/corvane-save.json",
                [](const fs::path& f) { fs::create_directories(f / "x"); },
                "is left as it is and this game is not saved", Game, true},
        Hostile{"SettingsNestedDeep", "data/settings.json", [](const fs::path& f) { Write(f, Nested(100'000)); },
                "settings.json\" cannot be used (malformed JSON: [0][0]", Game, true},
        // The embedded services' own state: the game plays on without them, as without a network.
        Hostile{"ServicesKeyDamaged", "data/services/store-signing-key",
                [](const fs::path& f) {
                    fs::create_directories(f.parent_path());
                    Write(f, "garbage\n");
                },
                "store-signing-key: not a signing key (64 hex digits); the game plays on without its services", Game,
                true}),
    [](const ::testing::TestParamInfo<Hostile>& c) { return std::string(c.param.Name); });

// What the player had is still there after a start with a damaged file of theirs: as the file
// itself when it could not be replaced, or as a backup beside the new one.
TEST_F(HostileFile, APlayersDamagedFileIsKeptByteForByte) {
    if (std::string(CORVANE_GAME_PATH).empty()) GTEST_SKIP() << "no windowed game in this build";
    const std::string damaged = Nested(100'000);
    Write(_dir / "data/corvane-save.json", damaged);
    Write(_dir / "data/settings.json", damaged);
    const Ran ran = Run(CORVANE_GAME_PATH, {"--exit-when-interactive"});
    ExpectClean(ran, "corvane");
    EXPECT_EQ(ran.Exit, 0) << ran.Err;
    int saveBackups = 0, settingsBackups = 0;
    for (const auto& [name, bytes] : DataFolder()) {
        if (name.starts_with("corvane-save.json.bad-")) saveBackups += bytes == damaged;
        if (name.starts_with("settings.json.bad-")) settingsBackups += bytes == damaged;
        EXPECT_FALSE(name.starts_with(".")) << "a temporary file was left behind: " << name;
    }
    EXPECT_EQ(saveBackups, 1);
    EXPECT_EQ(settingsBackups, 1);
}

// The game runs as an ordinary user, whom a save of mode 000 keeps out (root reads it regardless,
// so as root the game is started as "nobody").
TEST_F(HostileFile, SaveWithoutReadPermissionIsKeptAndReplacedByOneThePlayerCanRead) {
    if (std::string(CORVANE_GAME_PATH).empty()) GTEST_SKIP() << "no windowed game in this build";
    std::string asUser;
    const fs::path save = _dir / "data/corvane-save.json";
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv > /dev/null && id nobody > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "running as root without setpriv or a user 'nobody' to run the game as";
        asUser = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
        ASSERT_EQ(std::system(("chown -R nobody:nogroup " + TestSupport::ShellQuote((_dir / "data").string())).c_str()),
                  0);
    }
    // A build inside a folder that user may not enter is run through a link (or copy) beside the data.
    std::string game = CORVANE_GAME_PATH;
    if (!asUser.empty() && !TestSupport::OthersCanEnter(fs::path(game).parent_path())) {
        const fs::path reachable = _dir / "corvane";
        std::error_code ec;
        fs::create_hard_link(game, reachable, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(game, reachable, ec);
            if (!ec) fs::permissions(reachable, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                    fs::perms::others_read | fs::perms::others_exec, ec);
        }
        ASSERT_FALSE(ec) << "the game cannot be put where another user can run it: " << ec.message();
        game = reachable.string();
    }
    ASSERT_EQ(::chmod(save.c_str(), 0), 0);
    const Ran first = Run(game, {"--exit-when-interactive"}, asUser);
    ExpectClean(first, "corvane");
    if (first.Err.find("Failed to load saved game due to: cannot open") == std::string::npos)
        GTEST_SKIP() << "this user reads files of mode 000:\n" << first.Err;
    EXPECT_EQ(first.Exit, 0) << first.Err;
    std::vector<fs::path> backups;
    for (const auto& e : fs::directory_iterator(_dir / "data"))
        if (e.path().filename().string().starts_with("corvane-save.json.bad-")) backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u) << first.Err;
    ::chmod(backups[0].c_str(), 0600);  // the original is the very file, kept by a second name
    EXPECT_EQ(TestSupport::ReadAll(backups[0]), _save);
    ::chmod(backups[0].c_str(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(save.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new save its owner can read";

    const Ran second = Run(game, {"--exit-when-interactive"}, asUser);
    EXPECT_EQ(second.Exit, 0) << second.Err;
    EXPECT_EQ(second.Err.find("Failed to load"), std::string::npos) << "the next start reads the new save:\n"
                                                                    << second.Err;
    int after = 0;
    for (const auto& e : fs::directory_iterator(_dir / "data"))
        after += e.path().filename().string().starts_with("corvane-save.json.bad-");
    EXPECT_EQ(after, 1);
}

// The tools save nothing, so they make no data folder where the game would keep one (and read no
// settings from it).
TEST_F(HostileFile, ToolsMakeNoDataFolder) {
    const std::string level = (fs::path(CORVANE_RESOURCE_DIR) / "LevelConfig/Level1.json").string();
    const struct {
        const char* Program;
        std::string Args;
    } runs[] = {
        {CORVANE_SIM_PATH, " --level 1 --do 'tap car 0; wait 2; sort'"},
        {CORVANE_LEVELS_PATH, " validate " + TestSupport::ShellQuote(level)},
    };
    for (const auto& run : runs) {
        const fs::path home = _dir / "home";
        fs::remove_all(home);
        fs::create_directories(home);
        const std::string command = "cd " + TestSupport::ShellQuote(_dir.string()) +
                                    " && env -u CORVANE_DATA_DIR HOME=" + TestSupport::ShellQuote(home.string()) +
                                    " XDG_DATA_HOME=" + TestSupport::ShellQuote((home / "share").string()) +
                                    " timeout 120 " + TestSupport::ShellQuote(run.Program) + run.Args +
                                    " > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << run.Program;
        EXPECT_NE(WEXITSTATUS(status), 2) << run.Program;
        EXPECT_TRUE(fs::is_empty(home)) << run.Program << " made something in the home folder";
    }
}

}  // namespace
