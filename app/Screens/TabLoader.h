// One tab of a main menu: LoadTapUI shows the screen named after the tab ("HOME"), LoadTab creates the
// tab's group from "Prefabs/UI/Screens/GROUP" + the tab's name under the loader and initialises it.
// Depends on GUIManager, GroupBase, World (templates).
#pragma once

#include "engine/Component.h"

#include <string>

namespace Pemmel::GUI {

class GroupBase;

enum class MainMenuTab { SHOP = 0, DECK = 1, HOME = 2, DUELMODE = 3, SETTING = 4 };

// "SHOP", "DECK", "HOME", "DUELMODE", "SETTING".
const char* MainMenuTabName(MainMenuTab tab);

class TabLoader : public Engine::Component {
public:
    static constexpr const char* GroupTemplatePrefix = "Prefabs/UI/Screens/GROUP";

    MainMenuTab Tab = MainMenuTab::HOME;

    void LoadTapUI();
    // The new group, or null when its template is missing or holds no group.
    GroupBase* LoadTab();
};

}  // namespace Pemmel::GUI
