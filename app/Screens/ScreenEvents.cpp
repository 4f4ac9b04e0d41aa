/*
 * Holds the one shared listener, created on first use.
 */
#include "app/Screens/ScreenEvents.h"

namespace Pemmel::GUI {

ScreenEvents& ScreenEvents::Listener() {
    static ScreenEvents listener;
    return listener;
}

}  // namespace Pemmel::GUI
