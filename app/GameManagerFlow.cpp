// Where start-up hands over to the game: today straight into the board of the saved level.
#include "app/GameManager.h"
#include "app/Screens/GUIManager.h"
#include "board/LevelManager.h"

void GameManager::GoToMain() {
    if (LevelManager* lm = LevelManager::Instance()) lm->StartLevel();
    if (auto* gui = Pemmel::GUI::GUIManager::Instance()) {
        gui->UpdateSliderLoading(1.f);
        if (Engine::GameObject* loading = gui->LoadingScreen.Get()) loading->SetActive(false);
    }
}
