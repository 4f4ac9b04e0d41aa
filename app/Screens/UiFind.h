// Finding the parts of a screen or popup by object name, anywhere below a root.
#pragma once

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Ui/Button.h"

#include <string_view>

namespace Pemmel::GUI {

inline Engine::Transform* FindDeep(Engine::Transform& root, std::string_view name) {
    for (Engine::Transform* child : root.Children()) {
        if (child->GetGameObject().Name() == name) return child;
        if (Engine::Transform* found = FindDeep(*child, name)) return found;
    }
    return nullptr;
}

template <class T>
T* FindDeep(Engine::Transform& root, std::string_view name) {
    Engine::Transform* found = FindDeep(root, name);
    return found ? found->GetGameObject().GetComponent<T>() : nullptr;
}

}  // namespace Pemmel::GUI
