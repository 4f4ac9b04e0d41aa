// The home tab's group: initialising it selects it, and it offers the way into play.
// Depends on GroupBase, GUIManager.
#pragma once

#include "app/Screens/GroupBase.h"

namespace Pemmel::GUI {

class GroupHome : public GroupBase {
public:
    void Init() override { OnTab(); }
    void GoToPlay();
    // The home tab has no badge to show.
    bool ShouldShowNoti() const { return false; }
};

}  // namespace Pemmel::GUI
