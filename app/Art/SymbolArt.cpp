// The ten colour symbols: simple, bold shapes with distinct outlines (round, pointed, square, spiky,
// holed, hollowed) so that they tell apart at 24 px and in greyscale.
#include "app/Art/ArtParts.h"
#include "app/Art/SpriteArt.h"

namespace Art::Parts {

namespace {

constexpr float Pi = 3.14159265f;

// The heart of Inigo Quilez's distance functions, in its own units: tip at the origin, y up, about 1.2 wide.
float HeartUnits(Vec2 p) {
    p.x = std::abs(p.x);
    if (p.y + p.x > 1.f) return glm::length(p - Vec2{0.25f, 0.75f}) - 0.35355339f;
    const Vec2 a = p - Vec2{0.f, 1.f};
    const Vec2 b = p - 0.5f * std::max(p.x + p.y, 0.f);
    return std::sqrt(std::min(glm::dot(a, a), glm::dot(b, b))) * (p.x - p.y < 0.f ? -1.f : 1.f);
}

Sd::Polygon UnitPolygon(Vec2 centre, float size, std::initializer_list<Vec2> unitPoints, float round) {
    Sd::Polygon poly{{}, round * size};
    for (const Vec2& u : unitPoints) poly.Points.push_back(centre + u * size);
    return poly;
}

}  // namespace

SymbolShape::SymbolShape(ColorType color, Vec2 centre, float size) : _color(color), _centre(centre), _size(size) {
    switch (color) {
        case ColorType::Green:  // triangle, pointing up
            _polygon = Sd::Regular(centre + Vec2{0.f, 0.1f * size}, 0.46f * size, 3, -Pi / 2.f, 0.07f * size);
            break;
        case ColorType::Yellow:  // five-pointed star
            _polygon =
                Sd::Star(centre + Vec2{0.f, 0.04f * size}, 0.5f * size, 0.23f * size, 5, -Pi / 2.f, 0.035f * size);
            break;
        case ColorType::Gray:  // hexagon nut
            _polygon = Sd::Regular(centre, 0.45f * size, 6, 0.f, 0.04f * size);
            break;
        case ColorType::Purple:  // diamond
            _polygon = UnitPolygon(centre, size, {{0.f, -0.45f}, {0.36f, 0.f}, {0.f, 0.45f}, {-0.36f, 0.f}}, 0.05f);
            break;
        case ColorType::Cyan:  // lightning bolt
            _polygon = UnitPolygon(
                centre, size,
                {{0.13f, -0.46f}, {-0.27f, 0.08f}, {-0.03f, 0.08f}, {-0.12f, 0.46f}, {0.28f, -0.1f}, {0.05f, -0.1f}},
                0.055f);
            break;
        default:
            break;
    }
}

float SymbolShape::operator()(Vec2 p) const {
    const Vec2 u = p - _centre;
    const float s = _size;
    switch (_color) {
        case ColorType::Red: {         // heart
            constexpr float k = 1.3f;  // heart units per unit of size
            const Vec2 h{u.x / s * k, 0.53f - u.y / s * k};
            return HeartUnits(h) / k * s;
        }
        case ColorType::Blue:  // rounded square
            return Sd::Box(_centre, Vec2{0.38f * s}, 0.08f * s)(p);
        case ColorType::Black: {  // crescent moon
            const float outer = glm::length(u) - 0.43f * s;
            const float bite = glm::length(u - Vec2{0.2f, -0.15f} * s) - 0.33f * s;
            return std::max(outer, -bite);
        }
        case ColorType::Gray:  // nut: hexagon with a round hole
            return std::max(_polygon(p), -(glm::length(u) - 0.13f * s));
        case ColorType::Orange:  // ring
            return std::abs(glm::length(u) - 0.335f * s) - 0.1f * s;
        case ColorType::Pink: {  // plus
            const float a = Sd::Box(_centre, Vec2{0.44f, 0.15f} * s, 0.07f * s)(p);
            const float b = Sd::Box(_centre, Vec2{0.15f, 0.44f} * s, 0.07f * s)(p);
            return std::min(a, b);
        }
        default:
            return _polygon.Points.empty() ? 1e9f : _polygon(p);
    }
}

std::vector<Picture> Symbols() {
    std::vector<Picture> pictures;
    for (int i = 0; i < ColorTypeCount; ++i) {
        const auto color = static_cast<ColorType>(i);
        pictures.push_back({SymbolName(color), [color] {
                                Canvas canvas(SymbolSize, SymbolSize);
                                canvas.Fill(SymbolShape(color, Vec2{SymbolSize * 0.5f}, SymbolSize * 0.86f),
                                            Hex(0xFFFFFF));
                                return canvas.ToImage();
                            }});
    }
    return pictures;
}

}  // namespace Art::Parts
