// A board nobody touches costs no drawing: on the virtual clock, with the frame loop's signature and
// resting as the windowed game sets them, an idle board comes to a still picture and draws no frame
// for a second, and a tap draws in the frame it comes.
#include "board/BoardFixture.h"

#include "board/BoardQuery.h"
#include "engine/Input/PointerEvents.h"
#include "engine/Render/Camera.h"
#include "engine/Render/FramePacer.h"
#include "engine/Ui/EventSystem.h"
#include "engine/Ui/UiSystem.h"

#include <memory>

namespace {

using BoardTest::BoardFixture;
using BoardTest::LevelBuilder;

class IdleFrames : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        Engine::World& world = World();
        _ui = std::make_unique<Engine::UiSystem>(world);
        _events = std::make_unique<Engine::EventSystem>(*_ui);
        _events->OnWorldPress.AddListener([&world](Engine::Vector2 p) {
            if (auto* touch = world.FindObjectOfType<UITouchHandler>()) touch->OnPointerDown(p);
        });
        _events->OnWorldRelease.AddListener([&world](Engine::Vector2) {
            if (auto* touch = world.FindObjectOfType<UITouchHandler>()) touch->OnPointerUp();
        });
        world.SetInputHook([this] {
            if (!_pointers.Empty()) World().NoteInput();
            _events->Process(_pointers);
        });
        world.SetRestAfter(3.0, [] {
            LevelManager* lm = LevelManager::Instance();
            return lm && !BoardQuery::Settled(*lm);
        });
        world.SetRenderHook([this] {
            _ui->SetScreenSize(540.f, 960.f);
            _list.Clear();
            _ui->Render(_list);
            Engine::FrameSignature signature(540, 960);
            if (Engine::Camera* camera = Engine::Camera::Main()) {
                camera->PixelWidth = 540.f;
                camera->PixelHeight = 960.f;
                signature.AddWorld(World(), *camera);
            }
            signature.AddList(_list);
            _pacer.Decide(signature);
        });
        Build(LevelBuilder()
                  .Car(CarType::Slot4, Red, -2.5f, -3.f)
                  .Car(CarType::Slot4, Blue, 2.5f, -3.f)
                  .Line(Red, 4)
                  .Line(Blue, 4));
    }
    void TearDown() override {
        World().SetRenderHook({});
        World().SetInputHook({});
        BoardFixture::TearDown();
    }
    // Frames drawn over the next `seconds`.
    long DrawnOver(double seconds) {
        const long before = _pacer.Drawn();
        Seconds(seconds);
        return _pacer.Drawn() - before;
    }
    void Press(const CarController& car) {
        const Engine::Vector3 s =
            Engine::Camera::Main()->WorldToScreenPoint(car.GetTransform().Position() + Engine::Vector3{0.f, 1.2f, 0.f});
        _pointers.Push({Engine::PointerEvent::Press, {s.x, s.y}, 1});
    }

    std::unique_ptr<Engine::UiSystem> _ui;
    std::unique_ptr<Engine::EventSystem> _events;
    Engine::PointerQueue _pointers;
    Engine::DrawList2D _list;
    Engine::FramePacer _pacer;
};

TEST_F(IdleFrames, AnIdleBoardDrawsNoFrameForASecondAndATapDrawsInItsFrame) {
    // The passengers breathe and the helicopter bobs: every frame is new until the board rests.
    EXPECT_GT(DrawnOver(1.0), 55);
    ASSERT_TRUE(RunUntil([&] { return World().Resting(); }, 5.0));
    EXPECT_EQ(DrawnOver(1.0), 0) << "a still board";
    EXPECT_EQ(DrawnOver(2.0), 0);

    Press(Car(0));
    const long before = _pacer.Drawn();
    Frame();
    EXPECT_EQ(_pacer.Drawn(), before + 1) << "the tap's own frame is drawn";
    _pointers.Push({Engine::PointerEvent::Release, {0.f, 0.f}, 1});
    EXPECT_GT(DrawnOver(0.5), 25) << "the car drives off and the passengers breathe again";
    EXPECT_FALSE(World().Resting());
}

}  // namespace
