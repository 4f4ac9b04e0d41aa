// The store's payment sheet, as a phone's store shows one over the game: "Buy TITLE for PRICE?"
// with the buttons Buy and Cancel. It lies on the purchase overlay, above its loading panel, and
// answers once per question; a question asked while one is open is refused at once (false).
// Depends on the UI kit.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"

#include <functional>
#include <string>

class PaymentSheet : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> _panel;
    Engine::Ref<Engine::Text> _question;
    Engine::Ref<Engine::Button> _buy, _cancel;

    static std::string Question(const std::string& title, const std::string& price) {
        return "Buy " + title + " for " + price + "?";
    }

    void Ask(const std::string& title, const std::string& price, std::function<void(bool buy)> answer);
    bool IsShown() const;
    // What the buttons do; also for tests.
    void Answer(bool buy);

private:
    void Bind();
    std::function<void(bool)> _answer;
};
