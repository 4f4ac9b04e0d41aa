// The phone's vibrator, behind an interface: the windowed game rumbles a connected haptic device
// when one exists; headless runs and machines without one do nothing.
#pragma once

#include <cstdint>
#include <memory>

namespace Platform {

class IVibrator {
public:
    virtual ~IVibrator() = default;
    virtual void Vibrate(std::int64_t milliseconds) = 0;
};

}  // namespace Platform
