/*
 * Checks the logging helper and the frame-rate overlay through what they leave behind: captured
 * log lines and the text of a label. The logger tests compare level and text, then turn the global
 * log switch off and see which calls still get through. The overlay tests put a label and an
 * overlay in a headless world and drive time by hand in fixed steps, so each one-second averaging
 * window closes on a known frame. The label's text changes on the step that ends a window, so it
 * is read around that step.
 */
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Ui/Text.h"
#include "engine/World.h"
#include "services/CorvaneLogger.h"
#include "services/DebugInfoUtils.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr Vector4 kRed{1.f, 0.f, 0.f, 1.f};

class CorvaneLoggerTest : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early, so a switched-off logger does not carry
    // over into the next test.
    ~CorvaneLoggerTest() override { CorvaneLogger::IsLogsEnabled = true; }  // the switch is global
    LogCapture capture;
};

TEST_F(CorvaneLoggerTest, WritesEachLineInItsFormatAndLevel) {
    struct Case {
        const char* name;
        std::function<void()> write;
        LogLevel level;
        std::string text;
    };
    // In the clamping case -0.5 becomes 00, 2 becomes FF and 0.1 * 255 = 25.5 rounds up to 26,
    // which is 1A.
    const std::vector<Case> cases = {
        {"plain", [] { CorvaneLogger::Log("Ready"); }, LogLevel::Info, "Ready"},
        {"pure red", [] { CorvaneLogger::Log("Ready", kRed); }, LogLevel::Info, "<color=#FF0000>Ready</color>"},
        {"channel", [] { CorvaneLogger::LogChannel("Ads", "loaded"); }, LogLevel::Info, "#Ads# loaded"},
        {"coloured channel: only the message is wrapped",
         [] { CorvaneLogger::LogChannel("Ads", "loaded", {0.f, 1.f, 0.f, 0.2f}); }, LogLevel::Info,
         "#Ads# <color=#00FF00>loaded</color>"},
        {"channels are clamped, scaled and rounded; alpha is not written",
         [] { CorvaneLogger::Log("x", {-0.5f, 2.f, 0.1f, 0.f}); }, LogLevel::Info, "<color=#00FF1A>x</color>"},
        {"warning", [] { CorvaneLogger::Warning("low"); }, LogLevel::Warning, "low"},
        {"error", [] { CorvaneLogger::Error("bad"); }, LogLevel::Error, "bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.Clear();
        c.write();
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0].Level, c.level);
        EXPECT_EQ(capture.Lines()[0].Text, c.text);
    }
}

TEST_F(CorvaneLoggerTest, SwitchedOffSilencesInformationButNotWarningsErrorsOrExceptions) {
    CorvaneLogger::IsLogsEnabled = false;
    CorvaneLogger::Log("a");
    CorvaneLogger::Log("b", kRed);
    CorvaneLogger::LogChannel("Ads", "c");
    CorvaneLogger::LogChannel("Ads", "d", kRed);
    EXPECT_TRUE(capture.Lines().empty());

    CorvaneLogger::Warning("w");
    CorvaneLogger::Error("e");
    CorvaneLogger::Exception(std::runtime_error("save file unreadable"));
    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[0].Level, LogLevel::Warning);
    EXPECT_EQ(capture.Lines()[1].Level, LogLevel::Error);
    EXPECT_EQ(capture.Lines()[2].Level, LogLevel::Error);
    // The text is the exception's type name followed by its what().
    EXPECT_EQ(capture.Lines()[2].Text, "std::runtime_error: save file unreadable");
}

// ------------------------------------------------------------------ frame-rate overlay

class FrameRateOverlayTest : public ::testing::Test {
protected:
    // The label is created even without withLabel, so a test can attach it later. The callers step
    // the world after this returns, so fpsText is set before the first frame.
    DebugInfoUtils* MakeOverlay(bool developmentBuild, bool withLabel = true) {
        label = world.CreateGameObject("FpsLabel")->AddComponent<Text>();
        overlay = world.CreateGameObject("DebugInfo")->AddComponent<DebugInfoUtils>(developmentBuild);
        if (withLabel) overlay->fpsText = label;
        return overlay;
    }
    void Frames(int n, float seconds) {
        for (int i = 0; i < n; ++i) world.Step(seconds);
    }

    LogCapture capture;
    TestSupport::HeadlessWorld hw;
    // Bound to hw, which therefore has to be declared first: members are initialised in
    // declaration order.
    World& world = hw.World();
    Text* label = nullptr;
    DebugInfoUtils* overlay = nullptr;
};

TEST_F(FrameRateOverlayTest, ShowsTheWindowsAverageRoundedToAWholeNumber) {
    struct Case {
        const char* name;
        int frames;  // frames that make up the first window
        float frameSeconds;
        float timeScale;
        const char* shown;
    };
    const Case cases[] = {
        {"60 frames in exactly one second", 60, 1.f / 60.f, 1.f, "Average FPS: 60"},
        {"50 frames whose float times sum a hair short of one second", 50, 1.f / 50.f, 1.f, "Average FPS: 50"},
        {"59.6 rounds up", 60, 1.f / 59.6f, 1.f, "Average FPS: 60"},
        {"59.4 rounds down", 60, 1.f / 59.4f, 1.f, "Average FPS: 59"},
        {"slowed game time does not slow the count", 60, 1.f / 60.f, 0.25f, "Average FPS: 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::HeadlessWorld local;
        local.World().Clock().TimeScale = c.timeScale;
        Text* text = local.World().CreateGameObject("FpsLabel")->AddComponent<Text>();
        local.World().CreateGameObject("DebugInfo")->AddComponent<DebugInfoUtils>(true)->fpsText = text;
        // Starts at 1 to stop one frame short of the window: at 59.6 FPS, 59 frames take 0.990 s
        // and the 60th brings 1.007 s, which closes it with 59.6, shown as 60.
        for (int i = 1; i < c.frames; ++i) local.World().Step(c.frameSeconds);
        EXPECT_EQ(text->GetText(), "");  // the window is not over yet
        local.World().Step(c.frameSeconds);
        EXPECT_EQ(text->GetText(), c.shown);
    }
}

TEST_F(FrameRateOverlayTest, EachWindowStartsFromZeroDroppingTheOvershoot) {
    MakeOverlay(true);
    Frames(4, 0.3f);  // 4 frames in 1.2 s
    EXPECT_EQ(label->GetText(), "Average FPS: 3");
    label->SetText("");
    Frames(3, 0.3f);  // 0.9 s: the 0.2 s beyond the last window must not count
    EXPECT_EQ(label->GetText(), "");
    // The time reaches 1.2 s again, and 4 / 1.2 = 3.33 is shown as 3; a frame count carried over
    // would give 8 / 1.2 = 6.67, shown as 7.
    Frames(1, 0.3f);
    EXPECT_EQ(label->GetText(), "Average FPS: 3");  // frames were counted from zero too
}

TEST_F(FrameRateOverlayTest, ReleaseBuildHidesTheLabelAndNeverUpdatesIt) {
    MakeOverlay(false);
    label->SetText("placeholder");
    // Three seconds' worth of frames, enough for a development build to have replaced the
    // placeholder.
    Frames(180, 1.f / 60.f);
    EXPECT_FALSE(label->GetGameObject().ActiveSelf());
    EXPECT_EQ(label->GetText(), "placeholder");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "FPSUtils"));
    EXPECT_FALSE(capture.Contains("No Text component assigned"));
}

TEST_F(FrameRateOverlayTest, MissingLabelWarnsAtStartAndCountingGoesOn) {
    MakeOverlay(true, /*withLabel=*/false);
    Frames(30, 1.f / 60.f);
    // One line after 30 frames shows that the warning comes once and not on every frame.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].Level, LogLevel::Warning);
    EXPECT_EQ(capture.Lines()[0].Text, "FPSUtils: No Text component assigned.");

    overlay->fpsText = label;  // assigned mid-window: the first half was counted all the same
    Frames(30, 1.f / 60.f);
    // 30 + 30 frames fill one second, giving 60. Had counting begun at the assignment, just half a
    // second would have passed and the label would still be empty.
    EXPECT_EQ(label->GetText(), "Average FPS: 60");
}

}  // namespace
