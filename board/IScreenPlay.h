// What the board asks of the play screen: the end of a level, the message box and the power-up
// buttons. The board owns this interface; the game's play screen implements it, and so does a
// headless runner.
#pragma once

#include <string>

class IScreenPlay {
public:
    virtual ~IScreenPlay() = default;
    virtual void ShowEndGamePopup(bool isWin) = 0;
    virtual void ShowMessageBox(const std::string& message) = 0;
    virtual void ShowMessageBox(const std::string& message, float autoHideTime) = 0;
    virtual void HideMessageBox() = 0;
    virtual void SetAvailableFeatureBtns(bool isAvailable) = 0;
};

// Where the board finds the screen registered under "Play" (the screen manager registers it).
class ScreenPlayLocator {
public:
    static IScreenPlay* Get();
    static void Set(IScreenPlay* screen);
};
