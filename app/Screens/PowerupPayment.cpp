/*
 * Checks whether a use of a power-up may go ahead, takes what it costs and reports how it was
 * paid. The stock and the gold belong to the current player model, and ScreenPlay::CanRunPowerup
 * is asked before either is spent in FromStock and WithGold. Those two only take the payment and
 * leave the start to their caller, while Grant starts the power-up itself and falls back to adding
 * one to the stock. Without a player model nothing is spent or added.
 */
#include "app/Screens/PowerupPayment.h"

#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "app/Screens/ScreenActions.h"
#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "engine/Log.h"
#include "monetization/FirebaseManager.h"

#include <string>

namespace Pemmel::GUI {
namespace {

// The level is sent as an empty text when there is no player model, which ByAdvert can reach
// because it does not ask for one.
void TellPayment(const PowerupType type, const char* how) {
    if (type == PowerupType::Hint) return;  // the hint sends its own event (use_hint) as it starts
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    Morrow::Firebase::FirebaseManager::EventPowerup(static_cast<int>(type), model ? model->CurLevelStr() : "",
                                                   std::to_string(GameAccess::GameId()), PercentLeft(), how);
}

// The sign of count decides: -1 spends one, 1 puts one in. Nothing here checks that one is left.
void AddToStock(Game::Domain::GameModel& model, const PowerupType type, const float count) {
    switch (type) {
        case PowerupType::Sort: model.AddSort(count); break;
        case PowerupType::Shuffle: model.AddShuffle(count); break;
        case PowerupType::Helicopter: model.AddHelicopter(count); break;
        case PowerupType::Hint: model.AddHint(count); break;
    }
}

}  // namespace

int PowerupPayment::Stock(const PowerupType type) {
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    if (!model) return 0;
    switch (type) {
        case PowerupType::Sort: return model->CurSort();
        case PowerupType::Shuffle: return model->CurShuffle();
        case PowerupType::Helicopter: return model->CurHelicopter();
        case PowerupType::Hint: return model->CurHint();
    }
    return 0;
}

float PowerupPayment::Price(const PowerupType type) {
    return type == PowerupType::Hint ? GameAccess::Config().PriceHint : GameAccess::Config().PricePowerUp;
}

bool PowerupPayment::FromStock(const PowerupType type) {
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    // An empty stock ends here without a log line; the one below is for a power-up that is owned
    // but cannot run.
    if (!model || Stock(type) <= 0) return false;
    if (!ScreenPlay::CanRunPowerup(type)) {
        Engine::Log::Info(std::string(PowerupName(type)) + " cannot run now; the stock is kept");
        return false;
    }
    // Reported before the caller starts the power-up, so the share of waiting passengers is the
    // one from before its effect.
    TellPayment(type, "free");
    AddToStock(*model, type, -1.f);
    return true;
}

bool PowerupPayment::WithGold(const PowerupType type, const bool screenUp, bool& tooPoor) {
    // Cleared first, so that false with tooPoor unset means there is no player or the use cannot
    // run.
    tooPoor = false;
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    if (!model) return false;
    const float price = Price(type);
    // Gold equal to the price is enough. This comes before the board check, so a poor player gets
    // tooPoor even if the power-up could not run.
    if (model->GetGold() < price) {
        tooPoor = true;
        return false;
    }
    if (!screenUp || !ScreenPlay::CanRunPowerup(type)) {
        Engine::Log::Info(std::string(PowerupName(type)) + " cannot run now; no gold taken");
        return false;
    }
    TellPayment(type, "coin");
    model->AddGold(-price);
    return true;
}

bool PowerupPayment::MayShowAdvert(const PowerupType type, const bool screenUp) {
    if (screenUp && ScreenPlay::CanRunPowerup(type)) return true;
    Engine::Log::Info(std::string(PowerupName(type)) + " cannot run now; no advert shown");
    return false;
}

void PowerupPayment::ByAdvert(const PowerupType type, const Engine::Ref<ScreenPlay>& screen) {
    // Sent before Grant, so the advert is counted even when the use ends up in the stock.
    TellPayment(type, "iaa");
    Grant(screen, type);
}

void PowerupPayment::Grant(const Engine::Ref<ScreenPlay>& screen, const PowerupType type) {
    // The screen may be gone by now, and RunPowerup also refuses while a hint is already running;
    // both lead to the stock below.
    if (ScreenPlay* s = screen.Get(); s && s->RunPowerup(type, "video")) return;
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    if (!model) return;
    Engine::Log::Info(std::string(PowerupName(type)) + " could not run; kept in the stock");
    AddToStock(*model, type, 1.f);
}

void PowerupPayment::Refund(const PowerupType type) {
    if (Game::Domain::GameModel* model = GameManager::CurrentModel()) AddToStock(*model, type, 1.f);
}

void PowerupPayment::GiveHintForLoss() {
    if (Game::Domain::GameModel* model = GameManager::CurrentModel(); model && model->GiveFreeHintForLoss())
        Engine::Log::Info("Hint: the first loss of level " + model->CurLevelStr() + " gives a hint");
}

void PowerupPayment::SpendHelicopter() {
    if (Game::Domain::GameModel* model = GameManager::CurrentModel()) AddToStock(*model, PowerupType::Helicopter, -1.f);
}

void PowerupPayment::StockHelicopter() {
    if (Game::Domain::GameModel* model = GameManager::CurrentModel()) AddToStock(*model, PowerupType::Helicopter, 1.f);
}

}  // namespace Pemmel::GUI
