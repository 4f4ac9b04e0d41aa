// The game may be killed at any moment, also while it writes the save. A writer that saves in a
// tight loop is killed a few hundred times at random moments; after each kill the save must read
// back as one of the states the writer wrote, and no start may ever find it damaged.
#include "app/Domain/GameModel.h"

#include "board/GameConfig.h"
#include "engine/Log.h"
#include "engine/Storage.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace Game::Domain;

namespace {

// A fresh data directory for the test, removed again however the test ends.
class TempDataDirectory {
public:
    TempDataDirectory() {
        const char* base = std::getenv("CORVANE_TEST_TMP");
        const fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        std::string pattern = (root / "crash-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Path = pattern;
        Engine::Storage::SetDataDirectory(Path);
    }
    ~TempDataDirectory() {
        Engine::Storage::SetDataDirectory({});
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    TempDataDirectory(const TempDataDirectory&) = delete;
    TempDataDirectory& operator=(const TempDataDirectory&) = delete;

    fs::path Path;
};

const SaveClock::time_point kStart = SaveClock::from_time_t(1'798'000'000);

GameConfig Config() {
    GameConfig config;
    config.GoldDefault = 250.f;
    return config;
}

// The record the writer saves at step `level`. The size of the file changes from step to step,
// so a torn write cannot pass for a whole one.
Game::Domain::GameData StateAt(const int level) {
    Game::Domain::GameData data(kStart);
    data.Level = level;
    data.Gold.Value = static_cast<float>(level) * 0.25f;
    data.Sort.Value = static_cast<float>(level % 7);
    data.Challenge.RewardClaims.resize(static_cast<size_t>(level % 5));
    for (int id = 0; id < level % 23; ++id) data.ItemUnlocks.push_back(id * 1000 + level);
    return data;
}

Game::Domain::GameData NewGame() {
    Game::Domain::GameData data(kStart);
    data.Gold.Value = Config().GoldDefault;
    return data;
}

// The child: starts like the game does, then saves one new state after the other until killed.
[[noreturn]] void WriteUntilKilled() {
    Engine::Log::SetStderrEnabled(false);
    const auto model = GameModel::Load(Config(), [] { return kStart; });
    // Never outlives a parent that died before killing it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int level = model->CurLevel() + 1; std::chrono::steady_clock::now() < deadline; ++level) {
        model->GameData() = StateAt(level);
        model->SaveGame();
    }
    ::_exit(0);
}

TEST(SaveCrashTest, AKilledWriterAlwaysLeavesOneOfTheStatesItWrote) {
    const TempDataDirectory dir;
    const fs::path save = GameModel::GetGameSavePath();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pauseMicroseconds(1000, 12000);

    int last = -1;
    int statesSeen = 0;
    int slowdown = 0;  // extra milliseconds while a loaded machine keeps the writer from writing
    for (int kill = 0; kill < 200; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriteUntilKilled();
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(random) + 1000 * slowdown));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        const Engine::Storage::ReadResult read = Engine::Storage::ReadFile(save);
        if (read.NotFound) {
            ASSERT_EQ(last, -1) << "a save once written never disappears (kill " << kill << ")";
            continue;
        }
        ASSERT_TRUE(read.Ok()) << read.Error;
        const GameSaveParse parsed = ParseGameSave(read.Bytes, kStart);
        ASSERT_EQ(parsed.Result, GameSaveParse::Outcome::Record) << parsed.Error << " (kill " << kill << ")";
        const int level = parsed.Data.Level;
        ASSERT_GE(level, last) << "progress never goes back";
        ASSERT_EQ(read.Bytes, WriteGameSave(level == 0 ? NewGame() : StateAt(level))) << "kill " << kill;
        if (level != last) {
            ++statesSeen;
            slowdown /= 2;
        } else {
            slowdown = std::min(2 * slowdown + 1, 40);
        }
        last = level;
    }
    EXPECT_GT(statesSeen, 40) << "the writer got far enough between kills to be cut mid-write";

    // No start found a damaged save, and one more start clears what the kills left behind.
    {
        const auto model = GameModel::Load(Config(), [] { return kStart; });
        EXPECT_EQ(model->CurLevel(), last);
    }
    for (const auto& entry : fs::directory_iterator(dir.Path))
        EXPECT_EQ(entry.path(), save) << "left behind: " << entry.path().filename();

}

// A damaged save is kept aside before it is replaced; a kill while the copy is being written must
// leave no backup that is only part of the original. The child copies a large damaged save again
// and again until it is killed; every backup found must be the whole original, and the next start
// clears the temporary files the kills cut short.
TEST(SaveCrashTest, AKilledBackupLeavesWholeCopiesOnly) {
    const TempDataDirectory dir;
    const fs::path save = GameModel::GetGameSavePath();
    const std::string damaged = "{\"Level\": 3, \"ItemUnlocks\": [" + std::string(4 << 20, '7');
    ASSERT_TRUE(Engine::Storage::WriteFileAtomically(save, damaged));
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The pause before each kill starts short and doubles while no copy has completed, so that on a
    // loaded machine, where one copy may take far longer than 20 ms, some kills still come late.
    int longestPause = 20000;
    auto backupCount = [&dir] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path))
            n += entry.path().filename().string().starts_with("corvane-save.json.bad-") ? 1 : 0;
        return n;
    };
    for (int kill = 0; kill < 40; ++kill) {
        std::uniform_int_distribution<int> pauseMicroseconds(500, longestPause);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < deadline) (void)Engine::Storage::BackupFile(save);
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (backupCount() == 0) longestPause = std::min(2 * longestPause, 2'000'000);
    }
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path)) {
        if (!entry.path().filename().string().starts_with("corvane-save.json.bad-")) continue;
        ++backups;
        ASSERT_EQ(Engine::Storage::ReadFile(entry.path()).Bytes.size(), damaged.size()) << entry.path().filename();
    }
    EXPECT_GT(backups, 0) << "the copies were cut short every time";
    // The next start clears the temporary copies, keeps the backups and one more of the save.
    Engine::Log::SetStderrEnabled(false);
    { const auto model = GameModel::Load(Config(), [] { return kStart; }); }
    Engine::Log::SetStderrEnabled(true);
    for (const auto& entry : fs::directory_iterator(dir.Path))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path().filename();
}

}  // namespace
