/*
 * Opens SDL's haptic device 0 once at construction and plays timed rumbles on it until
 * destruction.
 */
#include "platform/HapticVibrator.h"

#include "engine/Log.h"

#include <SDL.h>

#include <algorithm>

namespace Platform {

HapticVibrator::HapticVibrator() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;  // no haptic support on this machine: stay quiet
    // Recorded before the device checks, so the destructor shuts the subsystem down even when no
    // device was opened.
    _subsystem = true;
    if (SDL_NumHaptics() <= 0) return;
    _haptic = SDL_HapticOpen(0);
    if (_haptic && (SDL_HapticRumbleSupported(_haptic) != SDL_TRUE || SDL_HapticRumbleInit(_haptic) != 0)) {
        SDL_HapticClose(_haptic);
        _haptic = nullptr;
    }
    if (_haptic) Engine::Log::Info(std::string("Vibrator: ") + (SDL_HapticName(0) ? SDL_HapticName(0) : "haptic device"));
}

HapticVibrator::~HapticVibrator() {
    // The device is closed before the subsystem it belongs to quits.
    if (_haptic) SDL_HapticClose(_haptic);
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void HapticVibrator::Vibrate(std::int64_t milliseconds) {
    if (!_haptic || milliseconds <= 0) return;
    // Capped at ten seconds, so 25000 becomes 10000; the cap also keeps the value within Uint32.
    const auto length = static_cast<Uint32>(std::min<std::int64_t>(milliseconds, 10000));
    SDL_HapticRumblePlay(_haptic, 0.6f, length);
}

}  // namespace Platform
