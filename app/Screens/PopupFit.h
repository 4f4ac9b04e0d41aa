// Keeps popups whole when the screen is shorter than the reference layout: while a banner keeps a
// band free at the bottom, the room above it may be less than the 1920 units a popup is designed in.
// The layer this sits on (stretched over the canvas) is scaled down until that height fits, and made
// larger by the same factor, so popups shrink about the centre of the room above the band while their
// full-screen backdrops still cover all of it. At full height nothing changes.
#pragma once

#include "engine/Component.h"

namespace Pemmel::UI {

class PopupFit : public Engine::Component {
public:
    static constexpr float DesignHeight = 1920.f;

    PopupFit();
    void LateUpdate() override;
    float Scale() const { return _scale; }

private:
    float _scale = 1.f;
};

}  // namespace Pemmel::UI
