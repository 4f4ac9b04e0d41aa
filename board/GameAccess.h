// The board's one door to the running game: board and vehicle code ask here for the configuration,
// the level, the attempt counter, the player's settings and stock and rewarded adverts. Each answer
// comes from the registered BoardHost; without one (a test, a tool that builds only the board) the
// board still plays with the shipped configuration, on the first level, with no adverts.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct GameConfig;

class GameAccess {
public:
    // The host's configuration; without one the asset "GameConfig"; when that cannot be read either,
    // a default configuration (the loader has logged why). Never null.
    static std::shared_ptr<const GameConfig> ConfigPtr();
    static const GameConfig& Config() { return *ConfigPtr(); }
    // Attempts at the current level (0 without a host).
    static int GameId();
    // The zero-based index of the level the player is on (0 without a player).
    static int CurLevelIndex();
    // The level number as analytics and the screens show it: "1" for the first level; empty without a player.
    static std::string LevelText();
    // Whether a bump may make the phone vibrate (the player's setting; on without a player).
    static bool IsVibrateOn();
    // Helicopters in stock (0 without a player), and paying one.
    static int HelicopterStock();
    static void SpendHelicopter();
    // Rewarded adverts (none without a host: a show answers "not ready").
    static bool IsRewardedReady();
    static void ShowRewardedVideo(std::function<void()> onReward, std::function<void()> onFail,
                                  std::function<void()> onNotReady);
};
