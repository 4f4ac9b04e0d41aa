// The message box of the play screens: one line or two for the player ("Choose a vehicle to move to
// the VIP space", "Watch Ad fail"), shown until hidden or for a given time.
//
// A timed message hides the box when its time is up, unless something newer was shown first: every
// Show and Hide cancels the pending automatic hide, so an earlier timer never hides a later message
// (a timed message after a timed one stays its full time, and an untimed one stays until hidden).
// Time is scaled game time. The box lies over the board and takes no presses, so a tap on a car
// under it still reaches the car.
// Depends on Text, Task.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Ui/Text.h"

#include <optional>
#include <string>

namespace Pemmel::GUI {

class MessageBox : public Engine::Component {
public:
    // Set by the template: the label that shows the message.
    Engine::Ref<Engine::Text> MessageText;

    void Show(const std::string& message);
    void Show(const std::string& message, float autoHideTime);
    void Hide();
    bool IsShown() const;
    std::string Message() const;

private:
    void CancelAutoHide();
    void Display(const std::string& message);
    Engine::Task<> HideAfter(float seconds, Engine::CancellationToken token);

    std::optional<Engine::CancellationSource> _hideMessageBoxCTS;
};

}  // namespace Pemmel::GUI
