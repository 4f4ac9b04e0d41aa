// What happens on the board, told to one listener: tools (corvane-sim's trace, tests, a future
// replay viewer) watch a level through this without touching the game's own flow.
//
// The board and vehicle code report each moment once, at the place where it happens. With no
// listener set every report is a single null test, so the game pays nothing for it.
// A listener must outlive its registration (clear it with SetListener(nullptr) before it goes).
// Main thread only.
#pragma once

#include "board/BoardTypes.h"

#include <string>

class CarController;
class CustomerController;
class ParkingSlotController;
namespace Engine {
class GameObject;
}

class IBoardListener {
public:
    virtual ~IBoardListener() = default;
    // The board has been built and taps are on.
    virtual void OnLevelReady() {}
    virtual void OnCarStateChanged(const CarController& /*car*/) {}
    // A driving car ran into `hit` (a car, a tunnel) and rolls back.
    virtual void OnCarBump(const CarController& /*car*/, const Engine::GameObject& /*hit*/) {}
    // Opened, locked, taken or freed.
    virtual void OnSlotChanged(const ParkingSlotController& /*slot*/) {}
    // A passenger has been sent from the line to `car`; `orderIndex` is its place in the level's
    // passenger order (the line as it was built).
    virtual void OnPassengerSent(const CustomerController& /*passenger*/, int /*orderIndex*/, ColorType /*colour*/,
                                 const CarController& /*car*/) {}
    // A passenger sat down; `seated` counts the passengers sitting in that car now.
    virtual void OnPassengerSeated(const CarController& /*car*/, int /*seated*/) {}
    // The car's last passenger sat down; it leaves now.
    virtual void OnCarFull(const CarController& /*car*/) {}
    // A full car reached the exit and went back to the pool.
    virtual void OnCarLeft(const CarController& /*car*/) {}
    virtual void OnLineLengthChanged(int /*length*/) {}
    // A message for the player (the play screen's message box, when there is one).
    virtual void OnMessageShown(const std::string& /*text*/) {}
    virtual void OnLevelEnd(bool /*isWin*/) {}
};

class BoardEvents {
public:
    static IBoardListener* Listener() { return _listener; }
    static void SetListener(IBoardListener* listener) { _listener = listener; }

    // Tells the listener and shows the message in the play screen's message box when the play
    // screen exists: the one way the board speaks to the player.
    static void ShowMessage(const std::string& text);

private:
    static inline IBoardListener* _listener = nullptr;
};
