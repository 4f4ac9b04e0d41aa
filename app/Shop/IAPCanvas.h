// The purchase overlay, above the popups and below adverts: a message panel that shows a line for a
// moment ("Network error. Please try again later") and a loading panel with a status text and a
// spinner that takes every press while a payment or a restoration is under way. The loading panel
// goes a moment after it is told to hide, so its last text ("Payment complete!") can be read.
// Counts unscaled time. Depends on the UI kit.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ui/Text.h"

#include <string>

class IAPCanvas : public Engine::Component {
public:
    static constexpr int SortingOrder = 900;
    static constexpr const char* TemplatePath = "Prefabs/UI/IAPCanvas";
    static constexpr double MessageSeconds = 2.0;
    static constexpr double HideLoadingSeconds = 0.8;

    Engine::Ref<Engine::GameObject> _messagePanel, _loadingPanel;
    Engine::Ref<Engine::Text> _messageText, _loadingText;
    Engine::Ref<Engine::GameObject> _spinner;

    IAPCanvas() { SetTicks(Engine::TickUpdate); }

    void ShowMessage(const std::string& text);
    void ShowLoading(const std::string& text);
    void ChangeLoadingText(const std::string& text);
    void HideLoading();

    bool IsLoadingShown() const;
    bool IsMessageShown() const;
    std::string LoadingText() const;
    std::string MessageText() const;

    void Update() override;

private:
    double _messageLeft = 0.0;
    double _hideLoadingIn = -1.0;
    float _spin = 0.f;
};
