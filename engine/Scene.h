// A scene: a named group of root objects, loaded by name from a registered builder, additively or
// alone. The world also keeps one "DontDestroyOnLoad" scene for objects that survive scene loads.
#pragma once

#include <functional>
#include <string>

namespace Engine {

class World;

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    explicit Scene(std::string name) : _name(std::move(name)) {}
    const std::string& Name() const { return _name; }
    bool IsLoaded() const { return _loaded; }

private:
    friend class World;
    std::string _name;
    bool _loaded = true;
};

using SceneBuilder = std::function<void(World&)>;

}  // namespace Engine
