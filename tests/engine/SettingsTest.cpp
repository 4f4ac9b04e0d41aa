/*
 * Checks that settings survive a restart through settings.json and that a damaged file loses no
 * more than it must. The fixture points the data directory at a fresh temporary folder, and
 * Settings::Reload stands in for a restart by dropping what is in memory. From there the tests
 * work in one of two directions: set values, reload and read them back, or write the file by hand
 * and let the first read load it. Settings and the data directory are shared by the whole process,
 * so the fixture puts both back after each test.
 */
#include "engine/Settings.h"

#include "engine/Log.h"
#include "engine/Storage.h"

#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Engine::Settings;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Storage::SetDataDirectory(_dir);
        // Loading waits for the first access, so a test may still write its own file after this
        // reload and have it picked up.
        Settings::Reload();
    }
    void TearDown() override {
        // An empty path removes the override. The reload follows it so that no value from this
        // test's folder stays in memory for the next test.
        Engine::Storage::SetDataDirectory({});
        Settings::Reload();
        fs::remove_all(_dir);
    }
    fs::path File() const { return _dir / "settings.json"; }
    // Matches by prefix only, because the rest of a backup's name differs from one backup to the
    // next.
    std::vector<fs::path> Backups() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(_dir))
            if (e.path().filename().string().starts_with("settings.json.bad-")) found.push_back(e.path());
        return found;
    }

    const fs::path _dir = TestSupport::MakeTempDir("settings");
};

TEST_F(SettingsTest, ValuesOfEveryKindSurviveARestart) {
    Settings::SetString("IdGuid", "3f2a-ü");
    Settings::SetInt("AppFlyerUser", 1);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int as a
    // literal.
    Settings::SetInt("Lowest", -2147483647 - 1);
    Settings::SetFloat("Volume", 0.1f);
    Settings::SetFloat("Tiny", 7.038531e-26f);  // next to the midpoint of two floats
    Settings::SetString("DeviceID", "gone soon");
    Settings::DeleteKey("DeviceID");

    Settings::Reload();  // as at the next start: everything comes from the file
    EXPECT_EQ(Settings::GetString("IdGuid"), "3f2a-ü");
    EXPECT_EQ(Settings::GetInt("AppFlyerUser"), 1);
    EXPECT_EQ(Settings::GetInt("Lowest"), -2147483647 - 1);
    EXPECT_EQ(Settings::GetFloat("Volume"), 0.1f);
    EXPECT_EQ(Settings::GetFloat("Tiny"), 7.038531e-26f);
    EXPECT_FALSE(Settings::HasKey("DeviceID"));

    const std::string text = TestSupport::ReadAll(File());
    // 0.1f widened to double is about 0.100000001, so the writer has to choose the shortest text
    // that still reads back as the same float.
    EXPECT_NE(text.find("\"Volume\": 0.1"), std::string::npos) << text;
    EXPECT_EQ(text.find("0.100000001"), std::string::npos) << text;
}

TEST_F(SettingsTest, MissingKeysAndOtherKindsGiveTheDefault) {
    Settings::SetString("IdGuid", "abc");
    Settings::SetInt("Count", 3);
    // A value stored as another kind counts as missing: the string gives 7 here and the int gives
    // "none" below. Only int to float converts.
    EXPECT_EQ(Settings::GetInt("IdGuid", 7), 7);
    EXPECT_EQ(Settings::GetString("Count", "none"), "none");
    EXPECT_EQ(Settings::GetFloat("Count"), 3.f) << "an int reads as a float";
    EXPECT_EQ(Settings::GetString("Absent", "dflt"), "dflt");
    EXPECT_FALSE(Settings::HasKey("Absent"));
}

TEST_F(SettingsTest, NonFiniteFloatIsRefusedAndLogged) {
    const Engine::LogCapture log;
    Settings::SetFloat("Volume", 0.5f);
    // JSON has no way to write NaN. The refused call must leave the earlier 0.5 in place, in
    // memory and in the file.
    Settings::SetFloat("Volume", NAN);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Volume"));
    Settings::Reload();
    EXPECT_EQ(Settings::GetFloat("Volume"), 0.5f);
}

struct DamagedCase {
    const char* Name;
    const char* Content;
    std::vector<std::string> LoggedKeys;  // named in the log (besides the file)
    nlohmann::json Kept;                   // what the rewritten file holds
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.Name; }

class DamagedSettingsTest : public SettingsTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedSettingsTest, IsLoggedKeepsWhatItCanAndBacksUpTheOriginalBeforeRewriting) {
    const DamagedCase& c = GetParam();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the first read below loads them.
    std::ofstream(File(), std::ios::binary) << c.Content;
    {
        const Engine::LogCapture log;
        EXPECT_EQ(Settings::GetString("IdGuid", "none"), c.Kept.value("IdGuid", "none"));
        EXPECT_TRUE(log.Contains(File().string())) << "the log names the file";
        for (const std::string& key : c.LoggedKeys) EXPECT_TRUE(log.Contains("\"" + key + "\"")) << key;
    }
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(TestSupport::ReadAll(backups[0]), c.Content);
    // Compares parsed values, so the layout of the rewritten file does not matter.
    EXPECT_EQ(nlohmann::json::parse(TestSupport::ReadAll(File())), c.Kept);

    // The rewritten file is clean: the next start complains about nothing and keeps no copy.
    Settings::Reload();
    const Engine::LogCapture log;
    EXPECT_EQ(Settings::HasKey("IdGuid"), c.Kept.contains("IdGuid"));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Backups().size(), 1u);
}

// In WrongKinds, 3000000000 is above the int limit of 2147483647 and 1e300 is above the float
// limit of about 3.4e38, so both are dropped although they are valid JSON numbers.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettingsTest,
    ::testing::Values(
        DamagedCase{"Truncated", R"({"IdGuid": "abc", "Devi)", {}, nlohmann::json::object()},
        DamagedCase{"NotAnObject", R"(["IdGuid", "abc"])", {}, nlohmann::json::object()},
        DamagedCase{"WrongKinds",
                    R"({"IdGuid": "abc", "DeviceID": [1], "AppFlyerUser": true, "Big": 3000000000,
                        "Huge": 1e300, "Nothing": null, "Volume": 0.25})",
                    {"DeviceID", "AppFlyerUser", "Big", "Huge", "Nothing"},
                    {{"IdGuid", "abc"}, {"Volume", 0.25}}}),
    [](const ::testing::TestParamInfo<DamagedCase>& c) { return std::string(c.param.Name); });

TEST_F(SettingsTest, AGoodFileIsNeitherBackedUpNorRewritten) {
    // Written without spaces on purpose: Settings puts a space after the colon when it saves, so
    // even a rewrite with equal values would change this text.
    const std::string text = "{\"IdGuid\":\"abc\",\"Level\":3}";
    std::ofstream(File(), std::ios::binary) << text;
    EXPECT_EQ(Settings::GetInt("Level"), 3);
    EXPECT_TRUE(Backups().empty());
    EXPECT_EQ(TestSupport::ReadAll(File()), text);
}

}  // namespace
