/*
 * Advances the frame clock and answers the Time queries from the current world's copy of it.
 * BeginFrame moves game time and returns how many fixed steps fit, while FixedTime moves in
 * BeginFixedStep, once per step. During a step, DeltaTime and GameTime answer with the fixed
 * values.
 */
#include "engine/Time.h"

#include "engine/World.h"

#include <algorithm>

namespace Engine {

int FrameClock::BeginFrame(float unscaledDelta) {
    if (unscaledDelta < 0.f) unscaledDelta = 0.f;
    UnscaledDeltaTime = unscaledDelta;
    UnscaledTime += unscaledDelta;
    // The cap applies before the scale: a 1 s hitch with a maximum of 0.1 and a scale of 2 gives
    // 0.2.
    DeltaTime = std::min(unscaledDelta, MaximumDeltaTime) * std::max(TimeScale, 0.f);
    GameTime += DeltaTime;
    ++FrameCount;
    // A step is due when its whole length fits before the frame's game time; the epsilon keeps
    // 60 frames of 1/60 s from losing a step to rounding.
    int steps = 0;
    double t = FixedTime;
    // With FixedTime 1.00, a step of 0.02 and GameTime 1.05, two steps are due and 0.01 carries
    // over.
    while (t + FixedDeltaTime <= GameTime + 1e-9) {
        t += FixedDeltaTime;
        ++steps;
    }
    return steps;
}

void FrameClock::BeginFixedStep() {
    FixedTime += FixedDeltaTime;
    InFixedStep = true;
}

void FrameClock::SetResting(bool resting) {
    Resting = resting;
    AmbientDeltaTime = resting ? 0.f : DeltaTime;
    // Adds the current DeltaTime on each call, so call once per frame, after BeginFrame.
    AmbientTime += AmbientDeltaTime;
}

namespace Time {
namespace {
FrameClock& Clock() { return World::Current().Clock(); }
}  // namespace
float DeltaTime() {
    const FrameClock& c = Clock();
    return c.InFixedStep ? c.FixedDeltaTime : c.DeltaTime;
}
float UnscaledDeltaTime() { return Clock().UnscaledDeltaTime; }
float FixedDeltaTime() { return Clock().FixedDeltaTime; }
double GameTime() {
    const FrameClock& c = Clock();
    return c.InFixedStep ? c.FixedTime : c.GameTime;
}
double UnscaledTime() { return Clock().UnscaledTime; }
float TimeScale() { return Clock().TimeScale; }
void SetTimeScale(float scale) { Clock().TimeScale = std::max(scale, 0.f); }
long FrameCount() { return Clock().FrameCount; }
double AmbientTime() { return Clock().AmbientTime; }
float AmbientDeltaTime() { return Clock().AmbientDeltaTime; }
}  // namespace Time

}  // namespace Engine
