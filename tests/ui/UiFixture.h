// A headless world with the UI kit wired as the game wires it: a UI system at the 540 x 960 reference
// window, an event system whose world handlers record what reached the board, and one root canvas.
#pragma once

#include "engine/GameObject.h"
#include "engine/Input/PointerEvents.h"
#include "engine/Render/DrawList2D.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/EventSystem.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiSystem.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace UiTest {

inline Engine::Vector2 Centre(const Engine::Rect& r) { return {r.X + 0.5f * r.Width, r.Y + 0.5f * r.Height}; }

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        ui.SetScreenSize(540.f, 960.f);
        canvas = Engine::UiFactory::CreateCanvas(World(), "Canvas");
        events.OnWorldPress.AddListener([this](Engine::Vector2 p) { boardPresses.push_back(p); });
        events.OnWorldRelease.AddListener([this](Engine::Vector2 p) { boardReleases.push_back(p); });
    }

    Engine::World& World() { return headless.World(); }
    Engine::Transform& Root() { return canvas->GetTransform(); }

    void Press(Engine::Vector2 p, int pointer = 0) { Send(Engine::PointerEvent::Press, p, pointer); }
    void Move(Engine::Vector2 p, int pointer = 0) { Send(Engine::PointerEvent::Move, p, pointer); }
    void Release(Engine::Vector2 p, int pointer = 0) { Send(Engine::PointerEvent::Release, p, pointer); }
    void Tap(Engine::Vector2 p, int pointer = 0) {
        Press(p, pointer);
        Release(p, pointer);
    }
    void Send(Engine::PointerEvent::Kind kind, Engine::Vector2 p, int pointer) {
        Engine::PointerEvent e;
        e.Type = kind;
        e.Position = p;
        e.PointerId = pointer;
        events.Dispatch(e);
    }
    // One frame's draw list.
    const std::vector<Engine::DrawQuad>& Draw() {
        drawList.Clear();
        ui.Render(drawList);
        return drawList.Quads();
    }

    TestSupport::HeadlessWorld headless;
    Engine::UiSystem ui{headless.World()};
    Engine::EventSystem events{ui};
    Engine::Canvas* canvas = nullptr;
    Engine::DrawList2D drawList;
    std::vector<Engine::Vector2> boardPresses;
    std::vector<Engine::Vector2> boardReleases;
};

}  // namespace UiTest
