// A list of listeners bound in code: the click of a button, the value change of a slider or toggle,
// the world press handlers of the event system.
//
// Screens rebind their buttons every time they are set up, so the list offers RemoveAllListeners and
// AddListener. Invoke calls a snapshot of the list: a listener may rebind, remove listeners or destroy
// the object that raised the event without disturbing the call in progress. A listener added with an
// owner object is skipped once that owner is destroyed, so a handler capturing a screen never runs on
// a freed screen when the button outlives it.
//
// Assigning a plain function replaces every listener with that one, so code that treats the event as a
// single callback (`events.OnWorldPress = handler;`) works too.
//
// Limits: main thread only; listeners run in the order they were added. Depends on engine/Object.h.
#pragma once

#include "engine/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

template <class... Args>
class UiEvent {
public:
    using Handler = std::function<void(Args...)>;
    using ListenerId = std::uint32_t;

    UiEvent() = default;
    UiEvent(const UiEvent&) = delete;
    UiEvent& operator=(const UiEvent&) = delete;

    // Binds a listener; returns an id for RemoveListener.
    ListenerId AddListener(Handler handler) { return Add(std::move(handler), nullptr); }
    // Binds a listener that is skipped (and dropped) once `owner` has been destroyed.
    ListenerId AddListener(const Object& owner, Handler handler) { return Add(std::move(handler), owner.Life()); }
    void RemoveListener(ListenerId id) {
        std::erase_if(_listeners, [id](const Listener& l) { return l.Id == id; });
    }
    void RemoveAllListeners() { _listeners.clear(); }
    std::size_t ListenerCount() const { return _listeners.size(); }

    // Calls every listener bound at the moment of the call, in order.
    void Invoke(Args... args) {
        const std::vector<Listener> snapshot = _listeners;
        bool ownerGone = false;
        for (const Listener& l : snapshot) {
            if (l.Owner && l.Owner->Destroyed) {
                ownerGone = true;
                continue;
            }
            if (l.Call) l.Call(args...);
        }
        if (ownerGone) std::erase_if(_listeners, [](const Listener& l) { return l.Owner && l.Owner->Destroyed; });
    }
    void operator()(Args... args) { Invoke(args...); }

    // One listener instead of all earlier ones (an empty function just clears the list).
    UiEvent& operator=(Handler handler) {
        _listeners.clear();
        if (handler) AddListener(std::move(handler));
        return *this;
    }
    explicit operator bool() const { return !_listeners.empty(); }

private:
    struct Listener {
        ListenerId Id = 0;
        Handler Call;
        std::shared_ptr<LifeToken> Owner;  // null: no owner
    };
    ListenerId Add(Handler handler, std::shared_ptr<LifeToken> owner) {
        const ListenerId id = ++_nextId;
        _listeners.push_back(Listener{id, std::move(handler), std::move(owner)});
        return id;
    }

    std::vector<Listener> _listeners;
    ListenerId _nextId = 0;
};

}  // namespace Engine
