// The screen framework's aspect fitter: the engine's AspectFitter (modes None, WidthControlsHeight,
// HeightControlsWidth, FitInParent, EnvelopeParent and the Always / LargerRatio / SmallerRatio
// conditions, refitting at once when mode or ratio change and on every layout pass) plus what the
// screen framework adds: a refit deferred to the next frame, and the set of rectangle properties the
// fitter drives, for tools that show them as driven. The screen manager sets the ratio of the one on
// the screen container to the window's aspect when it wakes.
// Limits: the driven set is derived from the mode; nothing stops other code writing those properties.
// Depends on Engine::AspectFitter, Task.
#pragma once

#include "engine/Task.h"
#include "engine/Ui/AspectFitter.h"

#include <cstdint>

namespace Pemmel::UI {

class PemmelAspectFitter : public Engine::AspectFitter {
public:
    using AspectMode = Engine::AspectFitter::AspectMode;
    using ActiveCondition = Engine::AspectFitter::ActiveCondition;

    enum DrivenProperty : std::uint8_t {
        DrivenNone = 0,
        DrivenAnchors = 1 << 0,
        DrivenAnchoredPosition = 1 << 1,
        DrivenWidth = 1 << 2,
        DrivenHeight = 1 << 3,
    };

    // What the fitter writes now; nothing while it is inactive or disabled.
    std::uint8_t DrivenProperties() const;
    // Refits in the next frame's update (several calls in one frame refit once).
    void SetDirty();
    bool IsDirty() const { return _delayedSetDirty; }

private:
    Engine::Task<> RefitNextFrame();

    bool _delayedSetDirty = false;
};

}  // namespace Pemmel::UI
