/*
 * Tells whether the board is at rest by testing for activity, from the global touch switch down to
 * single cars; the first sign found answers false.
 */
#include "board/BoardQuery.h"

#include "board/LevelManager.h"
#include "engine/GameObject.h"
#include "vehicles/CarController.h"
#include "vehicles/UITouchHandler.h"

namespace BoardQuery {

bool Settled(const LevelManager& levelManager) {
    if (!UITouchHandler::EnabledTouch || levelManager.IsSettingUp() || levelManager.IsServingCustomer()) return false;
    if (!levelManager.CarsMovingToParkingSlot().empty()) return false;
    // Null and inactive cars are skipped; movement counts only in the Waiting state.
    for (const CarController* car : levelManager.Cars())
        if (car && car->GetGameObject().ActiveInHierarchy() && car->Car_State() == CarController::CarState::Waiting &&
            car->IsMoving())
            return false;
    return true;
}

}  // namespace BoardQuery
