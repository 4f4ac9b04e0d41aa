// What the screens tell a tool that records a run: each screen shown, each popup shown (with the
// loss board it stands on), each message and each end of a level. Nothing listens in the game
// itself; `corvane --trace` does.
#pragma once

#include <functional>
#include <string>

namespace Pemmel::GUI {

struct ScreenEvents {
    std::function<void(const std::string& name)> OnScreen;
    // board: the loss board on show (0..3), -1 for a popup without boards.
    std::function<void(const std::string& name, int board)> OnPopup;
    std::function<void(const std::string& text)> OnMessage;
    std::function<void(bool isWin)> OnEnd;

    static ScreenEvents& Listener();
    static void Screen(const std::string& name) {
        if (Listener().OnScreen) Listener().OnScreen(name);
    }
    static void Popup(const std::string& name, int board = -1) {
        if (Listener().OnPopup) Listener().OnPopup(name, board);
    }
    static void Message(const std::string& text) {
        if (Listener().OnMessage) Listener().OnMessage(text);
    }
    static void End(bool isWin) {
        if (Listener().OnEnd) Listener().OnEnd(isWin);
    }
};

}  // namespace Pemmel::GUI
