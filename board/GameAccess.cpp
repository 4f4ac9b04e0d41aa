#include "board/GameAccess.h"

#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "board/GameConfig.h"
#include "engine/Log.h"

std::shared_ptr<const GameConfig> GameAccess::ConfigPtr() {
    if (GameManager* manager = GameManager::Instance()) return manager->GameConfigPtr();
    Engine::LoadError error;
    if (auto config = GameConfig::Load(&error)) return config;
    Engine::Log::Error("GameConfig: " + error.Text());
    return GameConfig::StandIn(error.Text());
}

Game::Domain::GameModel* GameAccess::Model() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->GameModel() : nullptr;
}

int GameAccess::GameId() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->GameId : 0;
}

int GameAccess::CurLevelIndex() {
    const Game::Domain::GameModel* model = Model();
    return model ? model->CurLevel() : 0;
}

std::string GameAccess::LevelText() {
    const Game::Domain::GameModel* model = Model();
    return model ? model->CurLevelStr() : std::string();
}

bool GameAccess::IsVibrateOn() {
    const Game::Domain::GameModel* model = Model();
    return model ? model->IsVibrateOn() : true;
}
