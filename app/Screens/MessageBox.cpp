/*
 * Shows a message by setting the label and activating the box's own object, with at most one
 * pending hide timer at a time. Both Show overloads and Hide cancel that timer through
 * _hideMessageBoxCTS before they touch the box.
 */
#include "app/Screens/MessageBox.h"

#include "engine/GameObject.h"

#include <utility>

namespace Pemmel::GUI {

void MessageBox::Show(const std::string& message) {
    CancelAutoHide();
    Display(message);
}

void MessageBox::Show(const std::string& message, const float autoHideTime) {
    CancelAutoHide();
    Display(message);
    Engine::CancellationSource source;
    const Engine::CancellationToken token = source.Token();
    // Stored before HideAfter starts, so a later Show or Hide finds the source and can cancel this
    // wait.
    _hideMessageBoxCTS = std::move(source);
    HideAfter(autoHideTime, token).Forget();
}

void MessageBox::Hide() {
    CancelAutoHide();
    GetGameObject().SetActive(false);
}

bool MessageBox::IsShown() const { return GetGameObject().ActiveSelf(); }

std::string MessageBox::Message() const {
    const Engine::Text* text = MessageText.Get();
    return text ? text->GetText() : std::string();
}

void MessageBox::CancelAutoHide() {
    if (_hideMessageBoxCTS) _hideMessageBoxCTS->Cancel();
    _hideMessageBoxCTS.reset();
}

void MessageBox::Display(const std::string& message) {
    if (Engine::Text* text = MessageText.Get()) text->SetText(message);
    GetGameObject().SetActive(true);
}

Engine::Task<> MessageBox::HideAfter(const float seconds, const Engine::CancellationToken token) {
    const bool cancelled = co_await Engine::Delay(seconds, token);
    // A cancelled wait must touch nothing: the member may already hold a newer message's source,
    // and resetting it would leave that timer beyond cancelling.
    if (cancelled) co_return;
    _hideMessageBoxCTS.reset();
    GetGameObject().SetActive(false);
}

}  // namespace Pemmel::GUI
