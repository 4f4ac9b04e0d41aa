// The vibrator of the windowed game: rumbles the first haptic device SDL finds (a gamepad, a phone's
// motor) for the requested time. With no haptic device, or one that cannot rumble, Vibrate does nothing.
// Limits: the first device only, fixed strength; main thread only. Depends on SDL2's haptic API.
#pragma once

#include "platform/Vibrator.h"

struct _SDL_Haptic;

namespace Platform {

class HapticVibrator final : public IVibrator {
public:
    HapticVibrator();
    ~HapticVibrator() override;
    HapticVibrator(const HapticVibrator&) = delete;
    HapticVibrator& operator=(const HapticVibrator&) = delete;

    void Vibrate(std::int64_t milliseconds) override;
    bool HasDevice() const { return _haptic != nullptr; }

private:
    _SDL_Haptic* _haptic = nullptr;
    bool _subsystem = false;
};

}  // namespace Platform
