// Placeholder until the tween module lands: the world only needs Update and KillAll.
#pragma once

namespace Engine {
class TweenManager {
public:
    void Update(float /*deltaTime*/, float /*unscaledDeltaTime*/) {}
    void KillAll() {}
};
}  // namespace Engine
