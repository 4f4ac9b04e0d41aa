/*
 * Shows and hides two panels, each with its own countdown that Update runs down. A message starts
 * its countdown when shown, while the loading panel stays until HideLoading starts one.
 */
#include "app/Shop/IAPCanvas.h"

#include "engine/Time.h"
#include "engine/Transform.h"

#include <cmath>

void IAPCanvas::ShowMessage(const std::string& text) {
    if (Engine::Text* t = _messageText.Get()) t->SetText(text);
    if (Engine::GameObject* panel = _messagePanel.Get()) panel->SetActive(true);
    // A new message replaces the old text and gets the full two seconds again.
    _messageLeft = MessageSeconds;
}

void IAPCanvas::ShowLoading(const std::string& text) {
    ChangeLoadingText(text);
    if (Engine::GameObject* panel = _loadingPanel.Get()) panel->SetActive(true);
    // Cancels a pending hide; otherwise a countdown left from the previous HideLoading would close
    // the panel under the new text.
    _hideLoadingIn = -1.0;
}

void IAPCanvas::ChangeLoadingText(const std::string& text) {
    if (Engine::Text* t = _loadingText.Get()) t->SetText(text);
}

void IAPCanvas::HideLoading() {
    // A hidden panel schedules nothing, and a repeated call starts the 0.8 seconds afresh.
    if (IsLoadingShown()) _hideLoadingIn = HideLoadingSeconds;
}

bool IAPCanvas::IsLoadingShown() const {
    const Engine::GameObject* panel = _loadingPanel.Get();
    return panel && panel->ActiveSelf();
}

bool IAPCanvas::IsMessageShown() const {
    const Engine::GameObject* panel = _messagePanel.Get();
    return panel && panel->ActiveSelf();
}

std::string IAPCanvas::LoadingText() const {
    const Engine::Text* t = _loadingText.Get();
    return t ? t->GetText() : std::string();
}

std::string IAPCanvas::MessageText() const {
    const Engine::Text* t = _messageText.Get();
    return t ? t->GetText() : std::string();
}

void IAPCanvas::Update() {
    const double dt = Engine::Time::UnscaledDeltaTime();
    if (_messageLeft > 0.0) {
        _messageLeft -= dt;
        if (_messageLeft <= 0.0) {
            if (Engine::GameObject* panel = _messagePanel.Get()) panel->SetActive(false);
        }
    }
    // A negative value means that no hide is pending, and the finished countdown leaves one
    // behind.
    if (_hideLoadingIn >= 0.0) {
        _hideLoadingIn -= dt;
        if (_hideLoadingIn < 0.0) {
            if (Engine::GameObject* panel = _loadingPanel.Get()) panel->SetActive(false);
        }
    }
    if (IsLoadingShown()) {
        if (Engine::GameObject* spinnerObject = _spinner.Get()) {
            Engine::Transform* spinner = &spinnerObject->GetTransform();
            // One turn per second; fmod keeps the angle small, so float precision does not fade.
            _spin = std::fmod(_spin - 360.f * static_cast<float>(dt), 360.f);
            spinner->SetLocalEulerAngles({0.f, 0.f, _spin});
        }
    }
}
