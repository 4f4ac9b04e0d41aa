// What a player sees: the game is started in a window under the offscreen video driver, plays a few
// scripted presses, and writes a screenshot with a probe of where it drew the board's parts; the
// pixels are checked there, in every window shape the game supports.
#include "engine/Math.h"
#include "engine/Render/Camera.h"
#include "engine/World.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// stb_image's implementation lives in the renderer tests of this executable.
#include <stb/stb_image.h>

#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <tuple>
#include <vector>
#include <cctype>
#include <filesystem>
#include <string>

namespace {

// The buffer comes from stbi_load, so it is released with stbi_image_free. At relies on what Run
// loads: packed rows of three bytes per pixel, top row first.
struct Shot {
    int Width = 0, Height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> Pixels{nullptr, stbi_image_free};

    // Colour at a screen point (pixels, bottom-left origin), 0..1.
    Engine::Vector3 At(float x, float y) const {
        // Points outside the picture read the nearest edge pixel, so a colour alone does not prove
        // that a point is in view. An image must be loaded first: Width 0 would give the clamp
        // crossed bounds.
        const int px = std::clamp(static_cast<int>(x), 0, Width - 1);
        // Rows are stored from the top while y counts from the bottom, hence the flip: in a
        // picture 960 high, y = 720 is row 959 - 720 = 239.
        const int py = std::clamp(Height - 1 - static_cast<int>(y), 0, Height - 1);
        const unsigned char* p = Pixels.get() + (static_cast<size_t>(py) * Width + px) * 3;
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f};
    }
    static float Luma(const Engine::Vector3& c) { return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z; }
};

// A rectangle of the probe: [x, y, width, height] in window pixels, bottom-left origin.
struct Box {
    float X = 0.f, Y = 0.f, W = 0.f, H = 0.f;
    static Box Of(const nlohmann::json& r) {
        if (!r.is_array() || r.size() != 4) return {};
        return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    }
    float Right() const { return X + W; }
    float Top() const { return Y + H; }
    float CX() const { return X + W * 0.5f; }
    float CY() const { return Y + H * 0.5f; }
    bool Valid() const { return W > 0.f && H > 0.f; }
    bool Inside(float width, float height) const { return Valid() && X >= -0.5f && Y >= -0.5f && Right() <= width + 0.5f && Top() <= height + 0.5f; }
    bool Overlaps(const Box& o) const { return X < o.Right() && o.X < Right() && Y < o.Top() && o.Y < Top(); }
};

class GameScreenshot : public ::testing::Test {
protected:
    // Runs the game; false (and the test is skipped) when no GL context can be had on this machine.
    bool Run(const std::string& args, Shot& shot, nlohmann::json* probe = nullptr) {
        const auto dir = TestSupport::MakeTempDir("game-shot");
        const auto png = dir / "shot.png";
        const auto probeFile = dir / "probe.json";
        // The game's own memory is leak-checked by the headless tests; here the GL driver's threads
        // sometimes crash the leak checker's tracer at exit on a busy machine, which is no fault of
        // the game's, so the windowed run is checked for memory errors only.
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" CORVANE_GAME_PATH "\" --data-dir \"" +
                                (dir / "data").string() + "\" --seed 3 --screenshot \"" + png.string() + "\" --probe \"" +
                                probeFile.string() + "\" " + args + " > \"" + (dir / "out.txt").string() + "\" 2>&1";
        const int rc = std::system(cmd.c_str());
        std::ifstream out(dir / "out.txt");
        const std::string log((std::istreambuf_iterator<char>(out)), {});
        if (rc != 0 && log.find("cannot open a window") != std::string::npos) return false;
        EXPECT_EQ(rc, 0) << log;
        int channels = 0;
        shot.Pixels.reset(stbi_load(png.string().c_str(), &shot.Width, &shot.Height, &channels, 3));
        EXPECT_TRUE(shot.Pixels) << "no screenshot: " << log;
        if (probe) {
            std::ifstream in(probeFile);
            *probe = nlohmann::json::parse(in, nullptr, false);
            EXPECT_FALSE(probe->is_discarded()) << "no probe: " << log;
        }
        return static_cast<bool>(shot.Pixels);
    }

    // Share of the pixels in `box` for which `test` holds.
    static float Share(const Shot& shot, const Box& box, const std::function<bool(const Engine::Vector3&)>& test) {
        int n = 0, hit = 0;
        for (float y = box.Y + 1.f; y < box.Top() - 1.f; y += 1.f)
            for (float x = box.X + 1.f; x < box.Right() - 1.f; x += 1.f) {
                ++n;
                if (test(shot.At(x, y))) ++hit;
            }
        return n ? static_cast<float>(hit) / static_cast<float>(n) : 0.f;
    }
    static bool White(const Engine::Vector3& c) { return Shot::Luma(c) > 0.85f; }
    static bool Dark(const Engine::Vector3& c) { return Shot::Luma(c) < 0.3f; }
};

// ------------------------------------------------------------------ every window shape

struct WindowCase {
    int Width, Height;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.Width << "x" << c.Height; }

class EveryWindow : public GameScreenshot, public ::testing::WithParamInterface<WindowCase> {};

// Level 13: four open slots and three locked, a tunnel of three cars, eighteen passengers. Shortly
// after the board takes taps the tunnel still holds all three: its first car comes out half a second
// after the player can see the board, never behind the loading screen.
TEST_P(EveryWindow, BoardFitsBetweenTheBarsWithItsCountsAndLockedSlotsShowing) {
    const WindowCase c = GetParam();
    Shot shot;
    nlohmann::json probe;
    const std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height);
    // The picture is taken a tenth of a second after the board takes taps, however long start-up took.
    if (!Run("--level 13 --play \"wait 0.1\" --frames 1 --size " + size, shot, &probe)) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(shot.Width, c.Width);
    const float w = static_cast<float>(c.Width), h = static_cast<float>(c.Height);

    // The top bar's and the power-up band's parts bound the board.
    // (The play screen's names, or the interim overlay's while the play screen is not there.)
    float barBottom = h, bandTop = 0.f;
    int bars = 0, buttons = 0;
    for (const char* name : {"GoldCounter", "LevelBar", "Level", "Challenge", "Settings"})
        if (const Box part = Box::Of(probe["ui"][name]); part.Valid()) {
            barBottom = std::min(barBottom, part.Y);
            ++bars;
        }
    for (const char* name : {"Sort", "Shuffle", "Helicopter", "ButtonSort", "ButtonShuffle", "ButtonHelicopter"})
        if (const Box button = Box::Of(probe["ui"][name]); button.Valid()) {
            bandTop = std::max(bandTop, button.Top());
            ++buttons;
        }
    ASSERT_GE(bars, 2) << probe["ui"].dump();
    ASSERT_EQ(buttons, 3) << probe["ui"].dump();
    std::vector<std::pair<std::string, Box>> board;
    for (std::size_t i = 0; i < probe["slots"].size(); ++i) board.emplace_back("slot " + std::to_string(i), Box::Of(probe["slots"][i]["rect"]));
    board.emplace_back("VIP slot", Box::Of(probe["vip"]["rect"]));
    board.emplace_back("helicopter", Box::Of(probe["helicopter"]["rect"]));
    board.emplace_back("tunnel", Box::Of(probe["tunnels"][0]["rect"]));
    board.emplace_back("passenger count", Box::Of(probe["passengerCount"]["rect"]));
    for (std::size_t i = 0; i < probe["cars"].size(); ++i) board.emplace_back("car " + std::to_string(i), Box::Of(probe["cars"][i]["rect"]));
    for (std::size_t i = 0; i < probe["passengers"].size(); ++i)
        board.emplace_back("passenger " + std::to_string(i), Box::Of(probe["passengers"][i]["rect"]));
    for (const auto& [name, box] : board) {
        EXPECT_TRUE(box.Inside(w, h)) << name << " leaves the window";
        EXPECT_GE(box.Y, bandTop - 0.5f) << name << " runs under the power-up buttons";
        EXPECT_LE(box.Top(), barBottom + 0.5f) << name << " runs under the top bar";
    }
    // The resting helicopter covers no slot.
    const Box helicopter = Box::Of(probe["helicopter"]["rect"]);
    for (std::size_t i = 0; i < probe["slots"].size(); ++i)
        EXPECT_FALSE(helicopter.Overlaps(Box::Of(probe["slots"][i]["rect"]))) << "slot " << i;
    EXPECT_FALSE(helicopter.Overlaps(Box::Of(probe["vip"]["rect"])));

    // Open slots are light; locked ones wear the golden padlock and the green advert badge.
    for (std::size_t i = 0; i < probe["slots"].size(); ++i) {
        const nlohmann::json& slot = probe["slots"][i];
        const Box box = Box::Of(slot["rect"]);
        const bool open = slot["open"];
        EXPECT_EQ(slot["lockMarks"].get<bool>(), !open) << "slot " << i;
        EXPECT_EQ(i < 4, open) << "slot " << i;
        const float gold = Share(shot, box, [](const Engine::Vector3& p) { return p.x > 0.8f && p.y > 0.6f && p.z < 0.45f; });
        const float green = Share(shot, box, [](const Engine::Vector3& p) { return p.y > 0.55f && p.x < 0.45f && p.z < 0.55f; });
        if (open) {
            EXPECT_GT(Share(shot, box, White), 0.6f) << "slot " << i << " looks open";
            EXPECT_LT(gold, 0.01f) << "slot " << i;
        } else {
            EXPECT_GT(gold, 0.03f) << "slot " << i << " shows its padlock";
            EXPECT_GT(green, 0.02f) << "slot " << i << " shows the advert's badge";
        }
    }

    // The counts are drawn: white figures on their dark backing.
    const Box count = Box::Of(probe["passengerCount"]["rect"]);
    std::ifstream levelFile(std::string(CORVANE_RESOURCE_DIR) + "/LevelConfig/Level13.json");
    const auto level = nlohmann::json::parse(levelFile);
    EXPECT_EQ(probe["passengerCount"]["text"], std::to_string(level["CustomerOrder"].size()));
    EXPECT_GT(Share(shot, count, White), 0.05f);
    EXPECT_GT(Share(shot, count, Dark), 0.3f);
    const Box label = Box::Of(probe["tunnels"][0]["label"]);
    EXPECT_EQ(probe["tunnels"][0]["count"], "3");
    ASSERT_TRUE(label.Inside(w, h));
    EXPECT_GT(Share(shot, label, White), 0.05f);
    EXPECT_GT(Share(shot, label, Dark), 0.3f);
    EXPECT_GE(label.H, 20.f) << "the tunnel's count is big enough to read";

    // Passengers are big enough to read (24 px at 540 x 960, more in larger windows).
    for (std::size_t i = 0; i < probe["passengers"].size(); ++i)
        EXPECT_GE(Box::Of(probe["passengers"][i]["rect"]).H, 24.f * std::min(w / 540.f, h / 960.f)) << "passenger " << i;
    // A straight line: no passenger stands on another.
    for (std::size_t i = 1; i < probe["passengers"].size(); ++i) {
        const Box a = Box::Of(probe["passengers"][i - 1]["rect"]), b = Box::Of(probe["passengers"][i]["rect"]);
        EXPECT_LE(std::abs(a.CY() - b.CY()), 2.f) << "passenger " << i;
        EXPECT_GT(b.CX() - a.CX(), a.W * 0.6f) << "passenger " << i << " overlaps the one before";
    }
}

// The densest lots of the set: level 186 holds 24 cars in the lot, level 173 three tunnels with 11
// cars queued round 13 in the lot. The framing keeps every car and tunnel in the window and clear of
// the top bar and the power-up buttons.
TEST_P(EveryWindow, DensestLotsShowEveryCarAndTunnelBetweenTheBars) {
    const WindowCase c = GetParam();
    const float w = static_cast<float>(c.Width), h = static_cast<float>(c.Height);
    for (const int level : {186, 173}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Shot shot;
        nlohmann::json probe;
        const std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height);
        if (!Run("--level " + std::to_string(level) + " --frames 120 --size " + size, shot, &probe))
            GTEST_SKIP() << "no GL context";
        std::ifstream levelFile(std::string(CORVANE_RESOURCE_DIR) + "/LevelConfig/Level" + std::to_string(level) +
                                ".json");
        const auto data = nlohmann::json::parse(levelFile);
        ASSERT_GE(probe["cars"].size(), data["CarDatas"].size());
        ASSERT_EQ(probe["tunnels"].size(), data["TunnelDatas"].size());

        float barBottom = h, bandTop = 0.f;
        for (const char* name : {"GoldCounter", "LevelBar", "Level", "Challenge", "Settings"})
            if (const Box part = Box::Of(probe["ui"][name]); part.Valid()) barBottom = std::min(barBottom, part.Y);
        for (const char* name : {"Sort", "Shuffle", "Helicopter"})
            if (const Box button = Box::Of(probe["ui"][name]); button.Valid())
                bandTop = std::max(bandTop, button.Top());
        ASSERT_GT(bandTop, 0.f) << probe["ui"].dump();
        std::vector<std::pair<std::string, Box>> lot;
        for (std::size_t i = 0; i < probe["cars"].size(); ++i)
            lot.emplace_back("car " + std::to_string(i), Box::Of(probe["cars"][i]["rect"]));
        for (std::size_t i = 0; i < probe["tunnels"].size(); ++i)
            lot.emplace_back("tunnel " + std::to_string(i), Box::Of(probe["tunnels"][i]["rect"]));
        for (const auto& [name, box] : lot) {
            EXPECT_TRUE(box.Inside(w, h)) << name << " leaves the window";
            EXPECT_GE(box.Y, bandTop - 0.5f) << name << " runs under the power-up buttons";
            EXPECT_LE(box.Top(), barBottom + 0.5f) << name << " runs under the top bar";
        }
    }
}

// The helicopter's payoff is seen: the VIP slot and the car dropped in it are inside the window, and
// the tunnel, its first car out, counts two.
TEST_P(EveryWindow, HelicopterDropsItsCarIntoTheVipSlotInView) {
    const WindowCase c = GetParam();
    Shot shot;
    nlohmann::json probe;
    const std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height);
    if (!Run("--level 13 --frames 260 --size " + size + " --play \"helicopter; choose car 0\"", shot, &probe))
        GTEST_SKIP() << "no GL context";
    const float w = static_cast<float>(c.Width), h = static_cast<float>(c.Height);
    ASSERT_TRUE(probe["vip"]["shown"].get<bool>());
    const Box vip = Box::Of(probe["vip"]["rect"]);
    EXPECT_TRUE(vip.Inside(w, h));
    const Box car = Box::Of(probe["cars"][0]["rect"]);
    EXPECT_EQ(probe["cars"][0]["state"], "Parking");
    EXPECT_TRUE(car.Inside(w, h));
    EXPECT_TRUE(car.Overlaps(vip));
    const float gold = Share(shot, vip, [](const Engine::Vector3& p) { return p.x > 0.85f && p.y > 0.65f && p.z < 0.45f; });
    EXPECT_GT(gold, 0.1f) << "the VIP slot wears its gold";
    EXPECT_EQ(probe["tunnels"][0]["count"], "2");
    const Box label = Box::Of(probe["tunnels"][0]["label"]);
    EXPECT_GT(Share(shot, label, White), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Render, EveryWindow,
                         ::testing::Values(WindowCase{540, 960}, WindowCase{720, 1280}, WindowCase{1080, 1920},
                                           WindowCase{1536, 2048}, WindowCase{1280, 720}));

// ------------------------------------------------------------------ play

TEST_F(GameScreenshot, TappedCarEndsInTheFirstSlot) {
    Shot shot;
    nlohmann::json probe;
    if (!Run("--level 1 --frames 150 --play \"tap car 0\"", shot, &probe)) GTEST_SKIP() << "no GL context";
    const Box first = Box::Of(probe["slots"][0]["rect"]), second = Box::Of(probe["slots"][1]["rect"]);
    EXPECT_LT(Shot::Luma(shot.At(first.CX(), first.CY())), 0.8f) << "a car stands on the first slot";
    EXPECT_GT(Shot::Luma(shot.At(second.CX(), second.CY())), 0.8f) << "the second slot is still free";
}

TEST_F(GameScreenshot, LevelOneShowsAPointingHandUntilTheFirstTap) {
    Shot before, after;
    nlohmann::json probeBefore, probeAfter;
    if (!Run("--level 1 --frames 60", before, &probeBefore)) GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(Run("--level 1 --frames 60 --play \"tap car 0\"", after, &probeAfter));
    // The hand is skin-coloured; nothing else above the power-up buttons is (the Hint button wears a
    // hand of its own, so the band is left out).
    const auto skin = [](const Engine::Vector3& p) { return p.x > 0.9f && p.y > 0.72f && p.y < 0.92f && p.z > 0.55f && p.z < 0.8f; };
    const Box hint = Box::Of(probeBefore["ui"]["Hint"]);
    ASSERT_TRUE(hint.Valid()) << probeBefore["ui"].dump();
    const Box whole{0.f, hint.Top(), static_cast<float>(before.Width), static_cast<float>(before.Height) - hint.Top()};
    const float shown = Share(before, whole, skin);
    EXPECT_GT(shown, 0.001f) << "the hand shows before the first tap";
    EXPECT_LT(Share(after, whole, skin), shown * 0.4f) << "and is gone after it";
}

TEST_F(GameScreenshot, EndPanelCoversTheBoardAfterTheLastPassengerBoards) {
    Shot before, after;
    nlohmann::json probe;
    if (!Run("--level 1 --frames 60", before, &probe)) GTEST_SKIP() << "no GL context";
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

// A point of the 1080 x 1920 reference layout (units from its bottom-left corner) of a part anchored
// at the middle of the screen, in a window: the canvas scales the reference to fit and centres it.
// A point of the centred 1080 x 1920 layout in window pixels; the layout stands above the banner's
// band (`inset` pixels at the bottom) when the banner shows.
// A popup's layout is also shrunk to the room above the band when that is less than 1920 units.
Engine::Vector2 LayoutPoint(const Shot& shot, float x, float y, float inset = 0.f, bool popup = false) {
    const float fit = std::min(shot.Width / 1080.f, shot.Height / 1920.f);
    const float scale = fit * (popup ? std::min(1.f, (shot.Height - inset) / fit / 1920.f) : 1.f);
    return {shot.Width * 0.5f + (x - 540.f) * scale, inset + (shot.Height - inset) * 0.5f + (y - 960.f) * scale};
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
    float X, Y;  // layout units; or, with OnButton, fractions across the button `What` as the game reports it
    Hue Colour;
    bool OnButton = false;
};

struct ScreenCase {
    const char* Name;
    std::string Args;
    std::vector<Spot> Spots;
    bool Popup = true;  // the spots are on a popup (false: on the play screen)
};
class GameScreens : public GameScreenshot, public ::testing::WithParamInterface<std::tuple<ScreenCase, const char*>> {};

// What a player must see of each screen, at a phone's window and at a wide one: the buttons whole
// and uncovered, in their colours.
TEST_P(GameScreens, ShowTheirButtonsUncovered) {
    const auto& [screen, size] = GetParam();
    Shot shot;
    nlohmann::json probe;
    if (!Run(screen.Args + " --size " + size, shot, &probe)) GTEST_SKIP() << "no GL context";
    const Box banner = Box::Of(probe["ui"]["BannerBand"]);
    for (const Spot& spot : screen.Spots) {
        Engine::Vector2 p;
        if (spot.OnButton) {
            const Box button = Box::Of(probe["ui"][spot.What]);
            ASSERT_TRUE(button.Valid()) << screen.Name << ": no " << spot.What << " in " << probe["ui"].dump();
            p = {button.X + spot.X * button.W, button.Y + spot.Y * button.H};
        } else {
            p = LayoutPoint(shot, spot.X, spot.Y, banner.Valid() ? banner.H : 0.f, screen.Popup);
        }
        const Engine::Vector3 c = shot.At(p.x, p.y);
        EXPECT_TRUE(Is(c, spot.Colour)) << screen.Name << " at " << size << ": " << spot.What << " shows (" << c.x << ", "
                                        << c.y << ", " << c.z << ")";
    }
}
const std::vector<Spot> PowerupButtons = {
    // Four buttons side by side: each face at its left edge, beside its icon, above its caption.
    {"Sort", 0.1f, 0.55f, Hue::Orange, true}, {"Shuffle", 0.1f, 0.55f, Hue::Purple, true},
    {"Helicopter", 0.1f, 0.55f, Hue::Coral, true}, {"Hint", 0.1f, 0.55f, Hue::Blue, true}};
constexpr const char* Lose = "--level 20 --frames 10 --play \"tap car 0; tap car 1; tap car 2; tap car 3; tap car 4; tap car 5; wait 4";
INSTANTIATE_TEST_SUITE_P(
    Screens, GameScreens,
    ::testing::Combine(
        ::testing::Values(
            ScreenCase{"play", "--level 1 --frames 60", PowerupButtons, false},
            ScreenCase{"board 0", std::string(Lose) + "\"",
                       {{"PlayOn", 220.f, 730.f, Hue::Green}, {"FreeRevive", 860.f, 530.f, Hue::Blue}}},
            // Level 40 puts an item at stake: its Close leads to board 1. Level 20 has none: to board 2.
            ScreenCase{"board 1", "--level 40 --frames 10 --play \"tap car 0; tap car 2; tap car 1; tap car 5; wait 4; ui Close\"",
                       {{"PlayOn", 220.f, 730.f, Hue::Green}, {"FreeRevive", 860.f, 530.f, Hue::Blue}}},
            ScreenCase{"board 2", std::string(Lose) + "; ui Close\"",
                       {{"PlayOn", 220.f, 730.f, Hue::Green}, {"FreeRevive", 860.f, 530.f, Hue::Blue}}},
            ScreenCase{"board 3", std::string(Lose) + "; ui Close; ui Close\"",
                       {{"TryAgain", 240.f, 650.f, Hue::Green}}},
            ScreenCase{"power-up", "--level 1 --frames 10 --play \"wait 1; ui Sort; wait 0.5\"",
                       {{"Use", 220.f, 710.f, Hue::Green}}},
            ScreenCase{"settings", "--level 1 --frames 10 --play \"wait 1; ui Settings; wait 0.5\"",
                       {{"Sound", 860.f, 1130.f, Hue::Blue}, {"Vibrate", 860.f, 920.f, Hue::Blue}}},
            ScreenCase{"shop", "--level 1 --frames 10 --play \"wait 1; ui Shop; wait 0.5\"",
                       {{"Buy_Starter_Pack", 830.f, 1500.f, Hue::Green}, {"Buy_Small_Coins_Pack", 225.f, 840.f, Hue::Green},
                        {"Buy_Ultimate_Coins_Pack", 855.f, 480.f, Hue::Green}}},
            ScreenCase{"payment sheet",
                       "--level 1 --frames 10 --play \"wait 1; ui Shop; wait 0.5; ui Buy_Small_Coins_Pack; wait 0.5\"",
                       {{"Buy", 780.f, 72.f, Hue::Blue}}}),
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

// ------------------------------------------------------------------ the command line

TEST(GameCommandLine, HelpDescribesTheWindowSizeAndFramesNeedAScreenshot) {
    const auto dir = TestSupport::MakeTempDir("game-cli");
    const auto out = dir / "out.txt";
    const auto run = [&](const std::string& args) {
        const std::string cmd = "\"" CORVANE_GAME_PATH "\" " + args + " > \"" + out.string() + "\" 2>&1";
        const int rc = std::system(cmd.c_str());
        std::ifstream in(out);
        return std::make_pair(WEXITSTATUS(rc), std::string((std::istreambuf_iterator<char>(in)), {}));
    };
    const auto [helpCode, help] = run("--help");
    EXPECT_EQ(helpCode, 0);
    EXPECT_NE(help.find("--size WxH"), std::string::npos);
    EXPECT_NE(help.find("the window's size"), std::string::npos);
    const auto [framesCode, frames] = run("--frames 10");
    EXPECT_EQ(framesCode, 2);
    EXPECT_NE(frames.find("--frames"), std::string::npos);
    EXPECT_NE(frames.find("--screenshot"), std::string::npos);
}

}  // namespace

// ------------------------------------------------------------------ the banner

class BannerWindow : public GameScreenshot, public ::testing::WithParamInterface<WindowCase> {};

// Level 13 is past LevelShowBanner: the banner stands along the bottom edge, the power-up buttons and
// the power-up popup's buttons stand above it, and the board is framed above them.
TEST_P(BannerWindow, BannerAtTheBottomCoversNoButton) {
    const WindowCase c = GetParam();
    Shot shot;
    nlohmann::json probe;
    const std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height);
    if (!Run("--level 13 --frames 60 --play \"wait 1; ui Sort; wait 1\" --size " + size, shot, &probe))
        GTEST_SKIP() << "no GL context";
    const Box banner = Box::Of(probe["ui"]["BannerBand"]);
    ASSERT_TRUE(banner.Valid()) << probe["ui"].dump();
    EXPECT_NEAR(banner.Y, 0.f, 0.5f);
    EXPECT_NEAR(banner.W, static_cast<float>(c.Width), 1.f);
    // 50 units of a phone 411 units wide.
    EXPECT_NEAR(banner.H, 50.f * static_cast<float>(c.Width) / 411.43f, 2.f);
    for (const char* name : {"Sort", "Shuffle", "Helicopter", "Use", "WatchAd"}) {
        const Box button = Box::Of(probe["ui"][name]);
        ASSERT_TRUE(button.Valid()) << name << " " << probe["ui"].dump();
        EXPECT_GE(button.Y, banner.Top() - 0.5f) << name << " runs under the banner";
    }
    for (std::size_t i = 0; i < probe["cars"].size(); ++i)
        EXPECT_GE(Box::Of(probe["cars"][i]["rect"]).Y, banner.Top()) << "car " << i;
    // The band is drawn: dark at its edge, the creative's cream in its middle.
    EXPECT_TRUE(Dark(shot.At(3.f, banner.CY())));
    EXPECT_GT(Shot::Luma(shot.At(banner.CX(), banner.CY())), 0.8f);
}

// The shop is taller than the room above the banner at its design size: it is shown smaller, whole,
// its Close button inside the window and its Restore button above the band.
TEST_P(BannerWindow, ShopFitsAboveTheBanner) {
    const WindowCase c = GetParam();
    Shot shot;
    nlohmann::json probe;
    const std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height);
    if (!Run("--level 13 --frames 60 --play \"ui Shop; wait 1\" --size " + size, shot, &probe))
        GTEST_SKIP() << "no GL context";
    const float w = static_cast<float>(c.Width), h = static_cast<float>(c.Height);
    const Box banner = Box::Of(probe["ui"]["BannerBand"]);
    ASSERT_TRUE(banner.Valid()) << probe["ui"].dump();
    const Box close = Box::Of(probe["ui"]["Close"]), restore = Box::Of(probe["ui"]["Restore"]);
    ASSERT_TRUE(close.Valid() && restore.Valid()) << probe["ui"].dump();
    EXPECT_TRUE(close.Inside(w, h)) << "the shop's Close button runs off the window";
    EXPECT_TRUE(restore.Inside(w, h));
    EXPECT_GE(restore.Y, banner.Top() - 0.5f) << "Restore runs under the banner";
}

INSTANTIATE_TEST_SUITE_P(Sizes, BannerWindow, ::testing::Values(WindowCase{540, 960}, WindowCase{1080, 1920}));
