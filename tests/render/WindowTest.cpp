// The window's one pointer stream: a tap is one press whatever SDL reports for it, positions are
// drawable pixels from the bottom left, and window events are summed up.
#include "engine/Platform/ApplicationState.h"
#include "engine/Platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Engine::PointerEvent;

// Synthetic SDL events, as a touch screen or a mouse would send them.
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID finger = 7, SDL_TouchID touch = 3) {
    // Value-initialising the event zeroes the fields not set here. Finger coordinates are
    // fractions of the window from 0 to 1, with y counted down from the top, so (0.25, 0.25) lies
    // in the upper left.
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// Mouse coordinates are whole window units from the top left. A `which` of 0 stands for an
// ordinary mouse, while SDL_TOUCH_MOUSEID marks a mouse event that SDL made up from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// The motion event's button state stays zero, so the event itself says nothing of a held button. A
// drag can be told from a hover only by the button events fed before it.
SDL_Event MouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Gives each test its own hidden window and a way to feed it chosen SDL events. gtest builds a new
// fixture per test, so no held pointer is carried from one test to the next.
class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        Engine::WindowSettings s;
        s.Hidden = true;
        _window = Engine::Window::Create(s, &error);
        // A skip in SetUp keeps gtest from running the test body, so the tests can use _window
        // without checking it for null.
        if (!_window) GTEST_SKIP() << "no GL context can be created on this machine: " << error;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Pushes the events through SDL's queue, as the platform would, and polls them.
    std::vector<PointerEvent> Feed(const std::vector<SDL_Event>& events, Engine::WindowEvents* window = nullptr) {
        // Pumping comes before flushing because a flush removes only what is already in SDL's
        // queue. Platform events still waiting outside it would otherwise turn up among the
        // synthetic ones.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own start-up events
        // The loop takes a copy because SDL_PushEvent wants a pointer to a non-const event. It
        // returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
        // failure.
        for (SDL_Event e : events) EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        Engine::PointerQueue queue;
        const Engine::WindowEvents w = _window->PollEvents(queue);
        if (window) *window = w;
        std::vector<PointerEvent> out;
        while (auto p = queue.Pop()) out.push_back(*p);
        return out;
    }
    std::unique_ptr<Engine::Window> _window;
};

struct StreamCase {
    const char* Name;
    std::vector<SDL_Event> Events;
    std::vector<PointerEvent> Expected;
};

class PointerStreamTest : public WindowEventsTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(PointerStreamTest, OneTapIsOnePressInPixelsFromTheBottomLeft) {
    // The expected positions are worked out for a drawable of exactly 540 x 960, so with another
    // size the comparison stops here rather than failing on each position.
    ASSERT_EQ(_window->DrawableWidth(), 540);
    ASSERT_EQ(_window->DrawableHeight(), 960);
    const std::vector<PointerEvent> got = Feed(GetParam().Events);
    const auto& want = GetParam().Expected;
    // This has to be an ASSERT: the loop indexes both lists by the expected size and would read
    // past the end of a shorter result.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(got[i].Type, want[i].Type);
        // The mouse is expected as pointer 0 and fingers under the lowest free number from 1.
        // Fingers 10 and 11 get 1 and 2; once finger 10 lifts, finger 12 takes over 1 while 11
        // keeps 2.
        EXPECT_EQ(got[i].PointerId, want[i].PointerId);
        EXPECT_NEAR(got[i].Position.x, want[i].Position.x, 0.01f);
        // The tolerance is far below half a pixel, so it still tells a mouse position, which is
        // moved to the pixel's middle, from a touch, which is not. Mouse y 300 gives 960 - 300.5 =
        // 659.5.
        EXPECT_NEAR(got[i].Position.y, want[i].Position.y, 0.01f);
    }
}

// Touch at (0.25, 0.25) of a 540 x 960 window is pixel (135, 720) from the bottom left; the mouse at
// screen (100, 200) is the middle of that pixel: (100.5, 759.5).
INSTANTIATE_TEST_SUITE_P(
    Window, PointerStreamTest,
    ::testing::Values(
        StreamCase{"TouchWithMouseEchoes",
                   {Finger(SDL_FINGERDOWN, 0.25f, 0.25f), MouseButton(SDL_MOUSEBUTTONDOWN, 135, 240, SDL_TOUCH_MOUSEID),
                    Finger(SDL_FINGERMOTION, 0.5f, 0.25f), MouseMove(270, 240, SDL_TOUCH_MOUSEID),
                    Finger(SDL_FINGERUP, 0.5f, 0.25f), MouseButton(SDL_MOUSEBUTTONUP, 270, 240, SDL_TOUCH_MOUSEID)},
                   {{PointerEvent::Press, {135.f, 720.f}, 1},
                    {PointerEvent::Move, {270.f, 720.f}, 1},
                    {PointerEvent::Release, {270.f, 720.f}, 1}}},
        StreamCase{"MouseClickAndDrag",
                   {MouseMove(90, 200), MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200), MouseMove(110, 300),
                    MouseButton(SDL_MOUSEBUTTONUP, 110, 300), MouseMove(120, 300)},
                   {{PointerEvent::Press, {100.5f, 759.5f}, 0},
                    {PointerEvent::Move, {110.5f, 659.5f}, 0},
                    {PointerEvent::Release, {110.5f, 659.5f}, 0}}},
        StreamCase{"TouchMadeUpFromTheMouseIsDropped",
                   {MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0), Finger(SDL_FINGERDOWN, 0.f, 0.f, 1, SDL_MOUSE_TOUCHID),
                    Finger(SDL_FINGERUP, 0.f, 0.f, 1, SDL_MOUSE_TOUCHID), MouseButton(SDL_MOUSEBUTTONUP, 0, 0)},
                   {{PointerEvent::Press, {0.5f, 959.5f}, 0}, {PointerEvent::Release, {0.5f, 959.5f}, 0}}},
        StreamCase{"TwoFingersKeepTheirOwnIds",
                   {Finger(SDL_FINGERDOWN, 0.f, 1.f, 10), Finger(SDL_FINGERDOWN, 1.f, 0.f, 11),
                    Finger(SDL_FINGERUP, 0.f, 1.f, 10), Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 12),
                    Finger(SDL_FINGERUP, 1.f, 0.f, 11), Finger(SDL_FINGERUP, 0.5f, 0.5f, 12)},
                   {{PointerEvent::Press, {0.f, 0.f}, 1},
                    {PointerEvent::Press, {540.f, 960.f}, 2},
                    {PointerEvent::Release, {0.f, 0.f}, 1},
                    {PointerEvent::Press, {270.f, 480.f}, 1},
                    {PointerEvent::Release, {540.f, 960.f}, 2},
                    {PointerEvent::Release, {270.f, 480.f}, 1}}},
        StreamCase{"ReleaseOrMoveWithoutPressIsIgnored",
                   {Finger(SDL_FINGERMOTION, 0.5f, 0.5f), Finger(SDL_FINGERUP, 0.5f, 0.5f),
                    MouseButton(SDL_MOUSEBUTTONUP, 10, 10)},
                   {}}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST_F(WindowEventsTest, BackQuitResizeAndFocusLossAreReported) {
    SDL_Event back{};
    back.type = SDL_KEYDOWN;
    back.key.keysym.sym = SDLK_AC_BACK;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event focusLost{};
    focusLost.type = SDL_WINDOWEVENT;
    focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;

    // Feed overwrites the whole summary, so the same variable serves both polls below without
    // flags left over from the first.
    Engine::WindowEvents w;
    // A finger held while the window loses focus is released there, so no drag stays stuck.
    const auto pointers = Feed({Finger(SDL_FINGERDOWN, 0.5f, 0.5f), back, focusLost, quit}, &w);
    EXPECT_EQ(w.BackPresses, 1);
    EXPECT_TRUE(w.Quit);
    // Only a finger-down was fed, so the second event can only be the release that the focus loss
    // brings about. It must carry the id of the press for a listener to match the two.
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[1].Type, PointerEvent::Release);
    EXPECT_EQ(pointers[1].PointerId, pointers[0].PointerId);

    _window->SetSize(960, 540);
    // Feed flushes the queue before it polls, so a size event already queued by then is lost.
    // Resized has to be reported all the same.
    Feed({}, &w);
    EXPECT_TRUE(w.Resized);
    EXPECT_EQ(_window->DrawableWidth(), 960);
    EXPECT_EQ(_window->DrawableHeight(), 540);
    // After the resize a touch in the middle is the middle of the new size.
    const auto afterResize = Feed({Finger(SDL_FINGERDOWN, 0.5f, 0.5f)});
    // This is finger 7 again, the one held earlier. It counts as a new press because the focus
    // loss had already released it.
    ASSERT_EQ(afterResize.size(), 1u);
    // Half of 960 is 480 and half of 540 is 270; the old size would have given (270, 480).
    EXPECT_FLOAT_EQ(afterResize[0].Position.x, 480.f);
    EXPECT_FLOAT_EQ(afterResize[0].Position.y, 270.f);
}

// Focus lost and gained (and a phone's background and foreground) are the game's foreground events,
// in the order they came; the world's application state tells each change once.
TEST_F(WindowEventsTest, FocusChangesBecomeForegroundEventsInOrder) {
    auto windowEvent = [](Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        return e;
    };
    SDL_Event background{}, foreground{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    foreground.type = SDL_APP_DIDENTERFOREGROUND;
    Engine::WindowEvents w;
    Feed({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), background, foreground}, &w);
    // Losing focus and entering the background both read as false, gaining focus and entering the
    // foreground as true. The list keeps each change instead of only the last state, so a quick
    // loss and return within one poll is not missed.
    EXPECT_EQ(w.FocusChanges, (std::vector<bool>{false, true, false, true}));

    Engine::ApplicationState app;
    std::vector<Engine::AppState> heard;
    app.OnStateChanged.AddListener([&heard](Engine::AppState s) { heard.push_back(s); });
    app.Set(Engine::AppState::Foreground);  // already so: no change
    for (const bool focused : w.FocusChanges) app.Set(focused ? Engine::AppState::Foreground : Engine::AppState::Background);
    app.Set(Engine::AppState::Foreground);
    // Of the six Set calls only the four in the loop change the state. The first repeats the
    // starting state and the last repeats the loop's final one, so neither reaches the listener or
    // the counter.
    EXPECT_EQ(heard, (std::vector<Engine::AppState>{Engine::AppState::Background, Engine::AppState::Foreground,
                                                     Engine::AppState::Background, Engine::AppState::Foreground}));
    EXPECT_EQ(app.Changes(), 4);
}

}  // namespace
