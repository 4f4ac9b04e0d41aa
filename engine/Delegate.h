// An event that objects raise for each other (one announcing that it is full, that it has moved):
// a list of handlers called in subscription order.
//
// A handler may unsubscribe itself or another one while the event is being raised (an object letting
// go of another from inside that one's event): every call works on a snapshot and skips handlers
// removed meanwhile; handlers added meanwhile wait for the next raise.
// Main thread only. No dependencies beyond the standard library.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class... Args>
class Delegate {
public:
    using Handler = std::function<void(Args...)>;
    using Subscription = int;

    // Returns the subscription that Remove takes; a null handler is not added (0).
    Subscription Add(Handler handler) {
        if (!handler) return 0;
        const Subscription id = ++_lastId;
        _handlers.push_back(Entry{id, std::make_shared<Handler>(std::move(handler))});
        return id;
    }
    // Removing a subscription that is not there (or 0) changes nothing.
    void Remove(Subscription id) {
        std::erase_if(_handlers, [id](const Entry& e) { return e.Id == id; });
    }
    void Clear() { _handlers.clear(); }
    bool Empty() const { return _handlers.empty(); }
    std::size_t Count() const { return _handlers.size(); }

    void Invoke(Args... args) const {
        if (_handlers.empty()) return;
        const std::vector<Entry> snapshot = _handlers;
        for (const Entry& e : snapshot) {
            const bool stillSubscribed =
                std::any_of(_handlers.begin(), _handlers.end(), [&e](const Entry& h) { return h.Id == e.Id; });
            if (stillSubscribed) (*e.Fn)(args...);
        }
    }

private:
    struct Entry {
        Subscription Id;
        std::shared_ptr<Handler> Fn;
    };
    std::vector<Entry> _handlers;
    Subscription _lastId = 0;
};
