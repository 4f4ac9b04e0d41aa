// The board's one door to the running game: its configuration, the player's model and the attempt
// counter, all held by the GameManager. Board and vehicle code ask here instead of reaching for the
// GameManager themselves, so a board without one (a test, a tool that builds only the board) still
// plays with the shipped configuration.
#pragma once

#include <memory>
#include <string>

struct GameConfig;
namespace Game::Domain {
class GameModel;
}

class GameAccess {
public:
    // The GameManager's configuration; without a GameManager the asset "GameConfig"; when that cannot
    // be read either, a default configuration (the loader has logged why). Never null.
    static std::shared_ptr<const GameConfig> ConfigPtr();
    static const GameConfig& Config() { return *ConfigPtr(); }
    // The player's model, or null without a GameManager (or before it has one).
    static Game::Domain::GameModel* Model();
    // Attempts at the current level (0 without a GameManager).
    static int GameId();
    // The zero-based index of the level the player is on (0 without a model).
    static int CurLevelIndex();
    // The level number as analytics and the screens show it: "1" for the first level; empty without a model.
    static std::string LevelText();
    // Whether a bump may make the phone vibrate (the player's setting; on without a model).
    static bool IsVibrateOn();
};
