/*
 * Runs a scene load as a coroutine that shares its operation object with the caller.
 * LoadSceneAsync creates and names the operation, starts RunLoad and returns a read-only pointer.
 * RunLoad writes progress and outcome through SceneLoadAccess, and a failed step ends it before
 * the world is asked for the scene.
 */
#include "engine/Async/SceneLoader.h"

#include "engine/Log.h"
#include "engine/Task.h"
#include "engine/World.h"

#include <exception>

namespace Engine {

struct SceneLoadAccess {
    static void SetProgress(SceneLoadOperation& op, float p) { op._progress = p; }
    // On failure the progress stays where it was, so a waiting caller must test IsDone rather than
    // wait for 1.
    static void Finish(SceneLoadOperation& op, Scene* scene, std::string error) {
        op._scene = scene;
        op._error = std::move(error);
        op._progress = scene ? 1.f : op._progress;
        op._done = true;
    }
    static void SetName(SceneLoadOperation& op, std::string name) { op._name = std::move(name); }
};

namespace {

// The operation and steps are held by value, so they live in the coroutine across frames after
// LoadSceneAsync has returned.
Task<> RunLoad(World* world, std::shared_ptr<SceneLoadOperation> op, LoadSceneMode mode,
               std::vector<SceneLoadStep> steps) {
    const float total = static_cast<float>(steps.size() + 1);
    for (size_t i = 0; i < steps.size(); ++i) {
        co_await NextFrame();
        std::string error;
        bool ok = false;
        try {
            ok = steps[i](error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!ok) {
            if (error.empty()) error = "preparation step " + std::to_string(i + 1) + " failed";
            Log::Error("Scene '" + op->SceneName() + "' could not be loaded: " + error);
            SceneLoadAccess::Finish(*op, nullptr, error);
            co_return;
        }
        // Three steps give 0.3, 0.6 and 0.9. With no steps the loop is skipped, so the divisor is
        // never zero here.
        SceneLoadAccess::SetProgress(*op, 0.9f * static_cast<float>(i + 1) / (total - 1.f));
    }
    SceneLoadAccess::SetProgress(*op, 0.9f);
    co_await NextFrame();
    Scene* scene = nullptr;
    std::string error;
    try {
        scene = world->LoadScene(op->SceneName(), mode);
        if (!scene) error = "the scene is not registered";
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) Log::Error("Scene '" + op->SceneName() + "' could not be loaded: " + error);
    SceneLoadAccess::Finish(*op, scene, error);
}

}  // namespace

std::shared_ptr<const SceneLoadOperation> LoadSceneAsync(World& world, std::string name, LoadSceneMode mode,
                                                         std::vector<SceneLoadStep> steps) {
    auto op = std::make_shared<SceneLoadOperation>();
    SceneLoadAccess::SetName(*op, std::move(name));
    RunLoad(&world, op, mode, std::move(steps)).Forget();
    return op;
}

}  // namespace Engine
