// What images put into the frame's draw list: fills, aspect, the button look, group alpha, tints.
#include "UiFixture.h"

#include "engine/Ui/Button.h"
#include "engine/Ui/CanvasGroup.h"
#include "engine/Ui/UiImage.h"

#include <algorithm>
#include <memory>

using Engine::DrawQuad;
using Engine::Rect;
using Engine::UiImage;
using Engine::Vector4;

namespace {

// Each test places one image on the fixture's canvas, changes its fields, renders a frame and
// checks the quads that carry the image's sprite name. Make supplies the image at a known pixel
// rectangle, and QuadsOf does the rendering, so fields must be set before it is called and it must
// be called again to see later changes. Expected rectangles are in window pixels with y growing
// upwards, at half a pixel per canvas unit. The picture registry is shared by the whole process,
// so a test that adds a picture also clears it.
class ImageTest : public UiTest::UiFixture {
protected:
    // 200 x 100 canvas units in the middle of the 540 x 960 window: {220, 455, 100, 50} in pixels.
    UiImage& Make() {
        // The three colour channels differ on purpose: the disabled-button test can then tell a
        // grey quad from a tinted one.
        UiImage& image = *Engine::UiFactory::CreateImage(Root(), "image", {1.f, 0.5f, 0.25f, 1.f}, {200.f, 100.f});
        image.Sprite = "icon";
        return image;
    }
    // Returns copies in draw-list order. Draw clears and refills a single list, so a reference
    // into it would change at the next frame, and the button test relies on the order to tell band
    // from face.
    std::vector<DrawQuad> QuadsOf(const std::string& imageName) {
        std::vector<DrawQuad> out;
        for (const DrawQuad& q : Draw())
            if (q.Image == imageName) out.push_back(q);
        return out;
    }
};

// Uv holds the low corner and then the high corner (u0, v0, u1, v1), with v growing upwards like
// the screen rectangle.
struct FillCase {
    UiImage::FillMethod Method;
    UiImage::Origin Origin;
    float Amount;
    Rect Screen;
    Vector4 Uv;
};

class LinearFillTest : public ImageTest, public ::testing::WithParamInterface<FillCase> {};

// Screen and Uv must be cut by the same share, or the picture would squash instead of being
// revealed. Right at 0.25 keeps 100 * 0.25 = 25 pixels, starting at 220 + 75 = 295, with u running
// from 0.75 to 1.
TEST_P(LinearFillTest, FillAmountCutsTheQuadAndItsUvFromTheOrigin) {
    const FillCase& c = GetParam();
    UiImage& image = Make();
    image.ImageType = UiImage::Type::Filled;
    image.Method = c.Method;
    image.FillOrigin = c.Origin;
    image.SetFillAmount(c.Amount);
    const std::vector<DrawQuad> quads = QuadsOf("icon");
    // A fatal check, because the lines below index quads[0].
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].Screen.X, c.Screen.X);
    EXPECT_FLOAT_EQ(quads[0].Screen.Y, c.Screen.Y);
    EXPECT_FLOAT_EQ(quads[0].Screen.Width, c.Screen.Width);
    EXPECT_FLOAT_EQ(quads[0].Screen.Height, c.Screen.Height);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(quads[0].Uv[i], c.Uv[i], 1e-6f) << "uv " << i;
}

using Method = UiImage::FillMethod;
using Origin = UiImage::Origin;
// Top at 0.4 keeps 50 * 0.4 = 20 pixels, starting at 455 + 30 = 485, with v from 0.6 to 1. The
// last row checks that a full amount leaves the whole rectangle and the whole picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinearFillTest,
    ::testing::Values(FillCase{Method::Horizontal, Origin::Left, 0.25f, {220.f, 455.f, 25.f, 50.f}, {0.f, 0.f, 0.25f, 1.f}},
                      FillCase{Method::Horizontal, Origin::Right, 0.25f, {295.f, 455.f, 25.f, 50.f}, {0.75f, 0.f, 1.f, 1.f}},
                      FillCase{Method::Vertical, Origin::Bottom, 0.4f, {220.f, 455.f, 100.f, 20.f}, {0.f, 0.f, 1.f, 0.4f}},
                      FillCase{Method::Vertical, Origin::Top, 0.4f, {220.f, 485.f, 100.f, 20.f}, {0.f, 0.6f, 1.f, 1.f}},
                      FillCase{Method::Horizontal, Origin::Left, 1.f, {220.f, 455.f, 100.f, 50.f}, {0.f, 0.f, 1.f, 1.f}}));

// An amount of zero must leave no quad at all, not one of zero width or height.
TEST_F(ImageTest, EmptyFillDrawsNothing) {
    UiImage& image = Make();
    image.ImageType = UiImage::Type::Filled;
    image.SetFillAmount(0.f);
    EXPECT_TRUE(QuadsOf("icon").empty());
}

struct RadialCase {
    Origin From;
    bool Clockwise;
    float Amount;
    Rect Quadrant;  // where every strip must lie, pixels
};

class RadialFillTest : public ImageTest, public ::testing::WithParamInterface<RadialCase> {};

// The fill arrives as a number of strips, so no single quad can be compared. Their summed area
// shows how much is filled and the bounds show where: area alone would accept the wrong side,
// bounds alone would accept too little.
TEST_P(RadialFillTest, ARadialFillCoversItsShareOfTheRectangleOnTheRightSide) {
    const RadialCase& c = GetParam();
    UiImage& image = Make();
    image.ImageType = UiImage::Type::Filled;
    image.Method = Method::Radial360;
    image.FillOrigin = c.From;
    image.FillClockwise = c.Clockwise;
    image.SetFillAmount(c.Amount);
    float area = 0.f;
    for (const DrawQuad& q : QuadsOf("icon")) {
        area += q.Screen.Width * q.Screen.Height;
        EXPECT_GE(q.Screen.X, c.Quadrant.X - 0.01f);
        EXPECT_LE(q.Screen.X + q.Screen.Width, c.Quadrant.X + c.Quadrant.Width + 0.01f);
        EXPECT_GE(q.Screen.Y, c.Quadrant.Y - 0.01f);
        EXPECT_LE(q.Screen.Y + q.Screen.Height, c.Quadrant.Y + c.Quadrant.Height + 0.01f);
    }
    // Quarter turns from an edge's middle end at the next edge's middle: whole quadrants, at any aspect.
    EXPECT_NEAR(area, 100.f * 50.f * c.Amount, 100.f * 50.f * 0.01f);
}

// Right, clockwise, 0.5 sweeps from the right edge's middle down through the bottom to the left
// edge's middle, which is the lower 25 pixels. At 0.75 the bounds are the whole rectangle, so
// there the area check does the work: 5000 * 0.75 = 3750, give or take 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, RadialFillTest,
    ::testing::Values(RadialCase{Origin::Top, true, 0.25f, {270.f, 480.f, 50.f, 25.f}},    // top right
                      RadialCase{Origin::Top, false, 0.25f, {220.f, 480.f, 50.f, 25.f}},   // top left
                      RadialCase{Origin::Bottom, true, 0.25f, {220.f, 455.f, 50.f, 25.f}},  // bottom left
                      RadialCase{Origin::Right, true, 0.5f, {220.f, 455.f, 100.f, 25.f}},   // lower half
                      RadialCase{Origin::Left, true, 0.75f, {220.f, 455.f, 100.f, 50.f}}));

TEST_F(ImageTest, PreserveAspectFitsThePictureByThePivot) {
    auto picture = std::make_shared<Engine::Image>();
    picture->Width = 64;
    picture->Height = 64;
    picture->Rgba.assign(64 * 64 * 4, 255);
    // The picture's width and height give the aspect to preserve, so it must be registered before
    // the frame is drawn.
    Engine::ImageRegistry::Shared().Set("icon", picture);
    UiImage& image = Make();
    image.PreserveAspect = true;
    image.GetRectTransform()->SetPivot({0.f, 0.5f});
    const std::vector<DrawQuad> quads = QuadsOf("icon");
    // Cleared before the first ASSERT, which would leave the test on failure and keep the picture
    // registered for later tests. The quads are copies and stay valid.
    Engine::ImageRegistry::Shared().Set("icon", nullptr);
    ASSERT_EQ(quads.size(), 1u);
    // A square picture in a 100 x 50 pixel rectangle: 50 x 50, kept at the left (the pivot's side).
    const Rect r = image.GetRectTransform()->ScreenRect();
    // The smaller of the two scales wins: 50 / 64 against 100 / 64, so the side is 64 * 50 / 64 =
    // 50.
    EXPECT_FLOAT_EQ(quads[0].Screen.Width, 50.f);
    EXPECT_FLOAT_EQ(quads[0].Screen.Height, 50.f);
    EXPECT_FLOAT_EQ(quads[0].Screen.X, r.X);
}

TEST_F(ImageTest, AChunkyButtonIsARoundedFaceOnADarkerBottomBand) {
    UiImage& image = Make();
    image.CornerRadius = 30.f;  // canvas units: 15 pixels at this window
    image.BottomEdge = 12.f;    // 6 pixels
    const std::vector<DrawQuad> quads = QuadsOf("icon");
    // The band comes first in the list and the face second, over it. The band keeps the full 50
    // pixels of height, while the face starts 6 higher, at 461, and is 44 high.
    ASSERT_EQ(quads.size(), 2u);
    const DrawQuad& band = quads[0];
    const DrawQuad& face = quads[1];
    EXPECT_FLOAT_EQ(band.Screen.Y, 455.f);
    EXPECT_FLOAT_EQ(band.Screen.Height, 50.f);
    EXPECT_FLOAT_EQ(face.Screen.Y, 461.f);
    EXPECT_FLOAT_EQ(face.Screen.Height, 44.f);
    EXPECT_FLOAT_EQ(face.CornerRadius, 15.f);
    EXPECT_LT(band.Color.x, face.Color.x);
    EXPECT_FLOAT_EQ(band.Color.w, face.Color.w);
}

TEST_F(ImageTest, GroupAlphaMultipliesAndADisabledButtonTurnsGrey) {
    UiImage& image = Make();
    Engine::CanvasGroup& outer = *canvas->GetGameObject().AddComponent<Engine::CanvasGroup>();
    outer.Alpha = 0.5f;
    Engine::CanvasGroup& inner = *image.GetGameObject().AddComponent<Engine::CanvasGroup>();
    inner.Alpha = 0.5f;
    Engine::Button& button = *image.GetGameObject().AddComponent<Engine::Button>();
    std::vector<DrawQuad> quads = QuadsOf("icon");
    ASSERT_EQ(quads.size(), 1u);
    // Both groups count, the one on the canvas and the one on the image's own object: 1 * 0.5 *
    // 0.5 = 0.25.
    EXPECT_FLOAT_EQ(quads[0].Color.w, 0.25f);
    // Shows that the enabled button still draws in colour, so the equal channels below come from
    // disabling it.
    EXPECT_NE(quads[0].Color.x, quads[0].Color.z);

    button.SetInteractable(false);
    quads = QuadsOf("icon");
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].Color.x, quads[0].Color.y);
    EXPECT_FLOAT_EQ(quads[0].Color.y, quads[0].Color.z);
    // The image's own colour is untouched: enabling the button restores the look.
    EXPECT_EQ(image.Color, Vector4(1.f, 0.5f, 0.25f, 1.f));
}

}  // namespace
