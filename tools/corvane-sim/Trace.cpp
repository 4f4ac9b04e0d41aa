/*
 * Turns board events into a log with one JSON object per line. The handlers collect the fields of
 * an event and pass them to Write, which stamps them with the game time. Cars, slots and tunnels
 * are named by their index in the current LevelManager, looked up at the moment of the event, so
 * the handlers rely on that manager being alive for their references. OnLevelReady also passes the
 * ready signal on to whoever set ReadyHook.
 */
#include "tools/corvane-sim/Trace.h"

#include "board/LevelManager.h"
#include "board/ParkingSlotController.h"
#include "board/TunnelController.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "vehicles/CarController.h"
#include "vehicles/CustomerController.h"
#include "vehicles/CustomerLineController.h"

#include <fmt/format.h>

using nlohmann::ordered_json;

// Puts the time and event first and then the fields in the order given, for example
// {"t":1.500,"event":"line","length":12}. Keys and values go through dump so that quotes and line
// breaks in them are escaped and each event stays on one line. Outside a world the time is written
// as 0.
void TraceWriter::Write(const std::string& event, const ordered_json& fields) {
    if (!_file) return;
    const double t = Engine::World::CurrentOrNull() ? Engine::Time::GameTime() : 0.0;
    std::string line = fmt::format("{{\"t\":{:.3f},\"event\":{}", t, ordered_json(event).dump());
    for (const auto& [key, value] : fields.items()) line += "," + ordered_json(key).dump() + ":" + value.dump();
    line += "}\n";
    std::fputs(line.c_str(), _file);
}

// Gives null when there is no level manager or it does not know the car, so a reader never meets
// -1 as an index.
ordered_json TraceWriter::CarRef(const CarController* car) {
    const LevelManager* levelManager = LevelManager::Instance();
    const int index = levelManager ? levelManager->IndexOfCar(car) : -1;
    return index < 0 ? ordered_json(nullptr) : ordered_json(index);
}

ordered_json TraceWriter::SlotRef(const ParkingSlotController* slot) {
    const LevelManager* levelManager = LevelManager::Instance();
    if (!levelManager || !slot) return nullptr;
    // The VIP slot is tested first because it goes by a name and not by a number.
    if (slot == levelManager->VipParkingSlot()) return "vip";
    const int index = levelManager->IndexOfSlot(slot);
    return index < 0 ? ordered_json(nullptr) : ordered_json(index);
}

ordered_json TraceWriter::TunnelRef(const TunnelController* tunnel) {
    const LevelManager* levelManager = LevelManager::Instance();
    const int index = levelManager ? levelManager->IndexOfTunnel(tunnel) : -1;
    return index < 0 ? ordered_json(nullptr) : ordered_json(index);
}

// Describes the starting board in one event. The hook is called after the event is written, so
// level_ready stands in the trace before anything the hook sets off. Without a level manager
// neither happens.
void TraceWriter::OnLevelReady() {
    const LevelManager* levelManager = LevelManager::Instance();
    if (!levelManager) return;
    ordered_json cars = ordered_json::array();
    for (const CarController* car : levelManager->Cars()) {
        if (!car) continue;
        cars.push_back({{"type", CarTypeName(car->GetCarType())}, {"colour", ColorTypeName(car->GetColorType())}});
    }
    ordered_json slots = ordered_json::array();
    // A null slot is written as false and not skipped, so each position in the array is still the
    // slot's index.
    for (const ParkingSlotController* slot : levelManager->ParkingSlots()) slots.push_back(slot && slot->IsUnlocked());
    ordered_json line = ordered_json::array();
    if (const CustomerLineController* l = levelManager->GetCustomerLineController())
        for (const CustomerController* c : l->Customers()) line.push_back(ColorTypeName(c->GetColorType()));
    // For "data/LevelConfig/Level7.json" the match is at 5 and the length is 28, so 28 - 5 - 5 =
    // 18 characters are kept: "LevelConfig/Level7". A path that does not fit the pattern is
    // written whole.
    std::string asset = levelManager->LevelFile();
    // Named by its resource path when it is one of the shipped levels ("LevelConfig/Level7").
    if (const auto at = asset.rfind("LevelConfig/"); at != std::string::npos && asset.ends_with(".json"))
        asset = asset.substr(at, asset.size() - at - 5);
    ordered_json tunnels = ordered_json::array();
    for (const TunnelController* tunnel : levelManager->Tunnels())
        if (tunnel) tunnels.push_back(static_cast<int>(tunnel->TunnelCarsRemaining().size()));
    Write("level_ready",
          {{"level", _level}, {"asset", asset}, {"cars", cars}, {"slots", slots}, {"tunnels", tunnels}, {"line", line}});
    if (ReadyHook) ReadyHook();
}

void TraceWriter::OnCarStateChanged(const CarController& car) {
    Write("car_state", {{"car", CarRef(&car)},
                        {"type", CarTypeName(car.GetCarType())},
                        {"colour", ColorTypeName(car.GetColorType())},
                        {"state", CarController::CarStateName(car.Car_State())}});
}

// A car that was hit is named by its index; anything else has no index and is named by its tag, so
// "hit" can be a number or a string.
void TraceWriter::OnCarBump(const CarController& car, const Engine::GameObject& hit) {
    const CarController* hitCar = hit.GetComponent<CarController>();
    Write("car_bump", {{"car", CarRef(&car)}, {"hit", hitCar ? CarRef(hitCar) : ordered_json(hit.Tag())}});
}

void TraceWriter::OnSlotChanged(const ParkingSlotController& slot) {
    Write("slot", {{"slot", SlotRef(&slot)},
                   {"open", slot.IsUnlocked()},
                   {"occupied", slot.IsOccupied()},
                   {"car", CarRef(slot.GetCarController())}});
}

void TraceWriter::OnPassengerSent(const CustomerController& /*passenger*/, int orderIndex, ColorType colour,
                                  const CarController& car) {
    Write("passenger_sent", {{"passenger", orderIndex}, {"colour", ColorTypeName(colour)}, {"car", CarRef(&car)}});
}

void TraceWriter::OnPassengerSeated(const CarController& car, int seated) {
    Write("passenger_seated", {{"car", CarRef(&car)}, {"seated", seated}});
}

void TraceWriter::OnCarFull(const CarController& car) { Write("car_full", {{"car", CarRef(&car)}}); }

void TraceWriter::OnCarLeft(const CarController& car) { Write("car_left", {{"car", CarRef(&car)}}); }

void TraceWriter::OnLineLengthChanged(int length) { Write("line", {{"length", length}}); }

void TraceWriter::OnTunnelRelease(const TunnelController& tunnel, const CarController& car) {
    // The car's new entry at the end of the car list is the index a script taps it by; a pooled car
    // listed before goes by that earlier index everywhere else ("same_as").
    ordered_json entry = nullptr;
    if (const LevelManager* levelManager = LevelManager::Instance()) {
        const std::vector<CarController*> cars = levelManager->Cars();
        // The index is given only if this car really is the last entry: with 12 cars listed after
        // the release it is 11. Otherwise "car" stays null and "same_as" still identifies it.
        if (!cars.empty() && cars.back() == &car) entry = static_cast<int>(cars.size()) - 1;
    }
    Write("tunnel_release", {{"tunnel", TunnelRef(&tunnel)},
                             {"car", entry},
                             {"same_as", CarRef(&car)},
                             {"type", CarTypeName(car.GetCarType())},
                             {"colour", ColorTypeName(car.GetColorType())}});
}

void TraceWriter::OnPowerup(const std::string& name, const std::string& phase) {
    Write("powerup", {{"name", name}, {"phase", phase}});
}

void TraceWriter::OnHelicopter(const std::string& phase) { Write("helicopter", {{"phase", phase}}); }
