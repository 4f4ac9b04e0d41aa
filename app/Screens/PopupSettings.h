// The settings popup ("PopupSettings"): the sound switch ("Sound", effects and music together) and
// the vibration switch ("Vibrate"), saved at once; during play a second layout adds the exit
// button ("ExitPlay"), which leaves the level for the main screen (and so starts it again).
// The switches show the saved values each time the popup opens.
// Depends on PopupBase, the player model, SoundManager, GUIManager, FirebaseManager.
#pragma once

#include "app/Screens/PopupBase.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ui/Button.h"

namespace Pemmel::GUI {

// One switch: its button and the two looks.
class UIItemSettings : public Engine::Component {
public:
    Engine::Ref<Engine::Button> Btn;
    Engine::Ref<Engine::GameObject> _iconOn, _iconOff;
    void UpdateValue(bool isShow);
};

class PopupSettings : public PopupBase {
public:
    Engine::Ref<Engine::Button> _btnExitPlay;
    Engine::Ref<Engine::GameObject> _frameMain, _frameGamePlay;

    void OnActivated() override;
    void Setup(bool isGamePlay);
    void OnSoundButtonClick();
    void OnVibrateButtonClick();
    void OnExitPlayButtonClick();
    void UpdateValue();
    bool IsSoundOn() const { return _isSoundOn; }
    bool IsVibrateOn() const { return _isVibrateOn; }

private:
    static void ApplyVolumes(bool on);
    Engine::Ref<UIItemSettings> _itemSound, _itemVibrate;
    bool _isSoundOn = true;
    bool _isVibrateOn = true;
    bool _leaving = false;
};

}  // namespace Pemmel::GUI
