// The calls a UI component receives for the pointer that pressed on it. The event system finds the
// handler by walking from the graphic hit by the press up the object tree to the first active
// component that implements this interface (a Button on the parent of its label, for instance).
//
//   OnPointerDown   the press landed on this handler's tree
//   OnPointerDrag   the pressing pointer moved (anywhere); Inside tells if it is over the handler
//   OnPointerUp     the pressing pointer was released (anywhere)
//   OnPointerClick  released over the same handler it pressed
// A handler that is destroyed or disabled between press and release gets no further calls.
// Limits: one pointer per handler at a time. Depends on engine/Math.h.
#pragma once

#include "engine/Math.h"

namespace Engine {

struct PointerEventData {
    Vector2 Position{0.f, 0.f};       // window pixels, bottom-left origin
    Vector2 PressPosition{0.f, 0.f};  // where the press began
    int PointerId = 0;
    bool Inside = false;  // the pointer is over the handler that was pressed
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData& /*e*/) {}
    virtual void OnPointerDrag(const PointerEventData& /*e*/) {}
    virtual void OnPointerUp(const PointerEventData& /*e*/) {}
    virtual void OnPointerClick(const PointerEventData& /*e*/) {}
};

}  // namespace Engine
