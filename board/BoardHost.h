// What the board asks of the game around it: the configuration, the level the player is on and the
// attempt counter, the player's vibration setting, the helicopters in stock, and rewarded adverts.
// The board owns this interface and the game implements it (GameBoardHost in app/), so the board
// names no screen, popup, player model or advert service. Board and vehicle code ask through
// GameAccess, which also answers when no host is set (a test or a tool that builds only the board).
#pragma once

#include <functional>
#include <memory>
#include <string>

struct GameConfig;

class BoardHost {
public:
    virtual ~BoardHost() = default;

    // The game's configuration, or null when the game has none (GameAccess then loads the asset).
    virtual std::shared_ptr<const GameConfig> ConfigPtr() = 0;
    // Attempts at the current level.
    virtual int GameId() const = 0;
    // The zero-based index of the level the player is on, or nothing without a player.
    virtual bool HasPlayer() const = 0;
    virtual int CurLevelIndex() const = 0;
    // The level number as analytics and the screens show it ("1" for the first level).
    virtual std::string LevelText() const = 0;
    virtual bool IsVibrateOn() const = 0;
    // Helicopters in the player's stock, and paying one for a use that runs.
    virtual int HelicopterStock() const = 0;
    virtual void SpendHelicopter() = 0;

    // Rewarded adverts: whether one is ready, and showing one. Exactly one of the three calls follows
    // a show (the reward, a failed show, or none ready).
    virtual bool IsRewardedReady() const = 0;
    virtual void ShowRewardedVideo(std::function<void()> onReward, std::function<void()> onFail,
                                   std::function<void()> onNotReady) = 0;

    // The host the board asks, or null. A host must outlive its registration.
    static BoardHost* Current() { return _current; }
    static void SetCurrent(BoardHost* host) { _current = host; }

private:
    static inline BoardHost* _current = nullptr;
};
