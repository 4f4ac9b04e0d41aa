// Interface bases and small game pictures: the panel and button bases (white and grey so the UI can tint
// them; corners fit a 40 px nine-slice border), the arrow painted on car roofs, the locked parking slot,
// the smoke puff and spark of the effects, and the soft shadow blob under objects.
#include "app/Art/ArtParts.h"
#include "app/Art/SpriteArt.h"

namespace Art::Parts {

namespace {

constexpr float Pi = 3.14159265f;
constexpr Color White = Hex(0xFFFFFF);

// Rows and columns within 40 px of an edge hold every detail, so stretching the middle keeps the look.
std::shared_ptr<Engine::Image> Panel() {
    Canvas c(IconSize, IconSize);
    const auto panel = Sd::Box({64.f, 64.f}, {63.5f, 63.5f}, 36.f);
    c.Fill(panel, White);
    // A light lip along the bottom edge gives the panel some thickness.
    c.Fill(Sd::Intersect(panel, Sd::Subtract(panel, Sd::Move(panel, Vec2{0.f, -7.f}))), Hex(0xDFE5EF));
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Button() {
    Canvas c(IconSize, IconSize);
    const auto base = Sd::Box({64.f, 64.f}, {63.5f, 63.5f}, 34.f);
    const auto face = Sd::Box({64.f, 58.f}, {60.5f, 54.5f}, 31.f);
    c.Fill(base, Hex(0x5C6270));
    c.Fill(Sd::Grow(base, -3.f), Hex(0xA3A9B6));
    c.Fill(face, Vertical(6.f, 112.f, White, Hex(0xE3E6EC)));
    // Gloss within the top border.
    c.Fill(Sd::Box({64.f, 20.f}, {46.f, 9.f}, 9.f),
           Vertical(11.f, 29.f, WithAlpha(White, 0.9f), WithAlpha(White, 0.25f)));
    return c.ToImage();
}

// Points toward the top of the picture (the car's forward direction).
std::shared_ptr<Engine::Image> CarArrow() {
    Canvas c(IconSize, IconSize);
    const Sd::Polygon arrow{
        {{64.f, 14.f}, {110.f, 60.f}, {84.f, 60.f}, {84.f, 112.f}, {44.f, 112.f}, {44.f, 60.f}, {18.f, 60.f}}, 7.f};
    c.Fill(Sd::Move(arrow, Vec2{0.f, 4.f}), WithAlpha(Ink, 0.3f), 4.f);
    c.Fill(arrow, Vertical(8.f, 119.f, White, Hex(0xE4E9F1)));
    return c.ToImage();
}

std::shared_ptr<Engine::Image> SlotLock() {
    Canvas c(IconSize, IconSize);
    const auto tile = Sd::Box({64.f, 64.f}, {60.f, 60.f}, 18.f);
    c.Fill(Sd::Move(tile, Vec2{0.f, 3.f}), WithAlpha(Ink, 0.35f), 3.f);
    c.Fill(tile, Vertical(4.f, 124.f, Hex(0x97A5B9), Hex(0x6C7A90)));
    c.Fill(Sd::Stroke(Sd::Box({64.f, 64.f}, {50.f, 50.f}, 12.f), 3.f), WithAlpha(White, 0.25f));
    // Diagonal hatching, as on a closed-off bay.
    for (int i = -3; i <= 3; ++i) {
        const float o = static_cast<float>(i) * 30.f;
        c.Fill(Sd::Intersect(Sd::Capsule({o - 20.f, 148.f}, {o + 148.f, -20.f}, 5.f),
                             Sd::Box({64.f, 64.f}, {47.f, 47.f}, 10.f)),
               WithAlpha(Ink, 0.08f));
    }
    DrawPadlock(c, {64.f, 64.f}, 0.82f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> SmokePuff() {
    Canvas c(IconSize, IconSize);
    const auto puff =
        Sd::SmoothUnion(Sd::SmoothUnion(Sd::Circle({46.f, 72.f}, 26.f), Sd::Circle({72.f, 56.f}, 32.f), 12.f),
                        Sd::SmoothUnion(Sd::Circle({92.f, 78.f}, 22.f), Sd::Circle({62.f, 88.f}, 24.f), 12.f), 12.f);
    const auto lit = Sd::Move(puff, Vec2{-6.f, -8.f});
    c.Fill(
        puff,
        [&](Vec2 p) {
            const float shade = Smoothstep(-12.f, 2.f, lit(p));
            return Mix(White, Hex(0xD5DBE6), shade);
        },
        1.2f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Spark() {
    Canvas c(SymbolSize, SymbolSize);
    const Vec2 centre{32.f, 32.f};
    c.Fill(Sd::Circle(centre, 30.f), Radial{centre, 30.f, WithAlpha(White, 0.55f), WithAlpha(White, 0.f)});
    c.Fill(Sd::Star(centre, 29.f, 6.f, 4, -Pi / 2.f, 1.f), White);
    c.Fill(Sd::Turn(Sd::Star(centre, 16.f, 4.f, 4, -Pi / 2.f, 1.f), centre, Pi / 4.f), WithAlpha(White, 0.8f));
    return c.ToImage();
}

std::shared_ptr<Engine::Image> ShadowBlob() {
    Canvas c(IconSize, IconSize);
    const Vec2 centre{64.f, 64.f};
    c.Fill(Sd::Circle(centre, 63.f), [&](Vec2 p) {
        const float r = glm::length(p - centre) / 63.f;
        const float falloff = 1.f - Smoothstep(0.f, 1.f, r);
        return Color{0.f, 0.f, 0.f, 0.6f * falloff * falloff};
    });
    return c.ToImage();
}

}  // namespace

std::vector<Picture> Interface() {
    return {
        {"ui_panel", Panel},          {"ui_button", Button}, {"car_arrow", CarArrow},     {"slot_lock", SlotLock},
        {"fx_smoke_puff", SmokePuff}, {"fx_spark", Spark},   {"shadow_blob", ShadowBlob},
    };
}

}  // namespace Art::Parts
