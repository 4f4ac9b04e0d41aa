/*
 * Turns a decided board into stored numbers first and credits them later: Of gathers gold, items
 * and the challenge count into one object, and Apply passes those same values to the model's
 * SettleWin.
 */
#include "app/LevelOutcome.h"

#include "app/Domain/ChallengeConfig.h"
#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "board/GameConfig.h"
#include "board/LevelConfig.h"
#include "board/LevelManager.h"

LevelOutcome LevelOutcome::Of(const bool isWin, GameManager* const game, const LevelManager* const board) {
    LevelOutcome outcome;
    outcome._isWin = isWin;
    const LevelConfig* level = board ? board->GetLevelConfig() : nullptr;
    // A loss or a missing level keeps the defaults of no gold, items or vehicles. Past this line
    // the board is not null, since the level came from it.
    if (!isWin || !level) return outcome;
    if (level->GoldReward > 0.f) outcome._goldReward = level->GoldReward;
    if (game && game->GameConfig().HasUnlockItems) outcome._items = level->ItemRewards;
    const Game::Domain::GameModel* model = game ? game->GameModel() : nullptr;
    const auto challenges = Game::Domain::ChallengeConfig::Load();
    const auto challenge = model && challenges ? challenges->Find(model->GameData().Challenge.Id) : std::nullopt;
    if (challenge) {
        // With types 2 and 5 wanted and 3 and 4 of them counted, this gives 7.
        for (const auto& [carType, count] : board->ChallengeTempAtEnd())
            for (const int wanted : challenge->ItemRequireType)
                if (static_cast<int>(carType) == wanted) outcome._challengeVehicles += count.value;
    }
    return outcome;
}

void LevelOutcome::Apply(GameManager& game) {
    if (!_isWin || _applied) return;
    _applied = true;
    game.GameId = 0;
    if (Game::Domain::GameModel* model = game.GameModel()) model->SettleWin(_challengeVehicles, _items, _goldReward);
}
