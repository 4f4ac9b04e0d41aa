// Makes the phone vibrate for a number of milliseconds. The player's vibration switch is read by the
// caller (a car that bumps), not here.
#pragma once

#include "platform/Vibrator.h"

#include <cstdint>
#include <functional>
#include <memory>

class Vibration {
public:
    static void Vibrate(std::int64_t milliseconds);
    // The device to use; none = no vibration.
    static void SetVibrator(std::shared_ptr<Platform::IVibrator> vibrator);
    // Observer of every request (tools trace them).
    static void SetObserver(std::function<void(std::int64_t)> observer);
};
