// Drawing only when the picture changes: what the frame's signature sees, how long an unchanged
// frame lets the loop wait, and a world that rests when nobody touches it.
#include "engine/Render/Camera.h"
#include "engine/Render/FramePacer.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// One small picture with every kind of content the signature covers: a camera, a mesh, a sprite
// and a list of two quads. The raw pointers refer to components living in the world held by
// Headless, so they are good only as long as the Scene itself.
struct Scene {
    TestSupport::HeadlessWorld Headless;
    Engine::Camera* Camera = nullptr;
    Engine::MeshRenderer* Mesh = nullptr;
    Engine::SpriteRenderer* Sprite = nullptr;
    // Shared with the mesh, so a test can repaint it through this pointer after SetMaterial and
    // expect the signature to notice.
    std::shared_ptr<Engine::Material> Paint = std::make_shared<Engine::Material>();
    Engine::DrawList2D List;

    Scene() {
        Engine::World& w = Headless.World();
        Camera = w.CreateGameObject("Camera")->AddComponent<Engine::Camera>();
        Mesh = w.CreateGameObject("Car")->AddComponent<Engine::MeshRenderer>();
        Mesh->SetMaterial(Paint);
        Sprite = w.CreateGameObject("Passenger")->AddComponent<Engine::SpriteRenderer>();
        Sprite->Sprite = "passenger";
        // The first quad names no picture and the second names "glyphs", which ties the list to
        // that entry of the image registry. The "drawn anew" case needs the second one.
        List.Add({{10.f, 10.f, 100.f, 40.f}, "", {0.f, 0.f, 1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}, 8.f, {}});
        List.Add({{20.f, 20.f, 8.f, 12.f}, "glyphs", {0.f, 0.f, 0.1f, 0.1f}, {0.f, 0.f, 0.f, 1.f}, 0.f, {}});
        Headless.Frame();
    }
    // Built from scratch on each call out of the scene's present state, so two calls with the same
    // size differ only if something in the scene, the list or the images changed between them.
    Engine::FrameSignature Signature(int width = 540, int height = 960) {
        Engine::FrameSignature s(width, height);
        s.AddWorld(Headless.World(), *Camera);
        s.AddList(List);
        return s;
    }
};

}  // namespace

// Every change the renderer would show changes the signature; the same frame again does not.
TEST(FrameSignatureTest, SeesEveryChangeThePictureWouldShow) {
    auto glyphs = std::make_shared<Engine::Image>();
    glyphs->Width = glyphs->Height = 4;
    glyphs->Rgba.assign(16 * 4, 255);
    // The registry is shared beyond this test, so the entry is set before any Scene is signed and
    // taken out again at the end.
    Engine::ImageRegistry::Shared().Set("glyphs", glyphs);

    const std::vector<std::pair<const char*, std::function<void(Scene&)>>> changes = {
        {"a mesh moves", [](Scene& s) { s.Mesh->GetTransform().SetPosition({0.f, 0.01f, 0.f}); }},
        {"a mesh's paint", [](Scene& s) { s.Paint->Color.x = 0.5f; }},
        {"a mesh's shape", [](Scene& s) { s.Mesh->Mesh = "RoundedBox"; }},
        {"a mesh is hidden", [](Scene& s) { s.Mesh->SetEnabled(false); }},
        {"a sprite's picture", [](Scene& s) { s.Sprite->SetSprite("passenger_walking"); }},
        {"a sprite fades", [](Scene& s) { s.Sprite->SetAlpha(0.9f); }},
        {"a sprite's object is switched off", [](Scene& s) { s.Sprite->GetGameObject().SetActive(false); }},
        {"the camera turns", [](Scene& s) { s.Camera->GetTransform().SetRotation(Engine::Math::Euler({1.f, 0.f, 0.f})); }},
        {"the sky's colour", [](Scene& s) { s.Camera->BackgroundColor.y = 0.1f; }},
        {"a quad's colour", [](Scene& s) {
             // The list is rebuilt from copies of its quads. Their number, order and places stay
             // the same and only the alpha becomes 0.5, so colour alone has to make the
             // difference.
             Engine::DrawList2D list;
             for (Engine::DrawQuad q : s.List.Quads()) {
                 q.Color.w = 0.5f;
                 list.Add(q);
             }
             s.List = list;
         }},
        {"a quad less", [](Scene& s) {
             Engine::DrawList2D list;
             // Keeps the first of the two quads, so the one using "glyphs" drops out.
             list.Add(s.List.Quads().front());
             s.List = list;
         }},
        {"a picture drawn anew", [glyphs](Scene&) { ++glyphs->Version; }},
    };
    for (const auto& [what, change] : changes) {
        // A fresh scene for each entry keeps changes from piling up, so a failure points at the
        // one change named in the message.
        Scene scene;
        const std::uint64_t before = scene.Signature().Value();
        // Checked before the change is made: a signature that varied by itself would pass the
        // inequality below for the wrong reason.
        EXPECT_EQ(scene.Signature().Value(), before) << "the same frame again";
        change(scene);
        scene.Headless.Frame();
        EXPECT_NE(scene.Signature().Value(), before) << what;
    }
    Scene scene;
    EXPECT_NE(scene.Signature(540, 960).Value(), scene.Signature(1080, 1920).Value()) << "the frame's size";
    Engine::ImageRegistry::Shared().Set("glyphs", nullptr);
}

// The four drawn frames are the first, the forced one, the one with particles and the one after
// the move. The two skipped ones are the plain repeats after the first and after the particles.
TEST(FramePacerTest, DrawsChangedAnimatingOrForcedFramesAndCountsTheRest) {
    Scene scene;
    Engine::FramePacer pacer;
    EXPECT_TRUE(pacer.Decide(scene.Signature())) << "the first frame";
    EXPECT_FALSE(pacer.Decide(scene.Signature()));
    EXPECT_TRUE(pacer.Decide(scene.Signature(), true)) << "forced (a resize, an uncovered window)";
    Engine::FrameSignature particles = scene.Signature();
    particles.AddAnimating(true);
    EXPECT_TRUE(pacer.Decide(particles)) << "particles move on their own";
    // Particles force their own frame only; the picture underneath is the same as before, so the
    // next plain frame is skipped.
    EXPECT_FALSE(pacer.Decide(scene.Signature()));
    scene.Mesh->GetTransform().SetPosition({1.f, 0.f, 0.f});
    EXPECT_TRUE(pacer.Decide(scene.Signature()));
    EXPECT_EQ(pacer.Drawn(), 4);
    EXPECT_EQ(pacer.Skipped(), 2);
}

namespace {
// Writes through the pointer after the delay, so the flag must outlive the routine. The caller
// lets go of the task with Forget and later runs the world long enough for the write to land.
Engine::Task<> WaitThenMark(double seconds, bool* done) {
    co_await Engine::Delay(seconds);
    *done = true;
}
}  // namespace

// Half a second without change before the loop waits longer than a frame; then until the next routine
// delay, at most a quarter of a second; a running tween keeps every frame.
TEST(FramePacerTest, AnUnchangedPictureWaitsForTheNextTimerUpToAQuarterOfASecond) {
    Scene scene;
    Engine::World& world = scene.Headless.World();
    Engine::FramePacer pacer;
    const double period = 1.0 / 60.0;
    pacer.Decide(scene.Signature());
    EXPECT_DOUBLE_EQ(pacer.IdleWait(world, period), period) << "a drawn frame";
    // One unchanged frame short of SettleFrames, so the wait is still a single period; the next
    // Decide completes the count.
    for (int i = 0; i < Engine::FramePacer::SettleFrames - 1; ++i) pacer.Decide(scene.Signature());
    EXPECT_DOUBLE_EQ(pacer.IdleWait(world, period), period) << "not settled yet";
    pacer.Decide(scene.Signature());
    EXPECT_DOUBLE_EQ(pacer.IdleWait(world, period), Engine::FramePacer::LongestWait);

    bool done = false;
    WaitThenMark(0.1, &done).Forget();
    // No frame has run since the routine started, so its whole 0.1 s remains, and that is less
    // than the quarter-second limit.
    EXPECT_NEAR(pacer.IdleWait(world, period), 0.1, 1e-6) << "the routine's delay ends first";
    world.Clock().TimeScale = 0.5f;
    // 0.1 s of game time at scale 0.5 takes 0.1 / 0.5 = 0.2 s of real time, still under the limit,
    // so the timer and not the limit decides.
    EXPECT_NEAR(pacer.IdleWait(world, period), 0.2, 1e-6) << "scaled time runs at half speed";
    world.Clock().TimeScale = 1.f;

    Engine::Tween tween = Engine::Tweens::Scale(scene.Sprite->GetTransform(), 2.f, 1.f);
    EXPECT_DOUBLE_EQ(pacer.IdleWait(world, period), period) << "a tween runs";
    tween.Kill();
    // Back at normal scale, 0.2 s covers the 0.1 s delay.
    scene.Headless.Seconds(0.2);
    EXPECT_TRUE(done);
}

// A world that rests stops its ambient tweens and ambient time, not the others; input wakes it in the
// frame it comes; a world told nothing never rests.
TEST(WorldRestTest, AmbientDecorationsStandStillUntilTheNextInput) {
    TestSupport::HeadlessWorld headless;
    Engine::World& world = headless.World();
    Engine::Transform& breathing = world.CreateGameObject("Passenger")->GetTransform();
    Engine::Sequence breath = Engine::Tweens::NewSequence();
    breath.Append(Engine::Tweens::Scale(breathing, 1.5f, 0.5f));
    // This sequence loops without end, so the world can come to rest later only because it is
    // marked ambient.
    breath.SetLoops(-1, Engine::LoopType::Yoyo).SetAmbient();

    headless.Seconds(5.0);
    EXPECT_FALSE(world.Resting()) << "resting is asked for";
    EXPECT_NEAR(world.Clock().AmbientTime, world.Clock().GameTime, 1e-9) << "ambient time is game time";

    bool busy = true;
    // The predicate reads busy by reference, so setting the variable below is enough to tell the
    // world that the board has gone quiet.
    world.SetRestAfter(1.0, [&busy] { return busy; });
    headless.Seconds(2.0);
    EXPECT_FALSE(world.Resting()) << "the board is busy";
    busy = false;
    Engine::Transform& driving = world.CreateGameObject("Car")->GetTransform();
    Engine::Tween drive = Engine::Tweens::Move(driving, {10.f, 0.f, 0.f}, 1.5f);
    // At 1.4 s the board has been quiet for longer than the 1 s limit, so only the 1.5 s drive
    // still holds off the rest.
    headless.Seconds(1.4);
    EXPECT_FALSE(world.Resting()) << "a tween that is no decoration runs";
    // 1.4 + 1.2 = 2.6 s, which is 1.1 s after the drive ended and so just past the limit.
    headless.Seconds(1.2);
    EXPECT_TRUE(world.Resting());
    EXPECT_FLOAT_EQ(driving.Position().x, 10.f);

    // Taken while resting, these are the values that must hold through the next second and move
    // again on the first frame after input.
    const Engine::Vector3 still = breathing.LocalScale();
    const double ambient = world.Clock().AmbientTime;
    headless.Seconds(1.0);
    EXPECT_EQ(breathing.LocalScale(), still);
    EXPECT_DOUBLE_EQ(world.Clock().AmbientTime, ambient);
    EXPECT_FLOAT_EQ(world.Clock().AmbientDeltaTime, 0.f);

    world.NoteInput();
    headless.Frame();
    EXPECT_FALSE(world.Resting()) << "woken in the frame the input came";
    EXPECT_NE(breathing.LocalScale(), still);
    EXPECT_GT(world.Clock().AmbientTime, ambient);
    headless.Seconds(0.5);
    EXPECT_FALSE(world.Resting());
    // 0.5 + 0.6 = 1.1 s since the input, past the 1 s limit, while the check before it at 0.5 s is
    // still inside.
    headless.Seconds(0.6);
    EXPECT_TRUE(world.Resting()) << "a second after the last input";
}
