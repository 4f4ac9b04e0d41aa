// What the game asks of the frame loop: a target frame rate and the vertical-sync count (0 = off).
// The window's owner reads them when it paces its frames.
#pragma once

namespace Engine {

struct FrameRate {
    static inline int TargetFrameRate = -1;  // -1: the platform's default
    static inline int VSyncCount = 1;
};

}  // namespace Engine
