// The component on a board background: it points at the label that shows how many passengers
// still wait, so the level manager can take it from whichever background is shown first.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ui/Text.h"

class EnvController : public Engine::Component {
public:
    void Setup(Engine::Text* txtTotalCustomer) { _txtTotalCustomer = txtTotalCustomer; }
    Engine::Text* TxtTotalCustomer() const { return _txtTotalCustomer.Get(); }

private:
    Engine::Ref<Engine::Text> _txtTotalCustomer;
};
