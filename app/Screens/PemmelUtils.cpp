#include "app/Screens/PemmelUtils.h"

#include "engine/Time.h"

#include <utility>

namespace Pemmel::UI {
namespace {

double Now(const bool unscaled) { return unscaled ? Engine::Time::UnscaledTime() : Engine::Time::GameTime(); }

// The host is polled every frame rather than only at the end: deactivating it must cancel the action
// even if it is active again by the time the wait is over.
Engine::Task<> RunAfter(const Engine::Ref<Engine::Component> host, const std::function<void()> action,
                        const double deadline, const bool unscaled) {
    Engine::WaitUntil due([host, deadline, unscaled] {
        const Engine::Component* h = host.Get();
        return !h || !h->IsActiveAndEnabled() || Now(unscaled) >= deadline - 1e-9;
    });
    co_await due;
    const Engine::Component* h = host.Get();
    if (!h || !h->IsActiveAndEnabled()) co_return;
    if (action) action();
}

}  // namespace

Engine::Task<> PemmelUtils::DoAction(Engine::Component* const host, std::function<void()> action, const float wait,
                                     const bool ignoreTimeScale) {
    if (!host || !host->IsActiveAndEnabled()) return {};
    return RunAfter(Engine::Ref<Engine::Component>(host), std::move(action), Now(ignoreTimeScale) + wait,
                    ignoreTimeScale);
}

}  // namespace Pemmel::UI
