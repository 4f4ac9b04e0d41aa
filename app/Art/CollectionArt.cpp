// Pictures of the game's own screens: the vehicles a challenge asks for (by size, and a mixed set),
// the collection's items, the collection pages, the tick of a collected tier and the glow behind the
// win panel's prize. Items are badges: a colour's symbol on a disc, ringed in the colour of its page.
#include "app/Art/ArtParts.h"
#include "app/Art/SpriteArt.h"

#include <string>

namespace Art::Parts {
namespace {

constexpr float Pi = 3.14159265f;
constexpr Color White = Hex(0xFFFFFF);

// A vehicle seen from the side, `length` wide from x0, standing on `ground`, with `windows` panes.
void Vehicle(Canvas& c, float x0, float length, float ground, float height, Color top, Color bottom, int windows) {
    const float x1 = x0 + length;
    const auto body = Sd::Box({(x0 + x1) * 0.5f, ground - height * 0.5f - 8.f}, {length * 0.5f, height * 0.5f}, 10.f);
    const float r = height * 0.28f;
    const auto wheels = Sd::Union(Sd::Circle({x0 + r + 8.f, ground - 6.f}, r), Sd::Circle({x1 - r - 8.f, ground - 6.f}, r));
    DropShadow(c, Sd::Union(body, wheels));
    Inked(c, body, Vertical(ground - height - 8.f, ground - 8.f, top, bottom));
    const float pane = (length - 16.f) / static_cast<float>(windows);
    for (int i = 0; i < windows; ++i) {
        const float cx = x0 + 8.f + pane * (static_cast<float>(i) + 0.5f);
        c.Fill(Sd::Box({cx, ground - height * 0.68f - 8.f}, {pane * 0.36f, height * 0.18f}, 3.f), Hex(0xBFE9FF));
    }
    for (const float x : {x0 + r + 8.f, x1 - r - 8.f}) {
        Inked(c, Sd::Circle({x, ground - 6.f}, r - 1.f), Hex(0x3A3F55), 4.f);
        c.Fill(Sd::Circle({x, ground - 6.f}, r * 0.4f), Hex(0xC9D1DE));
    }
}

std::shared_ptr<Engine::Image> CarOfSize(const int seats) {
    Canvas c(IconSize, IconSize);
    if (seats == 4) Vehicle(c, 22.f, 84.f, 104.f, 42.f, Hex(0xFFB35C), Hex(0xF07A1A), 2);
    if (seats == 6) Vehicle(c, 12.f, 104.f, 104.f, 50.f, Hex(0x8FD9A0), Hex(0x2FA75A), 3);
    if (seats == 10) Vehicle(c, 6.f, 116.f, 104.f, 62.f, Hex(0x9FB6FF), Hex(0x4E6BE8), 5);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> MixedCars() {
    Canvas c(IconSize, IconSize);
    Vehicle(c, 30.f, 92.f, 70.f, 44.f, Hex(0x9FB6FF), Hex(0x4E6BE8), 4);
    Vehicle(c, 8.f, 70.f, 116.f, 38.f, Hex(0xFFB35C), Hex(0xF07A1A), 2);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Tick() {
    Canvas c(IconSize, IconSize);
    const auto disc = Sd::Circle({64.f, 64.f}, 50.f);
    DropShadow(c, disc);
    Inked(c, disc, Vertical(14.f, 114.f, Hex(0x7BE08A), Hex(0x2FA75A)));
    const auto tick = Sd::Union(Sd::Capsule({38.f, 66.f}, {56.f, 84.f}, 9.f), Sd::Capsule({56.f, 84.f}, {92.f, 46.f}, 9.f));
    c.Fill(tick, White);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Glow() {
    Canvas c(256, 256);
    const Vec2 centre{128.f, 128.f};
    for (int i = 0; i < 12; ++i) {
        const float a = 2.f * Pi * static_cast<float>(i) / 12.f;
        const Vec2 d{std::cos(a), std::sin(a)};
        const Vec2 n{-d.y, d.x};
        c.Fill(Sd::Polygon{{centre, centre + d * 126.f + n * 26.f, centre + d * 126.f - n * 26.f}, 0.f},
               Radial{centre, 126.f, Hex(0xFFF1A8, 0.8f), Hex(0xFFF1A8, 0.f)});
    }
    c.Fill(Sd::Circle(centre, 90.f), Radial{centre, 90.f, Hex(0xFFFBE0, 0.9f), Hex(0xFFF1A8, 0.f)});
    return c.ToImage();
}

// The page colours of the collection; the items of page p wear its ring.
constexpr Color PageRing[] = {Hex(0xFFB23F), Hex(0x5BC0EB), Hex(0x9BC53D), Hex(0xE55934)};

std::shared_ptr<Engine::Image> Item(const int id) {
    Canvas c(IconSize, IconSize);
    const auto color = static_cast<ColorType>(id % ColorTypeCount);
    const Color ring = PageRing[(id / 6) % 4];
    const auto disc = Sd::Circle({64.f, 62.f}, 50.f);
    DropShadow(c, disc);
    Inked(c, disc, ring);
    c.Fill(Sd::Circle({64.f, 62.f}, 40.f), Vertical(22.f, 102.f, Hex(0xFFFFFF), Hex(0xE6EBF5)));
    const Color body = BodyColor(color);
    const SymbolShape symbol(color, {64.f, 62.f}, 48.f - 4.f * static_cast<float>((id / 10) % 2));
    c.Fill(Sd::Grow(symbol, IconOutline), Ink);
    c.Fill(symbol, body);
    // Items past the first ten carry a star, those past twenty two.
    for (int s = 0; s < id / 10; ++s)
        Inked(c, Sd::Star({100.f - 20.f * static_cast<float>(s), 22.f}, 13.f, 6.f, 5, -Pi / 2.f, 1.5f), Hex(0xFFD23F), 3.f);
    Gloss(c, disc, {44.f, 38.f}, 30.f, 0.4f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> PageBackground(const int page) {
    Canvas c(256, 112);
    const Color ring = PageRing[page % 4];
    c.Fill(Sd::Box({128.f, 56.f}, {128.f, 56.f}, 18.f), Vertical(0.f, 112.f, Hex(0xBFE6FF), Hex(0xEAF7FF)));
    c.Fill(Sd::Circle({60.f + 40.f * static_cast<float>(page), 150.f}, 90.f), WithAlpha(ring, 0.75f));
    c.Fill(Sd::Circle({200.f - 30.f * static_cast<float>(page), 160.f}, 80.f), WithAlpha(ring, 0.5f));
    c.Fill(Sd::Circle({210.f, 30.f}, 16.f), Hex(0xFFE066));
    return c.ToImage();
}

}  // namespace

std::vector<Picture> Collection() {
    std::vector<Picture> pictures = {
        {"icon_car_4", [] { return CarOfSize(4); }},
        {"icon_car_6", [] { return CarOfSize(6); }},
        {"icon_car_10", [] { return CarOfSize(10); }},
        {"icon_car_mix", MixedCars},
        {"icon_tick", Tick},
        {"fx_glow", Glow},
    };
    for (int id = 0; id < 24; ++id) pictures.push_back({"item_" + std::to_string(id), [id] { return Item(id); }});
    for (int page = 0; page < 4; ++page)
        pictures.push_back({"collection_bg_" + std::to_string(page), [page] { return PageBackground(page); }});
    return pictures;
}

}  // namespace Art::Parts
