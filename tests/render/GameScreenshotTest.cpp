// What a player sees: the game is started in a window under the offscreen video driver, plays a few
// scripted presses, and writes a screenshot; the pixels are checked where the board's camera says
// the slots, the lot and the end panel are.
#include "engine/Math.h"
#include "engine/Render/Camera.h"
#include "engine/World.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// stb_image's implementation lives in the renderer tests of this executable.
#include <stb/stb_image.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct Shot {
    int Width = 0, Height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> Pixels{nullptr, stbi_image_free};

    // Colour at a screen point (pixels, bottom-left origin), 0..1.
    Engine::Vector3 At(float x, float y) const {
        const int px = std::clamp(static_cast<int>(x), 0, Width - 1);
        const int py = std::clamp(Height - 1 - static_cast<int>(y), 0, Height - 1);
        const unsigned char* p = Pixels.get() + (static_cast<size_t>(py) * Width + px) * 3;
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f};
    }
    static float Luma(const Engine::Vector3& c) { return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z; }
};

class GameScreenshot : public ::testing::Test {
protected:
    // Runs the game; false (and the test is skipped) when no GL context can be had on this machine.
    bool Run(const std::string& args, Shot& shot) {
        const auto dir = TestSupport::MakeTempDir("game-shot");
        const auto png = dir / "shot.png";
        const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" CORVANE_GAME_PATH "\" --data-dir \"" +
                                (dir / "data").string() + "\" --seed 3 --screenshot \"" + png.string() + "\" " + args +
                                " > \"" + (dir / "out.txt").string() + "\" 2>&1";
        const int rc = std::system(cmd.c_str());
        std::ifstream out(dir / "out.txt");
        const std::string log((std::istreambuf_iterator<char>(out)), {});
        if (rc != 0 && log.find("cannot open a window") != std::string::npos) return false;
        EXPECT_EQ(rc, 0) << log;
        int channels = 0;
        shot.Pixels.reset(stbi_load(png.string().c_str(), &shot.Width, &shot.Height, &channels, 3));
        EXPECT_TRUE(shot.Pixels) << "no screenshot: " << log;
        return static_cast<bool>(shot.Pixels);
    }

    // The board camera of the scene at a window size, to find world points on the screenshot.
    Engine::Camera& CameraFor(int width, int height) {
        std::ifstream in(std::string(CORVANE_RESOURCE_DIR) + "/Scenes/MainGame.json");
        const auto scene = nlohmann::json::parse(in);
        _scene = scene;
        const auto& c = scene.at("Camera");
        Engine::GameObject* o = hw.World().CreateGameObject("Camera");
        o->GetTransform().SetPosition({c["Position"][0], c["Position"][1], c["Position"][2]});
        o->GetTransform().SetRotation(Engine::Math::Euler(c["Rotation"][0], c["Rotation"][1], c["Rotation"][2]));
        auto* cam = o->AddComponent<Engine::Camera>();
        cam->FieldOfView = c["FieldOfView"];
        cam->PixelWidth = static_cast<float>(width);
        cam->PixelHeight = static_cast<float>(height);
        return *cam;
    }
    Engine::Vector3 Slot(int i) const {
        const auto& p = _scene["ParkingSlots"][static_cast<size_t>(i)]["Position"];
        return {p[0], p[1], p[2]};
    }

    TestSupport::HeadlessWorld hw;
    nlohmann::json _scene;
};

struct SlotCase {
    int Level;
    int Open;
};
class SlotRow : public GameScreenshot, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotRow, ShowsTheLevelsOpenAndLockedSlots) {
    const SlotCase c = GetParam();
    Shot shot;
    if (!Run("--level " + std::to_string(c.Level) + " --frames 60", shot)) GTEST_SKIP() << "no GL context";
    Engine::Camera& cam = CameraFor(shot.Width, shot.Height);
    for (int i = 0; i < 7; ++i) {
        const Engine::Vector3 p = cam.WorldToScreenPoint(Slot(i));
        const float luma = Shot::Luma(shot.At(p.x, p.y));
        if (i < c.Open) {
            EXPECT_GT(luma, 0.8f) << "slot " << i << " should look open";
        } else {
            EXPECT_LT(luma, 0.6f) << "slot " << i << " should look locked";
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Levels, SlotRow, ::testing::Values(SlotCase{1, 4}, SlotCase{6, 2}));

TEST_F(GameScreenshot, TappedCarEndsInTheFirstSlot) {
    Shot shot;
    if (!Run("--level 1 --frames 150 --play \"tap car 0\"", shot)) GTEST_SKIP() << "no GL context";
    Engine::Camera& cam = CameraFor(shot.Width, shot.Height);
    const Engine::Vector3 first = cam.WorldToScreenPoint(Slot(0));
    const Engine::Vector3 second = cam.WorldToScreenPoint(Slot(1));
    EXPECT_LT(Shot::Luma(shot.At(first.x, first.y)), 0.8f) << "a car stands on the first slot";
    EXPECT_GT(Shot::Luma(shot.At(second.x, second.y)), 0.8f) << "the second slot is still free";
}

TEST_F(GameScreenshot, WideWindowKeepsTheWholeBoardInView) {
    Shot shot;
    if (!Run("--level 1 --frames 60 --size 1280x720", shot)) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(shot.Width, 1280);
    Engine::Camera& cam = CameraFor(shot.Width, shot.Height);
    for (int i : {0, 6}) {
        const Engine::Vector3 p = cam.WorldToScreenPoint(Slot(i));
        EXPECT_GT(p.x, 0.f);
        EXPECT_LT(p.x, 1280.f);
        EXPECT_GT(p.y, 0.f);
        EXPECT_LT(p.y, 720.f);
    }
    const Engine::Vector3 lot = cam.WorldToScreenPoint({0.f, 0.f, -3.f});
    EXPECT_LT(Shot::Luma(shot.At(lot.x, lot.y)), 0.5f) << "the lot's asphalt is at the centre of the board";
    const Engine::Vector3 open = cam.WorldToScreenPoint(Slot(0));
    EXPECT_GT(Shot::Luma(shot.At(open.x, open.y)), 0.8f);
}

TEST_F(GameScreenshot, EndPanelCoversTheBoardAfterTheLastPassengerBoards) {
    Shot before, after;
    if (!Run("--level 1 --frames 60", before)) GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(Run("--level 1 --frames 900 --play \"tap car 0; tap car 1\"", after));
    // The card of the win panel stands over the board: an even light margin beside its reward, and
    // the dimmed backdrop darkens the open slots around it.
    const float cx = after.Width * 0.16f, cy = after.Height * 0.5f;
    float sum = 0.f, sumSq = 0.f;
    int n = 0;
    for (int dy = -40; dy <= 40; dy += 4)
        for (int dx = -12; dx <= 12; dx += 4) {
            const float l = Shot::Luma(after.At(cx + dx, cy + dy));
            sum += l;
            sumSq += l * l;
            ++n;
        }
    const float mean = sum / static_cast<float>(n);
    EXPECT_GT(mean, 0.85f);
    EXPECT_GT(mean, Shot::Luma(before.At(cx, cy)) + 0.2f);
    EXPECT_LT(sumSq / static_cast<float>(n) - mean * mean, 0.002f);
    // The ground beside the card is dimmed by the backdrop.
    const float gx = after.Width * 0.03f, gy = after.Height * 0.5f;
    EXPECT_LT(Shot::Luma(after.At(gx, gy)), Shot::Luma(before.At(gx, gy)) - 0.15f) << "the backdrop dims the board";
}

}  // namespace
