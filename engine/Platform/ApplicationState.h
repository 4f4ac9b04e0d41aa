// Whether the game is in the foreground: the window has the focus (on a phone, the application is
// the one on screen). The window's focus lost and gained are reported here by the game loop, and
// tools may report them in its place (scripted runs do, so a run on the virtual clock never depends
// on where a developer's pointer is). Listeners hear each change once, in order, on the main thread;
// a report of the state already held is not a change.
// Limits: main thread only. Depends on UiEvent.
#pragma once

#include "engine/Ui/UiEvent.h"

namespace Engine {

enum class AppState { Foreground, Background };

inline const char* AppStateName(AppState s) { return s == AppState::Foreground ? "Foreground" : "Background"; }

class ApplicationState {
public:
    AppState State() const { return _state; }
    bool InForeground() const { return _state == AppState::Foreground; }
    void Set(AppState state) {
        if (state == _state) return;
        _state = state;
        ++_changes;
        OnStateChanged.Invoke(state);
    }
    // How many changes there have been (a stamp: a listener can tell whether it missed one).
    int Changes() const { return _changes; }

    UiEvent<AppState> OnStateChanged;

private:
    AppState _state = AppState::Foreground;
    int _changes = 0;
};

}  // namespace Engine
