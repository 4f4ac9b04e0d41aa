/*
 * Passes each question on to the BoardHost registered at the moment of the call and keeps no state
 * of its own. What belongs to the player is asked only when HasPlayer() holds; otherwise a neutral
 * value is returned or nothing is done.
 */
#include "board/GameAccess.h"

#include "board/BoardHost.h"
#include "board/GameConfig.h"
#include "engine/Log.h"

std::shared_ptr<const GameConfig> GameAccess::ConfigPtr() {
    if (BoardHost* host = BoardHost::Current())
        if (auto config = host->ConfigPtr()) return config;
    // Also reached when a host exists but has no configuration to give.
    Engine::LoadError error;
    if (auto config = GameConfig::Load(&error)) return config;
    // Load does not log when it is given an error object, so the reason is logged here.
    Engine::Log::Error("GameConfig: " + error.Text());
    return GameConfig::StandIn(error.Text());
}

int GameAccess::GameId() {
    const BoardHost* host = BoardHost::Current();
    return host ? host->GameId() : 0;
}

int GameAccess::CurLevelIndex() {
    const BoardHost* host = BoardHost::Current();
    return host && host->HasPlayer() ? host->CurLevelIndex() : 0;
}

std::string GameAccess::LevelText() {
    const BoardHost* host = BoardHost::Current();
    return host && host->HasPlayer() ? host->LevelText() : std::string();
}

bool GameAccess::IsVibrateOn() {
    const BoardHost* host = BoardHost::Current();
    return host && host->HasPlayer() ? host->IsVibrateOn() : true;
}

int GameAccess::HelicopterStock() {
    const BoardHost* host = BoardHost::Current();
    return host && host->HasPlayer() ? host->HelicopterStock() : 0;
}

void GameAccess::SpendHelicopter() {
    if (BoardHost* host = BoardHost::Current(); host && host->HasPlayer()) host->SpendHelicopter();
}

bool GameAccess::IsRewardedReady() {
    const BoardHost* host = BoardHost::Current();
    return host && host->IsRewardedReady();
}

void GameAccess::ShowRewardedVideo(std::function<void()> onReward, std::function<void()> onFail,
                                   std::function<void()> onNotReady) {
    if (BoardHost* host = BoardHost::Current()) {
        host->ShowRewardedVideo(std::move(onReward), std::move(onFail), std::move(onNotReady));
        return;
    }
    // Calling an empty std::function throws std::bad_function_call, hence the test before the
    // call.
    if (onNotReady) onNotReady();
}
