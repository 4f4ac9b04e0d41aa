// The game's first scene singleton: it holds the game configuration and the player model for the
// whole run and counts the attempts at the current level (sent with analytics events).
// The service start-up sequence runs from here once the screens exist; until then the component
// loads the configuration and the player's save when it wakes.
#pragma once

#include "app/Domain/GameModel.h"
#include "board/GameConfig.h"
#include "services/Singleton.h"

#include <memory>

class GameManager : public Singleton<GameManager> {
public:
    GameManager() { IsPersistence = true; }

    void Awake() override;
    // After loading: the loading screen goes, "MainGame" is shown and passes on to "Play" of the saved level.
    void GoToMain();

    // The configuration; loaded again if the reference has gone. Never null once awake: a missing
    // or malformed asset falls back to a fresh default configuration (and the error is logged).
    const ::GameConfig& GameConfig();
    std::shared_ptr<const ::GameConfig> GameConfigPtr();
    Game::Domain::GameModel* GameModel() { return _gameModel.get(); }

    // Replaces the configuration or the model (tools and tests set their own).
    void SetGameConfig(std::shared_ptr<const ::GameConfig> config) { _gameConfig = std::move(config); }
    void SetGameModel(std::unique_ptr<Game::Domain::GameModel> model) { _gameModel = std::move(model); }

    int GameId = 0;
    bool InGame = false;

private:
    std::shared_ptr<const ::GameConfig> _gameConfig;
    std::unique_ptr<Game::Domain::GameModel> _gameModel;
};
