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
#include <sstream>
#include <tuple>
#include <vector>
#include <cctype>
#include <filesystem>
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
    // The card of the win panel stands over the board: an even light area beside its prize, and the
    // dimmed backdrop darkens the ground around it.
    const float cx = after.Width * 0.15f, cy = after.Height * 0.48f;
    float sum = 0.f, sumSq = 0.f;
    int n = 0;
    for (int dy = -20; dy <= 20; dy += 4)
        for (int dx = -16; dx <= 16; dx += 4) {
            const float l = Shot::Luma(after.At(cx + dx, cy + dy));
            sum += l;
            sumSq += l * l;
            ++n;
        }
    const float mean = sum / static_cast<float>(n);
    EXPECT_GT(mean, 0.85f);
    EXPECT_GT(mean, Shot::Luma(before.At(cx, cy)) + 0.2f);
    EXPECT_LT(sumSq / static_cast<float>(n) - mean * mean, 0.002f);
    // The ground beside the card, bright before, dimmed by the backdrop after.
    const float gx = after.Width * 0.03f, gy = after.Height * 0.5f;
    EXPECT_GT(Shot::Luma(before.At(gx, gy)), 0.6f);
    EXPECT_LT(Shot::Luma(after.At(gx, gy)), Shot::Luma(before.At(gx, gy)) - 0.25f) << "the backdrop dims the board";
}

// ---------------------------------------------------------------------------- the game's own screens

// A point of the 1080 x 1920 screen layout (units from its bottom-left corner) in a window: the
// screens keep their portrait shape, centred.
Engine::Vector2 LayoutPoint(const Shot& shot, float x, float y) {
    const float fit = std::min(shot.Width / 1080.f, shot.Height / 1920.f);
    return {(shot.Width - 1080.f * fit) * 0.5f + x * fit, (shot.Height - 1920.f * fit) * 0.5f + y * fit};
}
enum class Hue { Green, Blue, Orange, Purple, Coral };
bool Is(const Engine::Vector3& c, Hue hue) {
    switch (hue) {
        case Hue::Green: return c.y > c.x + 0.15f && c.y > c.z + 0.1f;
        case Hue::Blue: return c.z > c.x + 0.3f && c.z > c.y + 0.1f;
        case Hue::Orange: return c.x > c.z + 0.4f && c.x > c.y + 0.1f && c.y > c.z;
        case Hue::Purple: return c.z > c.y + 0.2f && c.x > c.y + 0.1f;
        case Hue::Coral: return c.x > c.y + 0.3f && c.x > c.z + 0.3f;
    }
    return false;
}
struct Spot {
    const char* What;
    float X, Y;  // layout units
    Hue Colour;
};

struct ScreenCase {
    const char* Name;
    std::string Args;
    std::vector<Spot> Spots;
};
class GameScreens : public GameScreenshot, public ::testing::WithParamInterface<std::tuple<ScreenCase, const char*>> {};

// What a player must see of each screen, at a phone's window and at a wide one: the buttons whole
// and uncovered, in their colours.
TEST_P(GameScreens, ShowTheirButtonsUncovered) {
    const auto& [screen, size] = GetParam();
    Shot shot;
    if (!Run(screen.Args + " --size " + size, shot)) GTEST_SKIP() << "no GL context";
    for (const Spot& spot : screen.Spots) {
        const Engine::Vector2 p = LayoutPoint(shot, spot.X, spot.Y);
        const Engine::Vector3 c = shot.At(p.x, p.y);
        EXPECT_TRUE(Is(c, spot.Colour)) << screen.Name << " at " << size << ": " << spot.What << " shows (" << c.x << ", "
                                        << c.y << ", " << c.z << ")";
    }
}
const std::vector<Spot> PowerupButtons = {
    {"Sort", 195.f, 200.f, Hue::Orange}, {"Shuffle", 450.f, 200.f, Hue::Purple}, {"Helicopter", 705.f, 200.f, Hue::Coral}};
constexpr const char* Lose = "--level 20 --frames 10 --play \"tap car 0; tap car 1; tap car 2; tap car 3; tap car 4; tap car 5; wait 4";
INSTANTIATE_TEST_SUITE_P(
    Screens, GameScreens,
    ::testing::Combine(
        ::testing::Values(
            ScreenCase{"play", "--level 1 --frames 60", PowerupButtons},
            ScreenCase{"board 0", std::string(Lose) + "\"",
                       {{"PlayOn", 220.f, 730.f, Hue::Green}, {"FreeRevive", 860.f, 530.f, Hue::Blue}}},
            ScreenCase{"board 3", std::string(Lose) + "; ui Close; ui Close\"",
                       {{"TryAgain", 240.f, 650.f, Hue::Green}}},
            ScreenCase{"power-up", "--level 1 --frames 10 --play \"wait 1; ui Sort; wait 0.5\"",
                       {{"Use", 220.f, 710.f, Hue::Green}}},
            ScreenCase{"settings", "--level 1 --frames 10 --play \"wait 1; ui Settings; wait 0.5\"",
                       {{"Sound", 860.f, 1130.f, Hue::Blue}, {"Vibrate", 860.f, 920.f, Hue::Blue}}}),
        ::testing::Values("540x960", "1280x720")),
    [](const auto& test) {
        std::string name = std::string(std::get<0>(test.param).Name) + "_" + std::get<1>(test.param);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Runs the game with a fresh save and gives back the directory, the exit code and the output.
struct GameRun {
    std::filesystem::path Dir;
    int Code = 0;
    std::string Output;
};
GameRun RunGame(const std::string& args) {
    GameRun run;
    run.Dir = TestSupport::MakeTempDir("game-run");
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" CORVANE_GAME_PATH "\" --data-dir \"" +
                            (run.Dir / "data").string() + "\" --seed 3 --frames 1 --screenshot \"" +
                            (run.Dir / "end.png").string() + "\" " + args + " > \"" + (run.Dir / "out.txt").string() +
                            "\" 2>&1";
    run.Code = std::system(cmd.c_str());
    run.Output = TestSupport::ReadAll(run.Dir / "out.txt");
    return run;
}

TEST(GamePlayThrough, WinningLevelOneAndPressingWellDoneSavesLevelTwoAndTheGold) {
    const GameRun run = RunGame("--play \"tap car 0; tap car 1; wait 4; ui WellDone; wait 3\" --trace \"" +
                                (TestSupport::MakeTempDir("trace") / "t.jsonl").string() + "\"");
    if (run.Code != 0 && run.Output.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(run.Code, 0) << run.Output;
    const auto save = nlohmann::json::parse(TestSupport::ReadAll(run.Dir / "data" / "corvane-save.json"));
    EXPECT_EQ(save["Level"], 1) << "level 2 is next";
    EXPECT_EQ(save["Gold"]["Value"], 100.0) << "level 1 pays 100";
}

TEST(GamePlayThrough, TheTraceTellsScreensPopupsAndSaves) {
    const auto dir = TestSupport::MakeTempDir("trace");
    const GameRun run = RunGame("--play \"tap car 0; tap car 1; wait 4; ui welldone; wait 2\" --trace \"" +
                                (dir / "t.jsonl").string() + "\"");
    if (run.Code != 0 && run.Output.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(run.Code, 0) << run.Output;
    std::vector<std::string> screens;
    bool popup = false, savedLevelUp = false, levelReady = false;
    std::istringstream lines(TestSupport::ReadAll(dir / "t.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        const auto e = nlohmann::json::parse(line);
        if (e["event"] == "screen") screens.push_back(e["name"]);
        if (e["event"] == "popup" && e["name"] == "PopupEndGame" && e["board"].is_null()) popup = true;
        if (e["event"] == "save" && e["Level"] == 1 && e["Gold"] == 100.0) savedLevelUp = true;
        if (e["event"] == "level_ready") levelReady = true;
    }
    EXPECT_EQ(screens, (std::vector<std::string>{"MainGame", "Play", "MainGame", "Play"}));
    EXPECT_TRUE(popup);
    EXPECT_TRUE(savedLevelUp);
    EXPECT_TRUE(levelReady) << "the board's own events are there too";
}

TEST(GamePlayThrough, AUiActionWithNoSuchButtonNamesWhatIsVisible) {
    const GameRun run = RunGame("--play \"wait 1; ui Nowhere\"");
    if (run.Code != 0 && run.Output.find("cannot open a window") != std::string::npos) GTEST_SKIP() << "no GL context";
    EXPECT_EQ(run.Code >> 8, 2) << run.Output;
    EXPECT_NE(run.Output.find("no visible, pressable button named 'Nowhere'"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Settings"), std::string::npos) << run.Output;
}

}  // namespace
