// Observers of the player's counted values and challenge progress: the counters and challenge
// widgets on screen register here and redraw when the value reports a change.
#pragma once

#include <cstddef>
#include <vector>

namespace Core {

class Observable;

class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void OnObjectChanged(Observable& observable) = 0;
};

// Keeps its observers in registration order. Removal leaves a hole instead of shortening the list,
// so a widget may remove itself (or another) while a change is being reported; holes are purged
// after the pass. An observer must remove itself before it is destroyed.
//
// Registrations belong to one object: a copy or a moved-to value starts with no observers, and
// assigning a value keeps the observers of the target.
class Observable {
public:
    Observable() = default;
    virtual ~Observable() = default;
    Observable(const Observable&) {}
    Observable(Observable&&) noexcept {}
    Observable& operator=(const Observable&) { return *this; }
    Observable& operator=(Observable&&) noexcept { return *this; }

    // Appends an observer not yet registered. One already registered moves to the end of the
    // notification order, unless it is the only one. A null observer is ignored.
    void AddObserver(IObserver* observer);
    // Leaves a hole where the observer was; does nothing for one not registered.
    void RemoveObserver(IObserver* observer);
    // Calls every registered observer once. Observers added during the pass wait for the next one.
    void SetChanged();

    bool IsChanged() const { return _isChanged; }

protected:
    // Called after a registration was added or removed, with the new number of live ones.
    virtual void OnObserversChanged(int count);
    // Entries of the observer list, holes included.
    std::size_t ObserverEntries() const { return _observers.size(); }

private:
    std::vector<IObserver*> _observers;  // nullptr marks a hole
    int _count = 0;
    bool _isChanged = false;
};

}  // namespace Core
