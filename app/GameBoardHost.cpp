/*
 * Passes each question from the board to whichever game service is running at that moment and
 * gives a neutral answer when there is none. Player values come from the current model, the
 * configuration and game id from the GameManager instance, and advert calls from the mediation
 * manager. The event reports read the level text and game id back through GameAccess. Nothing is
 * cached, so two calls in a row can differ when a service goes away in between.
 */
#include "app/GameBoardHost.h"

#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "app/Screens/PowerupPayment.h"
#include "board/GameAccess.h"
#include "monetization/FirebaseManager.h"
#include "monetization/MAXManager.h"

GameBoardHost& GameBoardHost::Shared() {
    static GameBoardHost host;
    return host;
}

std::shared_ptr<const GameConfig> GameBoardHost::ConfigPtr() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->GameConfigPtr() : nullptr;
}

int GameBoardHost::GameId() const {
    const GameManager* manager = GameManager::Instance();
    return manager ? manager->GameId : 0;
}

bool GameBoardHost::HasPlayer() const { return GameManager::CurrentModel() != nullptr; }

int GameBoardHost::CurLevelIndex() const {
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    // Zero is also the index of a new game's level, so a caller that must tell "no player" from
    // "first level" has to ask HasPlayer.
    return model ? model->CurLevel() : 0;
}

std::string GameBoardHost::LevelText() const {
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    return model ? model->CurLevelStr() : std::string();
}

bool GameBoardHost::IsVibrateOn() const {
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    // Without a model vibration counts as on, while the stock and level queries fall back to zero.
    return model ? model->IsVibrateOn() : true;
}

int GameBoardHost::HelicopterStock() const {
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    return model ? model->CurHelicopter() : 0;
}

void GameBoardHost::SpendHelicopter() { Pemmel::GUI::PowerupPayment::SpendHelicopter(); }

bool GameBoardHost::IsRewardedReady() const {
    const Morrow::MAX::MAXManager* ads = Morrow::MAX::MAXManager::Instance();
    return ads && ads->IsRewardedReady();
}

void GameBoardHost::ShowRewardedVideo(std::function<void()> onReward, std::function<void()> onFail,
                                      std::function<void()> onNotReady) {
    if (Morrow::MAX::MAXManager* ads = Morrow::MAX::MAXManager::Instance()) {
        ads->ShowRewardedVideo(std::move(onReward), std::move(onFail), std::move(onNotReady));
    } else if (onNotReady) {
        // A missing mediation manager is reported as "not ready", and onFail is not called. The
        // callbacks are moved only in the other branch, so onNotReady is still intact here.
        onNotReady();
    }
}

BoardAnalytics& BoardAnalytics::Shared() {
    static BoardAnalytics analytics;
    return analytics;
}

void BoardAnalytics::OnLevelStarted() {
    Morrow::Firebase::FirebaseManager::EventStartLevel(GameAccess::LevelText(), std::to_string(GameAccess::GameId()));
}

void BoardAnalytics::OnSlotUnlockedToPlayOn(float percentLineLeft) {
    Morrow::Firebase::FirebaseManager::EventUnlockSlot(GameAccess::LevelText(), std::to_string(GameAccess::GameId()),
                                                       percentLineLeft);
}

void BoardAnalytics::OnRewardedAdvertShown(const std::string& placement) {
    Morrow::Firebase::FirebaseManager::EventSeeAd(GameAccess::LevelText(), std::to_string(GameAccess::GameId()), placement,
                                                  "reward");
}
