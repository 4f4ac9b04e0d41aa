/*
 * Helpers that look up the sound manager or the board on each call and do nothing, or answer 0,
 * when what they need is absent.
 */
#include "app/Screens/ScreenActions.h"

#include "board/LevelManager.h"
#include "services/SoundManager.h"
#include "vehicles/CustomerLineController.h"

namespace Pemmel::GUI {

void PlayClick() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
}

float PercentLeft() {
    LevelManager* board = LevelManager::Instance();
    CustomerLineController* line = board ? board->GetCustomerLineController() : nullptr;
    return line ? line->PercentCustomerLeft() : 0.f;
}

}  // namespace Pemmel::GUI
