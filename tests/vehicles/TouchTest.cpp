// Presses on the board through the camera: which presses reach a car or a slot, which are ignored,
// and that an ignored press never holds up the next one.
#include "board/BoardFixture.h"

#include "engine/Render/Camera.h"

namespace {

using BoardTest::BoardFixture;
using BoardTest::LevelBuilder;

class Touch : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        Build(LevelBuilder()
                  .Car(CarType::Slot4, Red, -2.5f, -3.f)
                  .Car(CarType::Slot4, Blue, 2.5f, -3.f)
                  .Line(Red, 4)
                  .Line(Blue, 4));
        _touch = World().FindObjectOfType<UITouchHandler>();
        ASSERT_NE(_touch, nullptr);
    }
    // Where the player sees the top of the object.
    Engine::Vector2 ScreenPointOf(const Engine::Transform& t, float height) const {
        const Engine::Vector3 s = Engine::Camera::Main()->WorldToScreenPoint(t.Position() + Engine::Vector3{0.f, height, 0.f});
        return {s.x, s.y};
    }
    void Press(const CarController& car) { _touch->OnPointerDown(ScreenPointOf(car.GetTransform(), 1.2f)); }

    UITouchHandler* _touch = nullptr;
};

TEST_F(Touch, PressOnAMovingCarDoesNothingAndDoesNotHoldTheNextPress) {
    Press(Car(0));
    EXPECT_TRUE(Car(0).IsMoving());
    EXPECT_TRUE(_touch->IsMouseDown());
    _touch->OnPointerUp();
    Frames(2);
    const std::size_t sounds = Sounds.size();
    Press(Car(0));  // still driving out
    EXPECT_FALSE(_touch->IsMouseDown());
    EXPECT_EQ(Sounds.size(), sounds);
    Press(Car(1));  // no release in between: the ignored press held nothing
    EXPECT_TRUE(Car(1).IsMoving());
}

TEST_F(Touch, SecondFingerIsIgnoredUntilTheFirstLetsGo) {
    Press(Car(0));
    Press(Car(1));
    EXPECT_FALSE(Car(1).IsMoving());
    _touch->OnPointerUp();
    Press(Car(1));
    EXPECT_TRUE(Car(1).IsMoving());
}

TEST_F(Touch, NothingReachesTheBoardWhileTouchIsOff) {
    UITouchHandler::EnabledTouch = false;
    Press(Car(0));
    _touch->OnPointerDown(ScreenPointOf(Slot(5).GetTransform(), 0.05f));
    Frames(5);
    EXPECT_FALSE(Car(0).IsMoving());
    EXPECT_EQ(Ads->Shown, 0);
    EXPECT_FALSE(_touch->IsMouseDown());
}

TEST_F(Touch, PressOnBareGroundOrBeyondReachHitsNothing) {
    const Engine::Vector3 bare = Engine::Camera::Main()->WorldToScreenPoint({4.f, 0.f, -8.f});
    _touch->OnPointerDown({bare.x, bare.y});
    EXPECT_FALSE(_touch->IsMouseDown());
    // The camera backs away until the car is more than 200 units along the ray.
    Engine::Transform& camera = Engine::Camera::Main()->GetTransform();
    camera.SetPosition(camera.Position() - camera.Forward() * 200.f);
    Press(Car(0));
    EXPECT_FALSE(Car(0).IsMoving());
    EXPECT_FALSE(_touch->IsMouseDown());
}

TEST_F(Touch, PressOnALockedSlotOffersTheVideoThatOpensIt) {
    _touch->OnPointerDown(ScreenPointOf(Slot(5).GetTransform(), 0.05f));
    EXPECT_TRUE(_touch->IsMouseDown());
    EXPECT_EQ(Ads->Shown, 1);
    Seconds(1.0);
    EXPECT_TRUE(Slot(5).IsUnlocked());
}

}  // namespace
