/*
 * Shows the sound and vibration switches in the frame for the play screen or the main screen, and
 * passes each flip on to the player model. Setup picks the frame, binds the buttons and loads both
 * flags, so it has to run before a press can have an effect. The click handlers then flip the
 * local flag, store it and redraw the switch. Leaving from the play screen reports the level and
 * goes to the main screen.
 */
#include "app/Screens/PopupSettings.h"
#include "app/Screens/ScreenActions.h"

#include "app/Domain/GameModel.h"
#include "app/Screens/GUIManager.h"
#include "app/Screens/ScreenEvents.h"
#include "app/GameManager.h"
#include "board/GameAccess.h"
#include "monetization/FirebaseManager.h"
#include "services/SoundManager.h"

namespace Pemmel::GUI {
namespace {

// Finds a switch by its position in the frame. A null frame, an index past the end or a child
// without the component gives null, which callers skip: with two children, index 1 is found and
// index 2 is not.
UIItemSettings* SwitchAt(Engine::GameObject* frame, const std::size_t child) {
    if (!frame) return nullptr;
    const auto& children = frame->GetTransform().Children();
    return child < children.size() ? children[child]->GetGameObject().GetComponent<UIItemSettings>() : nullptr;
}

}  // namespace

void UIItemSettings::UpdateValue(const bool isShow) {
    if (Engine::GameObject* on = _iconOn.Get()) on->SetActive(isShow);
    if (Engine::GameObject* off = _iconOff.Get()) off->SetActive(!isShow);
}

void PopupSettings::OnActivated() {
    PopupBase::OnActivated();
    ScreenEvents::Popup("PopupSettings");
}

void PopupSettings::Setup(const bool isGamePlay) {
    if (Engine::Button* exit = _btnExitPlay.Get()) exit->GetGameObject().SetActive(isGamePlay);
    if (Engine::GameObject* frame = _frameGamePlay.Get()) frame->SetActive(isGamePlay);
    if (Engine::GameObject* frame = _frameMain.Get()) frame->SetActive(!isGamePlay);
    Engine::GameObject* shown = isGamePlay ? _frameGamePlay.Get() : _frameMain.Get();
    // Both frames must keep sound at child 1 and vibration at child 2; reordering them in the
    // template would bind the wrong handler.
    _itemSound = SwitchAt(shown, 1);
    _itemVibrate = SwitchAt(shown, 2);
    if (UIItemSettings* sound = _itemSound.Get(); sound && sound->Btn) {
        sound->Btn->OnClick.RemoveAllListeners();
        sound->Btn->OnClick.AddListener(*this, [this] { OnSoundButtonClick(); });
    }
    if (UIItemSettings* vibrate = _itemVibrate.Get(); vibrate && vibrate->Btn) {
        vibrate->Btn->OnClick.RemoveAllListeners();
        vibrate->Btn->OnClick.AddListener(*this, [this] { OnVibrateButtonClick(); });
    }
    if (Engine::Button* exit = _btnExitPlay.Get()) {
        exit->OnClick.RemoveAllListeners();
        exit->OnClick.AddListener(*this, [this] { OnExitPlayButtonClick(); });
    }
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    // With no model, both switches start as on.
    _isSoundOn = !model || model->IsSoundOn();
    _isVibrateOn = !model || model->IsVibrateOn();
    UpdateValue();
}

// Sound and music move together between 0 and 1, so the one sound switch also mutes the music.
void PopupSettings::ApplyVolumes(const bool on) {
    if (SoundManager* sound = SoundManager::Instance()) {
        sound->SetSoundVolume(on ? 1.f : 0.f);
        sound->SetMusicVolume(on ? 1.f : 0.f);
    }
}

void PopupSettings::UpdateValue() {
    if (UIItemSettings* sound = _itemSound.Get()) sound->UpdateValue(_isSoundOn);
    if (UIItemSettings* vibrate = _itemVibrate.Get()) vibrate->UpdateValue(_isVibrateOn);
    ApplyVolumes(_isSoundOn);
}

void PopupSettings::OnSoundButtonClick() {
    _isSoundOn = !_isSoundOn;
    Game::Domain::GameModel* model = GameManager::CurrentModel();
    if (model) model->SetSound(_isSoundOn);
    if (UIItemSettings* sound = _itemSound.Get()) sound->UpdateValue(_isSoundOn);
    // The volume follows what the model reports after the write, and the local flag only when
    // there is no model.
    ApplyVolumes(model ? model->IsSoundOn() : _isSoundOn);
    // After the volumes: heard only when sound has just been turned on.
    PlayClick();
}

void PopupSettings::OnVibrateButtonClick() {
    _isVibrateOn = !_isVibrateOn;
    if (Game::Domain::GameModel* model = GameManager::CurrentModel()) model->SetVibrate(_isVibrateOn);
    if (UIItemSettings* vibrate = _itemVibrate.Get()) vibrate->UpdateValue(_isVibrateOn);
    PlayClick();
}

void PopupSettings::OnExitPlayButtonClick() {
    if (_leaving) return;
    // Nothing here resets this flag, so repeated presses report the level as left only once.
    _leaving = true;
    const Game::Domain::GameModel* model = GameManager::CurrentModel();
    Morrow::Firebase::FirebaseManager::EventFinishLevel(model ? model->CurLevelStr() : "",
                                                       std::to_string(GameAccess::GameId()), "leave");
    PlayClick();
    Hide();
    if (GUIManager* gui = GUIManager::Instance()) {
        gui->ClearScreen();
        gui->SetScreen(GUIManager::MainScreenName);
    }
}

}  // namespace Pemmel::GUI
