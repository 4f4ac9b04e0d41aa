/*
 * Passes a player message to the listener, if one is set, then to the play screen, if one exists;
 * neither needs the other.
 */
#include "board/BoardEvents.h"

#include "app/Screens/IScreenPlay.h"

void BoardEvents::ShowMessage(const std::string& text) {
    if (_listener) _listener->OnMessageShown(text);
    if (IScreenPlay* screen = ScreenPlayLocator::Get()) screen->ShowMessageBox(text);
}

void BoardEvents::ShowMessage(const std::string& text, float autoHideTime) {
    if (_listener) _listener->OnMessageShown(text);
    if (IScreenPlay* screen = ScreenPlayLocator::Get()) screen->ShowMessageBox(text, autoHideTime);
}
