// The least animator the game needs: a controller of named clips, each a run of tweens on this
// object's transform (local position, rotation or scale), played on game time. Play replaces the
// clip that runs; the tweens die with the object.
// Main thread. Depends on the engine's tweens.
#pragma once

#include "assets/ContentAssets.h"
#include "engine/Component.h"
#include "engine/Tween.h"

#include <memory>
#include <string>

namespace Morrow::Addressables {

class Animator : public Engine::Component {
public:
    std::shared_ptr<const AnimatorController> RuntimeAnimatorController;
    std::string DefaultClip;  // played when the controller is set, if named

    void SetController(std::shared_ptr<const AnimatorController> controller);
    // False when no controller is set or it has no such clip.
    bool Play(const std::string& clip);
    void Stop();
    const std::string& Playing() const { return _playing; }
    void OnDestroy() override { Stop(); }

private:
    Engine::Sequence _sequence;
    std::string _playing;
};

}  // namespace Morrow::Addressables
