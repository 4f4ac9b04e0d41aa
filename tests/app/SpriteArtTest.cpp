#include "app/Art/SpriteArt.h"

#include "engine/Random.h"
#include "engine/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The art is generated once for the whole suite, all of it at once as the art tool makes it: it is
// deterministic and takes a moment in a debug build.
class SpriteArtTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Engine::Random::Shared().Seed(1234);
        _registry = new Engine::ImageRegistry();
        Art::MakeAll(*_registry);
    }
    static void TearDownTestSuite() {
        delete _registry;
        _registry = nullptr;
    }
    static const Engine::Image& Get(const std::string& name) {
        const auto image = _registry->Find(name);
        if (!image) throw std::runtime_error("no picture named " + name);
        return *image;
    }

    // Null before the suite is set up and after it is torn down, so tests of other suites cannot
    // use it.
    static Engine::ImageRegistry* _registry;
};
Engine::ImageRegistry* SpriteArtTest::_registry = nullptr;

// Rows are stored one after another with four bytes per pixel, in the order red, green, blue,
// alpha. In a picture 64 wide, pixel (2, 1) starts at byte (1 * 64 + 2) * 4 = 264. Coordinates are
// not checked, so callers must stay within Width and Height.
const std::uint8_t* Pixel(const Engine::Image& image, int x, int y) {
    return &image.Rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                        static_cast<std::size_t>(x)) *
                       4];
}

// The weights add up to 1, so the result runs from 0 for black to 1 for white. Alpha is ignored;
// callers have to leave out transparent pixels themselves.
float Luma(const std::uint8_t* p) { return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.f; }

// Relies on the colour values running from 0 to ColorTypeCount - 1 without gaps.
std::vector<ColorType> AllColors() {
    std::vector<ColorType> colors;
    for (int i = 0; i < ColorTypeCount; ++i) colors.push_back(static_cast<ColorType>(i));
    return colors;
}

}  // namespace

TEST_F(SpriteArtTest, EveryPassengerPictureTheConfigNamesIsRegisteredAtPassengerSize) {
    const auto json = Engine::Resources::ReadJson("CustomerConfig");
    ASSERT_TRUE(json.has_value());
    // Counts the entries visited, because the loops below would pass without checking anything if
    // the config listed no sprites.
    int named = 0;
    for (const auto& data : (*json)["CustomerSpriteDatas"]) {
        for (const auto& state : data["StateSpriteDatas"]) {
            for (const auto& facing : state["Value"]["FacingDirectionDatas"]) {
                const std::string name = facing["Sprite"].get<std::string>();
                const auto image = _registry->Find(name);
                // Fatal, since the lines after it read through the pointer.
                ASSERT_NE(image, nullptr) << name;
                EXPECT_EQ(image->Width, Art::PassengerWidth) << name;
                EXPECT_EQ(image->Height, Art::PassengerHeight) << name;
                EXPECT_EQ(image->Rgba.size(), static_cast<std::size_t>(image->Width * image->Height * 4)) << name;
                ++named;
            }
        }
    }
    EXPECT_EQ(named, ColorTypeCount * 3 * 4);  // the shipped config covers every colour, state and facing
}

TEST_F(SpriteArtTest, PicturesTheGameLooksUpExistAtTheirSizes) {
    struct Case {
        std::string Name;
        int Width, Height;
    };
    // One table of names and expected sizes, checked by a single loop below; a picture the game
    // starts looking up by name needs an entry here.
    std::vector<Case> cases;
    for (ColorType c : AllColors()) cases.push_back({Art::SymbolName(c), 64, 64});
    for (const char* icon :
         {"icon_gold",  "icon_sort",     "icon_shuffle",  "icon_helicopter", "icon_lock",       "icon_ad",
          "icon_vip",   "icon_settings", "icon_sound_on", "icon_sound_off",  "icon_vibrate_on", "icon_vibrate_off",
          "icon_close", "icon_star",     "icon_hard",     "icon_car",        "icon_gift",       "ui_panel",
          "ui_button",  "car_arrow",     "slot_lock",     "fx_smoke_puff",   "shadow_blob"})
        cases.push_back({icon, 128, 128});
    cases.push_back({"fx_spark", 64, 64});
    cases.push_back({"ground_asphalt", 256, 256});
    cases.push_back({"ground_grass", 256, 256});
    for (const char* bg : {"bg_1", "bg_2", "bg_3"}) cases.push_back({bg, Art::BackgroundWidth, Art::BackgroundHeight});

    for (const Case& c : cases) {
        const auto image = _registry->Find(c.Name);
        ASSERT_NE(image, nullptr) << c.Name;
        EXPECT_EQ(image->Width, c.Width) << c.Name;
        EXPECT_EQ(image->Height, c.Height) << c.Name;
        // Four bytes per pixel with no padding between rows: a 64 by 64 picture has to hold 16384
        // bytes. Pixel depends on this layout.
        EXPECT_EQ(image->Rgba.size(), static_cast<std::size_t>(c.Width * c.Height * 4)) << c.Name;
        EXPECT_GT(image->Version, 0u) << c.Name;  // the renderer uploads pictures whose version it has not seen
    }
}

TEST_F(SpriteArtTest, TheTenSymbolsAreWhiteShapesThatDifferPairwise) {
    const auto colors = AllColors();
    // One mask per symbol, in the order of colors, so the index of a mask also names its symbol in
    // the failure message.
    std::vector<std::vector<bool>> masks;
    for (ColorType c : colors) {
        const Engine::Image& image = Get(Art::SymbolName(c));
        std::vector<bool> mask;
        int covered = 0;
        for (int y = 0; y < image.Height; ++y) {
            for (int x = 0; x < image.Width; ++x) {
                const std::uint8_t* p = Pixel(image, x, y);
                // A pixel belongs to the shape from half opacity up, which turns soft edges into a
                // plain yes or no.
                mask.push_back(p[3] >= 128);
                if (p[3] >= 128) {
                    ++covered;
                    // The smallest of the three channels is tested, so a tint in one of them is
                    // enough to fail. Pixels below half opacity may have any colour.
                    EXPECT_GE(std::min({p[0], p[1], p[2]}), 250) << Art::SymbolName(c) << " is not white";
                }
            }
        }
        // Big enough to read at a few pixels, small enough to leave room around it.
        EXPECT_GT(covered, image.Width * image.Height / 6) << Art::SymbolName(c);
        // For a 64 by 64 symbol of 4096 pixels the two limits are 682 and 3072, both exclusive.
        EXPECT_LT(covered, image.Width * image.Height * 3 / 4) << Art::SymbolName(c);
        masks.push_back(std::move(mask));
    }
    for (std::size_t i = 0; i < masks.size(); ++i) {
        // Starting at i + 1 compares each pair once and keeps a symbol from being compared with
        // itself.
        for (std::size_t j = i + 1; j < masks.size(); ++j) {
            int differ = 0, either = 0;
            // The length of the first mask is used for both, so all symbols must have the same
            // size.
            for (std::size_t k = 0; k < masks[i].size(); ++k) {
                differ += masks[i][k] != masks[j][k];
                either += masks[i][k] || masks[j][k];
            }
            // The difference is measured against the area covered by either shape, so small
            // symbols are judged as strictly as big ones. Two shapes of 1000 pixels sharing 900
            // cover 1100 together and differ in 200, which is not above 1100 / 5 = 220, so they
            // count as too alike.
            EXPECT_GT(differ, either / 5) << Art::SymbolName(colors[i]) << " looks like " << Art::SymbolName(colors[j]);
        }
    }
}

// Colours with nearly the same brightness (red, blue, purple) turn into the same grey: only the symbol on the
// body tells such passengers apart in a greyscale view, in every state and facing.
TEST_F(SpriteArtTest, PassengersOfAnyTwoColoursDifferInGreyscale) {
    const auto colors = AllColors();
    for (int state = 0; state < 3; ++state) {
        for (int facing = 0; facing < 4; ++facing) {
            for (std::size_t i = 0; i < colors.size(); ++i) {
                for (std::size_t j = i + 1; j < colors.size(); ++j) {
                    const auto s = static_cast<CustomerState>(state);
                    const auto f = static_cast<CustomerFacingDirection>(facing);
                    const Engine::Image& a = Get(Art::PassengerSpriteName(colors[i], s, f));
                    const Engine::Image& b = Get(Art::PassengerSpriteName(colors[j], s, f));
                    // Counts places where both pictures are nearly opaque and their brightness is
                    // more than 0.3 apart. Pure red (0.299) against pure blue (0.114) is 0.185
                    // apart and does not count, while white against pure red is 0.701 apart and
                    // does. The size of the first picture is used for both.
                    int distinct = 0;
                    for (int y = 0; y < a.Height; ++y) {
                        for (int x = 0; x < a.Width; ++x) {
                            const std::uint8_t *pa = Pixel(a, x, y), *pb = Pixel(b, x, y);
                            if (pa[3] > 200 && pb[3] > 200 && std::abs(Luma(pa) - Luma(pb)) > 0.3f) ++distinct;
                        }
                    }
                    EXPECT_GT(distinct, 120)
                        << Art::PassengerSpriteName(colors[i], s, f) << " vs " << ColorTypeName(colors[j]);
                }
            }
        }
    }
}

// Facing must show: a passenger seen from the back has no face, one looking left is not the one looking right.
TEST_F(SpriteArtTest, FacingsOfOnePassengerAreDifferentPictures) {
    for (int state = 0; state < 3; ++state) {
        const auto s = static_cast<CustomerState>(state);
        // Four facings give six pairs, checked for each of the three states.
        for (int f1 = 0; f1 < 4; ++f1) {
            for (int f2 = f1 + 1; f2 < 4; ++f2) {
                const Engine::Image& a =
                    Get(Art::PassengerSpriteName(ColorType::Green, s, static_cast<CustomerFacingDirection>(f1)));
                const Engine::Image& b =
                    Get(Art::PassengerSpriteName(ColorType::Green, s, static_cast<CustomerFacingDirection>(f2)));
                int differ = 0;
                // Steps one pixel at a time and adds 1 where the red and green differences
                // together exceed 96: 50 in red and 50 in green count, 50 and 40 do not. Blue and
                // alpha are left out.
                for (std::size_t k = 0; k < a.Rgba.size(); k += 4)
                    differ +=
                        std::abs(int(a.Rgba[k]) - int(b.Rgba[k])) + std::abs(int(a.Rgba[k + 1]) - int(b.Rgba[k + 1])) >
                        96;
                EXPECT_GT(differ, 150) << CustomerStateName(s) << " " << f1 << " vs " << f2;
            }
        }
    }
}

// Characters, symbols and icons must fit their frame: anything touching the edge was cut off.
TEST_F(SpriteArtTest, FiguresStayInsideTheirFrame) {
    // The list is kept by hand, so a new figure has to be added to be checked. The panel, the
    // button, slot_lock, the grounds and the backgrounds from the size test are not held to this
    // rule.
    std::vector<std::string> names{
        "icon_gold",     "icon_sort",     "icon_shuffle",  "icon_helicopter", "icon_lock",       "icon_ad",
        "icon_vip",      "icon_settings", "icon_sound_on", "icon_sound_off",  "icon_vibrate_on", "icon_vibrate_off",
        "icon_close",    "icon_star",     "icon_hard",     "icon_car",        "icon_gift",       "car_arrow",
        "fx_smoke_puff", "fx_spark",      "shadow_blob"};
    for (ColorType c : AllColors()) {
        names.push_back(Art::SymbolName(c));
        for (int s = 0; s < 3; ++s)
            for (int f = 0; f < 4; ++f)
                names.push_back(Art::PassengerSpriteName(c, static_cast<CustomerState>(s),
                                                         static_cast<CustomerFacingDirection>(f)));
    }
    for (const std::string& name : names) {
        const Engine::Image& image = Get(name);
        // The highest alpha found on the outermost rows and columns. Up to 24 of 255 is accepted,
        // which leaves room for a faint soft edge.
        int worst = 0;
        for (int x = 0; x < image.Width; ++x)
            worst = std::max({worst, int(Pixel(image, x, 0)[3]), int(Pixel(image, x, image.Height - 1)[3])});
        for (int y = 0; y < image.Height; ++y)
            worst = std::max({worst, int(Pixel(image, 0, y)[3]), int(Pixel(image, image.Width - 1, y)[3])});
        EXPECT_LE(worst, 24) << name << " touches its edge";
    }
}

// The game registers its pictures to be drawn on first use, in whatever order the screens and the level
// show them: each must come out exactly as when everything is drawn at once, without drawing anything
// before it is asked for and without a draw from the game's random sequence.
TEST_F(SpriteArtTest, PicturesDrawnOnDemandMatchThoseDrawnAllAtOnce) {
    Engine::Random::Shared().Seed(1234);
    Engine::ImageRegistry lazy;
    Art::RegisterAll(lazy);
    EXPECT_TRUE(lazy.All().empty()) << "nothing is drawn before it is looked up";
    auto names = lazy.Names();
    ASSERT_EQ(names.size(), _registry->All().size());

    // Every picture but the passengers, and one colour of every passenger pose (a different colour each),
    // made in reverse order.
    std::vector<std::string> sample;
    for (const std::string& name : names)
        if (name.rfind("Customer_", 0) != 0) sample.push_back(name);
    for (int pose = 0; pose < 12; ++pose)
        sample.push_back(Art::PassengerSpriteName(static_cast<ColorType>((pose * 3) % ColorTypeCount),
                                                  static_cast<CustomerState>(pose / 4),
                                                  static_cast<CustomerFacingDirection>(pose % 4)));
    std::sort(sample.rbegin(), sample.rend());
    for (const std::string& name : sample) {
        const auto made = lazy.Find(name);
        const auto all = _registry->Find(name);
        ASSERT_NE(made, nullptr) << name;
        ASSERT_NE(all, nullptr) << name;
        EXPECT_EQ(made->Width, all->Width) << name;
        EXPECT_TRUE(made->Rgba == all->Rgba) << name << " came out different";
        EXPECT_TRUE(made->Releasable) << name << ": the renderer may drop its pixels once uploaded";
    }
    EXPECT_EQ(lazy.All().size(), sample.size());
    EXPECT_EQ(Engine::Random::Shared().NextU32(), Engine::Random(1234).NextU32());
}

// A level's pictures are drawn on worker threads while it sets up: the same pixels as drawn all at
// once, whether the look-up finds them done or waits for them, and no draw from the random sequence.
TEST_F(SpriteArtTest, PicturesDrawnAheadOnWorkersMatchThoseDrawnAllAtOnce) {
    Engine::Random::Shared().Seed(1234);
    Engine::ImageRegistry ahead;
    Art::RegisterAll(ahead);
    std::vector<std::string> level;
    for (const ColorType colour : {ColorType::Red, ColorType::Blue, ColorType::Yellow}) {
        level.push_back(Art::SymbolName(colour));
        for (int pose = 0; pose < 12; ++pose)
            level.push_back(Art::PassengerSpriteName(colour, static_cast<CustomerState>(pose / 4),
                                                     static_cast<CustomerFacingDirection>(pose % 4)));
    }
    ahead.Prepare(level);
    EXPECT_TRUE(ahead.All().empty()) << "the workers' pictures are handed over at their look-up";
    // The first looked up at once (most likely still being drawn), the rest once all are done.
    const auto first = ahead.Find(level.back());
    ahead.FinishPrepared();
    for (const std::string& name : level) {
        const auto made = ahead.Find(name);
        const auto all = _registry->Find(name);
        ASSERT_NE(made, nullptr) << name;
        ASSERT_NE(all, nullptr) << name;
        EXPECT_EQ(made->Width, all->Width) << name;
        EXPECT_TRUE(made->Rgba == all->Rgba) << name << " came out different";
        EXPECT_TRUE(made->Releasable) << name;
    }
    EXPECT_EQ(first, ahead.Find(level.back()));
    EXPECT_EQ(ahead.All().size(), level.size()) << "nothing else was drawn";
    EXPECT_EQ(Engine::Random::Shared().NextU32(), Engine::Random(1234).NextU32());
}

TEST(SpriteArtConfigTest, PicturesAreAlsoRegisteredUnderTheNamesAConfigGivesThem) {
    // An unset and an empty variable both fall back to the system's temporary directory.
    const char* base = std::getenv("CORVANE_TEST_TMP");
    const fs::path root = (base && *base ? fs::path(base) : fs::temp_directory_path()) / "sprite-art-config";
    fs::create_directories(root);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the art reads it. An existing file from an earlier run is overwritten.
    std::ofstream(root / "CustomerConfig.json") << R"({"CustomerSpriteDatas": [{"ColorType": 3, "StateSpriteDatas": [
        {"Key": 2, "Value": {"FacingDirectionDatas": [{"FacingDirection": 1, "Sprite": "YellowRiderRight"}]}}]}],
        "CustomerSpeed": 5})";
    Engine::Resources::SetRoot(root);  // no car materials here either: the built-in colours stand in
    Engine::ImageRegistry registry;
    Art::RegisterAll(registry);
    // The root is shared by the whole process, so it is moved off the test directory before the
    // assertions, where a fatal failure would leave the function early.
    Engine::Resources::SetRoot({});

    const auto custom = registry.Find("YellowRiderRight");
    ASSERT_NE(custom, nullptr);
    // Compares the handles and not the pixels: the config's name and the default name must lead to
    // one and the same picture.
    EXPECT_EQ(custom, registry.Find("Customer_Yellow_SittingOnCar_Right"));
    // The default names stay complete even for what the file leaves out.
    EXPECT_NE(registry.Find("Customer_Cyan_Waiting_Backward"), nullptr);
}
