/*
 * Parks suspended coroutines in two lists, one walked by the physics step and one by the frame
 * update, and resumes each entry once it is due. A wait enters through Suspend and Enqueue; after
 * Due lets it go, await_resume decides whether the coroutine carries on or unwinds with
 * TaskCanceled. Entries hold raw pointers to awaiters, so an awaiter must stay alive until its
 * entry is resumed.
 */
#include "engine/Task.h"

#include "engine/Log.h"
#include "engine/World.h"

namespace Engine {

void TaskPromiseBase::ThrowIfStopped() const {
    if (OwnerGone()) throw TaskCanceled();
}

void ReportUnobservedTaskError(std::exception_ptr error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const TaskCanceled&) {
        return;  // cancellation ends a task quietly
    } catch (...) {
    }
    if (World* w = World::CurrentOrNull()) {
        w->Tasks().Report(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error(std::string("Unobserved task error: ") + e.what());
    } catch (...) {
        Log::Error("Unobserved task error: unknown exception");
    }
}

bool WaitAwaiter::await_resume() const {
    // Both checks come before the result, so a wait whose token was cancelled still throws when
    // its owner is destroyed or the scheduler is shutting down.
    if (_scheduler && _scheduler->ShuttingDown()) throw TaskCanceled();
    if (_promise) _promise->ThrowIfStopped();
    return _cancelled;
}

void WaitAwaiter::Suspend(std::coroutine_handle<> h, TaskPromiseBase* promise) {
    _promise = promise;
    _scheduler = &World::Current().Tasks();
    _scheduler->Enqueue(this, h);
}

TaskScheduler::~TaskScheduler() { Shutdown(); }

void TaskScheduler::Report(std::exception_ptr error) {
    if (_errorHandler) {
        _errorHandler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error(std::string("Unobserved task error: ") + e.what());
    } catch (...) {
        Log::Error("Unobserved task error: unknown exception");
    }
}

void TaskScheduler::Enqueue(WaitAwaiter* awaiter, std::coroutine_handle<> h) {
    Entry e{h, awaiter, 0.0, 0};
    if (awaiter->_kind == WaitAwaiter::Kind::Delay) {
        // The deadline is fixed at enqueue time on the clock the delay follows: a scaled
        // Delay(0.5) started at GameTime 2.0 ends at 2.5, however the time scale changes
        // meanwhile.
        e.Deadline = (awaiter->_scaling == TimeScaling::Scaled ? GameTime : UnscaledTime) + awaiter->_seconds;
    }
    if (awaiter->_kind == WaitAwaiter::Kind::Physics) {
        e.EnqueuedRound = _physicsRound;
        _physics.push_back(e);
    } else {
        e.EnqueuedRound = _updateRound;
        _update.push_back(e);
    }
}

bool TaskScheduler::Due(const Entry& e, double gameTime, double unscaledTime, long round) {
    WaitAwaiter& a = *e.Awaiter;
    // A destroyed owner is tested first, so a predicate that uses the object is not called after
    // its death; the resumed wait then throws.
    if (a._promise && a._promise->OwnerGone()) return true;
    // Cancellation skips the round and deadline tests, so a cancelled ten-second delay ends at the
    // next pass.
    if (a._token.IsCancellationRequested()) {
        a._cancelled = true;
        return true;
    }
    if (round <= e.EnqueuedRound) return false;
    switch (a._kind) {
        case WaitAwaiter::Kind::Frame:
        case WaitAwaiter::Kind::Physics: return true;
        case WaitAwaiter::Kind::Delay:
            return (a._scaling == TimeScaling::Scaled ? gameTime : unscaledTime) >= e.Deadline - 1e-9;
        case WaitAwaiter::Kind::Until: return !a._predicate || a._predicate();
    }
    return true;
}

std::optional<double> TaskScheduler::SecondsToNextDelay(float timeScale) const {
    std::optional<double> next;
    for (const auto* list : {&_physics, &_update}) {
        for (const Entry& e : *list) {
            const WaitAwaiter& a = *e.Awaiter;
            if (a._kind != WaitAwaiter::Kind::Delay) continue;
            double left = 0.0;
            if (a._scaling == TimeScaling::Scaled) {
                // Stopped game time never ends a scaled delay.
                if (timeScale <= 0.f) continue;
                // Converts game seconds to real ones: 2 left at time scale 4 is 0.5.
                left = (e.Deadline - GameTime) / static_cast<double>(timeScale);
            } else {
                left = e.Deadline - UnscaledTime;
            }
            left = std::max(left, 0.0);
            if (!next || left < *next) next = left;
        }
    }
    return next;
}

void TaskScheduler::RunPhysicsStep() {
    ++_physicsRound;
    // Two buffers trade places each pass, so steady play allocates nothing.
    std::vector<Entry> pending = std::move(_physics);
    // Resumed coroutines may enqueue new waits, which land in this list while pending is walked,
    // so the loop's iterators stay valid.
    _physics = std::move(_physicsScratch);
    _physics.clear();
    for (const Entry& e : pending) {
        // Shutdown called by a resumed coroutine cannot see the entries still in pending, so the
        // flag makes this loop resume the rest and let them unwind.
        if (_shuttingDown || Due(e, GameTime, UnscaledTime, _physicsRound)) {
            e.Handle.resume();
        } else {
            _physics.push_back(e);
        }
    }
    pending.clear();
    _physicsScratch = std::move(pending);
}

void TaskScheduler::RunUpdate(double gameTime, double unscaledTime) {
    GameTime = gameTime;
    UnscaledTime = unscaledTime;
    ++_updateRound;
    std::vector<Entry> pending = std::move(_update);
    _update = std::move(_updateScratch);
    _update.clear();
    for (const Entry& e : pending) {
        if (_shuttingDown || Due(e, gameTime, unscaledTime, _updateRound)) {
            e.Handle.resume();
        } else {
            _update.push_back(e);
        }
    }
    pending.clear();
    _updateScratch = std::move(pending);
}

void TaskScheduler::Shutdown() {
    _shuttingDown = true;
    // Each pass resumes every waiting coroutine; its wait throws TaskCanceled and it unwinds.
    for (int pass = 0; pass < 1000 && (!_physics.empty() || !_update.empty()); ++pass) {
        std::vector<Entry> pending;
        // Both lists are emptied before resuming: a coroutine that catches TaskCanceled and waits
        // again is queued for the next pass, and the pass limit bounds how often.
        pending.swap(_physics);
        for (const Entry& e : _update) pending.push_back(e);
        _update.clear();
        for (const Entry& e : pending) e.Handle.resume();
    }
}

}  // namespace Engine
