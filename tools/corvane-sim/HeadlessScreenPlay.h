// The play screen of a headless run: it records the end of the level and the messages the player
// would see, writes them to the trace, and plays the end sound as the real screen does.
#pragma once

#include "board/IScreenPlay.h"
#include "services/SoundManager.h"
#include "tools/corvane-sim/Trace.h"

#include <optional>
#include <string>

class HeadlessScreenPlay : public IScreenPlay {
public:
    explicit HeadlessScreenPlay(TraceWriter& trace) : _trace(trace) {}

    void ShowEndGamePopup(bool isWin) override {
        Result = isWin;
        ++Ends;
        _trace.Write("end", {{"result", isWin ? "win" : "lose"}});
        if (SoundManager* sound = SoundManager::Instance())
            sound->PlaySoundFX(isWin ? SoundFXID::SOUND_WIN_POPUP : SoundFXID::SOUND_LOSE_POPUP);
    }
    void ShowMessageBox(const std::string& message) override {
        Message = message;
        _trace.Write("message", {{"text", message}});
    }
    void ShowMessageBox(const std::string& message, float /*autoHideTime*/) override { ShowMessageBox(message); }
    void HideMessageBox() override { Message.reset(); }
    void SetAvailableFeatureBtns(bool isAvailable) override { FeatureButtonsAvailable = isAvailable; }

    // The level's last outcome since it was (re)started: true won, false lost, none undecided.
    std::optional<bool> Result;
    int Ends = 0;
    std::optional<std::string> Message;
    bool FeatureButtonsAvailable = true;

private:
    TraceWriter& _trace;
};
