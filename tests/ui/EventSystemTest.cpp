// Presses between the UI and the board, clicks, drags, and controls changing under the pointer.
#include "UiFixture.h"

#include "engine/Ui/Button.h"
#include "engine/Ui/CanvasGroup.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/Toggle.h"
#include "engine/Ui/UiImage.h"

#include <algorithm>
#include <functional>

using Engine::Button;
using Engine::Vector2;

namespace {

// Sends presses, moves and releases through the event system and checks who gets them: a control
// on a canvas, or the board behind it. The fixture puts one button mid-window and counts its
// clicks, while the base fixture's handlers list the positions the board hears of, so most results
// read as a click count beside those lists. Both tap points are worked out once, in the
// constructor, so a test can go on tapping there after the button is gone. Tests step the headless
// world where an animation or a destruction needs frames to take effect.
class EventSystemTest : public UiTest::UiFixture {
protected:
    EventSystemTest() {
        button = Engine::UiFactory::CreateButton(Root(), "Play", "Play");
        button->OnClick.AddListener([this] { ++clicks; });
        // In the middle of the window; its rectangle is {140, 442.5, 260, 75} in pixels.
        onButton = UiTest::Centre(button->GetComponent<Engine::RectTransform>()->ScreenRect());
        // The button reaches 37.5 pixels from its centre along y, so 200 pixels is well clear of
        // it and still inside the 960-pixel window.
        besideButton = onButton + Vector2{0.f, 200.f};
    }
    Button* button = nullptr;
    int clicks = 0;
    Vector2 onButton, besideButton;
};

// A press has one receiver, and the release follows it: the tap on the button leaves both board
// lists empty, the tap beside it adds one entry to each and no click.
TEST_F(EventSystemTest, APressOnAButtonNeverReachesTheBoardWhileAPressBesideItDoes) {
    Tap(onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(boardPresses.empty());
    EXPECT_TRUE(boardReleases.empty());

    Tap(besideButton);
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(boardPresses.size(), 1u);
    EXPECT_EQ(boardPresses[0], besideButton);
    EXPECT_EQ(boardReleases.size(), 1u);
}

// One way of changing the button before a tap, with the two outcomes expected. Clicking and
// reaching the board are separate flags because a press may do neither, as with a greyed-out
// button. Name becomes part of the test's name, so it must be unique and hold no spaces.
struct BlockCase {
    const char* Name;
    std::function<void(Button&)> Setup;
    bool Clicks;
    bool ReachesBoard;
};

class BlockingTest : public EventSystemTest, public ::testing::WithParamInterface<BlockCase> {};

// Setup runs before the tap, so the change must already count for the very next press, with no
// frame stepped in between.
TEST_P(BlockingTest, WhatTakesThePressAndWhatClicks) {
    GetParam().Setup(*button);
    Tap(onButton);
    EXPECT_EQ(clicks, GetParam().Clicks ? 1 : 0);
    EXPECT_EQ(boardPresses.size(), GetParam().ReachesBoard ? 1u : 0u);
}

// The cases fall into two kinds. Turning Interactable off, on the button or its group, stops the
// click but keeps the press from the board. Turning off BlocksRaycasts or RaycastTarget, or hiding
// the object, takes the button out of the raycast, so the press lands on the board instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockingTest,
    ::testing::Values(
        BlockCase{"Interactable", [](Button&) {}, true, false},
        // Greyed out: still covers the board, but does nothing.
        BlockCase{"NotInteractable", [](Button& b) { b.SetInteractable(false); }, false, false},
        BlockCase{"GroupNotInteractable",
                  [](Button& b) { b.GetGameObject().AddComponent<Engine::CanvasGroup>()->Interactable = false; }, false,
                  false},
        BlockCase{"GroupLetsPressesThrough",
                  [](Button& b) { b.GetGameObject().AddComponent<Engine::CanvasGroup>()->BlocksRaycasts = false; },
                  false, true},
        BlockCase{"ParentGroupLetsPressesThrough",
                  [](Button& b) {
                      // The button's parent is the canvas object itself, so this checks that a
                      // group also governs what lies below it in the hierarchy.
                      b.GetTransform().Parent()->GetGameObject().AddComponent<Engine::CanvasGroup>()->BlocksRaycasts = false;
                  },
                  false, true},
        BlockCase{"FaceTakesNoPresses", [](Button& b) { b.TargetGraphic->RaycastTarget = false; }, false, true},
        BlockCase{"Hidden", [](Button& b) { b.GetGameObject().SetActive(false); }, false, true}),
    [](const ::testing::TestParamInfo<BlockCase>& p) { return std::string(p.param.Name); });

// The button keeps hold of the press while the pointer wanders, and the click is decided by where
// the release happens. The first half releases outside and gets nothing, the second leaves, comes
// back and gets its one click.
TEST_F(EventSystemTest, ReleasingOutsideCancelsAndComingBackBeforeReleasingClicks) {
    Press(onButton);
    Move(besideButton);
    Release(besideButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(boardReleases.empty());  // the board never heard the press, so hears no release

    Press(onButton);
    Move(besideButton);
    // Another spot than the one pressed, but still on the button: 20 and 5 pixels are within its
    // half size of 130 by 37.5.
    Move(onButton + Vector2{20.f, 5.f});
    Release(onButton + Vector2{20.f, 5.f});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, APressedButtonShrinksAndSpringsBack) {
    // Measures the button as drawn, not its rectangle: the width of the first quad without an
    // image. It draws afresh on each call, so it sees the scale of the current frame.
    auto faceWidth = [this] {
        for (const Engine::DrawQuad& q : Draw())
            if (q.Image.empty()) return q.Screen.Width;  // the face's band comes first
        // Written as a float because the lambda's return type is deduced and both returns must
        // agree.
        return 0.f;
    };
    const float idle = faceWidth();
    Press(onButton);
    // Ten frames give the shrink time to settle. The release gets as many, and must then end on
    // the idle width again, not just near it.
    headless.Frames(10);
    EXPECT_NEAR(faceWidth(), idle * button->PressedScale, 0.01f);
    Release(onButton);
    headless.Frames(10);
    EXPECT_FLOAT_EQ(faceWidth(), idle);
}

// The listener pulls away everything it stands on: its own entry in the event, then the button
// that owns the event. It goes on using its captures after removing itself, so the event has to
// keep a running listener alive until it returns.
TEST_F(EventSystemTest, AButtonMayDestroyItselfOrRebindDuringItsOwnClick) {
    button->OnClick.RemoveAllListeners();
    int rebound = 0;
    button->OnClick.AddListener([&] {
        ++clicks;
        // Screens rebind on every set-up, from inside a click too.
        button->OnClick.RemoveAllListeners();
        // Added while the event is being raised, so it must not run for this same click; rebound
        // staying 0 checks that.
        button->OnClick.AddListener([&] { ++rebound; });
        // The object lasts until the next frame, which lets the release that caused the click
        // finish on a live button. After that frame the button pointer dangles, so the rest of the
        // test uses only the stored point.
        World().Destroy(&button->GetGameObject());
    });
    Tap(onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rebound, 0);
    headless.Frame();  // the button is freed
    Tap(onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rebound, 0);
    EXPECT_EQ(boardPresses.size(), 1u);  // nothing covers the board there any more
}

// A listener can be tied to an owner object and falls silent when the owner goes, with nobody
// removing it. The fixture's own listener has no such owner here and hears both taps, so the
// counts end at 1 and 2.
TEST_F(EventSystemTest, AListenerBoundToAGoneOwnerIsSkipped) {
    Engine::GameObject* screen = World().CreateGameObject("Screen");
    int screenClicks = 0;
    button->OnClick.AddListener(*screen, [&] { ++screenClicks; });
    Tap(onButton);
    World().Destroy(screen);
    // Destruction takes effect with the frame, so the second tap has to come after it.
    headless.Frame();
    Tap(onButton);
    EXPECT_EQ(screenClicks, 1);
    EXPECT_EQ(clicks, 2);
}

// While one pointer is down, a second one may not operate controls. Its press on another button is
// swallowed, reaching neither that button nor the board, while its press on open board is passed
// on. The first pointer's click is not disturbed by either.
TEST_F(EventSystemTest, ASecondPointerNeverClicksButGoesToTheBoardAsALonePressWould) {
    Button* other = Engine::UiFactory::CreateButton(Root(), "Other", "Other");
    // 600 canvas units are 300 pixels at this window, so this button covers neither of the
    // fixture's two points.
    other->GetComponent<Engine::RectTransform>()->SetAnchoredPosition({0.f, -600.f});
    int otherClicks = 0;
    other->OnClick.AddListener([&] { ++otherClicks; });
    const Vector2 onOther = UiTest::Centre(other->GetComponent<Engine::RectTransform>()->ScreenRect());

    Press(onButton, 1);
    Tap(onOther, 2);    // a second finger on another button
    Tap(besideButton, 2);  // ... and on the board
    Release(onButton, 1);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(boardPresses.size(), 1u);
    EXPECT_EQ(boardReleases.size(), 1u);

    // The first finger on the board: the second one's press is forwarded too (the board ignores it).
    boardPresses.clear();
    Press(besideButton, 1);
    Tap(besideButton + Vector2{30.f, 0.f}, 2);
    Release(besideButton, 1);
    EXPECT_EQ(boardPresses.size(), 2u);
    // The releases were not cleared with the presses: one from the first half plus two from here.
    EXPECT_EQ(boardReleases.size(), 3u);
}

TEST_F(EventSystemTest, TheHigherCanvasTakesThePressWhateverTheCreationOrder) {
    Engine::Canvas* popups = Engine::UiFactory::CreateCanvas(World(), "Popups", 10);
    canvas->SortingOrder = 20;  // the first canvas is raised above the later one
    // 2000 by 4000 units come to 1000 by 2000 pixels, more than the 540 by 960 window, so the
    // panel covers both tap points.
    Engine::UiImage* panel = Engine::UiFactory::CreateImage(popups->GetTransform(), "Panel", {0.f, 0.f, 0.f, 0.6f}, {2000.f, 4000.f});
    Tap(onButton);
    EXPECT_EQ(clicks, 1);
    canvas->SortingOrder = 0;
    Tap(onButton);
    Tap(besideButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(boardPresses.empty());  // the dimmed panel covers the board
    EXPECT_TRUE(events.IsPointerOverUi(besideButton));
    panel->GetGameObject().SetActive(false);
    EXPECT_FALSE(events.IsPointerOverUi(besideButton));
}

// Scripts press the topmost of several matching buttons by this order: the raycast's, reversed.
TEST_F(EventSystemTest, DrawOrderPutsTheRaisedCanvasLastAndLaterSiblingsAfterEarlierOnes) {
    Engine::Canvas* popups = Engine::UiFactory::CreateCanvas(World(), "Popups", 10);
    auto* over = Engine::UiFactory::CreateImage(popups->GetTransform(), "Over", {1.f, 1.f, 1.f, 1.f}, {50.f, 50.f});
    auto* first = Engine::UiFactory::CreateImage(Root(), "First", {1.f, 1.f, 1.f, 1.f}, {50.f, 50.f});
    auto* second = Engine::UiFactory::CreateImage(Root(), "Second", {1.f, 1.f, 1.f, 1.f}, {50.f, 50.f});
    // Position in the draw order, where a higher number is drawn later and so lies on top. The
    // order is fetched again on each call, because the test changes SortingOrder between calls.
    const auto rank = [this](const Engine::Graphic* g) {
        const auto order = ui.GraphicsInDrawOrder();
        return std::find(order.begin(), order.end(), g) - order.begin();
    };
    EXPECT_LT(rank(first), rank(second));
    EXPECT_LT(rank(second), rank(over));
    // The raycast has to agree with the draw order: what is drawn last under the point is what
    // takes the press.
    EXPECT_EQ(ui.Raycast(UiTest::Centre(over->GetRectTransform()->ScreenRect()))->Target, over);
    canvas->SortingOrder = 20;
    EXPECT_LT(rank(over), rank(first));
    EXPECT_EQ(ui.Raycast(UiTest::Centre(second->GetRectTransform()->ScreenRect()))->Target, second);
}

TEST_F(EventSystemTest, DraggingASliderSetsItsValueAlongTheBar) {
    Engine::Slider* slider = Engine::UiFactory::CreateSlider(Root(), "Volume", {800.f, 60.f}, true);
    slider->GetComponent<Engine::RectTransform>()->SetAnchoredPosition({0.f, 400.f});
    std::vector<float> changes;
    slider->OnValueChanged.AddListener([&](float v) { changes.push_back(v); });
    // The handle slides over the bar less half a bar height at each end.
    const Engine::Rect area = slider->HandleRect->ParentRect()->ScreenRect();
    // Turns a slider value into a screen point. The bar is 400 by 30 pixels, so the handle's area
    // is 370 wide and 0.25 lies 92.5 pixels from its left end. Values above 1 give points past the
    // right end, which the test uses to check clamping.
    auto at = [&](float n) { return Vector2{area.X + n * area.Width, area.Y + 0.5f * area.Height}; };

    Press(at(0.25f));
    EXPECT_NEAR(slider->Value(), 0.25f, 1e-4f);
    // Only the position along the bar counts during a drag, so 300 pixels of sideways drift must
    // not alter the value or end the drag.
    Move(at(0.75f) + Vector2{0.f, 300.f});  // off the bar, still dragging
    EXPECT_NEAR(slider->Value(), 0.75f, 1e-4f);
    Move(at(1.5f));
    Release(at(1.5f));
    EXPECT_FLOAT_EQ(slider->Value(), 1.f);
    // One change each for the press, the move to 0.75 and the move that clamps to 1. The release
    // at the same point changes nothing and reports nothing.
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_TRUE(boardPresses.empty());
    // The handle went with the value.
    EXPECT_NEAR(UiTest::Centre(slider->HandleRect->ScreenRect()).x, area.X + area.Width, 0.01f);

    // Grabbing the handle off-centre does not make it jump.
    const Vector2 grab = UiTest::Centre(slider->HandleRect->ScreenRect()) - Vector2{10.f, 0.f};
    // The slider must remember where the handle was grabbed. Centring it on the pointer would lose
    // 10 of 370 pixels and show about 0.973 instead of 1.
    Press(grab);
    EXPECT_FLOAT_EQ(slider->Value(), 1.f);
    Move(grab - Vector2{0.25f * area.Width, 0.f});
    Release(grab - Vector2{0.25f * area.Width, 0.f});
    EXPECT_NEAR(slider->Value(), 0.75f, 1e-4f);
}

TEST_F(EventSystemTest, ADisplayBarIgnoresDragsAndTogglesInAGroupActAsTabs) {
    Engine::Slider* bar = Engine::UiFactory::CreateSlider(Root(), "Loading", {800.f, 60.f}, false);
    bar->SetValue(0.3f);
    const Vector2 onBar = UiTest::Centre(bar->GetComponent<Engine::RectTransform>()->ScreenRect());
    // This point lies near 0.9 on the bar, so a bar that took input would move far from 0.3.
    Tap(onBar + Vector2{150.f, 0.f});
    EXPECT_FLOAT_EQ(bar->Value(), 0.3f);

    Engine::ToggleGroup* group = Root().GetGameObject().AddComponent<Engine::ToggleGroup>();
    Engine::Toggle* tabs[2];
    std::vector<std::pair<int, bool>> changes;
    for (int i = 0; i < 2; ++i) {
        tabs[i] = Engine::UiFactory::CreateToggle(Root(), "Tab", {150.f, 150.f});
        tabs[i]->GetComponent<Engine::RectTransform>()->SetAnchoredPosition({-300.f + 600.f * static_cast<float>(i), -500.f});
        tabs[i]->SetGroup(group);
        // The index is captured by value because the listener runs after the loop has ended;
        // changes outlives the taps and can go by reference.
        tabs[i]->OnValueChanged.AddListener([&changes, i](bool on) { changes.emplace_back(i, on); });
    }
    auto centreOf = [](Engine::Toggle* t) { return UiTest::Centre(t->GetComponent<Engine::RectTransform>()->ScreenRect()); };
    Tap(centreOf(tabs[0]));
    Tap(centreOf(tabs[1]));
    Tap(centreOf(tabs[1]));  // the tab that is on stays on
    EXPECT_FALSE(tabs[0]->IsOn());
    EXPECT_TRUE(tabs[1]->IsOn());
    EXPECT_FALSE(tabs[0]->Checkmark->Enabled());
    EXPECT_TRUE(tabs[1]->Checkmark->Enabled());
    // Both tabs start off. Switching to the second reports the old tab going off before the new
    // one comes on, and the third tap adds no entry.
    const std::vector<std::pair<int, bool>> expected{{0, true}, {0, false}, {1, true}};
    EXPECT_EQ(changes, expected);
}

}  // namespace
