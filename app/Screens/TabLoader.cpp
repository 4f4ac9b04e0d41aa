/*
 * Turns a tab value into a name and uses that name to switch the shown screen or to build the
 * tab's group from a template.
 */
#include "app/Screens/TabLoader.h"

#include "app/Screens/GUIManager.h"
#include "app/Screens/GroupBase.h"
#include "engine/World.h"

namespace Pemmel::GUI {

const char* MainMenuTabName(const MainMenuTab tab) {
    switch (tab) {
        case MainMenuTab::SHOP: return "SHOP";
        case MainMenuTab::DECK: return "DECK";
        case MainMenuTab::HOME: return "HOME";
        case MainMenuTab::DUELMODE: return "DUELMODE";
        case MainMenuTab::SETTING: return "SETTING";
    }
    // A value cast from outside the enum ends up here.
    return "";
}

void TabLoader::LoadTapUI() {
    if (GUIManager* manager = GUIManager::Instance()) manager->SetScreen(MainMenuTabName(Tab));
}

GroupBase* TabLoader::LoadTab() {
    Engine::World& world = GetWorld();
    const Engine::Template* t = world.Templates().Find(std::string(GroupTemplatePrefix) + MainMenuTabName(Tab));
    if (!t) return nullptr;
    // Each call adds another copy under this loader; copies from earlier calls are not removed
    // here.
    Engine::GameObject* copy = world.Instantiate(*t, &GetTransform());
    GroupBase* group = copy->GetComponent<GroupBase>();
    if (group) group->Init();
    return group;
}

}  // namespace Pemmel::GUI
