// Rectangles, the canvas's window scaling and the aspect fitter.
#include "UiFixture.h"

#include "engine/Ui/AspectFitter.h"

using Engine::AspectFitter;
using Engine::Rect;
using Engine::RectTransform;
using Engine::Vector2;

namespace {

// Places rectangles on the fixture's canvas by anchors, pivot, position and size, then compares
// the resulting window pixels, or canvas units, with values worked out by hand. Most of the tests
// also resize the window from portrait to landscape, so they check what is kept across a change of
// scale and canvas width. ExpectRect compares the four numbers of a rectangle and labels a failure
// with the case's name. The aspect fitter is tested on a parent of fixed size and on the canvas
// itself.
void ExpectRect(const Rect& actual, const Rect& expected, const char* what) {
    constexpr float kTolerance = 0.01f;
    EXPECT_NEAR(actual.X, expected.X, kTolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, kTolerance) << what;
    EXPECT_NEAR(actual.Width, expected.Width, kTolerance) << what;
    EXPECT_NEAR(actual.Height, expected.Height, kTolerance) << what;
}

// Anchors and Pivot are fractions of the parent and of the rectangle itself; AnchoredPosition and
// SizeDelta are canvas units; Portrait and Wide are window pixels from the bottom-left corner.
struct RectCase {
    const char* Name;
    Vector2 AnchorMin, AnchorMax, Pivot, AnchoredPosition, SizeDelta;
    bool ChildOfBottomBar;  // laid out inside the "bottom bar" case's rectangle
    Rect Portrait;          // at 540 x 960 (scale 0.5, canvas 1080 x 1920)
    Rect Wide;              // at 1920 x 1080 (scale 0.5625, canvas 3413.3 x 1920)
};

// The placement test picks rows 1, 2 and 4 by index, so new rows belong at the end. The bottom bar
// traced in portrait: 1080 - 80 = 1000 units wide, so 500 pixels, centred at x = 20, and raised 40
// units, so y = 20. In landscape the same margins give (3413.3 - 80) * 0.5625 = 1875 pixels.
const RectCase kCases[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {200.f, 100.f}, false,
     {220.f, 455.f, 100.f, 50.f}, {903.75f, 511.875f, 112.5f, 56.25f}},
    {"top-right corner", {1.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}, {-20.f, -30.f}, {300.f, 120.f}, false,
     {380.f, 885.f, 150.f, 60.f}, {1740.f, 995.625f, 168.75f, 67.5f}},
    {"bottom bar", {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 40.f}, {-80.f, 200.f}, false,
     {20.f, 20.f, 500.f, 100.f}, {22.5f, 22.5f, 1875.f, 112.5f}},
    {"stretched with margins", {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {-100.f, -200.f}, false,
     {25.f, 50.f, 490.f, 860.f}, {28.125f, 56.25f, 1863.75f, 967.5f}},
    {"right end of the bottom bar", {1.f, 0.5f}, {1.f, 0.5f}, {1.f, 0.5f}, {-10.f, 0.f}, {100.f, 100.f}, true,
     {465.f, 45.f, 50.f, 50.f}, {1835.625f, 50.625f, 56.25f, 56.25f}},
};

class LayoutTest : public UiTest::UiFixture {
protected:
    // bar is read only when the case is a child of the bottom bar, so null is fine while the bar
    // itself is being made.
    RectTransform& Make(const RectCase& c, RectTransform* bar) {
        Engine::Transform& parent = c.ChildOfBottomBar ? bar->GetTransform() : Root();
        RectTransform& r = *Engine::UiFactory::CreateRect(parent, c.Name);
        r.SetAnchors(c.AnchorMin, c.AnchorMax);
        r.SetPivot(c.Pivot);
        r.SetAnchoredPosition(c.AnchoredPosition);
        r.SetSizeDelta(c.SizeDelta);
        return r;
    }
};

TEST_F(LayoutTest, AnchorsAndSizeDeltaPlaceRectanglesAtBothWindowShapes) {
    // The bar is made first because the last case needs it as its parent. The loop then recognises
    // its row by address and reuses it instead of making a second one, which keeps rects in step
    // with kCases.
    RectTransform& bar = Make(kCases[2], nullptr);
    std::vector<RectTransform*> rects;
    for (const RectCase& c : kCases) rects.push_back(&c == &kCases[2] ? &bar : &Make(c, &bar));

    for (size_t i = 0; i < rects.size(); ++i) ExpectRect(rects[i]->ScreenRect(), kCases[i].Portrait, kCases[i].Name);
    // The window turns landscape. The Transforms follow at once: they carry the pivot in window pixels,
    // which world-space moves (coin flights to the gold counter) read without asking the layout.
    ui.SetScreenSize(1920.f, 1080.f);
    // Read before any ScreenRect call at the new size, so that nothing else can have refreshed the
    // Transform. This case has its pivot at (1, 1), so the position is the top-right corner: 1740
    // + 168.75 = 1908.75 across.
    const Engine::Vector3 corner = rects[1]->GetTransform().Position();
    EXPECT_NEAR(corner.x, kCases[1].Wide.X + kCases[1].Wide.Width, 0.01f);
    EXPECT_NEAR(corner.y, kCases[1].Wide.Y + kCases[1].Wide.Height, 0.01f);
    // The pivot here is (1, 0.5), so x is the right edge, 1835.625 + 56.25 = 1891.875. The child
    // hangs from the bar, which shows that the resize reaches below the canvas's direct children.
    const Engine::Vector3 nested = rects[4]->GetTransform().Position();
    EXPECT_NEAR(nested.x, kCases[4].Wide.X + kCases[4].Wide.Width, 0.01f);
    for (size_t i = 0; i < rects.size(); ++i) ExpectRect(rects[i]->ScreenRect(), kCases[i].Wide, kCases[i].Name);
}

// The ratios of window to reference size are 1.7778 for width and 0.5625 for height. Halfway, the
// expected scale is 1, their geometric mean; a plain average would give about 1.17.
TEST_F(LayoutTest, MatchWidthOrHeightBlendsTheTwoRatios) {
    canvas->Mode = Engine::Canvas::ScaleMode::MatchWidthOrHeight;
    const struct {
        float Match;
        float Scale;
    } cases[] = {{0.f, 1920.f / 1080.f}, {1.f, 1080.f / 1920.f}, {0.5f, 1.f}};
    for (const auto& c : cases) {
        canvas->Match = c.Match;
        ui.SetScreenSize(1920.f, 1080.f);
        // Match is a plain field, so the canvas is told to apply the screen again before the new
        // factor is read.
        canvas->ApplyScreen();
        EXPECT_NEAR(canvas->ScaleFactor(), c.Scale, 1e-4f) << "match " << c.Match;
    }
}

TEST_F(LayoutTest, OutsideMovesOfTheTransformBecomeTheAnchoredPositionAndSurviveAResize) {
    RectTransform& r = *Engine::UiFactory::CreateRect(Root(), "badge", {100.f, 100.f});
    r.SetAnchors({1.f, 1.f}, {1.f, 1.f});
    r.SetAnchoredPosition({-100.f, -100.f});
    // A tween moves the object through its Transform, 50 units left.
    Engine::Transform& t = r.GetTransform();
    // Writes the Transform directly, behind the RectTransform's back. The anchored position must
    // take up the move, -100 - 50 = -150, or the next layout would put the badge back.
    t.SetLocalPosition(t.LocalPosition() + Engine::Vector3{-50.f, 0.f, 0.f});
    EXPECT_EQ(r.AnchoredPosition(), Vector2(-150.f, -100.f));
    // The canvas widens from 1080 to about 3413 units, so its corner moves away from the centre.
    // The offset from the anchor has to survive this, not the local position.
    ui.SetScreenSize(1920.f, 1080.f);
    ui.Layout();
    EXPECT_EQ(r.AnchoredPosition(), Vector2(-150.f, -100.f));
    // Still 150 and 100 canvas units in from the top-right corner of the wider canvas.
    const Rect s = r.ScreenRect();
    const float scale = canvas->ScaleFactor();
    // The badge's centre is its pivot, so half the size is added before comparing: 1920 - 150 *
    // 0.5625 = 1835.625, and 1080 - 100 * 0.5625 = 1023.75 for y.
    EXPECT_NEAR(s.X + 0.5f * s.Width, 1920.f - 150.f * scale, 0.01f);
    EXPECT_NEAR(s.Y + 0.5f * s.Height, 1080.f - 100.f * scale, 0.01f);
}

// SizeDelta is the size minus the span between the anchors. The anchors span the full 1080 units
// across and half of 1920, so 960, upwards; sizes of 600 and 300 therefore need deltas of -480 and
// -660.
TEST_F(LayoutTest, SizeWithCurrentAnchorsKeepsStretchedAnchors) {
    RectTransform& r = *Engine::UiFactory::CreateRect(Root(), "panel");
    r.SetAnchors({0.f, 0.25f}, {1.f, 0.75f});
    r.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 600.f);
    r.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 300.f);
    EXPECT_EQ(r.Size(), Vector2(600.f, 300.f));
    EXPECT_EQ(r.SizeDelta(), Vector2(600.f - 1080.f, 300.f - 960.f));
    EXPECT_EQ(r.AnchorMin(), Vector2(0.f, 0.25f));
}

// Ratio is width divided by height. Parent and Expected are sizes in canvas units.
struct FitCase {
    AspectFitter::AspectMode Mode;
    AspectFitter::ActiveCondition Condition;
    float Ratio;
    Vector2 Parent;
    Vector2 Expected;
};

class AspectFitterTest : public UiTest::UiFixture, public ::testing::WithParamInterface<FitCase> {};

// The child starts at 10 x 20 because the two modes where one side controls the other work from
// its own size. It also starts off centre, so that the modes which fit it to the parent can be
// seen to reset its position.
TEST_P(AspectFitterTest, FitsTheRectangleToTheRatioInsideItsParent) {
    const FitCase& c = GetParam();
    RectTransform& parent = *Engine::UiFactory::CreateRect(Root(), "parent", c.Parent);
    RectTransform& child = *Engine::UiFactory::CreateRect(parent.GetTransform(), "fitted", {10.f, 20.f});
    child.SetAnchoredPosition({33.f, 44.f});
    AspectFitter& fitter = *child.GetGameObject().AddComponent<AspectFitter>();
    fitter.SetActiveCondition(c.Condition);
    fitter.SetAspectRatio(c.Ratio);
    fitter.SetAspectMode(c.Mode);  // refits at once
    EXPECT_NEAR(child.Size().x, c.Expected.x, 1e-3f);
    EXPECT_NEAR(child.Size().y, c.Expected.y, 1e-3f);
    if (c.Mode == AspectFitter::AspectMode::FitInParent || c.Mode == AspectFitter::AspectMode::EnvelopeParent) {
        EXPECT_EQ(child.AnchoredPosition(), Vector2(0.f, 0.f));
    }
}

using Mode = AspectFitter::AspectMode;
using Condition = AspectFitter::ActiveCondition;
// At ratio 0.5 in a square parent, fitting keeps the height and halves the width, while enveloping
// keeps the width and lets the height run over to 2000. SmallerRatio mirrors LargerRatio: a parent
// at 0.8 is wider than 0.5, so the child takes 0.8 and fills it. With width in control, 10 / 2 =
// 5; with height in control, 20 * 2 = 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, AspectFitterTest,
    ::testing::Values(FitCase{Mode::FitInParent, Condition::Always, 0.5f, {1000.f, 1000.f}, {500.f, 1000.f}},
                      FitCase{Mode::EnvelopeParent, Condition::Always, 0.5f, {1000.f, 1000.f}, {1000.f, 2000.f}},
                      FitCase{Mode::FitInParent, Condition::Always, 2.f, {1000.f, 1000.f}, {1000.f, 500.f}},
                      // The parent (0.4) is narrower than 0.5: LargerRatio takes the parent's ratio and fills it.
                      FitCase{Mode::FitInParent, Condition::LargerRatio, 0.5f, {400.f, 1000.f}, {400.f, 1000.f}},
                      // ... but a wider parent still gets the 0.5 column.
                      FitCase{Mode::FitInParent, Condition::LargerRatio, 0.5f, {800.f, 1000.f}, {500.f, 1000.f}},
                      FitCase{Mode::FitInParent, Condition::SmallerRatio, 0.5f, {800.f, 1000.f}, {800.f, 1000.f}},
                      FitCase{Mode::WidthControlsHeight, Condition::Always, 2.f, {1000.f, 1000.f}, {10.f, 5.f}},
                      FitCase{Mode::HeightControlsWidth, Condition::Always, 2.f, {1000.f, 1000.f}, {40.f, 20.f}}));

// In landscape the height is the limit: 1080 pixels high, 1080 * 9 / 16 = 607.5 wide, leaving
// 656.25 on either side.
TEST_F(LayoutTest, AFittedContainerFollowsItsParentWhenTheWindowChanges) {
    RectTransform& container = *Engine::UiFactory::CreateRect(Root(), "ScreenContainer");
    AspectFitter& fitter = *container.GetGameObject().AddComponent<AspectFitter>();
    fitter.SetAspectRatio(9.f / 16.f);
    fitter.SetAspectMode(AspectFitter::AspectMode::FitInParent);
    ui.SetScreenSize(1920.f, 1080.f);
    ui.Layout();
    const Rect s = container.ScreenRect();
    EXPECT_NEAR(s.Height, 1080.f, 0.01f);
    EXPECT_NEAR(s.Width, 1080.f * 9.f / 16.f, 0.01f);
    EXPECT_NEAR(s.X, 0.5f * (1920.f - s.Width), 0.01f);
}

}  // namespace
