// Loading a scene over several frames, with progress, so a loading bar can follow it.
//
// A load runs its preparation steps one per frame (reading layouts, registering templates: whatever
// the scene needs before it is built), then builds the registered scene in the frame after the last
// step. Progress goes from 0 to 0.9 while the steps run (0.9 once every step has run) and to 1 when
// the scene is built. A step that fails or throws ends the load: the operation is done with an error
// and no scene. The world keeps driving the load even when nobody holds the operation.
// Main thread only.
#pragma once

#include "engine/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class World;

class SceneLoadOperation {
public:
    float Progress() const { return _progress; }
    bool IsDone() const { return _done; }
    Scene* GetScene() const { return _scene; }
    // Empty unless the load failed.
    const std::string& Error() const { return _error; }
    const std::string& SceneName() const { return _name; }

private:
    friend struct SceneLoadAccess;
    std::string _name;
    float _progress = 0.f;
    bool _done = false;
    Scene* _scene = nullptr;
    std::string _error;
};

// One preparation step; false (or an exception) with `error` set fails the load.
using SceneLoadStep = std::function<bool(std::string& error)>;

// Starts loading `name` (registered with the world, or registered by one of the steps).
std::shared_ptr<const SceneLoadOperation> LoadSceneAsync(World& world, std::string name, LoadSceneMode mode,
                                                         std::vector<SceneLoadStep> steps = {});

}  // namespace Engine
