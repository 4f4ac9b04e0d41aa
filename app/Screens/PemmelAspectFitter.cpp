/*
 * Derives the driven properties from the current mode and puts refits off by one frame. SetDirty
 * raises a flag that keeps a second coroutine from starting, and the running coroutine lowers it.
 */
#include "app/Screens/PemmelAspectFitter.h"

namespace Pemmel::UI {

std::uint8_t PemmelAspectFitter::DrivenProperties() const {
    if (!IsActiveAndEnabled()) return DrivenNone;
    switch (GetAspectMode()) {
        case AspectMode::None: return DrivenNone;
        case AspectMode::WidthControlsHeight: return DrivenHeight;
        case AspectMode::HeightControlsWidth: return DrivenWidth;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: return DrivenAnchors | DrivenAnchoredPosition | DrivenWidth | DrivenHeight;
    }
    return DrivenNone;
}

void PemmelAspectFitter::SetDirty() {
    if (_delayedSetDirty) return;
    _delayedSetDirty = true;
    RefitNextFrame().Forget();
}

Engine::Task<> PemmelAspectFitter::RefitNextFrame() {
    co_await Engine::NextFrame();
    // Lowered before Refit, so a SetDirty call made during the refit schedules another one.
    _delayedSetDirty = false;
    Refit();
}

}  // namespace Pemmel::UI
