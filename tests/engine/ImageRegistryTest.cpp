/*
 * Checks a registry that keeps pictures by name and puts off drawing one until it is looked up.
 * Makers are registered under a name, a look-up runs the maker and keeps its result, and counters
 * captured by the makers show how often drawing took place. Later cases add names that stand for
 * other names, makers that return nothing or throw, and drawing ahead on worker threads, which has
 * to give the same answers as drawing on demand.
 */
#include "engine/Render/DrawList2D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Four bytes a pixel, so Square(4) fills 4 * 4 * 4 = 64 bytes. Each call allocates a new image,
// which is why equal pointers in the tests prove that nothing was drawn a second time.
std::shared_ptr<Engine::Image> Square(int size) {
    auto image = std::make_shared<Engine::Image>();
    image->Width = image->Height = size;
    image->Rgba.assign(static_cast<std::size_t>(size * size * 4), 200);
    return image;
}

}  // namespace

TEST(ImageRegistryTest, APictureIsDrawnAtItsFirstLookUpAndOnlyThen) {
    Engine::ImageRegistry registry;
    int made = 0;
    registry.SetMaker("icon", [&made] {
        ++made;
        return Square(4);
    });
    EXPECT_TRUE(registry.Has("icon"));
    EXPECT_TRUE(registry.All().empty());
    EXPECT_EQ(made, 0) << "registering or asking whether it is there draws nothing";

    const auto first = registry.Find("icon");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width, 4);
    EXPECT_EQ(registry.Find("icon"), first) << "the same picture, not a second drawing";
    EXPECT_EQ(made, 1);
    EXPECT_EQ(registry.All().size(), 1u);
}

TEST(ImageRegistryTest, SetAndSetMakerReplaceEachOther) {
    Engine::ImageRegistry registry;
    registry.SetMaker("bg", [] { return Square(8); });
    // Kept in a local so that Find can be compared with this very object; an equal-looking copy
    // would not pass.
    const auto fixed = Square(2);
    registry.Set("bg", fixed);
    EXPECT_EQ(registry.Find("bg"), fixed);

    registry.SetMaker("bg", [] { return Square(16); });
    EXPECT_EQ(registry.Find("bg")->Width, 16) << "a new maker replaces a picture already drawn";

    // Setting null takes the name out: from here on it answers like "nothing", which was never
    // registered.
    registry.Set("bg", nullptr);
    EXPECT_FALSE(registry.Has("bg"));
    EXPECT_EQ(registry.Find("bg"), nullptr);
    EXPECT_FALSE(registry.Has("nothing"));
    EXPECT_EQ(registry.Find("nothing"), nullptr);
}

// An alias looks the picture it stands for up from inside its own maker; a maker that draws nothing is
// not asked again at every frame.
TEST(ImageRegistryTest, AMakerMayLookUpAnotherPictureAndAFailedOneRunsOnce) {
    Engine::ImageRegistry registry;
    registry.SetMaker("standard", [] { return Square(3); });
    // Find is entered again here while the outer Find("alias") is still running, so the registry
    // must not hold a plain lock across the call of a maker.
    registry.SetMaker("alias", [&registry] { return registry.Find("standard"); });
    for (int i = 0; i < 40; ++i) registry.SetMaker("filler_" + std::to_string(i), [] { return Square(1); });
    const auto alias = registry.Find("alias");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias, registry.Find("standard"));

    int tries = 0;
    registry.SetMaker("broken", [&tries] {
        ++tries;
        return std::shared_ptr<Engine::Image>();
    });
    EXPECT_EQ(registry.Find("broken"), nullptr);
    EXPECT_EQ(registry.Find("broken"), nullptr);
    EXPECT_EQ(tries, 1);
    EXPECT_FALSE(registry.Has("broken"));
    EXPECT_EQ(registry.Names().size(), 42u) << "standard, alias and the fillers; not the broken one";
}

// Prepared pictures are drawn on workers, once: an alias is followed to its picture, a picture already
// drawn is left alone, a look-up waits for one still being drawn, and a maker's error comes out at
// the look-up, as it would have had the picture been drawn there.
TEST(ImageRegistryTest, PreparedPicturesAreDrawnOnceAheadAndFoundAsIfDrawnOnDemand) {
    Engine::ImageRegistry registry;
    // Atomic because makers add to it on worker threads while the test thread reads it.
    std::atomic<int> made{0};
    for (int i = 0; i < 6; ++i)
        registry.SetMaker("p" + std::to_string(i), [&made, i] {
            ++made;
            return Square(i + 1);
        });
    registry.SetAlias("named", "p5");
    registry.SetMaker("thrown", []() -> std::shared_ptr<Engine::Image> { throw std::runtime_error("no paint"); });
    const auto early = registry.Find("p0");
    EXPECT_EQ(made.load(), 1);

    // p0 accounts for the one drawing so far. p1 to p4 add four, the repeated p1 adds none, and
    // "named" brings in p5, which makes six. "missing" has no maker and must not upset the rest.
    registry.Prepare({"p0", "p1", "p2", "p3", "p4", "named", "thrown", "missing", "p1"});
    EXPECT_TRUE(registry.Has("p3"));
    EXPECT_TRUE(registry.Has("named"));
    EXPECT_EQ(registry.Find("p4")->Width, 5) << "a look-up waits for the worker";
    registry.FinishPrepared();
    EXPECT_EQ(made.load(), 6) << "every picture once: p0 was drawn already, the alias is p5";
    EXPECT_EQ(registry.Find("p0"), early);
    EXPECT_EQ(registry.Find("named"), registry.Find("p5"));
    EXPECT_EQ(registry.Find("p5")->Width, 6);
    EXPECT_THROW(registry.Find("thrown"), std::runtime_error);
    EXPECT_EQ(registry.Find("missing"), nullptr);

    registry.Prepare({"p2"});
    EXPECT_EQ(made.load(), 6) << "a prepared picture is not drawn again";
    registry.SetMaker("p2", [] { return Square(9); });
    EXPECT_EQ(registry.Find("p2")->Width, 9) << "a new maker replaces a prepared picture";
}
