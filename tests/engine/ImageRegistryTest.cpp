#include "engine/Render/DrawList2D.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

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
    const auto fixed = Square(2);
    registry.Set("bg", fixed);
    EXPECT_EQ(registry.Find("bg"), fixed);

    registry.SetMaker("bg", [] { return Square(16); });
    EXPECT_EQ(registry.Find("bg")->Width, 16) << "a new maker replaces a picture already drawn";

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
