/*
 * Passes a vibration request to the observer first and then to the device, both held in one
 * function-local static; whichever of the two is not set is skipped, so an early request is
 * harmless.
 */
#include "services/Vibration.h"

namespace {
struct VibrationState {
    std::shared_ptr<Platform::IVibrator> Device;
    std::function<void(std::int64_t)> Observer;
};
VibrationState& State() {
    static VibrationState state;
    return state;
}
}  // namespace

void Vibration::Vibrate(std::int64_t milliseconds) {
    auto& s = State();
    if (s.Observer) s.Observer(milliseconds);
    if (s.Device) s.Device->Vibrate(milliseconds);
}

void Vibration::SetVibrator(std::shared_ptr<Platform::IVibrator> vibrator) { State().Device = std::move(vibrator); }
void Vibration::SetObserver(std::function<void(std::int64_t)> observer) { State().Observer = std::move(observer); }
