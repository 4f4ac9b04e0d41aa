// The game's side of the board's interfaces: GameBoardHost answers what the board asks (the
// GameManager's configuration, model and attempt counter; the ad mediation's rewarded adverts), and
// BoardAnalytics turns the board's events into analytics events. The GameManager registers both
// while it is awake; each looks up the running services at every call, so either stays valid when
// a service is gone.
#pragma once

#include "board/BoardEvents.h"
#include "board/BoardHost.h"

class GameBoardHost final : public BoardHost {
public:
    static GameBoardHost& Shared();

    std::shared_ptr<const GameConfig> ConfigPtr() override;
    int GameId() const override;
    bool HasPlayer() const override;
    int CurLevelIndex() const override;
    std::string LevelText() const override;
    bool IsVibrateOn() const override;
    int HelicopterStock() const override;
    void SpendHelicopter() override;
    bool IsRewardedReady() const override;
    void ShowRewardedVideo(std::function<void()> onReward, std::function<void()> onFail,
                           std::function<void()> onNotReady) override;
};

class BoardAnalytics final : public IBoardListener {
public:
    static BoardAnalytics& Shared();

    void OnLevelStarted() override;
    void OnSlotUnlockedToPlayOn(float percentLineLeft) override;
    void OnRewardedAdvertShown(const std::string& placement) override;
};
