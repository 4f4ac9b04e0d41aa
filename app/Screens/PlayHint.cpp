#include "app/Screens/PlayHint.h"

#include "app/Domain/GameModel.h"
#include "app/GameManager.h"
#include "app/Screens/PowerupPayment.h"
#include "app/Screens/ScreenPlay.h"
#include "board/GameAccess.h"
#include "board/LevelManager.h"
#include "board/TutorialHand.h"
#include "engine/Async/MainThreadQueue.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "monetization/FirebaseManager.h"

#include <memory>
#include <optional>
#include <thread>

namespace Pemmel::GUI::PlayHint {
namespace {

// What the worker hands back; written on the main thread by the posted job, read there too.
struct Pending {
    bool Done = false;
    HintSearch::Answer Answer;
};

const BoardLayout* Layout() {
    // Built once, on the main thread (it reads the templates); the searches only read it.
    std::string error;
    const BoardLayout* layout = BoardLayout::Shared(&error);
    if (!layout) Engine::Log::Error("Hint: " + error);
    return layout;
}

void GiveBack() { PowerupPayment::Refund(PowerupType::Hint); }

}  // namespace

bool CanRun() {
    const LevelManager* board = LevelManager::Instance();
    return board && board->GetLevelConfig() && !board->IsSettingUp() && !board->IsPerformingHelicopterFeature();
}

CarController* SearchNow(HintSearch::Answer* answer) {
    HintSearch::Answer found;
    CarController* car = nullptr;
    const LevelManager* board = LevelManager::Instance();
    const BoardLayout* layout = Layout();
    std::optional<HintSearch::Snapshot> snapshot = board && layout ? HintSearch::Take(*board, &found.Error)
                                                                   : std::nullopt;
    if (snapshot) {
        found = HintSearch::Search(snapshot->Data, *layout);
        car = HintSearch::CarOf(*snapshot, found);
    }
    if (answer) *answer = found;
    return car;
}

Engine::Task<> Run(const Engine::Ref<ScreenPlay> screen, const std::string source) {
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    Morrow::Firebase::FirebaseManager::EventUseHint(model ? model->CurLevelStr() : "", std::to_string(GameAccess::GameId()),
                                                    source);
    const BoardLayout* layout = Layout();
    const double began = Engine::Time::GameTime();
    for (;;) {
        // Read the board once it waits for the player.
        const LevelManager* board = LevelManager::Instance();
        while (board && !HintSearch::CanSnapshot(*board)) {
            if (!CanRun() || Engine::Time::GameTime() - began > MaxWaitSeconds) break;
            co_await Engine::NextFrame();
            board = LevelManager::Instance();
        }
        std::optional<HintSearch::Snapshot> snapshot =
            board && layout && HintSearch::CanSnapshot(*board) ? HintSearch::Take(*board) : std::nullopt;
        if (!snapshot) {
            GiveBack();
            if (ScreenPlay* s = screen.Get()) s->ShowMessageBox(UndecidedText, 1.5f);
            co_return;
        }
        // The search off the main thread; its answer comes back through the main-thread queue.
        auto pending = std::make_shared<Pending>();
        std::thread([pending, data = snapshot->Data, layout] {
            HintSearch::Answer answer = HintSearch::Search(data, *layout);
            Engine::MainThreadQueue::Shared().Post([pending, answer = std::move(answer)]() mutable {
                pending->Answer = std::move(answer);
                pending->Done = true;
            });
        }).detach();
        while (!pending->Done) co_await Engine::NextFrame();
        ScreenPlay* s = screen.Get();
        board = LevelManager::Instance();
        if (!s || !board) co_return;
        // The board moved on while the search ran (a tap, a tunnel's car): read it again.
        if (!HintSearch::CanSnapshot(*board) || !(HintSearch::Take(*board)->Data == snapshot->Data)) {
            if (!CanRun() || Engine::Time::GameTime() - began > MaxWaitSeconds) {
                GiveBack();
                s->ShowMessageBox(UndecidedText, 1.5f);
                co_return;
            }
            continue;
        }
        const HintSearch::Answer& answer = pending->Answer;
        if (answer.Result == HintSearch::Answer::Outcome::NoWin) {
            s->ShowNoWinLeft();
        } else if (CarController* car = HintSearch::CarOf(*snapshot, answer)) {
            if (TutorialHand* hand = TutorialHand::Instance()) hand->PointAt(car);
        } else {
            // Undecided, or a tunnel about to let its car out: nothing honest to show.
            if (!answer.Error.empty()) Engine::Log::Info("Hint: " + answer.Error);
            GiveBack();
            s->ShowMessageBox(UndecidedText, 1.5f);
        }
        co_return;
    }
}

}  // namespace Pemmel::GUI::PlayHint
