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

void TellPayment(const PowerupType type, const char* how) {
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    Morrow::Firebase::FirebaseManager::EventPowerup(static_cast<int>(type), model ? model->CurLevelStr() : "",
                                                   std::to_string(GameAccess::GameId()), PercentLeft(), how);
}

void AddToStock(Game::Domain::GameModel& model, const PowerupType type, const float count) {
    switch (type) {
        case PowerupType::Sort: model.AddSort(count); break;
        case PowerupType::Shuffle: model.AddShuffle(count); break;
        case PowerupType::Helicopter: model.AddHelicopter(count); break;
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
    }
    return 0;
}

bool PowerupPayment::FromStock(const PowerupType type) {
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    if (!model || Stock(type) <= 0) return false;
    if (!ScreenPlay::CanRunPowerup(type)) {
        Engine::Log::Info(std::string(PowerupName(type)) + " cannot run now; the stock is kept");
        return false;
    }
    TellPayment(type, "free");
    AddToStock(*model, type, -1.f);
    return true;
}

bool PowerupPayment::WithGold(const PowerupType type, const bool screenUp, bool& tooPoor) {
    tooPoor = false;
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    if (!model) return false;
    const float price = GameAccess::Config().PricePowerUp;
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

void PowerupPayment::ByAdvert(const PowerupType type, const Engine::Ref<ScreenPlay>& screen) {
    TellPayment(type, "iaa");
    Grant(screen, type);
}

void PowerupPayment::Grant(const Engine::Ref<ScreenPlay>& screen, const PowerupType type) {
    if (ScreenPlay* s = screen.Get(); s && s->RunPowerup(type)) return;
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    if (!model) return;
    Engine::Log::Info(std::string(PowerupName(type)) + " could not run; kept in the stock");
    AddToStock(*model, type, 1.f);
}

void PowerupPayment::SpendHelicopter() {
    if (Game::Domain::GameModel* model = GameManager::CurrentModel()) AddToStock(*model, PowerupType::Helicopter, -1.f);
}

}  // namespace Pemmel::GUI
