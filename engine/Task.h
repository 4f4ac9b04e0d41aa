// Awaitable tasks: C++20 coroutines resumed by the frame loop.
//
//   Task<T>        an eager coroutine (runs until its first wait when called). Awaiting it gives its
//                  value or rethrows its error. Dropping an unfinished Task detaches it: it runs on as
//                  fire-and-forget, and an error it ends with goes to the report of unobserved errors.
//   NextFrame()    resumes in the update phase of the next frame.
//   NextPhysicsStep()  resumes in the next physics step, after the fixed updates.
//   Delay(s) / DelayMs(ms)  scaled game time by default (TimeScaling::Unscaled for real time),
//                  resumed in the update phase.
//   WaitUntil(pred)  tests the condition once per update phase.
// Every wait takes an optional CancellationToken; a cancelled wait ends early and returns true
// (cancellation is a result, not an error).
//
// Lifetime: a coroutine that is a member function of a scene object (component or game object)
// remembers that object. When the object is destroyed while the coroutine waits, the coroutine is
// resumed with TaskCanceled thrown from its wait, so it unwinds without touching the object; an
// awaiting caller receives TaskCanceled as well. TaskCanceled is never reported as unobserved.
// Rules: no capturing lambdas as coroutines, no reference parameters that can dangle.
#pragma once

#include "engine/Object.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

struct TaskCanceled : std::runtime_error {
    TaskCanceled() : std::runtime_error("task canceled") {}
};

// ---------------------------------------------------------------- cancellation
class CancellationToken {
public:
    CancellationToken() = default;
    bool IsCancellationRequested() const { return _state && *_state; }
    bool CanBeCanceled() const { return static_cast<bool>(_state); }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<bool> s) : _state(std::move(s)) {}
    std::shared_ptr<bool> _state;
};

class CancellationSource {
public:
    CancellationSource() : _state(std::make_shared<bool>(false)) {}
    void Cancel() { *_state = true; }
    bool IsCancellationRequested() const { return *_state; }
    CancellationToken Token() const { return CancellationToken(_state); }

private:
    std::shared_ptr<bool> _state;
};

// ---------------------------------------------------------------- promise base
class TaskPromiseBase {
public:
    std::shared_ptr<LifeToken> Owner;
    std::coroutine_handle<> Continuation;
    std::exception_ptr Error;
    bool Detached = false;
    bool ErrorObserved = false;

    bool OwnerGone() const { return Owner && Owner->Destroyed; }
    // Called on every resumption from a wait: unwinds the coroutine when its object is gone.
    void ThrowIfStopped() const;

protected:
    template <class First, class... Rest>
    void CaptureOwner(First& first, Rest&...) {
        using F = std::remove_cvref_t<First>;
        if constexpr (std::is_base_of_v<Object, F>) {
            Owner = first.Life();
        }
    }
    void CaptureOwner() {}
};

void ReportUnobservedTaskError(std::exception_ptr error);

template <class T>
class Task;

namespace detail {

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
        TaskPromiseBase& p = h.promise();
        if (p.Continuation) return p.Continuation;
        if (p.Detached) {
            std::exception_ptr err = p.Error;
            h.destroy();
            if (err) ReportUnobservedTaskError(err);
        }
        return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
};

template <class T>
struct ValueSlot {
    std::optional<T> Value;
    template <class U>
    void return_value(U&& v) {
        Value.emplace(std::forward<U>(v));
    }
};
template <>
struct ValueSlot<void> {
    void return_void() {}
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : TaskPromiseBase, detail::ValueSlot<T> {
        template <class... Args>
        explicit promise_type(Args&... args) {
            CaptureOwner(args...);
        }
        promise_type() = default;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        detail::FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { Error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Release();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    ~Task() { Release(); }

    bool IsValid() const { return static_cast<bool>(_h); }
    bool IsDone() const { return !_h || _h.done(); }
    // Lets the task run on by itself; its errors go to the report of unobserved errors.
    void Forget() { Release(); }

    // Awaiting a task: resumes the caller when the task finishes.
    struct Awaiter {
        Handle H;
        TaskPromiseBase* Caller = nullptr;
        bool await_ready() const noexcept { return !H || H.done(); }
        template <class P>
        void await_suspend(std::coroutine_handle<P> caller) noexcept {
            Caller = &caller.promise();
            H.promise().Continuation = caller;
        }
        T await_resume() {
            if (Caller) Caller->ThrowIfStopped();
            if (!H) throw std::logic_error("awaiting an empty task");
            auto& p = H.promise();
            if (p.Error) {
                p.ErrorObserved = true;
                std::rethrow_exception(p.Error);
            }
            if constexpr (!std::is_void_v<T>) return std::move(*p.Value);
        }
    };
    Awaiter operator co_await() && { return Awaiter{_h}; }
    Awaiter operator co_await() & { return Awaiter{_h}; }

private:
    explicit Task(Handle h) : _h(h) {}
    void Release() {
        if (!_h) return;
        if (_h.done()) {
            auto& p = _h.promise();
            if (p.Error && !p.ErrorObserved && !p.Continuation) ReportUnobservedTaskError(p.Error);
            _h.destroy();
        } else {
            _h.promise().Detached = true;
        }
        _h = {};
    }
    Handle _h;
};

// ---------------------------------------------------------------- waits
enum class TimeScaling { Scaled, Unscaled };

class TaskScheduler;

namespace detail {
struct WaitRecord;
}

// Common part of the frame-loop waits.
class WaitAwaiter {
public:
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        static_assert(std::is_base_of_v<TaskPromiseBase, P>, "frame-loop waits are awaited inside Task coroutines");
        Suspend(h, &h.promise());
    }
    // True when the wait ended through its cancellation token.
    bool await_resume() const;

protected:
    enum class Kind { Frame, Physics, Delay, Until };
    WaitAwaiter(Kind kind, CancellationToken token) : _kind(kind), _token(std::move(token)) {}
    void Suspend(std::coroutine_handle<> h, TaskPromiseBase* promise);

    Kind _kind;
    CancellationToken _token;
    double _seconds = 0.0;
    TimeScaling _scaling = TimeScaling::Scaled;
    std::function<bool()> _predicate;
    TaskPromiseBase* _promise = nullptr;
    TaskScheduler* _scheduler = nullptr;
    bool _cancelled = false;
    friend class TaskScheduler;
};

class NextFrame : public WaitAwaiter {
public:
    explicit NextFrame(CancellationToken token = {}) : WaitAwaiter(Kind::Frame, std::move(token)) {}
};

class NextPhysicsStep : public WaitAwaiter {
public:
    explicit NextPhysicsStep(CancellationToken token = {}) : WaitAwaiter(Kind::Physics, std::move(token)) {}
};

class Delay : public WaitAwaiter {
public:
    explicit Delay(double seconds, TimeScaling scaling = TimeScaling::Scaled, CancellationToken token = {})
        : WaitAwaiter(Kind::Delay, std::move(token)) {
        _seconds = seconds;
        _scaling = scaling;
    }
    Delay(double seconds, CancellationToken token) : Delay(seconds, TimeScaling::Scaled, std::move(token)) {}
};

inline Delay DelayMs(int milliseconds, TimeScaling scaling = TimeScaling::Scaled, CancellationToken token = {}) {
    return Delay(milliseconds / 1000.0, scaling, std::move(token));
}

class WaitUntil : public WaitAwaiter {
public:
    explicit WaitUntil(std::function<bool()> predicate, CancellationToken token = {})
        : WaitAwaiter(Kind::Until, std::move(token)) {
        _predicate = std::move(predicate);
    }
};

// The frame loop's queues of waiting coroutines. Owned by the World.
class TaskScheduler {
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    TaskScheduler() = default;
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Resumes the coroutines due in the physics step (after the fixed updates).
    void RunPhysicsStep();
    // Resumes next-frame waits, elapsed delays and satisfied wait-untils (update phase).
    void RunUpdate(double gameTime, double unscaledTime);
    // Unwinds every waiting coroutine (TaskCanceled) until none is left.
    void Shutdown();
    bool ShuttingDown() const { return _shuttingDown; }

    size_t WaitingCount() const { return _physics.size() + _update.size(); }
    // Seconds of unscaled time until the earliest waiting delay ends (0 when one is due now), given
    // the clock's time scale; nullopt when no delay waits. Next-frame, physics and wait-until waits
    // are not timers: they are resumed (or tested) by whatever frame comes.
    std::optional<double> SecondsToNextDelay(float timeScale) const;

    void SetUnobservedErrorHandler(ErrorHandler handler) { _errorHandler = std::move(handler); }
    void Report(std::exception_ptr error);

    // Clock used for delay deadlines; set by the world each frame.
    double GameTime = 0.0;
    double UnscaledTime = 0.0;

private:
    friend class WaitAwaiter;
    struct Entry {
        std::coroutine_handle<> Handle;
        WaitAwaiter* Awaiter;
        double Deadline;
        long EnqueuedRound;
    };
    void Enqueue(WaitAwaiter* awaiter, std::coroutine_handle<> h);
    static bool Due(const Entry& e, double gameTime, double unscaledTime, long round);

    std::vector<Entry> _physics;
    std::vector<Entry> _update;
    std::vector<Entry> _physicsScratch, _updateScratch;  // reused storage of the lists being walked
    long _physicsRound = 0;
    long _updateRound = 0;
    bool _shuttingDown = false;
    ErrorHandler _errorHandler;
};

}  // namespace Engine
