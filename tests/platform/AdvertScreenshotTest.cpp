// What a player sees when a rewarded video is shown: the game runs in a window under the
// offscreen driver, taps a locked slot, and the test advert covers the board with its card and
// its close button; the script's next tap waits until the advert has closed.
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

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
    // Level 6 keeps its third slot locked; tapping it asks for a rewarded video.
    if (!RunGame(std::string("--level 6 --frames 150 --play \"tap slot 2\" --size ") + GetParam(), shot, log))
        GTEST_SKIP() << "no GL context";
    EXPECT_TRUE(Near(shot.At(0.5f, 0.45f), {252, 246, 225})) << "the card";              // cream card in the middle
    EXPECT_TRUE(Near(shot.At(0.05f, 0.95f), {18, 20, 41})) << "the backdrop";           // nothing of the board shows
    EXPECT_TRUE(Near(shot.At(0.83f, 0.05f), {245, 102, 107}, 40)) << "CloseAd button";  // the close button, top right
}

INSTANTIATE_TEST_SUITE_P(Sizes, AdvertScreenshot, ::testing::Values("540x960", "1080x1920"));

}  // namespace
