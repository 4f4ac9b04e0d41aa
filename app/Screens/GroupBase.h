// A group of a main-menu tab, created from its template by a TabLoader: Create() initialises it.
// Depends on Component.
#pragma once

#include "engine/Component.h"

namespace Pemmel::GUI {

class GroupBase : public Engine::Component {
public:
    virtual void Init() {}
    // The tab of this group was selected.
    virtual void OnTab() {}
    void Create() { Init(); }
};

}  // namespace Pemmel::GUI
