// Screenshots of the GL renderer under the offscreen video driver: what the world, the sprites, the
// effects and the screen quads look like where the camera and the pointer say they are.
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Platform/Window.h"
#include "engine/Render/Camera.h"
#include "engine/Render/GLRenderer.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Screenshot.h"
#include "engine/Render/SpriteRenderer.h"
#include "support/HeadlessWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stb/stb_image.h>  // decoder in engine/Render/PngDecode.cpp

#include <cmath>
#include <string>

namespace {

using namespace Engine;

// Each test colour keeps its own pattern when scaled to its brightest channel: red becomes about
// (1, 0.17, 0.17), yellow (1, 0.89, 0.11), magenta (1, 0.11, 0.94). LooksLike compares these
// scaled values, so a new colour must differ from the others by more than its tolerance after
// scaling, not just in brightness.
const Vector4 Red{0.9f, 0.15f, 0.15f, 1.f};
const Vector4 Green{0.15f, 0.8f, 0.2f, 1.f};
const Vector4 Blue{0.15f, 0.3f, 0.95f, 1.f};
const Vector4 Yellow{0.95f, 0.85f, 0.1f, 1.f};
const Vector4 Magenta{0.9f, 0.1f, 0.85f, 1.f};

// Row 0 is the bottom of the picture, matching the screen coordinates used throughout these tests.
// Coordinates outside the image are moved to the nearest edge pixel, so the image must have at
// least one pixel.
Vector4 Pixel(const Image& img, int x, int y) {
    x = std::clamp(x, 0, img.Width - 1);
    y = std::clamp(y, 0, img.Height - 1);
    // Four bytes per pixel, rows packed without padding: in a 540 wide image, pixel (2, 1) starts
    // at byte (1 * 540 + 2) * 4 = 2168.
    const std::uint8_t* p = &img.Rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.Width) + static_cast<size_t>(x)) * 4u];
    return Vector4{p[0], p[1], p[2], p[3]} / 255.f;
}
// Takes a projected point as it comes from the camera; its depth in z is ignored. Rounding down
// picks the pixel that contains the point: 101.9 lies in pixel 101.
Vector4 Pixel(const Image& img, const Vector3& screen) {
    return Pixel(img, static_cast<int>(std::floor(screen.x)), static_cast<int>(std::floor(screen.y)));
}

// Same hue as `color`, whatever the light did to its brightness: both, scaled to their brightest
// channel, agree within `tolerance`.
bool LooksLike(const Vector4& pixel, const Vector4& color, float tolerance = 0.15f) {
    const Vector3 p{pixel}, c{color};
    // The expected colour must not be black, since its brightest channel is a divisor below. A
    // half-lit red of (0.45, 0.075, 0.075) scales to the same values as Red and matches; grey
    // scales to (1, 1, 1) and misses Red by 0.83 in green and blue.
    const float pm = std::max({p.x, p.y, p.z}), cm = std::max({c.x, c.y, c.z});
    // Near black, small rounding steps become large hue changes and pure black would divide by
    // zero, so dark pixels match nothing.
    if (pm < 0.15f) return false;
    const Vector3 d = glm::abs(p / pm - c / cm);
    return std::max({d.x, d.y, d.z}) <= tolerance;
}

std::string Describe(const Vector4& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// Every call makes a new material, so two meshes share one only when the caller hands the same
// pointer to both, as the draw call test does.
std::shared_ptr<Material> Matte(const Vector4& color) {
    auto m = std::make_shared<Material>();
    m->Color = color;
    m->Gloss = 0.f;  // no highlight: the pixel keeps the material's hue
    return m;
}

// The list must hold w * h colours, left to right and bottom row first, with channels from 0 to 1.
// Rounding keeps each byte nearest to its colour: 0.85 * 255 = 216.75 is stored as 217.
std::shared_ptr<Image> MakeImage(int w, int h, const std::vector<Vector4>& pixelsBottomUp) {
    auto img = std::make_shared<Image>();
    img->Width = w;
    img->Height = h;
    for (const Vector4& c : pixelsBottomUp)
        for (int k = 0; k < 4; ++k) img->Rgba.push_back(static_cast<std::uint8_t>(std::lround(c[k] * 255.f)));
    return img;
}

// A board: grey ground, a camera looking down on it at 60 degrees like the game's, and helpers to
// place coloured things on it.
struct Board {
    // Owns the objects of the board; Cam and the pointers returned by the Add helpers point into
    // this world and must not outlive it.
    TestSupport::HeadlessWorld Headless;
    Camera* Cam = nullptr;

    Board() {
        GameObject* camera = Headless.World().CreateGameObject("Camera");
        camera->SetTag("MainCamera");
        Cam = camera->AddComponent<Camera>();
        // From 12 up, a 60 degree pitch meets the ground 12 / tan(60) = 6.93 further on, at z =
        // -0.07. The middle of the view is therefore almost exactly the origin, around which the
        // tests place their things.
        camera->GetTransform().SetPosition({0.f, 12.f, -7.f});
        camera->GetTransform().SetEulerAngles({60.f, 0.f, 0.f});
        // At 0.1 the background stays under the 0.15 floor in LooksLike, so empty screen is never
        // taken for a coloured object.
        Cam->BackgroundColor = {0.1f, 0.1f, 0.1f, 1.f};
        // Centred at -0.05 and 0.1 thick, the slab has its top at y = 0, so a thing of height h
        // rests on it when placed at h / 2. Neutral grey matches none of the test colours.
        MeshRenderer* ground = AddMesh({0.f, -0.05f, 0.f}, {0.55f, 0.55f, 0.55f, 1.f}, {40.f, 0.1f, 40.f});
        ground->CastShadow = false;
    }
    World& W() { return Headless.World(); }
    // The size goes into the renderer's MeshScale and the transform's scale is left alone; `at` is
    // the centre of the box, not its foot.
    MeshRenderer* AddMesh(const Vector3& at, const Vector4& color, const Vector3& size, const char* mesh = "Box") {
        GameObject* o = W().CreateGameObject(mesh);
        o->GetTransform().SetPosition(at);
        auto* r = o->AddComponent<MeshRenderer>();
        r->Mesh = mesh;
        r->SharedMaterial = Matte(color);
        r->MeshScale = size;
        return r;
    }
    // A sprite facing the camera.
    SpriteRenderer* AddSprite(const Vector3& at, const std::string& sprite, const Vector4& color, int order = 0) {
        GameObject* o = W().CreateGameObject("Sprite");
        o->GetTransform().SetPosition(at);
        // The camera's rotation is copied once. A test that turns the camera afterwards would
        // leave its sprites at the old angle.
        o->GetTransform().SetRotation(Cam->GetTransform().Rotation());
        auto* s = o->AddComponent<SpriteRenderer>();
        s->Sprite = sprite;
        s->Color = color;
        s->SortingOrder = order;
        // The sprite test derives its probe offsets from this size; change both together.
        s->Size = {1.5f, 1.5f};
        return s;
    }
};

// Opens the window and the renderer, or leaves the test (skipped, or failed with the reason).
#define OPEN_OR_LEAVE(...)                          \
    Open(__VA_ARGS__);                               \
    if (IsSkipped() || HasFatalFailure()) return

// Opening is left to each test because size and API differ. A skip or fatal failure inside Open
// returns only from Open, so the test itself must leave as well, which is what OPEN_OR_LEAVE does;
// going on would use a null window or renderer.
class RenderTest : public ::testing::Test {
protected:
    // Skips only when this machine cannot make a GL context at all.
    void Open(int width = 540, int height = 960, GraphicsApi api = GraphicsApi::Auto) {
        std::string error;
        WindowSettings s;
        s.Width = width;
        s.Height = height;
        s.Hidden = true;
        s.MaxFps = 0;
        s.Api = api;
        _window = Window::Create(s, &error);
        // When one particular API fails, a second try with Auto tells a broken backend from a
        // machine without GL. If Auto works the test fails; if it does not, control falls through
        // to the skip. The second call gets no error pointer, so `error` still holds the reason
        // for the first failure.
        if (!_window && api != GraphicsApi::Auto) {
            s.Api = GraphicsApi::Auto;
            if (auto any = Window::Create(s)) FAIL() << "a context exists but not the one asked for: " << error;
        }
        if (!_window) GTEST_SKIP() << "no GL context can be created on this machine: " << error;
        // From here a context exists, so a renderer that cannot be made is a failure and not a
        // reason to skip.
        _renderer = GLRenderer::Create({}, &error);
        ASSERT_NE(_renderer, nullptr) << error;
    }
    // Draws one whole frame, the list after the world so that it lies on top, and reads it back
    // without presenting. The drawable size is asked for each time, so a resized window is picked
    // up. Call this before projecting points with the camera: its pixel size has to match the
    // frame being probed.
    Image Render(Board& board, const DrawList2D* list = nullptr) {
        _renderer->BeginFrame(_window->DrawableWidth(), _window->DrawableHeight());
        _renderer->DrawWorld(board.W(), *board.Cam);
        if (list) _renderer->DrawList(*list);
        _renderer->EndFrame();
        Image img;
        EXPECT_TRUE(_renderer->ReadPixels(img));
        return img;
    }
    // Members are destroyed in reverse order, so the renderer goes before the window whose GL
    // context it uses. Keep the window declared first.
    std::unique_ptr<Window> _window;
    std::unique_ptr<GLRenderer> _renderer;
};

// ---- the world

class WorldColoursTest : public RenderTest, public ::testing::WithParamInterface<GraphicsApi> {};

TEST_P(WorldColoursTest, BoxesShowTheirColoursWhereTheCameraProjectsThem) {
    OPEN_OR_LEAVE(540, 960, GetParam());
    Board board;
    const std::vector<std::pair<Vector3, Vector4>> boxes{
        {{-2.5f, 0.5f, 1.5f}, Red}, {{0.f, 0.5f, -1.5f}, Green}, {{2.5f, 0.5f, 2.5f}, Blue}};
    for (const auto& [at, color] : boxes) board.AddMesh(at, color, {1.2f, 1.f, 1.2f}, "RoundedBox");
    const Image img = Render(board);
    ASSERT_EQ(img.Width, 540);
    ASSERT_EQ(img.Height, 960);
    EXPECT_EQ(board.Cam->PixelWidth, 540.f);
    for (const auto& [at, color] : boxes) {
        // The centre is at 0.5 and the box is 1 high, so this is the middle of its top face at y =
        // 1, the face the camera sees best.
        const Vector3 top = board.Cam->WorldToScreenPoint(at + Vector3{0.f, 0.5f, 0.f});
        const Vector4 p = Pixel(img, top);
        EXPECT_TRUE(LooksLike(p, color)) << "top of the box at " << at.x << "," << at.z << " is " << Describe(p);
        // Beside the box (1.5 units towards the middle) there is ground, not the box.
        const float side = at.x < 0.f ? 1.5f : -1.5f;
        // Lowering by 0.5 reaches the ground at y = 0. For the red box at x = -2.5 the probe is at
        // x = -1, well past the box's edge at -2.5 + 0.6 = -1.9.
        const Vector4 beside = Pixel(img, board.Cam->WorldToScreenPoint(at + Vector3{side, -0.5f, 0.f}));
        EXPECT_FALSE(LooksLike(beside, color)) << Describe(beside);
    }
    // A press where a box is drawn hits that box: the ray through its pixel passes over its centre.
    const Vector3 screen = board.Cam->WorldToScreenPoint(boxes[1].first + Vector3{0.f, 0.5f, 0.f});
    const Geometry::Ray ray = board.Cam->ScreenPointToRay({screen.x, screen.y});
    // Solves Origin.y + t * Direction.y = 1 for the plane of the box's top, the height at which
    // the pixel was projected; any other height would shift the hit along the slanted ray.
    const float t = (1.f - ray.Origin.y) / ray.Direction.y;
    const Vector3 hit = ray.Origin + ray.Direction * t;
    EXPECT_NEAR(hit.x, boxes[1].first.x, 0.05f);
    EXPECT_NEAR(hit.z, boxes[1].first.z, 0.05f);
}

// The same picture must come out of both APIs, and each is asked for explicitly so that Auto
// cannot quietly choose the same one twice.
INSTANTIATE_TEST_SUITE_P(Render, WorldColoursTest, ::testing::Values(GraphicsApi::Desktop, GraphicsApi::Es),
                         [](const auto& c) { return c.param == GraphicsApi::Desktop ? "OpenGL33" : "OpenGLES30"; });

// The pixel rectangle covered by pixels that look like `color`.
struct Extent {
    // The bounds start inverted, so the first match sets all four. With no match MaxX stays -1,
    // which is how callers detect a missing marker.
    int MinX = 1 << 20, MinY = 1 << 20, MaxX = -1, MaxY = -1;
    // Bounds are inclusive, hence the + 1: pixels 10 to 19 are 10 wide, and their centre is 15,
    // not 14.5. An empty extent also gives 1 here, so check MaxX first.
    float Aspect() const { return static_cast<float>(MaxX - MinX + 1) / static_cast<float>(MaxY - MinY + 1); }
    Vector2 Center() const { return {0.5f * static_cast<float>(MinX + MaxX + 1), 0.5f * static_cast<float>(MinY + MaxY + 1)}; }
};
// Looks at the whole image with a tighter tolerance than the default, because a single stray match
// anywhere would stretch the rectangle.
Extent ExtentOf(const Image& img, const Vector4& color) {
    Extent e;
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x)
            if (LooksLike(Pixel(img, x, y), color, 0.1f)) {
                e.MinX = std::min(e.MinX, x);
                e.MaxX = std::max(e.MaxX, x);
                e.MinY = std::min(e.MinY, y);
                e.MaxY = std::max(e.MaxY, y);
            }
    return e;
}

TEST_F(RenderTest, AWideWindowKeepsTheBoardFittedAndUnstretched) {
    OPEN_OR_LEAVE(540, 960);
    Board board;
    // A flat square marker seen from above, and a marker at each side of the board.
    board.AddMesh({0.f, 0.01f, 0.f}, Red, {2.f, 0.02f, 2.f});
    board.AddMesh({-2.5f, 0.01f, 0.f}, Blue, {0.5f, 0.02f, 0.5f});
    board.AddMesh({2.5f, 0.01f, 0.f}, Green, {0.5f, 0.02f, 0.5f});
    const Image tall = Render(board);
    const Extent tallRed = ExtentOf(tall, Red);

    _window->SetSize(960, 540);
    PointerQueue pointers;
    // The resize must be seen through the event queue before the next render. The renderer is
    // kept, so this also covers its adapting to a new frame size.
    ASSERT_TRUE(_window->PollEvents(pointers).Resized);
    const Image wide = Render(board);
    ASSERT_EQ(wide.Width, 960);
    ASSERT_EQ(wide.Height, 540);
    EXPECT_EQ(board.Cam->PixelWidth, 960.f);
    const Extent wideRed = ExtentOf(wide, Red);
    ASSERT_GE(wideRed.MaxX, 0) << "the marker is gone in the wide window";
    // Same shape in both windows (no stretching), drawn where the camera now says it is.
    EXPECT_NEAR(wideRed.Aspect(), tallRed.Aspect(), 0.06f * tallRed.Aspect());
    // The marker is 0.02 thick and centred at 0.01, so its top lies at 0.02.
    const Vector3 expected = board.Cam->WorldToScreenPoint({0.f, 0.02f, 0.f});
    EXPECT_NEAR(wideRed.Center().x, expected.x, 3.f);
    EXPECT_NEAR(wideRed.Center().y, expected.y, 3.f);
    // Both side markers are still in the frame.
    for (const Vector4& c : {Blue, Green}) {
        // A lost marker is caught by the last of the three checks: its extent would have MinX
        // 1048576 and MaxX -1, which satisfy the first two.
        const Extent e = ExtentOf(wide, c);
        EXPECT_GE(e.MinX, 0);
        EXPECT_LT(e.MaxX, wide.Width);
        EXPECT_GE(e.MaxX, 0) << "a side marker left the wide window";
    }
}

TEST_F(RenderTest, SpritesShowTheirImageOrAPlaceholderOfTheirColour) {
    OPEN_OR_LEAVE(540, 960);
    // Quadrants, rows bottom to top: red, green / blue, yellow.
    ImageRegistry::Shared().Set("test_quadrants", MakeImage(2, 2, {Red, Green, Blue, Yellow}));
    Board board;
    // A white tint leaves the picture's own colours unchanged, so the quadrants can be compared
    // with the source pixels.
    SpriteRenderer* pictured = board.AddSprite({-2.f, 1.f, 0.f}, "test_quadrants", {1.f, 1.f, 1.f, 1.f});
    board.AddSprite({2.f, 1.f, 0.f}, "no_such_sprite", Magenta);
    const Image img = Render(board);
    const Transform& t = pictured->GetTransform();
    const float q = 0.375f;  // a quarter of the sprite's 1.5 size: the middle of each quadrant
    const std::vector<std::pair<Vector2, Vector4>> quadrants{
        {{-q, -q}, Red}, {{q, -q}, Green}, {{-q, q}, Blue}, {{q, q}, Yellow}};
    for (const auto& [local, color] : quadrants) {
        // The offsets are in the sprite's own tilted plane, so they go through its transform
        // before the camera. Quadrant (-q, -q) is the lower left and must show the first pixel of
        // the image, red.
        const Vector4 p = Pixel(img, board.Cam->WorldToScreenPoint(t.TransformPoint({local.x, local.y, 0.f})));
        EXPECT_TRUE(LooksLike(p, color, 0.1f)) << "quadrant " << local.x << "," << local.y << " is " << Describe(p);
    }
    EXPECT_TRUE(LooksLike(Pixel(img, board.Cam->WorldToScreenPoint({2.f, 1.f, 0.f})), Magenta));
}

// The orders of the two sprites and which of them should be seen where they overlap.
struct SortCase {
    const char* Name;
    int NearOrder, FarOrder;
    bool NearOnTop;
};

class SpriteSortTest : public RenderTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SpriteSortTest, HigherSortingOrderIsOnTopThenNearerIsOnTop) {
    OPEN_OR_LEAVE(540, 960);
    Board board;
    const Vector3 at{0.f, 1.f, 0.f};
    // One unit along the view direction, so the sprites still overlap at the probed pixel while
    // differing clearly in depth.
    const Vector3 back = board.Cam->GetTransform().Forward() * 1.f;
    // Added far one last, so scene order alone would put it on top.
    board.AddSprite(at, "", Red, GetParam().NearOrder);
    board.AddSprite(at + back, "", Blue, GetParam().FarOrder);
    const Image img = Render(board);
    const Vector4 p = Pixel(img, board.Cam->WorldToScreenPoint(at));
    // The deciding case is orders 0 and 1: the far blue sprite must win, so a plain depth test
    // between sprites would fail here.
    EXPECT_TRUE(LooksLike(p, GetParam().NearOnTop ? Red : Blue)) << Describe(p);
}

INSTANTIATE_TEST_SUITE_P(Render, SpriteSortTest,
                         ::testing::Values(SortCase{"SameOrderNearerWins", 0, 0, true},
                                           SortCase{"HigherOrderWinsFromBehind", 0, 1, false},
                                           SortCase{"HigherOrderWinsInFront", 2, 1, true}),
                         [](const auto& c) { return std::string(c.param.Name); });

TEST_F(RenderTest, EffectsShowParticlesWhilePlayingAndFadeAfterwards) {
    OPEN_OR_LEAVE(270, 480);
    Board board;
    // The smoke gets duration 0 and is ended by Stop, the burst gets 0.2 and is left to end alone.
    auto add = [&](const char* kind, float duration) {
        GameObject* o = board.W().CreateGameObject(kind);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->Kind = kind;
        ps->Rate = 40.f;
        ps->Lifetime = 0.5f;
        ps->Duration = duration;
        return ps;
    };
    ParticleSystem* smoke = add("Smoke", 0.f);
    ParticleSystem* burst = add("HitSparks", 0.2f);
    // Steps the world and draws it once per frame, then returns the particle count of the last
    // render. The waits are in frames but Lifetime and Duration are in seconds, so a shorter frame
    // step in the headless world would call for more frames.
    auto particlesAfter = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            board.Headless.Frame();
            Render(board);
        }
        return _renderer->Stats().Particles;
    };
    EXPECT_EQ(particlesAfter(3), 0) << "nothing plays yet";
    smoke->Play();
    EXPECT_GT(particlesAfter(15), 5);
    smoke->Stop();
    EXPECT_EQ(particlesAfter(45), 0) << "stopped smoke fades within its lifetime";
    // A burst ends by itself after its duration, though nobody stops it.
    burst->Play();
    EXPECT_GT(particlesAfter(6), 0);
    // The wait has to cover the rest of the 0.2 duration plus the 0.5 lifetime of the last
    // particle.
    EXPECT_EQ(particlesAfter(60), 0);
    // An effect whose object is destroyed lets its particles fade instead of freezing or vanishing.
    smoke->Play();
    const int playing = particlesAfter(10);
    board.W().Destroy(&smoke->GetGameObject());
    EXPECT_GT(particlesAfter(1), 0);
    // The count may not rise above its value before the destruction: the remaining particles fade
    // and no new ones are emitted.
    EXPECT_LT(_renderer->Stats().Particles, playing + 1);
    EXPECT_EQ(particlesAfter(45), 0);
}

TEST_F(RenderTest, ABusyBoardCostsFewDrawCalls) {
    OPEN_OR_LEAVE(270, 480);
    Board board;
    std::vector<std::shared_ptr<Material>> colours;
    // Ten separate materials shared by all the cars, so parts can be grouped by mesh or material
    // but not drawn as one uniform colour.
    for (int i = 0; i < 10; ++i) colours.push_back(Matte({0.1f * static_cast<float>(i), 0.5f, 0.9f, 1.f}));
    for (int i = 0; i < 8; ++i)
        ImageRegistry::Shared().Set("test_picture_" + std::to_string(i), MakeImage(1, 1, {Vector4{0.1f * static_cast<float>(i), 1.f, 0.5f, 1.f}}));
    // 80 cars of seven parts in ten colours, passengers with eight different pictures in a mixed line,
    // effects, and a screen of panels, icons and text interleaved.
    for (int i = 0; i < 80; ++i) {
        GameObject* car = board.W().CreateGameObject("Car");
        // Ten cars to a row and eight rows, the integer division giving the row: car 37 stands at
        // x = 7 - 5 = 2, z = 3 - 4 = -1.
        car->GetTransform().SetPosition({static_cast<float>(i % 10) - 5.f, 0.f, static_cast<float>(i / 10) - 4.f});
        auto part = [&](const char* mesh, const Vector3& offset, const Vector3& scale) {
            GameObject* p = board.W().CreateGameObject(mesh, &car->GetTransform());
            auto* r = p->AddComponent<MeshRenderer>();
            r->Mesh = mesh;
            r->SharedMaterial = colours[static_cast<size_t>(i % 10)];
            r->MeshOffset = offset;
            r->MeshScale = scale;
        };
        part("RoundedBox", {0.f, 0.4f, 0.f}, {0.8f, 0.4f, 0.9f});
        part("Box", {0.f, 0.7f, 0.f}, {0.5f, 0.2f, 0.5f});
        part("Arrow", {0.f, 0.85f, 0.f}, {0.4f, 0.05f, 0.4f});
        // The low bit of w picks the side and w / 2 the end: wheel 1 is at (0.4, -0.3) and wheel 2
        // at (-0.4, 0.3).
        for (int w = 0; w < 4; ++w) part("Wheel", {w % 2 ? 0.4f : -0.4f, 0.15f, w / 2 ? 0.3f : -0.3f}, {0.1f, 0.3f, 0.3f});
    }
    // Neighbours differ in picture (i % 8) and in sorting order (i % 3), so a renderer that starts
    // a new draw call at every change of picture would go far over the limit.
    for (int i = 0; i < 120; ++i)
        board.AddSprite({static_cast<float>(i % 12) * 0.5f - 3.f, 0.5f, -6.f - static_cast<float>(i / 12) * 0.3f},
                        "test_picture_" + std::to_string(i % 8), {1.f, 1.f, 1.f, 1.f}, i % 3);
    for (const char* kind : {"Smoke", "HitSparks", "PullBeam"}) {
        auto* ps = board.W().CreateGameObject(kind)->AddComponent<ParticleSystem>();
        ps->Kind = kind;
        ps->Play();
    }
    // A screen: a wide banner image behind everything, then panels, text from a font atlas and icons.
    ImageRegistry::Shared().Set("test_banner", MakeImage(1200, 1, std::vector<Vector4>(1200, Vector4{1.f})));
    ImageRegistry::Shared().Set("test_font", MakeImage(512, 256, std::vector<Vector4>(512 * 256, Vector4{1.f})));
    DrawList2D list;
    list.Add({{0.f, 0.f, 270.f, 40.f}, "test_banner"});
    for (int i = 0; i < 30; ++i) {
        const float y = static_cast<float>(i) * 15.f;
        // These braces fill DrawQuad by position, so reordering its members changes what the list
        // means.
        list.Add({{0.f, y, 200.f, 14.f}, "", {0.f, 0.f, 1.f, 1.f}, {0.2f, 0.3f, 0.9f, 1.f}, 6.f});  // panel
        for (int g = 0; g < 5; ++g)  // a word
            list.Add({{10.f + 12.f * static_cast<float>(g), y, 10.f, 12.f}, "test_font", {0.1f, 0.1f, 0.12f, 0.15f}});
        list.Add({{150.f, y, 12.f, 12.f}, "test_picture_" + std::to_string(i % 8)});  // icon
    }
    // Several frames pass before counting so that the effects have emitted particles; the
    // statistics then describe the last render.
    for (int i = 0; i < 5; ++i) {
        board.Headless.Frame();
        Render(board, &list);
    }
    const RenderStats& s = _renderer->Stats();
    EXPECT_EQ(s.Sprites, 120);
    // The banner plus 30 rows of one panel, five letters and one icon: 1 + 30 * 7 = 211.
    EXPECT_EQ(s.UiQuads, 211);
    EXPECT_GT(s.Particles, 0);
    // The budget is 60; meshes, shadows, sprites, particles and the UI should each batch into a few.
    RecordProperty("DrawCalls", s.DrawCalls);
    // Kept far below the budget so that a lost batch shows up here at once. A new kind of draw
    // pass may need this number raised.
    EXPECT_LE(s.DrawCalls, 12);
}

// ---- the screen quads

struct QuadCase {
    const char* Name;
    DrawQuad Quad;
    std::vector<std::pair<Vector2, bool>> Probes;  // pixel, covered by the quad's colour
};

class DrawListTest : public RenderTest, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(DrawListTest, QuadsCoverTheirPixelRectangleOnTopOfTheWorld) {
    OPEN_OR_LEAVE(540, 960);
    Board board;
    // A big box under every quad: the UI must cover the world.
    board.AddMesh({0.f, 0.5f, 0.f}, Green, {30.f, 1.f, 30.f});
    DrawList2D list;
    list.Add(GetParam().Quad);
    const Image img = Render(board, &list);
    for (const auto& [at, covered] : GetParam().Probes) {
        const Vector4 p = Pixel(img, static_cast<int>(at.x), static_cast<int>(at.y));
        // Checked both ways: a covered pixel must be magenta and an uncovered one must not, so a
        // quad that is too large fails as surely as one that is too small.
        EXPECT_EQ(LooksLike(p, Magenta, 0.1f), covered) << "pixel " << at.x << "," << at.y << " is " << Describe(p);
    }
}

// With the default clip nothing is cut off, as the Plain case checks; only a given rectangle
// limits the quad.
DrawQuad Solid(Rect r, float radius = 0.f, Rect clip = {}) {
    DrawQuad q;
    q.Screen = r;
    q.Color = Magenta;
    q.CornerRadius = radius;
    q.Clip = clip;
    return q;
}

// Probes stay a pixel or more away from the edges, where blending is allowed. The rounded corner
// at (300, 500) has its arc centre at (330, 530); the probe (302, 502) is 28 * 1.41 = 39.6 away,
// beyond the radius of 30, while (301, 550) lies on the straight part of the side. The clipped
// quad ends at x = 150, so 148 is covered and 153 is not.
INSTANTIATE_TEST_SUITE_P(
    Render, DrawListTest,
    ::testing::Values(
        QuadCase{"Plain",
                 Solid({100.f, 200.f, 80.f, 40.f}),
                 {{{101.f, 201.f}, true}, {{178.f, 238.f}, true}, {{97.f, 220.f}, false}, {{183.f, 220.f}, false},
                  {{140.f, 197.f}, false}, {{140.f, 243.f}, false}}},
        QuadCase{"RoundedCorners",
                 Solid({300.f, 500.f, 100.f, 100.f}, 30.f),
                 {{{350.f, 550.f}, true}, {{301.f, 550.f}, true}, {{350.f, 598.f}, true}, {{302.f, 502.f}, false},
                  {{397.f, 597.f}, false}}},
        QuadCase{"ClippedToARectangle",
                 Solid({50.f, 600.f, 200.f, 50.f}, 0.f, {50.f, 600.f, 100.f, 50.f}),
                 {{{100.f, 625.f}, true}, {{148.f, 625.f}, true}, {{153.f, 625.f}, false}, {{240.f, 625.f}, false}}}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST_F(RenderTest, ImageQuadsKeepTheImageUprightAndShowTheirPart) {
    OPEN_OR_LEAVE(540, 960);
    // The registry is shared, and this picture is replaced further down, so it has a name of its
    // own instead of reusing the sprite test's.
    ImageRegistry::Shared().Set("test_quadrants_ui", MakeImage(2, 2, {Red, Green, Blue, Yellow}));
    ImageRegistry::Shared().Set("test_strip_ui", MakeImage(4, 1, {Red, Green, Blue, Yellow}));
    Board board;
    DrawList2D list;
    DrawQuad q;
    q.Screen = {300.f, 100.f, 100.f, 100.f};
    q.Image = "test_quadrants_ui";
    // The same quad is changed and added again below, so the list has to keep its own copy of each
    // one.
    list.Add(q);
    // The right half of a strip of four colours: blue, then yellow.
    q.Screen = {100.f, 100.f, 100.f, 100.f};
    q.Image = "test_strip_ui";
    // The corners run from u = 0.5 to 1, which covers the last two of the four pixels. The probe
    // at x = 125 falls at u = 0.625, the middle of the blue pixel, and x = 175 at 0.875, the
    // middle of the yellow one, away from any blending between them.
    q.Uv = {0.5f, 0.f, 1.f, 1.f};
    list.Add(q);
    const std::vector<std::pair<Vector2, Vector4>> probes{{{320.f, 120.f}, Red},  {{380.f, 120.f}, Green},
                                                          {{320.f, 180.f}, Blue}, {{380.f, 180.f}, Yellow},
                                                          {{125.f, 150.f}, Blue}, {{175.f, 150.f}, Yellow}};
    const Image img = Render(board, &list);
    for (const auto& [at, color] : probes) {
        const Vector4 p = Pixel(img, static_cast<int>(at.x), static_cast<int>(at.y));
        EXPECT_TRUE(LooksLike(p, color, 0.1f)) << "pixel " << at.x << "," << at.y << " is " << Describe(p);
    }
    // A new version of the image shows at once.
    auto changed = MakeImage(2, 2, {Magenta, Magenta, Magenta, Magenta});
    changed->Version = 1;
    // Quads refer to images by name, so the unchanged list must show the new pixels on the very
    // next render, with no stale texture left from the first.
    ImageRegistry::Shared().Set("test_quadrants_ui", changed);
    const Image again = Render(board, &list);
    EXPECT_TRUE(LooksLike(Pixel(again, 320, 120), Magenta, 0.1f)) << Describe(Pixel(again, 320, 120));
}

// The atlas holds pictures of mixed heights side by side and opens a further page only when a page is
// full; pictures on every page show their own colours, also from the GPU alone once the game's renderer
// has dropped their pixels.
TEST_F(RenderTest, PicturesBeyondOneAtlasPageOpenAnotherAndStillShowWithoutTheirPixels) {
    OPEN_OR_LEAVE(540, 960);
    _renderer->Settings().DropUploadedPixels = true;
    const std::vector<Vector4> colours{Red, Green, Blue, Yellow, Magenta, Vector4{0.1f, 0.9f, 0.9f, 1.f}};
    // Nine pictures of 1000 x 500 (at most four to a page of 2048 x 1024 with their borders) need three
    // pages or more; small pictures fit in beside and between them.
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "test_page_" + std::to_string(i);
        auto image = MakeImage(1000, 500, std::vector<Vector4>(1000 * 500, colours[static_cast<size_t>(i) % colours.size()]));
        image->Releasable = true;
        ImageRegistry::Shared().Set(name, image);
        names.push_back(name);
        const std::string small = "test_page_small_" + std::to_string(i);
        ImageRegistry::Shared().Set(small, MakeImage(40, 30 + 10 * i, std::vector<Vector4>(static_cast<size_t>(40 * (30 + 10 * i)), colours[static_cast<size_t>(i + 3) % colours.size()])));
        names.push_back(small);
    }
    Board board;
    DrawList2D list;
    for (size_t i = 0; i < names.size(); ++i) {
        DrawQuad q;
        q.Screen = {static_cast<float>(i % 6) * 90.f, 100.f + static_cast<float>(i / 6) * 90.f, 80.f, 80.f};
        q.Image = names[i];
        list.Add(q);
    }
    for (int frame = 0; frame < 2; ++frame) {
        const Image img = Render(board, &list);
        for (size_t i = 0; i < names.size(); ++i) {
            const size_t colour = (i % 2 == 0 ? i / 2 : i / 2 + 3) % colours.size();
            const Vector4 p = Pixel(img, static_cast<int>(i % 6) * 90 + 40, 140 + static_cast<int>(i / 6) * 90);
            EXPECT_TRUE(LooksLike(p, colours[colour], 0.1f)) << names[i] << " in frame " << frame << " is " << Describe(p);
        }
    }
    EXPECT_TRUE(ImageRegistry::Shared().Find("test_page_8")->OnGpuOnly);
    EXPECT_GE(_renderer->Memory().Atlas, 3u * 2048u * 1024u * 4u);
    EXPECT_EQ(_renderer->Memory().Textures, 0u) << "every picture found a place in the atlas";
    for (const std::string& name : names) ImageRegistry::Shared().Set(name, nullptr);
}

// ---- screenshots

TEST_F(RenderTest, ScreenshotsReadTheFrameNotTheSwappedWindowAndSaveItUpright) {
    OPEN_OR_LEAVE(270, 480);
    Board board;
    DrawList2D list;
    // Screen y grows upwards: from 470 to 480 is the top of a 480 high frame.
    list.Add(Solid({0.f, 470.f, 10.f, 10.f}));  // the top-left corner
    // The steps of Render are written out because Present has to come between EndFrame and
    // ReadPixels.
    _renderer->BeginFrame(_window->DrawableWidth(), _window->DrawableHeight());
    _renderer->DrawWorld(board.W(), *board.Cam);
    _renderer->DrawList(list);
    _renderer->EndFrame();
    _window->Present();  // the back buffer is undefined after this; the frame must not be
    Image img;
    ASSERT_TRUE(_renderer->ReadPixels(img));
    EXPECT_TRUE(LooksLike(Pixel(img, 2, 477), Magenta, 0.1f));

    const auto path = TestSupport::MakeTempDir("screenshot") / "frame.png";
    std::string error;
    ASSERT_TRUE(Screenshot::WritePng(img, path, &error)) << error;
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for four channels whatever the file holds, which the byte offsets below
    // rely on; `channels` receives the file's own count.
    stbi_uc* png = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, 270);
    EXPECT_EQ(h, 480);
    // A PNG starts with its top row: the corner quad is at (0, 0) of the file.
    const Vector4 first{png[0] / 255.f, png[1] / 255.f, png[2] / 255.f, 1.f};
    // Start of the file's last row: 479 * 270 * 4 = 517320. Both samples are copied out before the
    // decoded image is freed.
    const size_t bottom = static_cast<size_t>(h - 1) * static_cast<size_t>(w) * 4u;
    const Vector4 last{png[bottom] / 255.f, png[bottom + 1] / 255.f, png[bottom + 2] / 255.f, 1.f};
    stbi_image_free(png);
    EXPECT_TRUE(LooksLike(first, Magenta, 0.1f)) << Describe(first);
    // An upside-down file would have the magenta corner here instead of in the first pixel.
    EXPECT_FALSE(LooksLike(last, Magenta, 0.1f));
    // An image without pixels must be reported as a failure, even though the path itself was
    // writable a moment ago.
    EXPECT_FALSE(Screenshot::WritePng(Image{}, path, &error));
}

}  // namespace
