// What a player sees when a rewarded video is shown: the game runs in a window under the
// offscreen driver, taps a locked slot, and the test advert covers the board with its card and
// its close button; the script's next tap waits until the advert has closed. Likewise the consent
// form where consent is required and the app-open advert on a return to the foreground.
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>  // decoder in engine/Render/PngDecode.cpp

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

struct Shot {
    int Width = 0, Height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> Pixels{nullptr, stbi_image_free};
    // Colour at a point given as a share of the width and height from the top left, 0..255.
    std::array<int, 3> At(float fx, float fy) const {
        const int x = std::clamp(static_cast<int>(fx * static_cast<float>(Width)), 0, Width - 1);
        const int y = std::clamp(static_cast<int>(fy * static_cast<float>(Height)), 0, Height - 1);
        const unsigned char* p = Pixels.get() + (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 3;
        return {p[0], p[1], p[2]};
    }
};

bool RunGame(const std::string& args, Shot& shot, std::string& log) {
    const auto dir = TestSupport::MakeTempDir("advert-shot");
    const auto png = dir / "shot.png";
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + TestSupport::ShellQuote(CORVANE_GAME_PATH) +
                            " --data-dir " + TestSupport::ShellQuote((dir / "data").string()) + " --seed 3 --screenshot " +
                            TestSupport::ShellQuote(png.string()) + " " + args + " > " +
                            TestSupport::ShellQuote((dir / "out.txt").string()) + " 2>&1";
    const int rc = std::system(cmd.c_str());
    log = TestSupport::ReadAll(dir / "out.txt");
    if (rc != 0 && log.find("cannot open a window") != std::string::npos) return false;
    EXPECT_EQ(rc, 0) << log;
    int channels = 0;
    shot.Pixels.reset(stbi_load(png.string().c_str(), &shot.Width, &shot.Height, &channels, 3));
    EXPECT_TRUE(shot.Pixels) << "no screenshot: " << log;
    return static_cast<bool>(shot.Pixels);
}

bool Near(const std::array<int, 3>& c, std::array<int, 3> want, int tolerance = 30) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(c[static_cast<size_t>(i)] - want[static_cast<size_t>(i)]) > tolerance) return false;
    return true;
}

class AdvertScreenshot : public ::testing::TestWithParam<const char*> {};

TEST_P(AdvertScreenshot, RewardedVideoCoversTheWindowWithItsCardAndCloseButton) {
    Shot shot;
    std::string log;
    // Level 6 opens three slots and keeps the fourth locked; tapping it asks for a rewarded video.
    if (!RunGame(std::string("--level 6 --frames 150 --play \"tap slot 3\" --size ") + GetParam(), shot, log))
        GTEST_SKIP() << "no GL context";
    EXPECT_TRUE(Near(shot.At(0.5f, 0.45f), {252, 246, 225})) << "the card";              // cream card in the middle
    EXPECT_TRUE(Near(shot.At(0.05f, 0.95f), {18, 20, 41})) << "the backdrop";           // nothing of the board shows
    EXPECT_TRUE(Near(shot.At(0.83f, 0.05f), {245, 102, 107}, 40)) << "CloseAd button";  // the close button, top right
}

// Where consent is required, the consent form stands over the loading screen with its three answers.
TEST_P(AdvertScreenshot, ConsentFormShowsItsThreeAnswersOverTheLoadingScreen) {
    const auto dir = TestSupport::MakeTempDir("consent-scenario");
    std::ofstream(dir / "eea.json") << R"({"consent":{"region":"EEA"}})";
    Shot shot;
    std::string log;
    if (!RunGame("--level 13 --frames 60 --services-scenario " + TestSupport::ShellQuote((dir / "eea.json").string()) +
                     " --size " + GetParam(),
                 shot, log))
        GTEST_SKIP() << "no GL context";
    EXPECT_TRUE(Near(shot.At(0.5f, 0.3f), {250, 247, 235})) << "the card";
    EXPECT_TRUE(Near(shot.At(0.5f, 0.53f), {41, 128, 235}, 40)) << "Consent";
    EXPECT_TRUE(Near(shot.At(0.5f, 0.625f), {41, 128, 235}, 40)) << "Do not consent";
    EXPECT_TRUE(Near(shot.At(0.5f, 0.72f), {107, 115, 140}, 40)) << "Manage options";
    EXPECT_TRUE(Near(shot.At(0.5f, 0.95f), {29, 33, 66}, 40)) << "the dimmed loading screen";
}

// Coming back to the foreground shows the app-open advert, with its countdown and, a moment later,
// CloseAd. The remote values let it come on this first launch and after a moment's absence.
TEST_P(AdvertScreenshot, AppOpenAdvertCoversTheWindowOnReturnToTheForeground) {
    const auto dir = TestSupport::MakeTempDir("app-open");
    std::ofstream(dir / "rules.json") << R"({"remote_config":{"values":{"aoa_first_launch":"1","aoa_min_background_seconds":"0"}}})";
    Shot shot;
    std::string log;
    if (!RunGame("--level 3 --frames 200 --play \"background; foreground\" --services-scenario " +
                     TestSupport::ShellQuote((dir / "rules.json").string()) + " --trace " +
                     TestSupport::ShellQuote((dir / "trace.jsonl").string()) + " --size " + GetParam(),
                 shot, log))
        GTEST_SKIP() << "no GL context";
    const std::string trace = TestSupport::ReadAll(dir / "trace.jsonl");
    EXPECT_NE(trace.find(R"("name":"app_open","phase":"shown")"), std::string::npos);
    EXPECT_NE(trace.find("App open ad paid"), std::string::npos);
    EXPECT_TRUE(Near(shot.At(0.5f, 0.45f), {252, 246, 225})) << "the card";
    EXPECT_TRUE(Near(shot.At(0.05f, 0.95f), {18, 20, 41})) << "the backdrop";
    EXPECT_TRUE(Near(shot.At(0.83f, 0.05f), {245, 102, 107}, 40)) << "CloseAd button";
}

INSTANTIATE_TEST_SUITE_P(Sizes, AdvertScreenshot, ::testing::Values("540x960", "1080x1920"));

}  // namespace
