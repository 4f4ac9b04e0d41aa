#include "services/DebugInfoUtils.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <fmt/format.h>

#include <cmath>

namespace {

#ifdef NDEBUG
constexpr bool kDevelopmentBuild = false;
#else
constexpr bool kDevelopmentBuild = true;
#endif

// Frame times are measured in float: a window of exactly updateInterval may sum a hair short of it.
constexpr double kWindowTolerance = 1e-6;

}  // namespace

DebugInfoUtils::DebugInfoUtils() : DebugInfoUtils(kDevelopmentBuild) {}

DebugInfoUtils::DebugInfoUtils(bool isDevelopmentBuild) : isDebugBuild(isDevelopmentBuild) {
    // A release build never counts, so it does not sit in the per-frame update list at all.
    if (isDebugBuild) SetTicks(Engine::TickUpdate);
}

void DebugInfoUtils::Start() {
    if (!fpsText) Engine::Log::Warning("FPSUtils: No Text component assigned.");
    if (!isDebugBuild) {
        Engine::Log::Warning("FPSUtils: disabled, the build is neither the editor nor a development build.");
        if (Engine::Text* const label = fpsText.Get()) label->GetGameObject().SetActive(false);
    }
}

void DebugInfoUtils::Update() {
    if (!isDebugBuild) return;
    ++frameCount;
    // Real frame time: the overlay reports the device's frame rate, whatever the game's time scale.
    elapsedTime += GetWorld().Clock().UnscaledDeltaTime;
    // A zero-length window (paused clock, zero interval) has no rate to show yet.
    if (elapsedTime <= 0.0 || elapsedTime < static_cast<double>(updateInterval) * (1.0 - kWindowTolerance)) return;
    averageFps = static_cast<float>(frameCount / elapsedTime);
    // Whole number with halves away from zero, the way the label's "0." format rounds.
    if (Engine::Text* const label = fpsText.Get())
        label->SetText(fmt::format("Average FPS: {}", std::lround(averageFps)));
    // The part of the last frame beyond the window is dropped, not carried into the next one.
    frameCount = 0;
    elapsedTime = 0.0;
}
