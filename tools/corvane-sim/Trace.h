// corvane-sim's trace: one JSON object per line, {"t": game seconds, "event": name, ...fields}, for
// everything the board reports, every sound, vibration, analytics event, log line, message and end.
// Cars, slots and tunnels are named by their index in the level manager's lists (a pooled car listed
// twice goes by its first index); colours, states and types by name. Power-ups write
// powerup {name, phase} and the helicopter's use helicopter {phase} (phases: BoardEvents.h); a tunnel
// letting a car out writes tunnel_release {tunnel, car, same_as, type, colour}, where car is the car's
// new place in the car list (the index `tap car I` takes) and same_as its first place.
#pragma once

#include "board/BoardEvents.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <string>

class TraceWriter : public IBoardListener {
public:
    // Writes to `file` (none: counts the events only). Keeps the file open until it is destroyed.
    explicit TraceWriter(std::FILE* file) : _file(file) {}

    // The board's level number as level_ready reports it.
    void SetLevelNumber(int level) { _level = level; }
    // Called after level_ready has been written.
    std::function<void()> ReadyHook;
    void Write(const std::string& event, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());

    static nlohmann::ordered_json CarRef(const CarController* car);
    static nlohmann::ordered_json SlotRef(const ParkingSlotController* slot);
    static nlohmann::ordered_json TunnelRef(const TunnelController* tunnel);

    void OnLevelReady() override;
    void OnCarStateChanged(const CarController& car) override;
    void OnCarBump(const CarController& car, const Engine::GameObject& hit) override;
    void OnSlotChanged(const ParkingSlotController& slot) override;
    void OnPassengerSent(const CustomerController& passenger, int orderIndex, ColorType colour,
                         const CarController& car) override;
    void OnPassengerSeated(const CarController& car, int seated) override;
    void OnCarFull(const CarController& car) override;
    void OnCarLeft(const CarController& car) override;
    void OnLineLengthChanged(int length) override;
    void OnTunnelRelease(const TunnelController& tunnel, const CarController& car) override;
    void OnPowerup(const std::string& name, const std::string& phase) override;
    void OnHelicopter(const std::string& phase) override;
    // Messages and the end are traced by the headless play screen (it sees every message, not only
    // the board's), so the board's copies are not written twice.

private:
    std::FILE* _file;
    int _level = 0;
};
