// A progress bar with a caption: the bar's value (0 to 1) and its label are set together.
// Depends on Slider, Text, UiImage.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiImage.h"

#include <string>

namespace Pemmel::GUI {

class ProgressBar : public Engine::Component {
public:
    // Scene binding; the icon is shown by the template and never changed by code.
    void Bind(Engine::Slider* slider, Engine::Text* text, Engine::UiImage* icon = nullptr);
    void UpdateBar(float ratio, const std::string& text);

private:
    Engine::Ref<Engine::Slider> _slider;
    Engine::Ref<Engine::Text> _text;
    Engine::Ref<Engine::UiImage> _icon;
};

}  // namespace Pemmel::GUI
