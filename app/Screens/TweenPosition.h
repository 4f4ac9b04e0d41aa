// The UI kit's position tweener: moves its object from From to To, in world space (window pixels for
// UI objects) or local space. ToggleFollow slides a tab's marker with it.
// Depends on UITweener, Transform.
#pragma once

#include "app/Screens/UITweener.h"
#include "engine/Math.h"

namespace Engine {
class GameObject;
}

namespace Pemmel::UI {

class TweenPosition : public UITweener {
public:
    Engine::Vector3 From{0.f};
    Engine::Vector3 To{0.f};
    bool WorldSpace = false;

    // Starts (or restarts) the tweener on `go` from its current position to `pos`.
    static TweenPosition* Begin(Engine::GameObject& go, float duration, const Engine::Vector3& pos,
                                bool worldSpace = false);

    Engine::Vector3 Value() const;
    void SetValue(const Engine::Vector3& value);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace Pemmel::UI
