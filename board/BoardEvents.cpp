/*
 * Keeps the shared list of listeners and carries the board's messages to the player: the listeners
 * hear of each message first, then the play screen shows it if there is one.
 */
#include "board/BoardEvents.h"

#include "board/IScreenPlay.h"

#include <algorithm>

// A null or already added listener is ignored, so each report reaches a listener once.
void BoardEvents::Add(IBoardListener* listener) {
    if (listener && std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end())
        _listeners.push_back(listener);
}

void BoardEvents::Remove(IBoardListener* listener) {
    _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

void BoardEvents::ShowMessage(const std::string& text) {
    Tell([&](IBoardListener& listener) { listener.OnMessageShown(text); });
    if (IScreenPlay* screen = ScreenPlayLocator::Get()) screen->ShowMessageBox(text);
}

void BoardEvents::ShowMessage(const std::string& text, float autoHideTime) {
    Tell([&](IBoardListener& listener) { listener.OnMessageShown(text); });
    if (IScreenPlay* screen = ScreenPlayLocator::Get()) screen->ShowMessageBox(text, autoHideTime);
}
