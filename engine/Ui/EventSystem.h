// Routes the game's one pointer stream (PointerEvents) to the user interface first and to the board
// second.
//
// A press is raycast against the UI (UiSystem: topmost canvas first, last drawn graphic first). If it
// lands on a graphic that takes presses, the UI keeps it: the first PointerHandler found from that
// graphic up the object tree (a Button, Slider, Toggle) gets the press, its drags and its release,
// and a release over the same handler is a click; a release elsewhere cancels. A press on a blocking
// graphic with no control (a popup's panel) is simply kept from the board. A press that hits no UI goes
// to the world press handlers (OnWorldPress), and its release, wherever it happens, to OnWorldRelease.
//
// One pointer leads at a time. While it is held, another pointer never reaches a control (two fingers
// cannot click two buttons); its press and release go to the world handlers unless they land on the
// UI, exactly as a lone press would, and the board's own rule (ignore a press while one is held)
// decides. A repeated press of the held pointer (its release was lost) cancels the old press first.
//
// A control destroyed or disabled between press and release gets no more calls; a click listener may
// destroy its own button. Current() is the most recently created event system still alive, for code
// such as "is the pointer over the UI" checks. Limits: main thread only; no hover or scroll events.
// Depends on PointerEvents, UiSystem, PointerHandler, UiEvent.
#pragma once

#include "engine/Input/PointerEvents.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Ui/PointerHandler.h"
#include "engine/Ui/UiEvent.h"

#include <optional>
#include <vector>

namespace Engine {

class Component;
class Graphic;
class UiSystem;

class EventSystem {
public:
    explicit EventSystem(UiSystem& ui);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    static EventSystem* Current();

    // Presses and releases that no UI control took, with their window position.
    UiEvent<Vector2> OnWorldPress;
    UiEvent<Vector2> OnWorldRelease;

    // Drains the queue in order.
    void Process(PointerQueue& queue);
    void Dispatch(const PointerEvent& e);

    // A graphic that takes presses is under the point.
    bool IsPointerOverUi(const Vector2& screenPoint) const;
    // ... under the last position any pointer was seen at.
    bool IsPointerOverUi() const { return _seenPointer && IsPointerOverUi(_lastPosition); }
    Vector2 LastPointerPosition() const { return _lastPosition; }
    // The leading pointer is held on a UI control or panel.
    bool IsUiHeld() const { return _lead && _lead->OnUi; }
    // Forgets the held pointer as if it had been released outside everything (focus lost).
    void CancelAll();

private:
    struct Press {
        int PointerId = 0;
        bool OnUi = false;          // kept by the UI (with or without a control)
        Ref<Component> Handler;     // the control, if any
        Vector2 PressPosition{0.f, 0.f};
    };
    void OnPress(const PointerEvent& e);
    void OnMove(const PointerEvent& e);
    void OnRelease(const PointerEvent& e);
    // The handler the UI's topmost graphic under the point belongs to; `overUi` tells if any was hit.
    Component* HandlerAt(const Vector2& p, bool& overUi) const;
    static PointerHandler* AsHandler(Component* c);

    UiSystem* _ui;
    std::optional<Press> _lead;
    std::vector<Press> _others;  // pointers pressed while the lead was held
    Vector2 _lastPosition{0.f, 0.f};
    bool _seenPointer = false;
    EventSystem* _previous = nullptr;
};

}  // namespace Engine
