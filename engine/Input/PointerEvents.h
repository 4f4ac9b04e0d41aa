// The one pointer stream of the game: presses, moves and releases in window pixels with the origin at
// the bottom left (the same screen points the camera's ScreenPointToRay takes). The window turns mouse
// and touch into this stream so one tap is exactly one press; the UI event system consumes it.
// Limits: plain data and a FIFO, no gestures, no timestamps. Depends only on engine/Math.h.
#pragma once

#include "engine/Math.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace Engine {

struct PointerEvent {
    enum Kind { Press, Move, Release };
    Kind Type = Press;
    Vector2 Position{0.f, 0.f};  // pixels, bottom-left origin
    int PointerId = 0;           // 0 for the mouse; touch fingers get small ids from 1 up
};

// Events of the frame in arrival order. The window pushes, the event system pops.
class PointerQueue {
public:
    void Push(const PointerEvent& e) { _events.push_back(e); }
    std::optional<PointerEvent> Pop() {
        if (_events.empty()) return std::nullopt;
        PointerEvent e = _events.front();
        _events.pop_front();
        return e;
    }
    bool Empty() const { return _events.empty(); }
    std::size_t Size() const { return _events.size(); }
    void Clear() { _events.clear(); }

private:
    std::deque<PointerEvent> _events;
};

}  // namespace Engine
