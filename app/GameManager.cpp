#include "app/GameManager.h"

#include "engine/Log.h"

void GameManager::Awake() {
    Singleton<GameManager>::Awake();
    if (Instance() != this) return;  // a duplicate: its object is on its way out
    GameConfigPtr();
    if (!_gameModel) _gameModel = Game::Domain::GameModel::Load(*_gameConfig);
}

std::shared_ptr<const ::GameConfig> GameManager::GameConfigPtr() {
    if (!_gameConfig) {
        Engine::LoadError error;
        _gameConfig = ::GameConfig::Load(&error);
        if (!_gameConfig) {
            Engine::Log::Error("Game configuration could not be loaded: " + error.Text());
            _gameConfig = ::GameConfig::StandIn(error.Text());
        }
    }
    return _gameConfig;
}

const ::GameConfig& GameManager::GameConfig() { return *GameConfigPtr(); }
