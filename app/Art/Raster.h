// A small software rasteriser for the game's generated art: shapes are signed distance functions in
// pixels (negative inside), filled with anti-aliased or blurred edges onto a floating-point canvas,
// painted with solid colours or simple gradients. Pixel coordinates have the origin at the top left
// with y growing downwards, the way pictures are designed; ToImage() turns the canvas into an
// Engine::Image (rows bottom to top, straight alpha). Also a hash-based, tileable pseudo-noise, so the
// art never draws from the game's random sequence. A canvas belongs to one thread at a time; needs only
// glm and the engine's Image.
#pragma once

#include "engine/Render/DrawList2D.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Art {

using Vec2 = glm::vec2;

// Straight-alpha sRGB colour, components 0..1.
struct Color {
    float R = 0.f, G = 0.f, B = 0.f, A = 1.f;
};

constexpr Color Hex(std::uint32_t rgb, float alpha = 1.f) {
    return Color{static_cast<float>((rgb >> 16) & 0xFF) / 255.f, static_cast<float>((rgb >> 8) & 0xFF) / 255.f,
                 static_cast<float>(rgb & 0xFF) / 255.f, alpha};
}
inline Color Mix(Color a, Color b, float t) {
    return Color{a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}
inline Color WithAlpha(Color c, float alpha) { return Color{c.R, c.G, c.B, alpha}; }
// Rec. 601 luma, the grey a colour turns into in a greyscale view.
inline float Luma(Color c) { return 0.299f * c.R + 0.587f * c.G + 0.114f * c.B; }

inline float Smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// ---- Paints: callables from a pixel position to a colour ----

struct Solid {
    Color C;
    Color operator()(Vec2) const { return C; }
};

// Colour changes from `c0` at `p0` to `c1` at `p1`, constant beyond either end.
struct Linear {
    Vec2 P0, P1;
    Color C0, C1;
    Color operator()(Vec2 p) const {
        const Vec2 d = P1 - P0;
        const float t = std::clamp(glm::dot(p - P0, d) / glm::dot(d, d), 0.f, 1.f);
        return Mix(C0, C1, t);
    }
};

// `c0` at the centre, `c1` at `radius` and beyond.
struct Radial {
    Vec2 Centre;
    float Radius;
    Color C0, C1;
    Color operator()(Vec2 p) const { return Mix(C0, C1, std::clamp(glm::length(p - Centre) / Radius, 0.f, 1.f)); }
};

// ---- Canvases ----

// A rectangle of pixels [X0, X1) x [Y0, Y1).
struct Region {
    int X0, Y0, X1, Y1;
};

namespace Detail {

// Composites paint(p) over `target` where `sdf` (distance in pixels, negative inside) says the shape is.
// The target is walked in tiles and tiles the shape cannot reach are skipped, so many small shapes on a
// large canvas stay cheap; sdf must never overstate the distance by more than a pixel or two.
template <class Target, class Sdf, class Paint>
void Rasterise(Target& target, const Sdf& sdf, const Paint& paint, float softness, float opacity,
               const Region* region = nullptr) {
    constexpr int Tile = 8;
    const float reach = softness > 0.f ? softness : 0.5f;
    const float margin = Tile * 0.7072f + reach + 2.f;
    int width = target.Width(), height = target.Height(), left = 0, top = 0;
    if (region) {
        left = std::max(region->X0, 0);
        top = std::max(region->Y0, 0);
        width = std::min(region->X1, width);
        height = std::min(region->Y1, height);
    }
    for (int ty = top; ty < height; ty += Tile) {
        for (int tx = left; tx < width; tx += Tile) {
            const int x1 = std::min(tx + Tile, width);
            const int y1 = std::min(ty + Tile, height);
            const float dc = sdf(Vec2{(tx + x1) * 0.5f, (ty + y1) * 0.5f});
            if (dc > margin) continue;
            const bool inside = dc < -margin;
            for (int y = ty; y < y1; ++y) {
                for (int x = tx; x < x1; ++x) {
                    const Vec2 p{x + 0.5f, y + 0.5f};
                    float cover = 1.f;
                    if (!inside) {
                        const float d = sdf(p);
                        cover =
                            softness > 0.f ? 1.f - Smoothstep(-softness, softness, d) : std::clamp(0.5f - d, 0.f, 1.f);
                        if (cover <= 0.f) continue;
                    }
                    target.Blend(x, y, paint(p), cover * opacity);
                }
            }
        }
    }
}

}  // namespace Detail

// An RGBA picture being drawn.
class Canvas {
public:
    Canvas(int width, int height) : _width(width), _height(height), _px(static_cast<std::size_t>(width * height)) {}

    int Width() const { return _width; }
    int Height() const { return _height; }

    // Composites `paint` (a Color or a callable from position to Color) where the shape is. softness 0 gives
    // a one-pixel anti-aliased edge; a larger value blurs the edge over that many pixels on each side.
    template <class Sdf, class Paint>
    void Fill(const Sdf& sdf, const Paint& paint, float softness = 0.f, float opacity = 1.f) {
        Detail::Rasterise(*this, sdf, paint, softness, opacity);
    }
    template <class Sdf>
    void Fill(const Sdf& sdf, Color color, float softness = 0.f, float opacity = 1.f) {
        Detail::Rasterise(*this, sdf, Solid{color}, softness, opacity);
    }
    // Fill limited to a region the caller knows holds the whole shape: many small shapes on a big picture.
    template <class Sdf>
    void FillIn(const Region& region, const Sdf& sdf, Color color, float softness = 0.f, float opacity = 1.f) {
        Detail::Rasterise(*this, sdf, Solid{color}, softness, opacity, &region);
    }

    // Source-over of a straight-alpha colour with extra coverage 0..1.
    void Blend(int x, int y, Color c, float cover) {
        glm::vec4& d = _px[static_cast<std::size_t>(y * _width + x)];
        const float a = c.A * cover;
        d = glm::vec4{c.R * a, c.G * a, c.B * a, a} + d * (1.f - a);
    }
    // Replaces a pixel with a premultiplied value.
    void SetPremultiplied(int x, int y, glm::vec4 v) { _px[static_cast<std::size_t>(y * _width + x)] = v; }
    // Composites another canvas over this one with its top left corner at (x, y).
    void Draw(const Canvas& other, int x, int y);

    // The picture as an engine image: rows bottom to top, straight alpha. Fully transparent pixels next to
    // the shape take its colour, so linearly filtered edges do not darken.
    std::shared_ptr<Engine::Image> ToImage() const;

private:
    int _width, _height;
    std::vector<glm::vec4> _px;  // premultiplied, top row first
};

// A colour given as weights of N palette slots (straight, summing to 1) and an alpha.
template <int N>
struct SlotColor {
    std::array<float, N> W{};
    float A = 1.f;
};
template <int N>
SlotColor<N> Slot(int slot, float alpha = 1.f) {
    SlotColor<N> c;
    c.W[static_cast<std::size_t>(slot)] = 1.f;
    c.A = alpha;
    return c;
}
// A picture drawn once in palette slots instead of colours and resolved with any palette later: compositing
// is linear in the colours, so one drawing serves every colour scheme of the same shapes.
template <int N>
class PaletteCanvas {
public:
    PaletteCanvas(int width, int height)
        : _width(width), _height(height), _px(static_cast<std::size_t>(width * height)) {}

    int Width() const { return _width; }
    int Height() const { return _height; }

    template <class Sdf, class Paint>
    void Fill(const Sdf& sdf, const Paint& paint, float softness = 0.f, float opacity = 1.f) {
        Detail::Rasterise(*this, sdf, paint, softness, opacity);
    }
    template <class Sdf>
    void FillSlot(const Sdf& sdf, int slot, float alpha = 1.f, float softness = 0.f) {
        const SlotColor<N> c = Slot<N>(slot, alpha);
        Detail::Rasterise(
            *this, sdf, [&c](Vec2) { return c; }, softness, 1.f);
    }

    void Blend(int x, int y, const SlotColor<N>& c, float cover) {
        Pixel& d = _px[static_cast<std::size_t>(y * _width + x)];
        const float a = c.A * cover, keep = 1.f - a;
        for (std::size_t i = 0; i < N; ++i) d.W[i] = c.W[i] * a + d.W[i] * keep;
        d.A = a + d.A * keep;
    }

    Canvas Resolve(const std::array<Color, N>& palette) const {
        Canvas out(_width, _height);
        std::array<glm::vec4, N> colors;
        for (std::size_t i = 0; i < N; ++i) colors[i] = glm::vec4{palette[i].R, palette[i].G, palette[i].B, 0.f};
        for (int y = 0; y < _height; ++y) {
            for (int x = 0; x < _width; ++x) {
                const Pixel& p = _px[static_cast<std::size_t>(y * _width + x)];
                if (p.A <= 0.f) continue;
                glm::vec4 v{0.f, 0.f, 0.f, p.A};
                for (std::size_t i = 0; i < N; ++i) v += p.W[i] * colors[i];
                out.SetPremultiplied(x, y, v);
            }
        }
        return out;
    }

private:
    struct Pixel {
        std::array<float, N> W{};  // premultiplied slot weights
        float A = 0.f;
    };
    int _width, _height;
    std::vector<Pixel> _px;
};

// ---- Signed distance functions (pixels, negative inside) ----

namespace Sd {

inline auto Circle(Vec2 c, float r) {
    return [=](Vec2 p) { return glm::length(p - c) - r; };
}

// An axis-aligned ellipse; the first-order distance estimate, accurate near the edge.
inline auto Ellipse(Vec2 c, Vec2 radii) {
    return [=](Vec2 p) {
        const Vec2 q = (p - c) / radii;
        const float k0 = glm::length(q);
        const float k1 = glm::length(q / radii);
        if (k1 < 1e-6f) return -std::min(radii.x, radii.y);
        return k0 * (k0 - 1.f) / k1;
    };
}

// A rectangle with rounded corners: centre, half size, corner radius.
inline auto Box(Vec2 c, Vec2 half, float radius = 0.f) {
    return [=](Vec2 p) {
        const Vec2 q = glm::abs(p - c) - half + radius;
        return glm::length(glm::max(q, Vec2{0.f})) + std::min(std::max(q.x, q.y), 0.f) - radius;
    };
}

inline float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = glm::dot(ba, ba);
    const float h = len2 > 0.f ? std::clamp(glm::dot(pa, ba) / len2, 0.f, 1.f) : 0.f;
    return glm::length(pa - ba * h);
}

// A line from a to b with round ends, `r` half its width.
inline auto Capsule(Vec2 a, Vec2 b, float r) {
    return [=](Vec2 p) { return SegmentDistance(p, a, b) - r; };
}

// A stroke along connected points with round joins and ends.
struct Polyline {
    std::vector<Vec2> Points;
    float HalfWidth;
    float operator()(Vec2 p) const {
        float d = 1e9f;
        for (std::size_t i = 0; i + 1 < Points.size(); ++i)
            d = std::min(d, SegmentDistance(p, Points[i], Points[i + 1]));
        return d - HalfWidth;
    }
};

// Any simple polygon (convex or not); `round` pulls the edge out by that many pixels with round corners.
struct Polygon {
    std::vector<Vec2> Points;
    float Round = 0.f;
    float operator()(Vec2 p) const {
        const std::size_t n = Points.size();
        float d = glm::dot(p - Points[0], p - Points[0]);
        float s = 1.f;
        for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
            const Vec2 e = Points[j] - Points[i];
            const Vec2 w = p - Points[i];
            const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
            d = std::min(d, glm::dot(b, b));
            const bool c0 = p.y >= Points[i].y, c1 = p.y<Points[j].y, c2 = e.x * w.y> e.y * w.x;
            if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) s = -s;
        }
        return s * std::sqrt(d) - Round;
    }
};

// A ring arc: centre, radius, half thickness, from angle a0 to a1 (radians, clockwise on screen from +x),
// with round ends.
inline auto Arc(Vec2 c, float r, float halfWidth, float a0, float a1) {
    const Vec2 e0 = c + r * Vec2{std::cos(a0), std::sin(a0)};
    const Vec2 e1 = c + r * Vec2{std::cos(a1), std::sin(a1)};
    const float mid = (a0 + a1) * 0.5f, half = (a1 - a0) * 0.5f;
    return [=](Vec2 p) {
        const Vec2 q = p - c;
        float ang = std::atan2(q.y, q.x) - mid;
        ang = std::remainder(ang, 6.2831853f);
        if (std::abs(ang) <= half) return std::abs(glm::length(q) - r) - halfWidth;
        return std::min(glm::length(p - e0), glm::length(p - e1)) - halfWidth;
    };
}

// Regular polygon with n corners on radius r, the first corner at angle `start` (radians).
Polygon Regular(Vec2 c, float r, int n, float start, float round = 0.f);
// Star with n points between the outer and inner radius, the first point at angle `start`.
Polygon Star(Vec2 c, float outer, float inner, int n, float start, float round = 0.f);
// A cubic Bezier curve sampled into a polyline.
std::vector<Vec2> Bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int segments = 16);

template <class... S>
auto Union(S... shapes) {
    return [=](Vec2 p) { return std::min({shapes(p)...}); };
}
// Union that melts the shapes together over about k pixels.
template <class A, class B>
auto SmoothUnion(A a, B b, float k) {
    return [=](Vec2 p) {
        const float da = a(p), db = b(p);
        const float h = std::max(k - std::abs(da - db), 0.f) / k;
        return std::min(da, db) - h * h * k * 0.25f;
    };
}
template <class A, class B>
auto Subtract(A a, B b) {
    return [=](Vec2 p) { return std::max(a(p), -b(p)); };
}
template <class A, class B>
auto Intersect(A a, B b) {
    return [=](Vec2 p) { return std::max(a(p), b(p)); };
}
// The shape grown by k pixels (shrunk for negative k).
template <class A>
auto Grow(A a, float k) {
    return [=](Vec2 p) { return a(p) - k; };
}
// A band of the given width centred on the shape's edge.
template <class A>
auto Stroke(A a, float width) {
    return [=](Vec2 p) { return std::abs(a(p)) - width * 0.5f; };
}
template <class A>
auto Move(A a, Vec2 offset) {
    return [=](Vec2 p) { return a(p - offset); };
}
// The shape turned by `angle` radians (clockwise on screen) about `pivot`.
template <class A>
auto Turn(A a, Vec2 pivot, float angle) {
    const float c = std::cos(-angle), s = std::sin(-angle);
    return [=](Vec2 p) {
        const Vec2 q = p - pivot;
        return a(pivot + Vec2{c * q.x - s * q.y, s * q.x + c * q.y});
    };
}
}  // namespace Sd

// ---- Pseudo-noise: deterministic, seeded, tileable ----

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed);
// A number in [0, 1) from integer coordinates.
float Hash01(int x, int y, std::uint32_t seed);
// Smooth value noise in [0, 1) on a lattice of one unit that repeats every `period` units.
float ValueNoise(Vec2 p, int period, std::uint32_t seed);
// Octaves of value noise, each twice the frequency and half the weight; repeats every `period` units.
float Fbm(Vec2 p, int period, int octaves, std::uint32_t seed);

}  // namespace Art
