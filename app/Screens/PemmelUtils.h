// Delayed actions that belong to a host component: DoAction runs `action` after `wait` seconds (game
// time, or real time with ignoreTimeScale) unless the host has been destroyed, deactivated or disabled
// in the meantime, in which case the action is dropped. A host that is missing or not active and
// enabled gets no routine at all (an empty task is returned) and the action never runs.
// Limits: the host is checked once per frame, so a host switched off and on again within one frame
// keeps its action. Depends on Task, Time, Component.
#pragma once

#include "engine/Component.h"
#include "engine/Task.h"

#include <functional>

namespace Pemmel::UI {

class PemmelUtils {
public:
    // The routine (already running; Forget() it unless you await it), or an empty task.
    static Engine::Task<> DoAction(Engine::Component* host, std::function<void()> action, float wait,
                                   bool ignoreTimeScale = false);
};

}  // namespace Pemmel::UI
