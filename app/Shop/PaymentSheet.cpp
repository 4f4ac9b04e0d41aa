/*
 * Holds one open question at a time: Ask stores the callback in _answer, which marks the sheet as
 * open until Answer, called by either button, uses it up.
 */
#include "app/Shop/PaymentSheet.h"

#include "services/SoundManager.h"

void PaymentSheet::Bind() {
    if (Engine::Button* buy = _buy.Get()) {
        // Bind runs for each question taken, so without this the listeners would pile up.
        buy->OnClick.RemoveAllListeners();
        buy->OnClick.AddListener(*this, [this] { Answer(true); });
    }
    if (Engine::Button* cancel = _cancel.Get()) {
        cancel->OnClick.RemoveAllListeners();
        cancel->OnClick.AddListener(*this, [this] { Answer(false); });
    }
}

void PaymentSheet::Ask(const std::string& title, const std::string& price, std::function<void(bool)> answer) {
    if (_answer) {
        if (answer) answer(false);
        return;
    }
    _answer = std::move(answer);
    Bind();
    if (Engine::Text* q = _question.Get()) q->SetText(Question(title, price));
    if (Engine::GameObject* panel = _panel.Get()) {
        panel->SetActive(true);
        // The panel becomes the last child of its parent: among three children it takes index 2.
        panel->GetTransform().SetSiblingIndex(panel->GetTransform().Parent() ? panel->GetTransform().Parent()->ChildCount() - 1 : 0);
    }
}

bool PaymentSheet::IsShown() const {
    const Engine::GameObject* panel = _panel.Get();
    return panel && panel->ActiveSelf() && static_cast<bool>(_answer);
}

void PaymentSheet::Answer(const bool buy) {
    if (!_answer) return;
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundFX(SoundFXID::SOUND_UI_BUTTON_CLICK);
    // The callback is taken out before it runs, so it may ask the next question at once without
    // being refused.
    auto answer = std::move(_answer);
    _answer = nullptr;
    if (Engine::GameObject* panel = _panel.Get()) panel->SetActive(false);
    answer(buy);
}
