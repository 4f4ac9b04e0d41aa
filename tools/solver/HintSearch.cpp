/*
 * Captures a resting board as plain data, searches it for the next tap and maps that tap back to a
 * live car. Take fills the Placement and the slot bytes and keeps a handle and generation for each
 * lot car. Search needs only that data and the layout, and CarOf joins its answer to the snapshot
 * again. The link is the car order: the order in which Take lists the lot cars becomes the model's
 * numbering, so an answer fits only the snapshot it was computed from.
 */
#include "tools/solver/HintSearch.h"

#include "board/BoardQuery.h"
#include "board/LevelManager.h"
#include "board/ParkingSlotController.h"
#include "board/TunnelController.h"
#include "engine/GameObject.h"
#include "vehicles/CarController.h"
#include "vehicles/CustomerController.h"
#include "vehicles/CustomerLineController.h"

#include <algorithm>
#include <exception>

namespace HintSearch {

bool CanSnapshot(const LevelManager& board) {
    if (!board.GetLevelConfig() || board.IsSettingUp() || !BoardQuery::Settled(board) ||
        board.IsPerformingHelicopterFeature())
        return false;
    // A car whose seats are all taken holds its slot until its last passenger has walked to it: the
    // board is at rest, as the model sees it, once that slot is free.
    for (const ParkingSlotController* slot : board.ParkingSlots())
        if (const CarController* car = slot && slot->IsOccupied() ? slot->GetCarController() : nullptr;
            car && static_cast<int>(car->Customers().size()) >= car->MaxCustomer())
            return false;
    return true;
}

std::optional<Snapshot> Take(const LevelManager& board, std::string* why) {
    if (!CanSnapshot(board)) {
        if (why) *why = "the board is busy";
        return std::nullopt;
    }
    Snapshot snap;
    BoardModel::Placement& placement = snap.Data.Placement;
    for (CarController* car : board.GetCarInPlayground()) {
        const Engine::Transform& t = car->GetTransform();
        placement.Cars.push_back({car->GetCarType(), car->GetColorType(), t.Position(), t.Rotation()});
        snap.Cars.emplace_back(car);
        snap.Generations.push_back(car->Generation());
    }
    for (TunnelController* tunnel : board.Tunnels()) {
        // Skipped tunnels take no number, so a tunnel's number in the model can differ from its
        // place in board.Tunnels().
        if (!tunnel || !tunnel->GetGameObject().ActiveInHierarchy()) continue;
        BoardModel::Placement::TunnelAt at;
        at.Position = tunnel->GetTransform().Position();
        at.Rotation = tunnel->GetTransform().Rotation();
        // The queue keeps the authored colours; a car takes the level's remapped colour as it comes out.
        for (TunnelData::TunnelCar queued : tunnel->TunnelCarsRemaining()) {
            // The loop variable is a copy, so the tunnel's own queue keeps its colours.
            queued.ColorType = board.GetColorTypeFromRandomMapping(queued.ColorType);
            at.Queue.push_back(queued);
        }
        placement.Tunnels.push_back(std::move(at));
    }
    // Without a line controller the line stays empty, which Search answers with NoWin.
    if (const CustomerLineController* line = board.GetCustomerLineController())
        for (const CustomerController* customer : line->Customers())
            if (customer) placement.Line.push_back(customer->GetColorType());
    int open = 0;
    for (const ParkingSlotController* slot : board.ParkingSlots()) {
        // Locked slots take no index: a row of unlocked, locked, unlocked fills entries 0 and 1.
        if (!slot || !slot->IsUnlocked()) continue;
        if (open >= BoardModel::kMaxOpenSlots) break;
        const CarController* car = slot->IsOccupied() ? slot->GetCarController() : nullptr;
        if (car) {
            const int free = std::max(0, car->MaxCustomer() - static_cast<int>(car->Customers().size()));
            // The colour goes in the high four bits and the free seats in the low four: colour
            // value 3 with 6 free seats gives 3 * 16 + 6 = 54. The cap of 15 keeps a larger count
            // from spilling into the colour.
            if (free > 0)
                snap.Data.Slots[static_cast<std::size_t>(open)] =
                    static_cast<std::uint8_t>(static_cast<int>(car->GetColorType()) << 4 | std::min(free, 15));
        }
        ++open;
    }
    placement.OpenSlots = open;
    return snap;
}

Answer Search(const BoardData& board, const BoardLayout& layout, const std::size_t maxStates) {
    Answer answer;
    std::optional<BoardModel> model;
    // Whatever Build throws, such as a size limit or a missing template, becomes the answer's
    // Error text and does not reach the caller as an exception.
    try {
        model = BoardModel::Build(board.Placement, layout);
    } catch (const std::exception& e) {
        answer.Error = e.what();
        return answer;
    }
    if (model->Line.empty()) {
        answer.Result = Answer::Outcome::NoWin;  // nothing left to win: the level is decided
        return answer;
    }
    const Puzzle puzzle(*model);
    Puzzle::State state = puzzle.Start();
    // A Placement does not carry the cars already parked in slots, so they are written over the
    // start state here. The bound is the model's count, which Build may have clamped to the row.
    for (int i = 0; i < model->OpenSlots; ++i)
        state.Slots[static_cast<std::size_t>(i)] = board.Slots[static_cast<std::size_t>(i)];
    Solver solver(puzzle);
    const SolveResult result = solver.Solve(state, {maxStates, 0.0});
    answer.States = result.States;
    // With 5 lot cars, a first tap of 4 is the last lot car and 5 is the first queued one. An
    // outcome other than Win or NoWin, or a win without taps, sets neither Result nor Error.
    if (result.Result == SolveResult::Outcome::NoWin) {
        answer.Result = Answer::Outcome::NoWin;
    } else if (result.Result == SolveResult::Outcome::Win && !result.Taps.empty() &&
               result.Taps.front() < model->LotCarCount) {
        answer.Result = Answer::Outcome::Car;
        answer.Car = result.Taps.front();
    } else if (result.Result == SolveResult::Outcome::Win && !result.Taps.empty()) {
        // The first tap is a car a tunnel has yet to let out: the board is not at rest after all.
        answer.Error = "a tunnel is about to let a car out";
    }
    return answer;
}

// The board may have moved on since the snapshot. The car is returned only if it still exists with
// the same generation, is still waiting and is active; otherwise the result is null.
CarController* CarOf(const Snapshot& snapshot, const Answer& answer) {
    if (answer.Result != Answer::Outcome::Car || answer.Car < 0 ||
        static_cast<std::size_t>(answer.Car) >= snapshot.Cars.size())
        return nullptr;
    CarController* car = snapshot.Cars[static_cast<std::size_t>(answer.Car)].Get();
    if (!car || car->Generation() != snapshot.Generations[static_cast<std::size_t>(answer.Car)] ||
        car->Car_State() != CarController::CarState::Waiting || !car->GetGameObject().ActiveInHierarchy())
        return nullptr;
    return car;
}

}  // namespace HintSearch
