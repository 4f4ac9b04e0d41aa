// Game time. FrameClock is a pure calculation: measured or virtual seconds in, scaled frame time and a
// number of fixed physics steps out. The frame's delta is capped (a third of a second) before the
// global time scale applies; physics steps are 0.02 s of scaled time each.
// Time:: reads the clock of the current world, for game code that needs "the frame's delta".
// Ambient time is game time that stands still while the world rests (see World::SetRestAfter): the
// endless decorations of a board nobody touches (breathing, a hovering bob) run on it, so a board
// left alone comes to a still picture that costs no drawing.
#pragma once

namespace Engine {

struct FrameClock {
    float TimeScale = 1.f;
    float FixedDeltaTime = 0.02f;
    float MaximumDeltaTime = 1.f / 3.f;

    double GameTime = 0.0;       // scaled seconds since start
    double UnscaledTime = 0.0;   // real or virtual seconds since start
    double FixedTime = 0.0;      // scaled time of the last physics step
    float DeltaTime = 0.f;       // scaled delta of the current frame
    float UnscaledDeltaTime = 0.f;
    long FrameCount = 0;
    bool InFixedStep = false;
    // Set by the world each frame, after its input: the decorations stand still.
    bool Resting = false;
    double AmbientTime = 0.0;     // scaled seconds that went by while the world did not rest
    float AmbientDeltaTime = 0.f; // the frame's share of it (0 while resting)

    // Starts a frame of `unscaledDelta` seconds; returns how many physics steps it holds.
    int BeginFrame(float unscaledDelta);
    // Advances the physics time by one step (call once per step returned by BeginFrame).
    void BeginFixedStep();
    void EndFixedSteps() { InFixedStep = false; }
    // Sets whether this frame rests and advances the ambient time by the frame's delta unless it does.
    void SetResting(bool resting);
};

namespace Time {
// Scaled delta of the frame; inside a physics step, the step length.
float DeltaTime();
float UnscaledDeltaTime();
float FixedDeltaTime();
// Scaled seconds since start; inside a physics step, the step's time.
double GameTime();
double UnscaledTime();
float TimeScale();
void SetTimeScale(float scale);
long FrameCount();
// Ambient (decoration) time and its frame delta: game time that stands still while the world rests.
double AmbientTime();
float AmbientDeltaTime();
}  // namespace Time

}  // namespace Engine
