// Base of every full-size screen ("MainGame", "Play"). The screen manager creates a screen from its
// template, shows one at a time and tells the screen when it becomes the current one and when another
// replaces it. Screens are recreated on every move between the main and the play screen, so whatever
// a screen sets up in OnActive runs anew on each visit.
// Depends on Component.
#pragma once

#include "engine/Component.h"

namespace Pemmel::GUI {

class ScreenBase : public Engine::Component {
public:
    // Each time the screen becomes the current one (also when it is shown again while current).
    virtual void OnActive() {}
    // When another screen replaces it; the screen is deactivated right after.
    virtual void OnDeactive() {}
    // The back action; true when the screen handled it. Nothing routes a back key here yet.
    virtual bool OnBackBtnClick() { return false; }
};

}  // namespace Pemmel::GUI
