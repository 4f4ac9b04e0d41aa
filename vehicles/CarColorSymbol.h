// The symbol of a car's colour, drawn on its bonnet, so that no information rests on colour alone.
// It follows the car's colour (a pooled car is recoloured when it is handed out again, and Shuffle
// recolours cars in the lot). The player's setting "ColorSymbols" (on unless set to 0) shows or hides it.
#pragma once

#include "board/BoardTypes.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace Engine {
class SpriteRenderer;
}
class CarController;

class CarColorSymbol : public Engine::Component {
public:
    static constexpr const char* SettingKey = "ColorSymbols";

    CarColorSymbol() { SetTicks(Engine::TickLateUpdate); }
    void Setup(Engine::SpriteRenderer* sprite) { _sprite = sprite; }
    void Awake() override;
    void LateUpdate() override;

    // The picture name of a colour's symbol.
    static std::string SymbolSprite(ColorType color);

private:
    Engine::Ref<Engine::SpriteRenderer> _sprite;
    Engine::Ref<CarController> _car;
    int _shown = -1;  // colour shown now, -1 before the first frame
    bool _enabled = true;
};
