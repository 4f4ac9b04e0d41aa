// The hand-off from worker threads to the game: work posted from any thread runs on the main thread
// when the frame loop drains the queue, once per frame at the start of the update phase (before
// the components' Update and the routines), so everything a result touches is touched on the main
// thread only. Nothing posted runs during Post itself, and work posted while draining runs in the
// next frame's drain, so a callback that posts again cannot keep a frame from ending.
// Thread-safe: Post may be called from any thread; Drain only from the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace Engine {

class MainThreadQueue {
public:
    // The queue the frame loop drains.
    static MainThreadQueue& Shared();

    void Post(std::function<void()> work);
    // Runs what was posted before this call, in posting order; returns how many ran. An error
    // thrown by one piece of work is logged and the rest still run.
    std::size_t Drain();
    std::size_t PendingCount() const;
    // Forgets everything posted and not yet run (a world that ends takes its pending results along).
    void Clear();

private:
    mutable std::mutex _mutex;
    std::vector<std::function<void()>> _pending;
    std::vector<std::function<void()>> _running;
};

}  // namespace Engine
