// An event without a sender: handlers added by code or by the components that observe themselves,
// raised only when it has handlers. Adding returns a token for removal; a handler may remove itself
// or others while the event is raised (the list raised is a copy).
// Main thread.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Morrow::Addressables {

template <class... Args>
class AddressablesEvent {
public:
    int Add(std::function<void(Args...)> handler) {
        _handlers.push_back({++_next, std::move(handler)});
        return _next;
    }
    void Remove(int token) {
        std::erase_if(_handlers, [token](const auto& h) { return h.first == token; });
    }
    bool HasSubscribers() const { return !_handlers.empty(); }
    void Invoke(Args... args) const {
        if (_handlers.empty()) return;
        const auto copy = _handlers;
        for (const auto& [token, handler] : copy)
            if (handler) handler(args...);
    }

private:
    std::vector<std::pair<int, std::function<void(Args...)>>> _handlers;
    int _next = 0;
};

}  // namespace Morrow::Addressables
