// The average-frame-rate label of development builds: counts frames over windows of updateInterval
// seconds and shows "Average FPS: N". In a release build the label is hidden and nothing is counted.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ui/Text.h"

class DebugInfoUtils : public Engine::Component {
public:
    // Development build or not as this game library was compiled (assertions on: development).
    DebugInfoUtils();
    // Explicit build kind, for tools and tests that need the other one.
    explicit DebugInfoUtils(bool isDevelopmentBuild);

    void Start() override;
    void Update() override;

    // Set in the scene; may stay unassigned (the overlay then counts but shows nothing).
    Engine::Ref<Engine::Text> fpsText;
    float updateInterval = 1.f;  // seconds of one averaging window

private:
    int frameCount = 0;
    // Summed in double: sixty frames of a float 1/60 s add up to just under one second in float.
    double elapsedTime = 0.0;
    float averageFps = 0.f;
    bool isDebugBuild;
};
