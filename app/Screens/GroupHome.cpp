/*
 * Passes the play request to the screen manager, or drops it without one.
 */
#include "app/Screens/GroupHome.h"

#include "app/Screens/GUIManager.h"

namespace Pemmel::GUI {

void GroupHome::GoToPlay() {
    if (GUIManager* manager = GUIManager::Instance()) manager->GotoPlay();
}

}  // namespace Pemmel::GUI
