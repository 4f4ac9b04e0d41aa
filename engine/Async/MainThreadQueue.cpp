/*
 * Keeps two lists: Post appends to one under the mutex, and Drain swaps it with the other and runs
 * that batch unlocked, so work may call Post without deadlocking.
 */
#include "engine/Async/MainThreadQueue.h"

#include "engine/Log.h"

#include <exception>

namespace Engine {

MainThreadQueue& MainThreadQueue::Shared() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::Post(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(_mutex);
    _pending.push_back(std::move(work));
}

std::size_t MainThreadQueue::Drain() {
    {
        std::lock_guard lock(_mutex);
        if (_pending.empty()) return 0;
        _running.swap(_pending);
    }
    const std::size_t n = _running.size();
    for (auto& work : _running) {
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error(std::string("Main-thread work failed: ") + e.what());
        } catch (...) {
            Log::Error("Main-thread work failed with an unknown error");
        }
    }
    // Destroys the callables and whatever they captured.
    _running.clear();
    return n;
}

std::size_t MainThreadQueue::PendingCount() const {
    std::lock_guard lock(_mutex);
    return _pending.size();
}

// A batch that Drain has already swapped out is not affected and still runs.
void MainThreadQueue::Clear() {
    std::lock_guard lock(_mutex);
    _pending.clear();
}

}  // namespace Engine
