/*
 * Exercises a game's saved record from end to end: reading and repairing the JSON file, changing
 * the record through GameModel, and reading the result back from disk. A test puts raw text in a
 * temporary directory, calls Load, then compares the model, the file, the backups and the captured
 * log; change tests go the other way and parse the file after an operation. Later fixtures add
 * challenge tiers and coin flights driven by a stepped World. The time zone, the storage directory
 * and the static hooks of GameModel are process-wide, so whoever sets one must restore it before
 * the next test.
 */
#include "app/Domain/GameModel.h"

#include "board/GameConfig.h"

#include "engine/Log.h"
#include "engine/Storage.h"
#include "engine/World.h"

#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Game::Domain;
using Engine::LogLevel;

namespace {

// Changes the first occurrence only, and throws when there is none, so a test built on an edited
// save cannot quietly run on the unedited text after one of the constants below changes. Search
// texts must therefore be specific: "Level" with both quotes does not match inside "HintLevel".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("no " + from);
    return text.replace(at, from.size(), to);
}

// The save file of a new game started at the fixture's clock time with 250 gold.
const std::string kNewGame = R"({
  "Level": 0,
  "PopupContinue4": false,
  "Time": "2026-12-23T01:35:12",
  "Challenge": {
    "Id": 0,
    "IdReward": -1,
    "Value": 0.0,
    "RewardClaims": []
  },
  "Gold": {
    "Value": 250.0,
    "resourceType": 0
  },
  "Point": {
    "Value": 0.0,
    "resourceType": 1
  },
  "Sort": {
    "Value": 0.0,
    "resourceType": 2
  },
  "Shuffle": {
    "Value": 0.0,
    "resourceType": 3
  },
  "Helicopter": {
    "Value": 0.0,
    "resourceType": 4
  },
  "IsSoundOn": true,
  "IsMusicOn": true,
  "IsVibrateOn": true,
  "ItemUnlocks": [],
  "Transactions": [],
  "Hint": {
    "Value": 0.0,
    "resourceType": 5
  },
  "HintLevel": 0
})";

// A save with a value other than the new-game one in every member.
const std::string kPlayed = R"({
  "Level": 41,
  "PopupContinue4": true,
  "Time": "2026-11-02T23:59:58",
  "Challenge": {
    "Id": 3,
    "IdReward": 1,
    "Value": -2.5,
    "RewardClaims": [
      {
        "IsComplete": true,
        "IsClaim": true
      },
      {
        "IsComplete": true,
        "IsClaim": false
      }
    ]
  },
  "Gold": {
    "Value": 1234.5,
    "resourceType": 0
  },
  "Point": {
    "Value": 0.1,
    "resourceType": 1
  },
  "Sort": {
    "Value": 2.9,
    "resourceType": 2
  },
  "Shuffle": {
    "Value": -1.5,
    "resourceType": 3
  },
  "Helicopter": {
    "Value": 10000000.0,
    "resourceType": 4
  },
  "IsSoundOn": false,
  "IsMusicOn": false,
  "IsVibrateOn": false,
  "ItemUnlocks": [
    7,
    2,
    11
  ],
  "Transactions": [
    "txn-1",
    "txn-2"
  ],
  "Hint": {
    "Value": 2.0,
    "resourceType": 5
  },
  "HintLevel": 41
})";

SaveClock::time_point Utc(const int year, const int month, const int day, const int hour, const int minute,
                          const int second) {
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    // timegm reads the fields as UTC whatever TZ says, which keeps the expected times independent
    // of the zone handling under test.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return SaveClock::from_time_t(::timegm(&t));
}

// Counts the notifications of each value it watches.
class Watcher : public Core::IObserver {
public:
    // Stores the address of each notifying object in the order of arrival, so a test can check
    // both who notified and how often.
    void OnObjectChanged(Core::Observable& observable) override { Seen.push_back(&observable); }
    // Compares addresses, not values: two resources holding the same amount are still counted
    // apart. Pass the member of the model that was observed, not a copy of the record.
    int Times(const Core::Observable& observable) const {
        return static_cast<int>(std::count(Seen.begin(), Seen.end(), &observable));
    }
    std::vector<const Core::Observable*> Seen;
};

// gtest builds a new fixture object for each test, so each one starts with its own empty directory
// and with the clock back at the initial value of _now.
class GameModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // getenv returns a pointer into the environment that the next setenv may invalidate, so
        // the text is copied first.
        if (const char* tz = std::getenv("TZ")) _oldTz = tz;
        ::setenv("TZ", "UTC", 1);  // the save's Time is local time
        ::tzset();
        // Must come before any Load, because the model takes its save path from the storage
        // directory.
        Engine::Storage::SetDataDirectory(_dir);
    }
    // Undoes SetUp. An unset TZ is unset again rather than set to an empty text, and tzset makes
    // the C library take up the restored value. The directory goes last, after storage has stopped
    // pointing at it.
    void TearDown() override {
        Engine::Storage::SetDataDirectory({});
        if (_oldTz) ::setenv("TZ", _oldTz->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
        fs::remove_all(_dir);
    }

    // Stands for one start of the game; calling it twice in a test is a restart on the same files.
    // The clock captures the fixture and is read when called, so a later change of _now reaches
    // models already loaded. A model must not outlive the fixture.
    std::unique_ptr<GameModel> Load() {
        return GameModel::Load(_config, [this] { return _now; });
    }
    // Spelled out here instead of asking GameModel, so that a renamed save file, which would
    // orphan the saves of players, fails the first test below.
    fs::path SavePath() const { return _dir / "corvane-save.json"; }
    // Binary mode keeps bytes and line ends as given. The temporary stream closes at the end of
    // the statement, so the whole text is in the file before a following Load opens it.
    void WriteSave(const std::string& text) const { std::ofstream(SavePath(), std::ios::binary) << text; }
    std::string SaveText() const { return TestSupport::ReadAll(SavePath()); }
    // Matches on the prefix, since the rest of a backup name differs from one to the next. A
    // directory iterator promises no order, so tests first assert that there is exactly one backup
    // and then use element 0.
    std::vector<fs::path> Backups() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(_dir))
            if (e.path().filename().string().starts_with("corvane-save.json.bad-")) found.push_back(e.path());
        return found;
    }
    // The record that the file on disk holds now.
    GameData OnDisk() const {
        // Doubles as a check on each write: the text must parse as a record with no problems, so a
        // model that saves something its own loader would repair fails here. EXPECT is used
        // because the ASSERT macros need a function that returns void.
        GameSaveParse parsed = ParseGameSave(SaveText(), _now);
        EXPECT_EQ(parsed.Result, GameSaveParse::Outcome::Record) << parsed.Error;
        EXPECT_TRUE(parsed.Problems.empty());
        return parsed.Data;
    }

    // One case runs as another user, who must be able to reach it wherever the checkout is.
    const fs::path _dir = TestSupport::MakeTempDirOthersCanEnter("model");
    // 250 differs from the 0 a missing or damaged Gold gets, so a test can tell a new game from a
    // repaired record by the gold alone.
    const GameConfig _config = [] {
        GameConfig config;
        config.GoldDefault = 250.f;
        return config;
    }();
    // The same instant as "Time" in kNewGame; the two must be changed together. It is not const
    // because tests move the clock.
    SaveClock::time_point _now = Utc(2026, 12, 23, 1, 35, 12);
    // Empty when TZ was not set at all, which TearDown must tell apart from a TZ set to some text.
    std::optional<std::string> _oldTz;
};

// ------------------------------------------------------------------------------ loading

TEST_F(GameModelTest, FirstStartWritesTheNewGameRecord) {
    // The capture has to exist before Load, because the lines of interest are logged while
    // loading.
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Game save not found, starting a new game!"));
    EXPECT_EQ(SaveText(), kNewGame);
    EXPECT_EQ(model->CurLevelStr(), "1");
    EXPECT_EQ(model->GetGold(), 250.f);
    EXPECT_EQ(GameModel::GetGameSavePath(), SavePath());
    EXPECT_TRUE(Backups().empty());
}

TEST_F(GameModelTest, EmptyObjectLoadsWithNoGoldIsKeptAsideAndWrittenBackInFull) {
    WriteSave("{}");
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Loading game save : " + SavePath().string()));
    EXPECT_EQ(model->GetGold(), 0.f);
    // The configured 250 gold belongs to a new game only. An object without Gold is an existing
    // record with a member missing, so it gets 0, while the other members end up equal to those of
    // a new game.
    EXPECT_EQ(SaveText(), Replaced(kNewGame, "250.0", "0.0"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, R"("Level", "PopupContinue4", "Time")"));
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(TestSupport::ReadAll(backups[0]), "{}");
}

// Covers an object that is partly there: Gold keeps its Value of 9 although its resourceType is
// missing, and the log names the inner member by its dotted path. The original is kept aside
// because the rewrite loses "Skin".
TEST_F(GameModelTest, MissingMembersTakeNewRecordValuesAndUnknownOnesAreDropped) {
    WriteSave(R"({"Level": 4, "Skin": [1, 2], "Gold": {"Value": 9}})");
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_EQ(model->CurLevel(), 4);
    EXPECT_EQ(model->GetGold(), 9.f);
    EXPECT_TRUE(model->IsSoundOn());
    EXPECT_EQ(model->GetTime(), _now) << "a missing Time is the time of loading";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, R"("Skin")"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, R"("Gold.resourceType")"));
    EXPECT_EQ(Backups().size(), 1u);
    EXPECT_EQ(SaveText().find("Skin"), std::string::npos);
}

// A member whose name lost or changed one byte reads as one unknown member and one missing one.
TEST_F(GameModelTest, MembersTheModelDoesNotWriteOrMissesAreNamedAndTheOriginalIsKeptAside) {
    // The second search text includes the number 3 so that it hits Shuffle; searching for
    // "resourceType" alone would hit Gold, which comes first.
    const std::string renamed = Replaced(Replaced(kPlayed, "\"Level\"", "\"Levxl\""), "\"resourceType\": 3",
                                         "\"resourceTipe\": 3");
    WriteSave(renamed);
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_EQ(model->CurLevel(), 0) << "the missing member takes its new-game value";
    EXPECT_EQ(model->GetGold(), 1234.5f) << "the rest is kept";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, R"(members the game does not write, dropped when it is rewritten: "Levxl", "Shuffle.resourceTipe")"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, R"(members missing, given their new-game values: "Level", "Shuffle.resourceType")"));
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(TestSupport::ReadAll(backups[0]), renamed);
    EXPECT_EQ(SaveText().find("Levxl"), std::string::npos);

    // A second capture covers the restart alone, as the first one already holds the warnings of
    // the repair. The backup count staying at 1 shows that a repaired file is not treated as
    // damaged again.
    const Engine::LogCapture again;
    const auto reloaded = Load();
    EXPECT_FALSE(again.Contains(LogLevel::Warning, "")) << "what was written back matches the model";
    EXPECT_EQ(Backups().size(), 1u);
}

// null is valid JSON without a record in it. It leads to a new game like a missing file does,
// unlike the array among the unparseable cases below, which is backed up.
TEST_F(GameModelTest, NullRecordStartsANewGame) {
    WriteSave("null");
    const auto model = Load();
    EXPECT_EQ(SaveText(), kNewGame);
    EXPECT_TRUE(Backups().empty()) << "null holds nothing to keep";
}

TEST_F(GameModelTest, PlayedSaveReadsBackEveryMemberAndIsRewrittenByteForByte) {
    WriteSave(kPlayed);
    const Engine::LogCapture log;
    const auto model = Load();
    // Equality of the full text pins the format as well as the values: member order, two-space
    // indent, no newline at the end, and floats in short form, so that the float nearest 0.1 is
    // written as 0.1 and not with the extra digits of its exact value.
    EXPECT_EQ(SaveText(), kPlayed);
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "")) << "a good save raises no complaint";
    EXPECT_TRUE(Backups().empty());

    EXPECT_EQ(model->CurLevel(), 41);
    EXPECT_EQ(model->CurLevelStr(), "42");
    EXPECT_TRUE(model->IsShowPopupContinue4());
    EXPECT_EQ(model->GetTime(), Utc(2026, 11, 2, 23, 59, 58));
    EXPECT_EQ(model->CurChallenge().Id, 3);
    EXPECT_EQ(model->CurChallenge().IdReward, 1);
    EXPECT_EQ(model->CurChallenge().Value, -2.5f);
    ASSERT_EQ(model->CurChallenge().RewardClaims.size(), 2u);
    EXPECT_TRUE(model->CurChallenge().RewardClaims[1].IsComplete);
    EXPECT_FALSE(model->CurChallenge().RewardClaims[1].IsClaim);
    EXPECT_EQ(model->GetGold(), 1234.5f);
    EXPECT_EQ(model->GetPoint(), 0.1f);
    // The two counts together fix the rounding: 2.9 becomes 2 and -1.5 becomes -1. Rounding down
    // would also give 2 for the first but -2 for the second.
    EXPECT_EQ(model->CurSort(), 2) << "2.9 truncates";
    EXPECT_EQ(model->CurShuffle(), -1) << "towards zero";
    // Floats hold whole numbers exactly up to 16777216, so ten million survives the trip through
    // text and float without loss.
    EXPECT_EQ(model->CurHelicopter(), 10000000);
    EXPECT_FALSE(model->IsSoundOn());
    EXPECT_FALSE(model->IsVibrateOn());
    EXPECT_FALSE(model->GameData().IsMusicOn);
    EXPECT_EQ(model->ItemUnlocks(), (std::vector<int>{7, 2, 11}));
    EXPECT_EQ(model->GameData().Transactions, (std::vector<std::string>{"txn-1", "txn-2"}));
    EXPECT_TRUE(model->HasTransaction("txn-2"));
    EXPECT_EQ(model->CurHint(), 2);
    EXPECT_EQ(model->GameData().HintLevel, 41);
}

// A save written before hints has neither member: it reads as none, nothing is kept aside, and the
// next write adds them after every member it had.
TEST_F(GameModelTest, SaveFromBeforeHintsReadsAsNoHintsAndKeepsItsMembersInOrder) {
    // The removed piece starts with the comma after the Transactions array, so what is left is
    // still valid JSON with Transactions as its last member.
    const std::string older =
        Replaced(kPlayed, ",\n  \"Hint\": {\n    \"Value\": 2.0,\n    \"resourceType\": 5\n  },\n  \"HintLevel\": 41", "");
    WriteSave(older);
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_FALSE(log.Contains(LogLevel::Warning, ""));
    EXPECT_TRUE(Backups().empty()) << "nothing of an older save is lost";
    EXPECT_EQ(model->CurHint(), 0);
    // The first loss of level 42 gives one hint, in one write; a second loss of it gives none.
    EXPECT_TRUE(model->GiveFreeHintForLoss());
    // The first call recorded HintLevel 42, that is Level 41 plus one, in the file checked below.
    // The same level asks again here and is refused, so the count stays at 1.
    EXPECT_FALSE(model->GiveFreeHintForLoss());
    EXPECT_EQ(model->CurHint(), 1);
    const std::string written = SaveText();
    // The last two characters, a newline and the closing brace, are left out of the comparison
    // because the new members are written in front of them. Everything before must match the older
    // file byte for byte.
    EXPECT_EQ(written.substr(0, older.size() - 2), older.substr(0, older.size() - 2)) << written;
    EXPECT_NE(written.find("\"Hint\": {\n    \"Value\": 1.0,\n    \"resourceType\": 5\n  },\n  \"HintLevel\": 42\n}"),
              std::string::npos)
        << written;
}

TEST_F(GameModelTest, SaveFromBeforePurchasesReadsAsNoTransactionsWithoutABackup) {
    // Takes the comma before "Transactions" along with the array; the comma after it stays and now
    // separates ItemUnlocks from Hint.
    const std::string older = Replaced(kPlayed, ",\n  \"Transactions\": [\n    \"txn-1\",\n    \"txn-2\"\n  ]", "");
    ASSERT_NE(older, kPlayed);
    WriteSave(older);
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_FALSE(log.Contains(LogLevel::Warning, ""));
    EXPECT_TRUE(Backups().empty()) << "nothing of an older save is lost";
    EXPECT_TRUE(model->GameData().Transactions.empty());
    EXPECT_EQ(model->GetGold(), 1234.5f);
}

TEST_F(GameModelTest, PurchaseIsPaidAndRecordedInOneWriteAndOnlyOnce) {
    WriteSave(kPlayed);
    const auto model = Load();
    // The first number of a reward is not the resourceType of the save. Here 1 pays Sort, which is
    // saved as type 2, and 3 pays Helicopter, saved as type 4; only gold is 0 in both.
    const std::vector<RewardData> pack{{0, 500.f, "icon_gold"}, {1, 2.f, "icon_sort"}, {3, 1.f, "icon_helicopter"}};
    int writes = 0;
    // The observer is static and holds a reference to a local counter, so it must be cleared
    // before the test ends. It is cleared before the reload too, which keeps writes made by Load
    // out of the count.
    GameModel::SetSaveObserver([&writes](const GameData&) { ++writes; });
    EXPECT_EQ(model->GrantPurchase("txn-3", pack), GameModel::GrantResult::Granted);
    EXPECT_EQ(writes, 1);
    // A repeated transaction id is refused without a write. The id from the file, txn-1, is
    // refused in the same way, so the protection holds across restarts and not just within one
    // run.
    EXPECT_EQ(model->GrantPurchase("txn-3", pack), GameModel::GrantResult::AlreadyGranted);
    EXPECT_EQ(model->GrantPurchase("txn-1", pack), GameModel::GrantResult::AlreadyGranted) << "granted in an earlier run";
    EXPECT_EQ(writes, 1);
    GameModel::SetSaveObserver(nullptr);
    // The amounts are checked on a freshly loaded model, which proves they reached the disk along
    // with the id: 1234.5 + 500 is 1734.5 gold, and ten million helicopters plus one is still
    // exact in a float.
    const auto reloaded = Load();
    EXPECT_EQ(reloaded->GetGold(), 1734.5f);
    EXPECT_EQ(reloaded->GameData().Sort.Value, 4.9f);
    EXPECT_EQ(reloaded->GameData().Helicopter.Value, 10000001.f);
    EXPECT_EQ(reloaded->GameData().Transactions, (std::vector<std::string>{"txn-1", "txn-2", "txn-3"}));
}

struct UnparseableCase {
    const char* Name;
    // A std::string rather than a C string, because one case contains a zero byte.
    std::string Content;
};

// gtest finds this function by argument lookup and uses it in failure messages; without it the
// parameter would be printed as raw bytes.
void PrintTo(const UnparseableCase& c, std::ostream* os) { *os << c.Name; }

class UnparseableSaveTest : public GameModelTest, public ::testing::WithParamInterface<UnparseableCase> {};

// A file that yields no record at all is handled in three steps that must all happen: the error is
// logged, the exact bytes go to one backup whose path is in the log, and only a new game stands in
// the save's place afterwards.
TEST_P(UnparseableSaveTest, IsLoggedKeptAsABackupAndReplacedByANewGame) {
    WriteSave(GetParam().Content);
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_TRUE(log.Contains(LogLevel::Error, ">>> Parse GameSave error: "));
    EXPECT_TRUE(log.Contains(SavePath().string()));
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(TestSupport::ReadAll(backups[0]), GetParam().Content);
    EXPECT_TRUE(log.Contains(backups[0].string())) << "the log says where the old save went";
    EXPECT_EQ(SaveText(), kNewGame);
}

// "Array" is valid JSON but not a record, and gets the same treatment as broken text. 1e400 is
// beyond the range of a double, so the parser rejects the whole file, whereas 1e300 parses and
// costs just one member in the damaged cases below. The binary case gives its length of 4, as its
// zero byte would otherwise end the text.
INSTANTIATE_TEST_SUITE_P(Files, UnparseableSaveTest,
                         ::testing::Values(UnparseableCase{"Truncated", kPlayed.substr(0, kPlayed.size() / 2)},
                                           UnparseableCase{"Empty", ""},
                                           UnparseableCase{"NotJson", "Level=3\n"},
                                           UnparseableCase{"Binary", std::string("\xff\xfe\0{", 4)},
                                           UnparseableCase{"Array", "[1, 2]"},
                                           UnparseableCase{"HugeNumber", R"({"Level": 1e400})"}),
                         [](const ::testing::TestParamInfo<UnparseableCase>& c) { return std::string(c.param.Name); });

TEST_F(GameModelTest, UnreadableSaveIsLoggedAndTheGameRunsOnInMemory) {
    // The entry inside makes the directory non-empty, so a plain remove or a rename of a new file
    // over it cannot succeed. This is the case where the save's place cannot be cleared.
    fs::create_directories(SavePath() / "in-the-way");  // a directory where the file should be
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to load saved game due to: "));
    EXPECT_EQ(model->GetGold(), 250.f);
    // Changes still take effect in memory although they cannot be stored. SaveGame reports the
    // failure by its return value, and SaveNotice holds a text for the player.
    model->AddSort(1);
    EXPECT_EQ(model->CurSort(), 1);
    EXPECT_FALSE(model->SaveGame());
    EXPECT_TRUE(fs::is_directory(SavePath() / "in-the-way")) << "nothing of it is removed";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "is left as it is and this game is not saved"));
    EXPECT_FALSE(model->SaveNotice().empty()) << "the player is told";
    EXPECT_TRUE(Backups().empty());
}

// Something other than a file under the save's name is neither waited on nor read for ever; it is
// kept under a backup name (a second link to it) and a new game is saved in its place.
TEST_F(GameModelTest, SaveThatIsNoRegularFileIsKeptAsideWithoutBeingRead) {
    // Opening a fifo for reading blocks until somebody writes to it, and /dev/zero never reaches
    // an end, so a loader that simply read the file would hang on either.
    for (const char* kind : {"fifo", "device"}) {
        SCOPED_TRACE(kind);
        // Clears what the previous pass left, so that exactly one backup is expected per kind. On
        // the first pass there is no save yet, and fs::remove just returns false for a missing
        // path.
        for (const fs::path& b : Backups()) fs::remove(b);
        fs::remove(SavePath());
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(::mkfifo(SavePath().c_str(), 0600), 0);
        } else {
            // A link stands in for a device node, since creating a real one needs special rights.
            fs::create_symlink("/dev/zero", SavePath());
        }
        const Engine::LogCapture log;
        const auto model = Load();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "not a regular file"));
        EXPECT_EQ(SaveText(), kNewGame);
        const auto backups = Backups();
        ASSERT_EQ(backups.size(), 1u);
        // is_symlink looks at the link itself, so this shows that the link was kept and not a copy
        // of what it points to.
        EXPECT_TRUE(std::string(kind) == "fifo" ? fs::is_fifo(backups[0]) : fs::is_symlink(backups[0]));
        EXPECT_TRUE(model->SaveNotice().empty());
    }
}

TEST_F(GameModelTest, MillionsOfRepeatedUnlocksAreOneLogLine) {
    // Builds 200001 threes followed by a 7. The first 3 is good and the other 200000 repeat it,
    // beginning at index 1, which are the numbers the single log line must give.
    std::string unlocks = "3";
    for (int i = 0; i < 200'000; ++i) unlocks += ",3";
    WriteSave(Replaced(kPlayed, "    7,\n    2,\n    11\n", unlocks + ",7"));
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_EQ(model->ItemUnlocks(), (std::vector<int>{3, 7}));
    int lines = 0;
    // Adds 1 for each captured line that mentions the member. One line per repeat would make the
    // log grow with the size of the damaged file.
    for (const auto& line : log.Lines()) lines += line.Text.find("ItemUnlocks") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "repeats an earlier id 200000 times, first at ItemUnlocks[1] (item 3)"));
    EXPECT_EQ(Backups().size(), 1u);
}

// The game runs as an ordinary user; root reads any file, so the case needs a user who cannot.
TEST_F(GameModelTest, SaveWithoutReadPermissionIsKeptAndTheNewSaveCanBeRead) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0 && !nobody) GTEST_SKIP() << "running as root and there is no user 'nobody' to switch to";
    if (::geteuid() == 0) {
        // The child gives up root and then has to create, rename and read files in this directory,
        // so it must own it.
        ASSERT_EQ(::chown(_dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // In a child, as that user: a played save of mode 000, then two starts.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, because gtest results recorded in a forked copy
    // never reach the parent. It leaves by _exit so that neither TearDown, which would delete the
    // directory the parent still needs, nor the exit handlers of the parent run in it.
    if (child == 0) {
        // The group has to be changed first: once setuid has given up root, the process may no
        // longer change its group.
        if (::geteuid() == 0 && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) ::_exit(10);
        WriteSave(kPlayed);
        ::chmod(SavePath().c_str(), 0);
        // The child owns the file, but mode 000 denies reading to the owner as well. Where opening
        // works all the same, the situation under test cannot be set up and the parent skips the
        // case.
        if (::open(SavePath().c_str(), O_RDONLY) >= 0) ::_exit(12);  // this user can still read it
        int code = 0;
        {
            const auto model = Load();
            if (model->CurLevel() != 0) code |= 1;  // a new game, as the save cannot be read
            if (!model->SaveNotice().empty()) code |= 2;
        }
        struct stat st {};
        // The new save needs a mode of its own, 0600. Had it taken over mode 000 from the file it
        // replaces, the next start could not read it either.
        if (::stat(SavePath().c_str(), &st) != 0 || (st.st_mode & 0777) != 0600) code |= 4;
        if (Backups().size() != 1) code |= 8;
        {
            // This second start must find the new save readable; otherwise it would set that aside
            // too, and a backup would pile up with each start.
            const auto again = Load();  // reads the new save: no further backup
            if (Backups().size() != 1) code |= 16;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 12) GTEST_SKIP() << "this user reads files of mode 000";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): 1 level, 2 notice, 4 mode, 8 backup, 16 second start";
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    // Read by the parent. When the tests run as an ordinary user this also shows that the backup
    // did not stay at mode 000, as the parent could not open it then.
    EXPECT_EQ(TestSupport::ReadAll(backups[0]), kPlayed) << "the player's save, as it was";
    EXPECT_EQ(SaveText(), kNewGame);
}

// ------------------------------------------------------------------------------ damaged members

struct DamagedMember {
    const char* Name;
    const char* Pointer;  // where in kPlayed the bad value goes
    const char* Value;    // the bad value as JSON
    // Written with dots and indices instead of slashes: the pointer /Challenge/RewardClaims/0 is
    // logged as Challenge.RewardClaims[0].
    const char* Member;   // the member the log must name
    std::function<void(const GameData&)> Check;  // the member took its new-record value
};

void PrintTo(const DamagedMember& c, std::ostream* os) { *os << c.Name; }

class DamagedMemberTest : public GameModelTest, public ::testing::WithParamInterface<DamagedMember> {};

// Damage to one member must cost that member and no other. The test plants one bad value in
// kPlayed, loads, and then checks the log, the repaired member, two untouched ones, the backup and
// a second start.
TEST_P(DamagedMemberTest, IsLoggedTakesTheNewRecordValueKeepsTheRestAndBacksUpTheOriginal) {
    const DamagedMember& c = GetParam();
    // nlohmann::json sorts its keys, so the dumped text has another member order than kPlayed. The
    // loader must not depend on order, and the backup is compared with this dumped text, not with
    // kPlayed.
    nlohmann::json save = nlohmann::json::parse(kPlayed);
    save[nlohmann::json::json_pointer(c.Pointer)] = nlohmann::json::parse(c.Value);
    const std::string original = save.dump(2);
    WriteSave(original);

    std::unique_ptr<GameModel> model;
    {
        const Engine::LogCapture log;
        model = Load();
        bool named = false;
        // Warning level, file path and member must all be in the same line. The closing quote
        // belongs to the search, so a line about "Challenge.Id" does not pass for "Challenge".
        for (const auto& line : log.Lines())
            named |= line.Level == LogLevel::Warning && line.Text.find(SavePath().string()) != std::string::npos &&
                     line.Text.find(std::string("\"") + c.Member + "\"") != std::string::npos;
        EXPECT_TRUE(named) << "one line names the file and " << c.Member;
    }
    c.Check(model->GameData());
    // Cases that damage Level itself, and below those that damage anything under Gold, are
    // excluded from the check on kept members; their own Check covers them.
    if (std::string(c.Pointer) != "/Level") {
        EXPECT_EQ(model->CurLevel(), 41) << "other members are kept";
    }
    if (!std::string(c.Pointer).starts_with("/Gold")) {
        EXPECT_EQ(model->GetGold(), 1234.5f);
    }

    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(TestSupport::ReadAll(backups[0]), original);
    // What was written back is clean: the next start complains about nothing.
    const Engine::LogCapture again;
    const auto reloaded = Load();
    EXPECT_FALSE(again.Contains(LogLevel::Warning, ""));
    EXPECT_EQ(Backups().size(), 1u);
}

// Limits worth knowing: 3000000000 is above the largest int, 2147483647, and 1e39 and 1e300 are
// valid doubles above the largest float, about 3.4e38. A bad claim is replaced in place because
// its index is its tier, while a bad unlock or transaction is dropped and the later ones move up.
// Damaged gold becomes 0, not the configured 250.
INSTANTIATE_TEST_SUITE_P(
    Members, DamagedMemberTest,
    ::testing::Values(
        DamagedMember{"LevelText", "/Level", R"("7")", "Level", [](const GameData& d) { EXPECT_EQ(d.Level, 0); }},
        DamagedMember{"LevelNegative", "/Level", "-5", "Level", [](const GameData& d) { EXPECT_EQ(d.Level, 0); }},
        DamagedMember{"LevelFraction", "/Level", "2.5", "Level", [](const GameData& d) { EXPECT_EQ(d.Level, 0); }},
        DamagedMember{"LevelAbsurd", "/Level", "3000000000", "Level",
                      [](const GameData& d) { EXPECT_EQ(d.Level, 0); }},
        DamagedMember{"PopupNumber", "/PopupContinue4", "1", "PopupContinue4",
                      [](const GameData& d) { EXPECT_FALSE(d.PopupContinue4); }},
        DamagedMember{"TimeNumber", "/Time", "20261223", "Time",
                      [](const GameData& d) { EXPECT_EQ(d.Time, "2026-12-23T01:35:12"); }},
        DamagedMember{"TimeNotADate", "/Time", R"("13/23/2026 1:35:12 AM")", "Time",
                      [](const GameData& d) { EXPECT_EQ(d.Time, "2026-12-23T01:35:12"); }},
        DamagedMember{"TimeBeyondTheClock", "/Time", R"("4746-12-23")", "Time",
                      [](const GameData& d) { EXPECT_EQ(d.Time, "2026-12-23T01:35:12"); }},
        DamagedMember{"ChallengeArray", "/Challenge", "[]", "Challenge",
                      [](const GameData& d) {
                          // An array where an object belongs resets the whole challenge. IdReward
                          // goes to -1, the value for no tier reached, since 0 would name the
                          // first tier.
                          EXPECT_EQ(d.Challenge.Id, 0);
                          EXPECT_EQ(d.Challenge.IdReward, -1);
                          EXPECT_TRUE(d.Challenge.RewardClaims.empty());
                      }},
        DamagedMember{"ChallengeIdNegative", "/Challenge/Id", "-3", "Challenge.Id",
                      [](const GameData& d) { EXPECT_EQ(d.Challenge.Id, 0); }},
        DamagedMember{"IdRewardBelowStart", "/Challenge/IdReward", "-2", "Challenge.IdReward",
                      [](const GameData& d) { EXPECT_EQ(d.Challenge.IdReward, -1); }},
        DamagedMember{"ChallengeValueNaN", "/Challenge/Value", R"("NaN")", "Challenge.Value",
                      [](const GameData& d) { EXPECT_EQ(d.Challenge.Value, 0.f); }},
        DamagedMember{"ClaimsObject", "/Challenge/RewardClaims", "{}", "Challenge.RewardClaims",
                      [](const GameData& d) { EXPECT_TRUE(d.Challenge.RewardClaims.empty()); }},
        DamagedMember{"ClaimNumber", "/Challenge/RewardClaims/0", "7", "Challenge.RewardClaims[0]",
                      [](const GameData& d) {
                          // ASSERT rather than EXPECT, because the next lines index the vector and
                          // must not run if it is shorter.
                          ASSERT_EQ(d.Challenge.RewardClaims.size(), 2u) << "later tiers keep their index";
                          EXPECT_FALSE(d.Challenge.RewardClaims[0].IsComplete);
                          EXPECT_TRUE(d.Challenge.RewardClaims[1].IsComplete);
                      }},
        DamagedMember{"ClaimFlagText", "/Challenge/RewardClaims/1/IsComplete", R"("yes")",
                      "Challenge.RewardClaims[1].IsComplete",
                      [](const GameData& d) { EXPECT_FALSE(d.Challenge.RewardClaims[1].IsComplete); }},
        DamagedMember{"GoldBeyondFloat", "/Gold/Value", "1e300", "Gold.Value",
                      [](const GameData& d) { EXPECT_EQ(d.Gold.Value, 0.f); }},
        DamagedMember{"GoldInfinity", "/Gold/Value", R"("Infinity")", "Gold.Value",
                      [](const GameData& d) { EXPECT_EQ(d.Gold.Value, 0.f); }},
        DamagedMember{"GoldNull", "/Gold", "null", "Gold", [](const GameData& d) { EXPECT_EQ(d.Gold.Value, 0.f); }},
        DamagedMember{"GoldOfAnotherType", "/Gold/resourceType", "3", "Gold.resourceType",
                      [](const GameData& d) {
                          // The type follows from which member it is, so it can be restored
                          // without doubt and the amount of 1234.5 beside it is kept.
                          EXPECT_EQ(d.Gold.resourceType, ResourceType::Gold);
                          EXPECT_EQ(d.Gold.Value, 1234.5f);
                      }},
        DamagedMember{"SortFlag", "/Sort/Value", "true", "Sort.Value",
                      [](const GameData& d) { EXPECT_EQ(d.Sort.Value, 0.f); }},
        DamagedMember{"HelicopterBeyondFloat", "/Helicopter/Value", "1e39", "Helicopter.Value",
                      [](const GameData& d) { EXPECT_EQ(d.Helicopter.Value, 0.f); }},
        DamagedMember{"SoundText", "/IsSoundOn", R"("false")", "IsSoundOn",
                      [](const GameData& d) { EXPECT_TRUE(d.IsSoundOn); }},
        DamagedMember{"UnlocksText", "/ItemUnlocks", R"("7,2")", "ItemUnlocks",
                      [](const GameData& d) { EXPECT_TRUE(d.ItemUnlocks.empty()); }},
        DamagedMember{"UnlockText", "/ItemUnlocks/1", R"("a")", "ItemUnlocks[1]",
                      [](const GameData& d) { EXPECT_EQ(d.ItemUnlocks, (std::vector<int>{7, 11})); }},
        DamagedMember{"UnlockRepeated", "/ItemUnlocks/2", "7", "ItemUnlocks[2]",
                      [](const GameData& d) { EXPECT_EQ(d.ItemUnlocks, (std::vector<int>{7, 2})); }},
        DamagedMember{"TransactionNumber", "/Transactions/0", "5", "Transactions[0]",
                      [](const GameData& d) { EXPECT_EQ(d.Transactions, (std::vector<std::string>{"txn-2"})); }},
        DamagedMember{"TransactionWithSpaces", "/Transactions/1", R"("txn 2; drop")", "Transactions[1]",
                      [](const GameData& d) { EXPECT_EQ(d.Transactions, (std::vector<std::string>{"txn-1"})); }},
        DamagedMember{"TransactionRepeated", "/Transactions/1", R"("txn-1")", "Transactions",
                      [](const GameData& d) { EXPECT_EQ(d.Transactions, (std::vector<std::string>{"txn-1"})); }},
        DamagedMember{"TransactionsText", "/Transactions", R"("txn-1")", "Transactions",
                      [](const GameData& d) { EXPECT_TRUE(d.Transactions.empty()); }}),
    [](const ::testing::TestParamInfo<DamagedMember>& c) { return std::string(c.param.Name); });

// The counterpart of the damaged cases: extreme but legal values must not be taken for damage. A
// check made too strict in the loader would throw away real progress and shows up here.
TEST_F(GameModelTest, EveryValueTheModelCanWriteReadsBackWithoutComplaint) {
    // Negative stocks and challenge values are states the game itself can reach; AddGold takes any
    // amount and LevelUp counts on.
    std::string save = Replaced(kPlayed, "\"Value\": -2.5", "\"Value\": -40.0");
    save = Replaced(save, "\"Value\": 2.9", "\"Value\": -1.0");
    save = Replaced(save, "\"Value\": 1234.5", "\"Value\": 2000000000.0");
    save = Replaced(save, "\"Value\": 0.1", "\"Value\": 7.038531e-26");
    // The lowest finite float. Together with the largest int for Level and Id it puts the accepted
    // ranges right at their ends.
    save = Replaced(save, "\"Value\": 10000000.0", "\"Value\": -3.4028235e+38");
    save = Replaced(save, "\"Level\": 41", "\"Level\": 2147483647");
    save = Replaced(save, "\"Id\": 3", "\"Id\": 2147483647");
    // A date without a time is accepted and, as the comparison at the end shows, written back as
    // it was, unlike the older local forms in the next test, which are rewritten.
    save = Replaced(save, "\"2026-11-02T23:59:58\"", "\"2026-12-20\"");
    save = Replaced(save, "    7,\n", "    -4,\n");
    WriteSave(save);
    const Engine::LogCapture log;
    const auto model = Load();
    EXPECT_FALSE(log.Contains(LogLevel::Warning, ""));
    EXPECT_TRUE(Backups().empty());
    EXPECT_EQ(model->CurChallenge().Value, -40.f);
    EXPECT_EQ(model->CurSort(), -1);
    EXPECT_EQ(model->GetGold(), 2e9f);
    EXPECT_EQ(model->GetPoint(), 7.038531e-26f) << "a float next to a midpoint reads back exactly";
    EXPECT_EQ(model->GameData().Helicopter.Value, -std::numeric_limits<float>::max());
    EXPECT_EQ(model->CurLevel(), std::numeric_limits<int>::max());
    EXPECT_EQ(model->GetTime(), Utc(2026, 12, 20, 0, 0, 0)) << "a date alone is midnight";
    EXPECT_EQ(model->ItemUnlocks(), (std::vector<int>{-4, 2, 11}));
    EXPECT_EQ(SaveText(), save) << "and it is written back byte for byte";
}

// Older saves wrote Time with the device's own date conversion; their date is kept.
TEST_F(GameModelTest, TimeInAnOlderLocalFormKeepsItsDate) {
    struct Form {
        const char* Text;
        SaveClock::time_point Expected;
    };
    // Slashed dates are ambiguous, and the AM or PM mark decides: with it the month comes first,
    // so 12/5/2026 is 5 December; without it the day does, so 05/12/2026 is 5 December as well.
    // 12:05:03 AM is five minutes past midnight, missing seconds are 0, and fractions of a second
    // are dropped.
    const std::vector<Form> forms = {
        {"12/20/2026 8:05:03 AM", Utc(2026, 12, 20, 8, 5, 3)},
        {"12/20/2026 8:05:03 PM", Utc(2026, 12, 20, 20, 5, 3)},
        {"12/5/2026 12:05:03 AM", Utc(2026, 12, 5, 0, 5, 3)},
        {"20.12.2026 08:05:03", Utc(2026, 12, 20, 8, 5, 3)},
        {"20.12.2026 08:05:03.123", Utc(2026, 12, 20, 8, 5, 3)},
        {"20/12/2026 08:05:03", Utc(2026, 12, 20, 8, 5, 3)},
        {"05/12/2026 08:05", Utc(2026, 12, 5, 8, 5, 0)},
        {"20-12-2026 08:05:03", Utc(2026, 12, 20, 8, 5, 3)},
        {"2026/12/20 8:05:03", Utc(2026, 12, 20, 8, 5, 3)},
        {"2026-12-20 08:05:03.1234567", Utc(2026, 12, 20, 8, 5, 3)},
        {"2026-12-20T08:05:03.123", Utc(2026, 12, 20, 8, 5, 3)},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.Text);
        WriteSave(Replaced(kPlayed, "2026-11-02T23:59:58", form.Text));
        const Engine::LogCapture log;
        const auto model = Load();
        EXPECT_FALSE(log.Contains(LogLevel::Warning, ""));
        EXPECT_EQ(model->GetTime(), form.Expected);
        // The old form lasts for one load only. OnDisk also checks that the rewritten file parses
        // without problems.
        EXPECT_EQ(OnDisk().Time, FormatSaveTime(form.Expected)) << "rewritten in the game's own form";
    }
    // Each text breaks one rule: month 13, hour 25, hour 13 with PM, a two-digit year, words after
    // the time, and a T with no time behind it. They go straight to the parser and not through a
    // save, so the check for no backups after the loop still holds.
    for (const char* bad : {"13/13/2026 8:05:03", "20.12.2026 25:00:00", "12/20/2026 13:05:03 PM", "20.12.26 08:05",
                            "2026-12-20 08:05:03 tomorrow", "20.12.2026T"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseSaveTime(bad).has_value());
    }
    EXPECT_TRUE(Backups().empty());
}

// ------------------------------------------------------------------------------ persistence

TEST_F(GameModelTest, PrepareOnALoadedModelOnlyWritesTheFile) {
    const auto model = Load();
    // Puts junk behind the model's back. A Prepare that read the file again would log a parse
    // error and make a backup; the record in memory must win and simply be written over it.
    WriteSave("overwritten meanwhile");
    const Engine::LogCapture log;
    GameData& record = model->Prepare(_config);
    EXPECT_EQ(&record, &model->GameData());
    EXPECT_EQ(SaveText(), kNewGame);
    EXPECT_FALSE(log.Contains("Parse GameSave"));
}

TEST_F(GameModelTest, AModelThatLoadedNothingNeverWrites) {
    WriteSave(kPlayed);
    // Built directly instead of through Load, so it holds no record. SaveGame must refuse here, or
    // the default values would replace the player's progress.
    GameModel model([this] { return _now; });
    const Engine::LogCapture log;
    EXPECT_FALSE(model.SaveGame());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no record has been loaded"));
    EXPECT_EQ(SaveText(), kPlayed);
    // With nothing loaded, Prepare reads the file before it writes, the opposite of the test
    // above, where a record was already in memory.
    model.Prepare(_config);
    EXPECT_EQ(SaveText(), kPlayed) << "Prepare loads the file first";
}

// One operation of the model, applied to a loaded kPlayed. Check sees the record parsed from disk,
// not the one in memory, so a change that is made but not saved fails.
struct Change {
    const char* Name;
    std::function<void(GameModel&)> Apply;
    std::function<void(const GameData&)> Check;         // on the record read back from disk
    std::function<const Core::Observable*(GameModel&)> Notified;  // null: nothing is notified
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.Name; }

class ChangeTest : public GameModelTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangeTest, IsOnDiskWhenItReturnsAndNotifiesItsValue) {
    WriteSave(kPlayed);
    const auto model = Load();
    GameData& record = model->GameData();
    Watcher watcher;
    // All six are watched, not just the expected one, so that a stray notification from another
    // resource fails the test too.
    for (Core::Observable* o : std::initializer_list<Core::Observable*>{
             &record.Gold, &record.Point, &record.Sort, &record.Shuffle, &record.Helicopter, &record.Challenge})
        o->AddObserver(&watcher);

    GetParam().Apply(*model);
    GetParam().Check(OnDisk());
    if (GetParam().Notified) {
        // Exactly one notification per operation, even for one that changes several members.
        // ASSERT protects the index on the next line.
        ASSERT_EQ(watcher.Seen.size(), 1u);
        EXPECT_EQ(watcher.Seen[0], GetParam().Notified(*model));
    } else {
        EXPECT_TRUE(watcher.Seen.empty());
    }
}

// The switches are set to the opposite of what kPlayed holds, so a setter that does nothing cannot
// pass. The Sort case expects 2.9f - 3.f instead of a literal -0.1, because the float result is
// not the float nearest to -0.1.
INSTANTIATE_TEST_SUITE_P(
    Operations, ChangeTest,
    ::testing::Values(
        Change{"AddGold", [](GameModel& m) { m.AddGold(-234.5f); },
               [](const GameData& d) { EXPECT_EQ(d.Gold.Value, 1000.f); },
               [](GameModel& m) -> const Core::Observable* { return &m.GameData().Gold; }},
        Change{"AddSortBelowZero", [](GameModel& m) { m.AddSort(-3); },
               [](const GameData& d) { EXPECT_EQ(d.Sort.Value, 2.9f - 3.f); },
               [](GameModel& m) -> const Core::Observable* { return &m.GameData().Sort; }},
        Change{"AddShuffle", [](GameModel& m) { m.AddShuffle(1); },
               [](const GameData& d) { EXPECT_EQ(d.Shuffle.Value, -0.5f); },
               [](GameModel& m) -> const Core::Observable* { return &m.GameData().Shuffle; }},
        Change{"AddHelicopter", [](GameModel& m) { m.AddHelicopter(-1); },
               [](const GameData& d) { EXPECT_EQ(d.Helicopter.Value, 9999999.f); },
               [](GameModel& m) -> const Core::Observable* { return &m.GameData().Helicopter; }},
        Change{"SettleWin", [](GameModel& m) { m.SettleWin(4, {5, 2}, 10.f); },
               [](const GameData& d) {
                   // Traced from kPlayed: level 41 becomes 42, gold 1234.5 + 10 is 1244.5, items 5
                   // and 2 add only 5, and the challenge goes from -2.5 by 4 to 1.5. Only the
                   // challenge notifies; the gold is credited silently until its coins have flown.
                   EXPECT_EQ(d.Level, 42);
                   EXPECT_EQ(d.Gold.Value, 1244.5f);
                   EXPECT_EQ(d.ItemUnlocks, (std::vector<int>{7, 2, 11, 5})) << "an item unlocked before is not added again";
                   EXPECT_EQ(d.Challenge.Value, 1.5f);
               },
               [](GameModel& m) -> const Core::Observable* { return &m.GameData().Challenge; }},
        Change{"SetSound", [](GameModel& m) { m.SetSound(true); },
               [](const GameData& d) { EXPECT_TRUE(d.IsSoundOn); }, nullptr},
        Change{"SetVibrate", [](GameModel& m) { m.SetVibrate(true); },
               [](const GameData& d) { EXPECT_TRUE(d.IsVibrateOn); }, nullptr},
        Change{"SetItemUnlock", [](GameModel& m) { m.SetItemUnlock(5); },
               [](const GameData& d) { EXPECT_EQ(d.ItemUnlocks, (std::vector<int>{7, 2, 11, 5})); }, nullptr},
        Change{"ShowPopupContinue4", [](GameModel& m) { m.ShowPopupContinue4(false); },
               [](const GameData& d) { EXPECT_FALSE(d.PopupContinue4); }, nullptr},
        Change{"SaveTime", [](GameModel& m) { m.SaveTime(); },
               [](const GameData& d) { EXPECT_EQ(d.Time, "2026-12-23T01:35:12"); }, nullptr},
        Change{"SetValueChallenge", [](GameModel& m) { m.SetValueChallenge(4); },
               [](const GameData& d) { EXPECT_EQ(d.Challenge.Value, 1.5f); },
               [](GameModel& m) -> const Core::Observable* { return &m.GameData().Challenge; }}),
    [](const ::testing::TestParamInfo<Change>& c) { return std::string(c.param.Name); });

TEST_F(GameModelTest, UnlockingAnItemAlreadyUnlockedChangesAndWritesNothing) {
    WriteSave(kPlayed);
    const auto model = Load();
    fs::remove(SavePath());  // any write would bring the file back
    model->SetItemUnlock(2);
    EXPECT_EQ(model->ItemUnlocks(), (std::vector<int>{7, 2, 11}));
    EXPECT_FALSE(fs::exists(SavePath()));
}

TEST_F(GameModelTest, SavedTimeReadsBackAndAnUnreadableOneIsTakenAsNow) {
    const auto model = Load();
    EXPECT_EQ(model->GetTime(), _now);
    // 30 hours after 01:35:12 on the 23rd is 07:35:12 on the 24th, so both the date and the hour
    // have to change in the saved text.
    _now += std::chrono::hours(30);
    model->SaveTime();
    EXPECT_EQ(model->GameData().Time, "2026-12-24T07:35:12");
    EXPECT_EQ(model->GetTime(), _now);

    // Set in memory, past the repair that loading does. GetTime has to cope by itself: month 13 is
    // unreadable, so it warns with the text and answers with the current time.
    model->GameData().Time = "23.13.2026";
    const Engine::LogCapture log;
    EXPECT_EQ(model->GetTime(), _now);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "23.13.2026"));
}

// ------------------------------------------------------------------------------ challenge

// Challenge 0: 3 tiers of 10 vehicles (100 gold, 2 Sort, 1 Helicopter); challenge 1: 2 tiers of 5;
// no challenge after it.
ChallengeData Tiers(const float valueRequire, std::vector<RewardData> rewards) {
    ChallengeData data;
    data.Rewards = std::move(rewards);
    // One threshold serves all tiers of a challenge, and the number of tiers is the number of
    // rewards.
    data.ValueRequire = valueRequire;
    data.ItemRequireType = {0};
    return data;
}

class ChallengeTest : public GameModelTest {
protected:
    void SetUp() override {
        // The base part comes first: Load needs the temporary directory and the fixed time zone.
        GameModelTest::SetUp();
        model = Load();
        // Stands in for the game's challenge files. The empty answer for ids from 2 on is what
        // ends the series.
        model->LoadChallengeData = [](const int id) -> std::optional<ChallengeData> {
            if (id == 0) return Tiers(10.f, {{0, 100.f, ""}, {1, 2.f, ""}, {3, 1.f, ""}});
            if (id == 1) return Tiers(5.f, {{2, 1.f, ""}, {0, 50.f, ""}});
            return std::nullopt;
        };
        model->CurChallenge().AddObserver(&watcher);
    }
    std::vector<bool> Complete() const {
        std::vector<bool> out;
        for (const RewardClaim& c : model->GameData().Challenge.RewardClaims) out.push_back(c.IsComplete);
        return out;
    }
    std::unique_ptr<GameModel> model;
    Watcher watcher;
};

struct TierCase {
    std::vector<int> Added;      // wins, in order
    float Value;                 // left towards the next tier
    int IdReward;                // last tier reached
    std::vector<bool> Complete;  // tiers reached
};
// The counter holds what is left after the tiers reached, not a running total. Each test begins
// with a new game, so the sums in the cases start from 0.
class TierArithmeticTest : public ChallengeTest, public ::testing::WithParamInterface<TierCase> {};

TEST_P(TierArithmeticTest, EveryTierReachedStaysClaimableAndNoVehicleIsLost) {
    const TierCase& c = GetParam();
    for (const int added : c.Added) model->SetValueChallenge(added);
    const ChallengeModel& challenge = model->GameData().Challenge;
    EXPECT_EQ(challenge.Value, c.Value);
    EXPECT_EQ(challenge.IdReward, c.IdReward);
    EXPECT_EQ(Complete(), c.Complete);
    // Nothing has been claimed at this point, so a tier is claimable exactly when it has been
    // reached.
    for (int tier = 0; tier < 3; ++tier) EXPECT_EQ(model->IsTierClaimable(tier), c.Complete[static_cast<size_t>(tier)]);
    const GameData disk = OnDisk();
    EXPECT_EQ(disk.Challenge.Value, c.Value);
    // There is one claim per tier from the first count on, also when no tier has been reached yet.
    EXPECT_EQ(disk.Challenge.RewardClaims.size(), 3u);
    // One notification for each win, even if that win reaches two tiers at once.
    EXPECT_EQ(watcher.Times(challenge), static_cast<int>(c.Added.size()));
}
// Take 25: two tiers use 20, 5 are left and the last tier reached is 1. With 47 all three tiers
// use 30 and 17 stay, which is more than one tier's 10, because there is no fourth tier to spend
// them on.
INSTANTIATE_TEST_SUITE_P(
    Cases, TierArithmeticTest,
    ::testing::Values(TierCase{{3}, 3.f, -1, {false, false, false}},          // claims exist before any tier
                      TierCase{{12}, 2.f, 0, {true, false, false}},           // 12 of 10 reads 2/10
                      TierCase{{9, 1}, 0.f, 0, {true, false, false}},         // exactly one tier
                      TierCase{{25}, 5.f, 1, {true, true, false}},            // two tiers in one win
                      TierCase{{10, 10, 10}, 0.f, 2, {true, true, true}},     // never below zero
                      TierCase{{47}, 17.f, 2, {true, true, true}}));          // beyond the last tier: carried

TEST_F(ChallengeTest, ANewGameSavesNoClaimsUntilVehiclesAreCounted) {
    EXPECT_NE(SaveText().find("\"RewardClaims\": []"), std::string::npos);
    model->SetValueChallenge(1);
    EXPECT_EQ(OnDisk().Challenge.RewardClaims.size(), 3u);
}

TEST_F(ChallengeTest, ClaimsPayOnceEachInAnyOrderAndTheLastMovesOnWithTheCarriedVehicles) {
    // 37 - 3 * 10 leaves 7, more than the 5 a tier of the next challenge needs, so the carried
    // rest can be seen working there.
    model->SetValueChallenge(37);  // three tiers, 7 left
    ASSERT_EQ(Complete(), (std::vector<bool>{true, true, true}));
    // A later tier first: the earlier ones stay claimable.
    const auto helicopter = model->ClaimChallengeReward(2);
    ASSERT_TRUE(helicopter);
    EXPECT_EQ(helicopter->RewardTye, 3);
    EXPECT_EQ(model->CurHelicopter(), 1);
    EXPECT_FALSE(model->ClaimChallengeReward(2)) << "a second tap pays nothing";
    EXPECT_EQ(model->CurHelicopter(), 1);
    EXPECT_TRUE(model->IsTierClaimable(0));
    ASSERT_TRUE(model->ClaimChallengeReward(0));
    EXPECT_EQ(model->GetGold(), 350.f);
    EXPECT_EQ(OnDisk().Gold.Value, 350.f);
    // Still challenge 0, since tier 1 is unclaimed. Claiming the last open tier, not the highest
    // one, is what moves the game on.
    EXPECT_EQ(model->GameData().Challenge.Id, 0);
    ASSERT_TRUE(model->ClaimChallengeReward(1));
    EXPECT_EQ(model->CurSort(), 2);
    // Challenge 1 began with the 7 vehicles left over: one tier of 5 reached, 2 towards the next.
    const ChallengeModel& challenge = model->GameData().Challenge;
    EXPECT_EQ(challenge.Id, 1);
    EXPECT_EQ(challenge.IdReward, 0);
    EXPECT_EQ(challenge.Value, 2.f);
    EXPECT_EQ(Complete(), (std::vector<bool>{true, false}));
    const GameData disk = OnDisk();
    EXPECT_EQ(disk.Challenge.Id, 1);
    EXPECT_EQ(disk.Sort.Value, 2.f);
    // The new challenge begins with fresh claims; a mark carried over from challenge 0 would make
    // its first tier unclaimable.
    EXPECT_FALSE(disk.Challenge.RewardClaims[0].IsClaim);
}

TEST_F(ChallengeTest, ATierNotReachedOrOutOfRangeIsNotPaid) {
    model->SetValueChallenge(4);
    const std::string before = SaveText();
    // With three tiers, -1 and 3 are out of range, while 0 and 2 exist but are not reached with 4
    // of 10 vehicles. Both kinds must be refused, logged, and leave file and gold untouched.
    for (const int idx : {-1, 0, 2, 3}) {
        const Engine::LogCapture log;
        EXPECT_FALSE(model->ClaimChallengeReward(idx)) << idx;
        EXPECT_TRUE(log.Contains(LogLevel::Info, "ClaimChallengeReward") || log.Contains(LogLevel::Error, "ClaimChallengeReward"));
    }
    EXPECT_EQ(SaveText(), before);
    EXPECT_EQ(model->GetGold(), 250.f);
}

TEST_F(ChallengeTest, ACrashBetweenRewardAndMarkLeavesBothUndoneAndTheTierClaimable) {
    model->SetValueChallenge(10);
    // The hook is static and called during a claim; the exception plays the part of a crash
    // halfway through. It must be cleared right after, or the claims further down would throw as
    // well.
    GameModel::ClaimFaultHook = [] { throw std::runtime_error("power lost"); };
    EXPECT_THROW(model->ClaimChallengeReward(0), std::runtime_error);
    GameModel::ClaimFaultHook = nullptr;
    // Not only the file but also the model in memory is back at 250, so a caller that survives the
    // exception can simply try again.
    EXPECT_EQ(model->GetGold(), 250.f);
    EXPECT_TRUE(model->IsTierClaimable(0));
    const GameData disk = OnDisk();
    EXPECT_EQ(disk.Gold.Value, 250.f);
    EXPECT_FALSE(disk.Challenge.RewardClaims[0].IsClaim);
    // After the restart the tier pays exactly once.
    auto reloaded = Load();
    // The challenge source belongs to the model object, so the reloaded one needs it handed over
    // before it can pay a tier.
    reloaded->LoadChallengeData = model->LoadChallengeData;
    ASSERT_TRUE(reloaded->ClaimChallengeReward(0));
    EXPECT_FALSE(reloaded->ClaimChallengeReward(0));
    EXPECT_EQ(OnDisk().Gold.Value, 350.f);
}

TEST_F(ChallengeTest, AfterTheLastChallengeItsClaimsStayAllClaimedAndVehiclesStillCount) {
    // Jumps straight to the last challenge. Its two tiers need 5 each, so the 10 vehicles below
    // reach both.
    model->GameData().Challenge.Id = 1;
    model->SetValueChallenge(10);
    ASSERT_TRUE(model->ClaimChallengeReward(0));
    ASSERT_TRUE(model->ClaimChallengeReward(1));
    const ChallengeModel& challenge = model->GameData().Challenge;
    EXPECT_EQ(challenge.Id, 2);
    // Id 2 has no data, so the claims of challenge 1 stay in place with all their marks. That is
    // what makes the claim at the end fail, although vehicles go on being counted from 0.
    ASSERT_EQ(challenge.RewardClaims.size(), 2u);
    for (const RewardClaim& claim : challenge.RewardClaims) EXPECT_TRUE(claim.IsClaim);
    model->SetValueChallenge(3);
    EXPECT_EQ(challenge.Value, 3.f);
    EXPECT_FALSE(model->ClaimChallengeReward(0));
}

TEST_F(ChallengeTest, AWinCreditsTheGoldRewardInTheSameWrite) {
    int writes = 0;
    GameModel::SetSaveObserver([&writes](const GameData&) { ++writes; });
    // The same watcher already observes the challenge, which a win notifies too; Times keeps the
    // two apart by address.
    model->GameData().Gold.AddObserver(&watcher);
    model->SettleWin(0, {}, 120.f);
    GameModel::SetSaveObserver(nullptr);
    EXPECT_EQ(writes, 1);
    const GameData disk = OnDisk();
    EXPECT_EQ(disk.Level, 1);
    EXPECT_EQ(disk.Gold.Value, 370.f);
    EXPECT_EQ(watcher.Times(model->GameData().Gold), 0) << "the counter waits for the coins";
    // SettleWin has already saved the 370 gold and FlyGold merely releases the notice. This
    // fixture has no World, so the notice comes at once instead of after a flight.
    model->FlyGold();
    EXPECT_EQ(watcher.Times(model->GameData().Gold), 1);
}

// ------------------------------------------------------------------------------ coin flight

Engine::Task<> FlyFor(const double seconds, const bool fail) {
    // Waits in game time, which passes only when the World is stepped. A failure is thrown after
    // the delay, so it strikes in the middle of a running flight and not when the flight is
    // started.
    co_await Engine::Delay(seconds);
    if (fail) throw std::runtime_error("coin template missing");
}

class CoinFlightTest : public GameModelTest {
protected:
    void SetUp() override {
        GameModelTest::SetUp();
        model = Load();
        model->GameData().Gold.AddObserver(&watcher);
    }
    int GoldNotices() const { return watcher.Times(model->GameData().Gold); }
    // Steps whole frames of 1/60 s until `seconds` of game time have passed.
    void Run(const double seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame, so a product slightly below a
        // whole number does not lose one: 0.6 seconds are 36 frames.
        for (int frame = 0; frame < static_cast<int>(seconds * 60 + 0.5); ++frame) world->Step(1.f / 60.f);
    }

    // Held by pointer so that a test can end the world early. It is declared before the model and
    // thus destroyed after it.
    std::unique_ptr<Engine::World> world = std::make_unique<Engine::World>();
    std::unique_ptr<GameModel> model;
    Watcher watcher;
};

TEST_F(CoinFlightTest, WithoutAWorldOrAFlightTheCounterIsToldAtOnce) {
    // With no world there are no frames to wait for, so the notice has to come from within
    // AddGold.
    world.reset();
    model->AddGold(10, true);
    EXPECT_EQ(GoldNotices(), 1);
}

// With a world but no GoldFlight set, the notice waits one frame while the save does not wait: the
// file shows 260 before any step.
TEST_F(CoinFlightTest, WithoutAFlightTheCounterIsToldAfterTheNextFrame) {
    model->AddGold(10, true);
    EXPECT_EQ(GoldNotices(), 0);
    EXPECT_EQ(OnDisk().Gold.Value, 260.f) << "the file already holds the new amount";
    world->Step(1.f / 60.f);
    EXPECT_EQ(GoldNotices(), 1);
}

TEST_F(CoinFlightTest, TheCounterIsToldWhenEachFlightLands) {
    Engine::GameObject* button = world->CreateGameObject("Button");
    Engine::GameObject* counter = world->CreateGameObject("UIGold");
    std::vector<std::pair<Engine::Transform*, Engine::Transform*>> flights;
    model->GoldFlight = [&](Engine::Transform* start, Engine::Transform* target) {
        flights.emplace_back(start, target);
        // The list has one entry during the first call, so the first flight takes 1.0 s and the
        // second 0.5 s. They land in the opposite order of their start, which a model tracking
        // just one flight would get wrong.
        return FlyFor(flights.size() == 1 ? 1.0 : 0.5, false);
    };
    model->AddGold(10, true, &button->GetTransform(), &counter->GetTransform());
    Run(0.25);
    model->AddGold(5, true, &button->GetTransform(), &counter->GetTransform());  // while the first flies
    EXPECT_EQ(OnDisk().Gold.Value, 265.f);
    // The clock is now at 0.85 s. The second flight started at 0.25 and landed at 0.75; the first
    // lands at 1.0, within the next run, which ends at 1.15.
    Run(0.6);
    EXPECT_EQ(GoldNotices(), 1) << "the second, shorter flight has landed";
    Run(0.3);
    EXPECT_EQ(GoldNotices(), 2) << "and so has the first: no notice is lost";
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(flights[0].first, &button->GetTransform());
    EXPECT_EQ(flights[0].second, &counter->GetTransform());
}

TEST_F(CoinFlightTest, AFailingFlightStillTellsTheCounterAndIsLogged) {
    const Engine::LogCapture log;
    model->GoldFlight = [](Engine::Transform*, Engine::Transform*) { return FlyFor(0.1, true); };
    model->AddGold(10, true);
    Run(0.2);
    EXPECT_EQ(GoldNotices(), 1);

    // This lambda is no coroutine, so it throws from the call itself, before any task exists. The
    // notice is then expected at once, with no frame stepped, and the earlier failure covers a
    // throw from inside a running task.
    model->GoldFlight = [](Engine::Transform*, Engine::Transform*) -> Engine::Task<> {
        throw std::runtime_error("no screen manager");
    };
    model->AddGold(10, true);
    EXPECT_EQ(GoldNotices(), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "coin template missing"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no screen manager"));
}

TEST_F(CoinFlightTest, AFlightMayOutliveTheModelOrTheWorld) {
    model->GoldFlight = [](Engine::Transform*, Engine::Transform*) { return FlyFor(0.5, false); };
    model->AddGold(10, true);
    // The observer is taken off while the record still exists; the flight itself goes on and must
    // not touch the model once that is gone.
    model->GameData().Gold.RemoveObserver(&watcher);
    model.reset();
    Run(1.0);  // lands with no model to tell

    // The file already holds 260 from the flight above, so another 10 gives the 270 checked at the
    // end.
    model = Load();
    model->GameData().Gold.AddObserver(&watcher);
    model->AddGold(10, true);
    world.reset();  // the frame loop stops before the coins land
    // Ending the world releases the pending notice, so the counter does not stay on the old
    // amount. It is told once and not again.
    EXPECT_EQ(GoldNotices(), 1);
    EXPECT_EQ(model->GetGold(), 270.f);
}

}  // namespace
