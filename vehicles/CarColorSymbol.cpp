/*
 * Reads the player's setting once in Awake and, while it is on, changes the sprite in LateUpdate
 * only when the car's colour differs from the one last shown.
 */
#include "vehicles/CarColorSymbol.h"

#include "engine/GameObject.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Settings.h"
#include "vehicles/CarController.h"

std::string CarColorSymbol::SymbolSprite(ColorType color) { return "symbol_" + ColorTypeName(color); }

void CarColorSymbol::Awake() {
    _car = GetComponent<CarController>();
    _enabled = Engine::Settings::GetInt(SettingKey, 1) != 0;
    if (Engine::SpriteRenderer* s = _sprite.Get()) s->SetEnabled(_enabled);
}

void CarColorSymbol::LateUpdate() {
    Engine::SpriteRenderer* sprite = _sprite.Get();
    const CarController* car = _car.Get();
    if (!sprite || !car || !_enabled) return;
    const int color = static_cast<int>(car->GetColorType());
    // The starting value -1 matches no colour, so the first update sets a picture.
    if (color == _shown) return;
    _shown = color;
    sprite->SetSprite(SymbolSprite(car->GetColorType()));
}
