// The generators behind Art::RegisterAll, one family of pictures each; internal to app/Art. Each family
// lists its pictures as independent makers, so they can be drawn in parallel. The shared ink colour and
// outline helpers live here so all pictures keep one line style.
#pragma once

#include "app/Art/Raster.h"
#include "board/BoardTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Art::Parts {

// One picture: its name and the function that draws it (safe to call from any thread).
struct Picture {
    std::string Name;
    std::function<std::shared_ptr<Engine::Image>()> Make;
};

// The dark outline of icons and symbols on passengers.
inline constexpr Color Ink = Hex(0x2B2745);
inline constexpr float IconOutline = 5.f;

// The ink-outlined look shared by icons: a soft drop shadow, the outline, then the fill.
template <class Shape>
void DropShadow(Canvas& c, const Shape& shape, float outline = IconOutline) {
    c.Fill(Sd::Move(Sd::Grow(shape, outline), Vec2{0.f, 5.f}), WithAlpha(Ink, 0.28f), 3.f);
}
template <class Shape, class Paint>
void Inked(Canvas& c, const Shape& shape, const Paint& paint, float outline = IconOutline) {
    c.Fill(Sd::Grow(shape, outline), Ink);
    c.Fill(shape, paint);
}
// A soft white highlight inside `shape`, strongest at `at`.
template <class Shape>
void Gloss(Canvas& c, const Shape& shape, Vec2 at, float radius, float strength = 0.55f) {
    c.Fill(shape, Radial{at, radius, WithAlpha(Hex(0xFFFFFF), strength), WithAlpha(Hex(0xFFFFFF), 0.f)});
}
// A vertical gradient from `top` at y0 to `bottom` at y1.
inline Linear Vertical(float y0, float y1, Color top, Color bottom) {
    return Linear{{0.f, y0}, {0.f, y1}, top, bottom};
}

// The shape of a colour's symbol as a distance function: centred on `centre`, filling a square of `size`.
class SymbolShape {
public:
    SymbolShape(ColorType color, Vec2 centre, float size);
    float operator()(Vec2 p) const;

private:
    ColorType _color;
    Vec2 _centre;
    float _size;
    Sd::Polygon _polygon;  // the colours whose shape is a polygon
};

// The body colour of passengers of this colour: the paint of the cars (resources/Materials), so a
// passenger matches its car; a built-in copy of the same values when the file cannot be read.
Color BodyColor(ColorType color);

// A passenger is drawn once per state and facing in palette slots (PassengerShapes) and then painted in each
// colour with its symbol (PaintPassenger): the shapes are the same for every colour.
inline constexpr int PassengerSlots = 7;
PaletteCanvas<PassengerSlots> PassengerShapes(CustomerState state, CustomerFacingDirection facing);
// The symbol with its ink outline as drawn on passengers, centred in a SymbolStamp square; `size` is
// PassengerSymbolSize(state).
inline constexpr int SymbolStamp = 48;
float PassengerSymbolSize(CustomerState state);
Canvas PassengerSymbol(ColorType color, float size);
Canvas PaintPassenger(const PaletteCanvas<PassengerSlots>& shapes, const Canvas& symbol, Color body,
                      CustomerState state, CustomerFacingDirection facing);
std::vector<Picture> Symbols();
std::vector<Picture> Icons();
// A padlock centred on `centre`, `scale` 1 fitting a 128 px icon (used by the lock icon and the locked slot).
void DrawPadlock(Canvas& c, Vec2 centre, float scale);
std::vector<Picture> Interface();  // panel, button, car arrow, locked slot, effects, shadow
std::vector<Picture> Grounds();    // ground textures and backgrounds
std::vector<Picture> Collection(); // challenge vehicles, collection items and pages, tick, glow

}  // namespace Art::Parts
