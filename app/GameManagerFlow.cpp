// The flow after loading: the screens and popups are registered, the player model learns where the
// challenges come from, the loading screen goes, and the main screen passes on to the play screen of
// the saved level. The start-up sequence calls GoToMain once its services are ready, or earlier
// behind the loading screen, which it then takes away (RevealBoard).
#include "app/Domain/ChallengeConfig.h"
#include "app/GameManager.h"
#include "app/Screens/GUIManager.h"
#include "app/Screens/GameScreenTemplates.h"
#include "app/Screens/PopupManager.h"
#include "engine/Log.h"
#include "engine/World.h"

void GameManager::GoToMain(const bool behindLoadingScreen) {
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) world = &GetGameObject().World();
    Pemmel::GUI::GameScreenTemplates::Register(*world);
    if (Game::Domain::GameModel* model = GameModel()) {
        model->LoadChallengeData = [](const int id) -> std::optional<Game::Domain::ChallengeData> {
            const auto config = Game::Domain::ChallengeConfig::Load();
            return config ? config->Find(id) : std::nullopt;
        };
    }
    Pemmel::GUI::PopupManager::Instance();
    Pemmel::GUI::GUIManager* gui = Pemmel::GUI::GUIManager::Instance();
    if (!gui) {
        Engine::Log::Error("No screen manager: the game cannot show its screens");
        return;
    }
    if (!behindLoadingScreen) gui->UpdateSliderLoading(1.f);
    gui->GoToMain();
    // The screens come up under the loading screen, which stays until start-up reveals the board.
    if (behindLoadingScreen)
        if (Engine::GameObject* loading = gui->LoadingScreen.Get()) loading->SetActive(true);
}
