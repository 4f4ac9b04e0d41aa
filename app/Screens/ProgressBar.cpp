/*
 * Passes a ratio and its caption to a slider and a label, skipping either one on its own when it
 * is unbound or gone.
 */
#include "app/Screens/ProgressBar.h"

namespace Pemmel::GUI {

void ProgressBar::Bind(Engine::Slider* const slider, Engine::Text* const text, Engine::UiImage* const icon) {
    _slider = slider;
    _text = text;
    _icon = icon;
}

void ProgressBar::UpdateBar(const float ratio, const std::string& text) {
    if (Engine::Slider* slider = _slider.Get()) slider->SetValue(ratio);
    if (Engine::Text* label = _text.Get()) label->SetText(text);
}

}  // namespace Pemmel::GUI
