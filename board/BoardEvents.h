// What happens on the board, told to every listener in the order they were added: the game's
// analytics (BoardAnalytics in app/), tools (corvane-sim's trace, tests, a future replay viewer)
// watch a level through this without touching the game's own flow.
//
// The board and vehicle code report each moment once, at the place where it happens. With no
// listener every report is a single emptiness test, so the game pays nothing for it.
// A listener must outlive its registration (Remove it before it goes). Main thread only.
#pragma once

#include "board/BoardTypes.h"

#include <cstddef>
#include <string>
#include <vector>

class CarController;
class CustomerController;
class ParkingSlotController;
class TunnelController;
namespace Engine {
class GameObject;
}

class IBoardListener {
public:
    virtual ~IBoardListener() = default;
    // A level begins (its board is about to be built).
    virtual void OnLevelStarted() {}
    // The board has been built and taps are on.
    virtual void OnLevelReady() {}
    virtual void OnCarStateChanged(const CarController& /*car*/) {}
    // A driving car ran into `hit` (a car, a tunnel) and rolls back.
    virtual void OnCarBump(const CarController& /*car*/, const Engine::GameObject& /*hit*/) {}
    // Opened, locked, taken or freed.
    virtual void OnSlotChanged(const ParkingSlotController& /*slot*/) {}
    // Playing on after a loss opens a locked slot; `percentLineLeft` of the line still waits.
    virtual void OnSlotUnlockedToPlayOn(float /*percentLineLeft*/) {}
    // A rewarded advert is about to be shown for `placement` ("unlock_slot", "powerup_helicopter").
    virtual void OnRewardedAdvertShown(const std::string& /*placement*/) {}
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
    // A tunnel let `car` out in front of its mouth.
    virtual void OnTunnelRelease(const TunnelController& /*tunnel*/, const CarController& /*car*/) {}
    // A power-up ("sort", "shuffle", "helicopter") reached a phase: "start" (its effect begins), "end"
    // (taps and buttons are back), "refused" (it ended at once, without any effect).
    virtual void OnPowerup(const std::string& /*name*/, const std::string& /*phase*/) {}
    // A moment of the helicopter's use: "choose" (waiting for the player's car), "fly" (a car was chosen,
    // the helicopter takes off), "lift" (the car hangs under it), "drop" (the car stands in the VIP slot),
    // "unfilled" (the line holds nobody more of the car's colour), "home" (back at its resting place).
    virtual void OnHelicopter(const std::string& /*phase*/) {}
};

class BoardEvents {
public:
    static void Add(IBoardListener* listener);
    static void Remove(IBoardListener* listener);
    static bool HasListeners() { return !_listeners.empty(); }
    // Calls `tell(listener)` for each listener, in the order they were added. A listener removed
    // meanwhile is not called again (one added meanwhile is called in the same report).
    template <class F>
    static void Tell(F&& tell) {
        for (std::size_t i = 0; i < _listeners.size(); ++i) tell(*_listeners[i]);
    }

    // Tells the listener and shows the message in the play screen's message box when the play
    // screen exists: the one way the board speaks to the player.
    static void ShowMessage(const std::string& text);
    // The same, hidden again after `autoHideTime` seconds.
    static void ShowMessage(const std::string& text, float autoHideTime);

private:
    static inline std::vector<IBoardListener*> _listeners;
};
