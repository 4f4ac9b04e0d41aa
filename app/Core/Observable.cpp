/*
 * Keeps a list of observers and calls each live one when the value reports a change. Removal
 * blanks an entry while `_count` tracks the live ones, so a mismatch between count and list size
 * reveals holes to purge after a pass.
 */
#include "app/Core/Observable.h"

#include <algorithm>

namespace Core {

void Observable::AddObserver(IObserver* observer) {
    if (!observer) return;
    const auto it = std::find(_observers.begin(), _observers.end(), observer);
    if (it == _observers.end()) {
        _observers.push_back(observer);
        ++_count;
        OnObserversChanged(_count);
        return;
    }
    // The sole live observer is already last; moving it would only leave a hole.
    if (_count == 1) return;
    *it = nullptr;
    _observers.push_back(observer);
}

void Observable::RemoveObserver(IObserver* observer) {
    if (!observer) return;
    const auto it = std::find(_observers.begin(), _observers.end(), observer);
    if (it == _observers.end()) return;
    *it = nullptr;
    --_count;
    OnObserversChanged(_count);
}

void Observable::SetChanged() {
    _isChanged = true;
    if (_count == 0) return;
    const std::size_t length = _observers.size();
    for (std::size_t i = 0; i < length && i < _observers.size(); ++i) {
        if (IObserver* observer = _observers[i]) observer->OnObjectChanged(*this);
    }
    if (static_cast<std::size_t>(_count) != _observers.size()) std::erase(_observers, nullptr);
}

void Observable::OnObserversChanged(int) {}

}  // namespace Core
