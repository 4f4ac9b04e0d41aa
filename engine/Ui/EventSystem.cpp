/*
 * Takes pointer events one by one and decides who hears each: a UI control, the world handlers or
 * nobody. The first held pointer is kept in _lead and any pressed meanwhile in _others; whether a
 * press began on the UI is fixed at the press and decides where its release goes. HandlerAt finds
 * the control under a point, and AsHandler is checked again before calls to a control because it
 * may have been disabled since. State is updated before callbacks run, as they may dispatch more
 * events.
 */
#include "engine/Ui/EventSystem.h"

#include "engine/GameObject.h"
#include "engine/Ui/Graphic.h"
#include "engine/Ui/Selectable.h"
#include "engine/Ui/UiSystem.h"

#include <algorithm>

namespace Engine {

namespace {
EventSystem* g_current = nullptr;
}  // namespace

EventSystem::EventSystem(UiSystem& ui) : _ui(&ui) {
    _previous = g_current;
    g_current = this;
}

EventSystem::~EventSystem() {
    if (g_current == this) g_current = _previous;
}

EventSystem* EventSystem::Current() { return g_current; }

void EventSystem::Process(PointerQueue& queue) {
    while (const std::optional<PointerEvent> e = queue.Pop()) Dispatch(*e);
}

void EventSystem::Dispatch(const PointerEvent& e) {
    _lastPosition = e.Position;
    _seenPointer = true;
    switch (e.Type) {
        case PointerEvent::Press: OnPress(e); break;
        case PointerEvent::Move: OnMove(e); break;
        case PointerEvent::Release: OnRelease(e); break;
    }
}

PointerHandler* EventSystem::AsHandler(Component* c) {
    if (!c || !c->IsActiveAndEnabled()) return nullptr;
    // Component and PointerHandler are separate bases, so this cross-cast yields null for a
    // component that takes no pointer calls.
    return dynamic_cast<PointerHandler*>(c);
}

Component* EventSystem::HandlerAt(const Vector2& p, bool& overUi) const {
    const std::optional<UiRaycastHit> hit = _ui->Raycast(p);
    overUi = hit.has_value();
    if (!hit) return nullptr;
    // The walk starts at the hit graphic itself, so a label inside a button finds the button.
    // Disabled handlers are passed over and the search goes on upwards. A null result with overUi
    // true means a panel without a control.
    for (Transform* t = &hit->Target->GetTransform(); t; t = t->Parent())
        for (const auto& c : t->GetGameObject().Components())
            if (AsHandler(c.get())) return c.get();
    return nullptr;
}

bool EventSystem::IsPointerOverUi(const Vector2& screenPoint) const {
    return _ui->Raycast(screenPoint).has_value();
}

void EventSystem::OnPress(const PointerEvent& e) {
    // The same pointer pressing again means its release was lost: end that press without a click.
    if (_lead && _lead->PointerId == e.PointerId) {
        PointerEvent lost = e;
        lost.Type = PointerEvent::Release;
        // A point far outside the window should hit no control, so OnRelease ends the press
        // without a click.
        lost.Position = {-1e9f, -1e9f};
        OnRelease(lost);
    }
    std::erase_if(_others, [&e](const Press& p) { return p.PointerId == e.PointerId; });

    bool overUi = false;
    Component* handler = HandlerAt(e.Position, overUi);
    Press press{e.PointerId, overUi, nullptr, e.Position};
    if (_lead) {
        // Another pointer is held: only the board may hear this one.
        _others.push_back(press);
        if (!overUi) OnWorldPress.Invoke(e.Position);
        return;
    }
    press.Handler = handler;
    // Stored before any callback, so a listener that asks IsUiHeld or dispatches again sees this
    // press.
    _lead = press;
    if (!overUi) {
        OnWorldPress.Invoke(e.Position);
        return;
    }
    if (PointerHandler* h = AsHandler(handler))
        h->OnPointerDown(PointerEventData{e.Position, e.Position, e.PointerId, true});
}

void EventSystem::OnMove(const PointerEvent& e) {
    if (!_lead || _lead->PointerId != e.PointerId || !_lead->OnUi) return;
    Component* pressed = _lead->Handler.Get();
    PointerHandler* h = AsHandler(pressed);
    if (!h) return;
    bool overUi = false;
    // Being inside means resolving to the same control, not merely being over some UI; another
    // control drawn on top counts as outside.
    const bool inside = HandlerAt(e.Position, overUi) == pressed;
    h->OnPointerDrag(PointerEventData{e.Position, _lead->PressPosition, e.PointerId, inside});
}

void EventSystem::OnRelease(const PointerEvent& e) {
    // A secondary pointer can outlive the lead. If pointer 1 lifts first, _lead is empty and
    // pointer 2 is still found in _others, so its release reaches the world handlers.
    if (!_lead || _lead->PointerId != e.PointerId) {
        const auto other = std::find_if(_others.begin(), _others.end(),
                                        [&e](const Press& p) { return p.PointerId == e.PointerId; });
        if (other == _others.end()) return;
        // Read before the erase, which invalidates the iterator.
        const bool toWorld = !other->OnUi;
        _others.erase(other);
        if (toWorld) OnWorldRelease.Invoke(e.Position);
        return;
    }
    // Forget the press before calling out: a handler may dispatch further events or destroy itself.
    const Press press = *_lead;
    _lead.reset();
    if (!press.OnUi) {
        OnWorldRelease.Invoke(e.Position);
        return;
    }
    Component* pressed = press.Handler.Get();
    if (!AsHandler(pressed)) return;
    bool overUi = false;
    const bool inside = HandlerAt(e.Position, overUi) == pressed;
    const PointerEventData data{e.Position, press.PressPosition, e.PointerId, inside};
    // OnPointerUp may destroy or disable the control, so the click looks it up again through this
    // Ref instead of reusing the raw pointer.
    const Ref<Component> alive = press.Handler;
    AsHandler(pressed)->OnPointerUp(data);
    if (!inside) return;
    if (PointerHandler* h = AsHandler(alive.Get())) h->OnPointerClick(data);
}

void EventSystem::CancelAll() {
    // Works on copies with the members already cleared, so a callback that calls CancelAll again
    // finds nothing to release twice.
    const std::optional<Press> lead = _lead;
    const std::vector<Press> others = _others;
    _lead.reset();
    _others.clear();
    // The board hears a release for every press it heard, so it never stays "held".
    if (lead && !lead->OnUi) OnWorldRelease.Invoke(_lastPosition);
    if (lead && lead->OnUi)
        if (PointerHandler* h = AsHandler(lead->Handler.Get()))
            h->OnPointerUp(PointerEventData{_lastPosition, lead->PressPosition, lead->PointerId, false});
    for (const Press& p : others)
        if (!p.OnUi) OnWorldRelease.Invoke(_lastPosition);
}

}  // namespace Engine
