// Ground textures (256 x 256, tiling seamlessly: every noise repeats with the tile and decorations that
// cross an edge are drawn again on the opposite side) and the three backgrounds around the lot: a
// meadow, a sandy beach and a frosty lavender garden, seen from above in soft, low-contrast colours.
#include "app/Art/ArtParts.h"
#include "app/Art/SpriteArt.h"

#include <vector>

namespace Art::Parts {

namespace {

constexpr float Pi = 3.14159265f;

// Multiplies the three colour channels by k and keeps alpha. Nothing is clamped here, so callers
// keep k fairly close to 1.
Color Scale(Color c, float k) { return Color{c.R * k, c.G * k, c.B * k, c.A}; }

// Per-pixel colour from `shade(x, y)`.
template <class Shade>
void Paint(Canvas& c, const Shade& shade) {
    // The callback gets whole pixel coordinates, the form in which CoarseField::At and Hash01 take
    // them.
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) c.Blend(x, y, shade(x, y), 1.f);
}

// A slowly varying field sampled every `step` pixels (including one past the far edge) and interpolated in
// between: smooth noise at a fraction of the cost. A field that repeats with the picture keeps repeating.
class CoarseField {
public:
    // f is called on the grid points during construction and is not kept. The count width / step +
    // 2 gives every pixel a right-hand neighbour even when step does not divide the width: width
    // 10 and step 4 give columns at 0, 4, 8 and 12, and pixel 9 reads the last two.
    template <class F>
    CoarseField(int width, int height, int step, const F& f)
        : _step(step), _columns(width / step + 2), _values(static_cast<std::size_t>(_columns * (height / step + 2))) {
        for (int gy = 0; gy < height / step + 2; ++gy)
            for (int gx = 0; gx < _columns; ++gx)
                _values[static_cast<std::size_t>(gy * _columns + gx)] =
                    f(Vec2{static_cast<float>(gx * step), static_cast<float>(gy * step)});
    }
    // Bilinear interpolation between the four samples around the pixel. x and y must lie inside
    // the size given to the constructor, as there is no check. With step 4, x = 10 gives column 2
    // and tx = 0.5, halfway between the samples at 8 and 12.
    float At(int x, int y) const {
        const int gx = x / _step, gy = y / _step;
        const float tx = static_cast<float>(x % _step) / static_cast<float>(_step);
        const float ty = static_cast<float>(y % _step) / static_cast<float>(_step);
        // row[0] and row[1] are the upper corners of the cell; adding _columns moves one grid row
        // down to the lower corners.
        const float* row = &_values[static_cast<std::size_t>(gy * _columns + gx)];
        const float top = row[0] + (row[1] - row[0]) * tx;
        const float bottom = row[_columns] + (row[_columns + 1] - row[_columns]) * tx;
        return top + (bottom - top) * ty;
    }

private:
    // Members are initialised in declaration order and the size of _values is computed from
    // _columns, so _columns must stay declared before it.
    int _step, _columns;
    std::vector<float> _values;
};

// Bounding rectangle for FillIn, so a small shape does not cost a pass over the whole canvas. The
// two extra pixels make up for cutting off the centre's fraction and leave room for soft edges:
// centre x 10.7 with radius 5.5 gives r = 8 and a span from 2 to 19. The result may reach outside
// the canvas.
Region Around(Vec2 centre, float radius) {
    const int r = static_cast<int>(std::ceil(radius)) + 2;
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
    return Region{x - r, y - r, x + r + 1, y + r + 1};
}

// Draws `draw(offset)` once, and again shifted by the tile size wherever the decoration at `centre` with
// `radius` crosses an edge, so the texture tiles.
template <class Draw>
void Wrapped(Vec2 centre, float radius, float size, const Draw& draw) {
    // Tries the tile and its eight neighbours. With size 256, a decoration at x = 2 with radius 6
    // is drawn at 2 and again at 258, where its left part shows at the right edge; in a corner it
    // is drawn four times. The radius must cover everything that draw paints, or a needed copy is
    // skipped and a seam appears.
    for (int oy = -1; oy <= 1; ++oy) {
        for (int ox = -1; ox <= 1; ++ox) {
            const Vec2 offset{static_cast<float>(ox) * size, static_cast<float>(oy) * size};
            const Vec2 at = centre + offset;
            if (at.x + radius < 0.f || at.y + radius < 0.f || at.x - radius > size || at.y - radius > size) continue;
            draw(offset);
        }
    }
}

std::shared_ptr<Engine::Image> Asphalt() {
    Canvas c(GroundSize, GroundSize);
    const Color base = Hex(0x717A8B);
    // The second Fbm argument is the tile size in noise cells, here 256 / 64 = 4, and must follow
    // the divisor of p for the noise to repeat. Sampling every 4 pixels needs 66 x 66 noise calls
    // instead of 65536.
    const CoarseField blotches(GroundSize, GroundSize, 4,
                               [](Vec2 p) { return Fbm(p / 64.f, GroundSize / 64, 3, 11u); });
    Paint(c, [&](int x, int y) {
        const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
        const float blotch = blotches.At(x, y) - 0.5f;
        const float grain = Fbm(p / 8.f, GroundSize / 8, 2, 12u) - 0.5f;
        // Independent from pixel to pixel, so it has no visible seam and needs no period.
        const float fine = Hash01(x, y, 13u) - 0.5f;
        float k = 1.f + blotch * 0.10f + grain * 0.08f + fine * 0.06f;
        // A separate seed picks sparse single-pixel stones: with evenly spread hashes about 0.7 %
        // of the pixels turn lighter and 0.6 % darker.
        const float stone = Hash01(x, y, 14u);
        if (stone > 0.993f)
            k += 0.14f;
        else if (stone < 0.006f)
            k -= 0.12f;
        return Scale(base, k);
    });
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Grass() {
    Canvas c(GroundSize, GroundSize);
    const Color dark = Hex(0x6DBC62), light = Hex(0x8CD27B);
    const CoarseField patches(GroundSize, GroundSize, 4, [](Vec2 p) { return Fbm(p / 64.f, GroundSize / 64, 3, 21u); });
    Paint(c, [&](int x, int y) {
        const float patch = patches.At(x, y);
        const float fine = Hash01(x, y, 22u) - 0.5f;
        // Smoothstep flattens the noise below 0.3 to the dark green and above 0.7 to the light
        // one, which gives distinct patches with soft borders.
        return Scale(Mix(dark, light, Smoothstep(0.3f, 0.7f, patch)), 1.f + fine * 0.05f);
    });
    const float size = static_cast<float>(GroundSize);
    // Short blades, darker and lighter than the lawn, leaning a little.
    for (int i = 0; i < 700; ++i) {
        // The second hash argument selects the property and i the blade, so each value can be
        // tuned without shifting the others.
        const Vec2 root{Hash01(i, 0, 23u) * size, Hash01(i, 1, 23u) * size};
        const float lean = (Hash01(i, 2, 23u) - 0.5f) * 0.8f;
        const float length = 4.f + Hash01(i, 3, 23u) * 5.f;
        // y grows downwards, so a lean of 0 points the blade straight up; the lean stays within
        // 0.4 radians to either side.
        const Vec2 tip = root + length * Vec2{std::sin(lean), -std::cos(lean)};
        const Color color = Hash01(i, 4, 23u) < 0.55f ? Hex(0x4F9F4C, 0.55f) : Hex(0xB4E89C, 0.6f);
        Wrapped(root, length + 2.f, size,
                [&](Vec2 o) { c.FillIn(Around(root + o, length + 2.f), Sd::Capsule(root + o, tip + o, 0.9f), color); });
    }
    // A few tiny white and yellow flowers.
    for (int i = 0; i < 9; ++i) {
        const Vec2 at{Hash01(i, 0, 24u) * size, Hash01(i, 1, 24u) * size};
        const Color petal = i % 3 == 0 ? Hex(0xFFE27A) : Hex(0xFFFFFF);
        // Petals reach 2.6 + 1.8 = 4.4 pixels from the centre, which the radius of 6 covers.
        Wrapped(at, 6.f, size, [&](Vec2 o) {
            for (int k = 0; k < 5; ++k) {
                const float a = static_cast<float>(k) * 2.f * Pi / 5.f;
                const Vec2 q = at + o + 2.6f * Vec2{std::cos(a), std::sin(a)};
                c.FillIn(Around(q, 2.f), Sd::Circle(q, 1.8f), petal);
            }
            c.FillIn(Around(at + o, 2.f), Sd::Circle(at + o, 1.3f), Hex(0xF5A524));
        });
    }
    return c.ToImage();
}

// The palette of one background. Background adds 1, 2 and 3 to Seed for the grain, the large
// scenery and the small decorations, so their random values differ.
struct Scenery {
    Color Top, Bottom;  // ground gradient
    Color Patch;        // soft large patches
    Color Bush, BushLight, BushShade;
    Color Accent1, Accent2;  // flowers, shells, snowflakes
    std::uint32_t Seed;
};

// A rounded bush of three to five overlapping circles with a soft shadow and a highlight.
void Bush(Canvas& c, Vec2 at, float radius, const Scenery& s, std::uint32_t seed) {
    // Hash01 has to stay below 1 for this to give 3 to 5 parts, which is the capacity of the two
    // arrays.
    const int parts = 3 + static_cast<int>(Hash01(static_cast<int>(seed), 0, s.Seed) * 3.f);
    std::array<Vec2, 5> centres{};
    std::array<float, 5> radii{};
    for (int i = 0; i < parts; ++i) {
        const float a = static_cast<float>(i) * 2.f * Pi / static_cast<float>(parts) +
                        Hash01(static_cast<int>(seed), i + 1, s.Seed);
        // Circle centres lie 0.45 radius out and the circles measure up to 0.75 radius, so the
        // bush reaches at most 1.2 times its radius. The region below must hold that plus the
        // shifted, softened shadow.
        centres[static_cast<std::size_t>(i)] = at + radius * 0.45f * Vec2{std::cos(a), std::sin(a)};
        radii[static_cast<std::size_t>(i)] = radius * (0.55f + 0.2f * Hash01(static_cast<int>(seed), i + 7, s.Seed));
    }
    // The union of the circles: the distance to the nearest one, negative inside. Captured by
    // value, so the copies inside Move and Grow do not depend on the locals.
    auto shape = [=](Vec2 p) {
        float d = 1e9f;
        for (int i = 0; i < parts; ++i) {
            const auto k = static_cast<std::size_t>(i);
            d = std::min(d, glm::length(p - centres[k]) - radii[k]);
        }
        return d;
    };
    const Region region = Around(at, radius * 1.4f + 10.f);
    c.FillIn(region, Sd::Move(shape, Vec2{3.f, 7.f}), WithAlpha(s.BushShade, 0.3f), 4.f);
    c.FillIn(region, shape, s.BushShade);
    // Shrinking by 2.5 and moving up and left leaves the shade colour visible as a rim: about 5
    // pixels at the bottom, 4 at the right and almost none at the top.
    c.FillIn(region, Sd::Grow(Sd::Move(shape, Vec2{-1.5f, -2.5f}), -2.5f), s.Bush);
    for (int i = 0; i < parts; ++i) {
        const auto k = static_cast<std::size_t>(i);
        c.FillIn(region, Sd::Circle(centres[k] + Vec2{-0.3f, -0.35f} * radii[k], radii[k] * 0.35f),
                 WithAlpha(s.BushLight, 0.8f), 2.f);
    }
}

void Flower(Canvas& c, Vec2 at, Color petal, Color heart, float size) {
    const Region region = Around(at, size * 2.f);
    for (int k = 0; k < 5; ++k) {
        // Subtracting a quarter turn points the first petal upwards.
        const float a = static_cast<float>(k) * 2.f * Pi / 5.f - Pi / 2.f;
        c.FillIn(region, Sd::Circle(at + size * Vec2{std::cos(a), std::sin(a)}, size * 0.75f), petal);
    }
    c.FillIn(region, Sd::Circle(at, size * 0.55f), heart);
}

// kind selects the decorations: 0 draws flowers, 1 draws ripples, pebbles and stars, and other
// values draw four-pointed flakes. Unlike the ground textures, nothing is wrapped at the edges.
std::shared_ptr<Engine::Image> Background(const Scenery& s, int kind) {
    const float w = static_cast<float>(BackgroundWidth), h = static_cast<float>(BackgroundHeight);
    Canvas c(BackgroundWidth, BackgroundHeight);
    const CoarseField patches(BackgroundWidth, BackgroundHeight, 4,
                              [&s](Vec2 p) { return Smoothstep(0.55f, 0.75f, Fbm(p / 72.f, 64, 3, s.Seed)); });
    Paint(c, [&](int x, int y) {
        const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
        const Color ground = Mix(s.Top, s.Bottom, static_cast<float>(y) / h);
        Color col = Mix(ground, s.Patch, patches.At(x, y) * 0.4f);
        if (kind == 1) {
            // Ripples in the sand: soft wavy stripes.
            const float wave =
                std::sin((p.y + 7.f * std::sin(p.x / 37.f) + 4.f * std::sin(p.x / 13.f + 1.f)) * (2.f * Pi / 26.f));
            // Crests come every 26 pixels down the picture, bent by up to 11 pixels. The threshold
            // of 0.75 tints just the top of each wave, leaving plain sand between the stripes.
            col = Mix(col, s.Patch, Smoothstep(0.75f, 1.f, wave) * 0.35f);
        }
        const float fine = Hash01(x, y, s.Seed + 1u) - 0.5f;
        return Scale(col, 1.f + fine * 0.03f);
    });

    // Scenery along the sides and ends, leaving the middle, where the lot sits, quiet.
    for (int i = 0; i < 26; ++i) {
        const float u = Hash01(i, 0, s.Seed + 2u), v = Hash01(i, 1, s.Seed + 2u);
        Vec2 at;
        // Every third item goes to the top or bottom and the rest alternate between left and
        // right. v picks the end as well as the depth, up to 30 pixels: 0.25 gives y = 15 and 0.75
        // gives h - 15.
        if (i % 3 == 2) {
            at = {u * w, v < 0.5f ? v * 60.f : h - (v - 0.5f) * 60.f};
        } else {
            at = {i % 2 == 0 ? u * 46.f : w - u * 46.f, v * h};
        }
        const float radius = 14.f + Hash01(i, 2, s.Seed + 2u) * 12.f;
        if (kind == 1 && i % 2 == 1) {
            // Pebbles on the beach instead of every other bush.
            const float r = radius * 0.45f;
            const auto pebble = Sd::Ellipse(at, {r * 1.3f, r});
            c.FillIn(Around(at, r * 2.f + 6.f), Sd::Move(pebble, Vec2{2.f, 4.f}), WithAlpha(s.BushShade, 0.25f), 3.f);
            c.FillIn(Around(at, r * 2.f + 6.f), pebble, s.Bush);
            c.FillIn(Around(at, r * 2.f + 6.f), Sd::Ellipse(at - Vec2{r * 0.4f, r * 0.35f}, {r * 0.5f, r * 0.3f}),
                     WithAlpha(s.BushLight, 0.8f), 1.5f);
            continue;
        }
        Bush(c, at, radius, s, static_cast<std::uint32_t>(i));
    }
    // Drawn after the bushes and across the whole picture, the middle included, so these stay
    // small.
    for (int i = 0; i < 40; ++i) {
        const Vec2 at{Hash01(i, 0, s.Seed + 3u) * w, Hash01(i, 1, s.Seed + 3u) * h};
        const bool first = Hash01(i, 2, s.Seed + 3u) < 0.5f;
        const float size = 2.5f + Hash01(i, 3, s.Seed + 3u) * 1.5f;
        if (kind == 0) {
            Flower(c, at, first ? s.Accent1 : s.Accent2, Hex(0xFFC93C), size);
        } else if (kind == 1) {
            if (i % 4 == 0) {
                const auto star = Sd::Star(at, size * 2.6f, size * 1.1f, 5, Hash01(i, 4, s.Seed) * Pi, size * 0.4f);
                c.FillIn(Around(at, size * 4.f), star, s.Accent1);
            } else {
                c.FillIn(Around(at, size * 2.f), Sd::Circle(at, size * 0.7f), WithAlpha(s.Accent2, 0.8f));
            }
        } else {
            const auto flake = Sd::Star(at, size * 1.8f, size * 0.5f, 4, Hash01(i, 4, s.Seed) * Pi, 0.4f);
            c.FillIn(Around(at, size * 3.f), flake, WithAlpha(first ? s.Accent1 : s.Accent2, 0.85f));
        }
    }
    return c.ToImage();
}

}  // namespace

// The palettes are static, so the lambdas can use them without a capture and they outlive this
// call. The number passed along with each palette must match its theme. Nothing is drawn until a
// maker is called.
std::vector<Picture> Grounds() {
    static constexpr Scenery Meadow{Hex(0xAEE39A), Hex(0x8CCF7D), Hex(0x7EC571),
                                    Hex(0x63B45E), Hex(0x8FD67C), Hex(0x3F8F4A),
                                    Hex(0xFFFFFF), Hex(0xFF9EC0), 31u};
    static constexpr Scenery Beach{Hex(0xFCE6BF), Hex(0xF3CF98), Hex(0xEDC58C),
                                   Hex(0xD9CBB8), Hex(0xF5EEE4), Hex(0xA58A6A),
                                   Hex(0xFF9B7A), Hex(0xFFFFFF), 32u};
    static constexpr Scenery Frost{Hex(0xDCE1FA), Hex(0xB5BFEE), Hex(0xC9D0F4),
                                   Hex(0xEEF1FF), Hex(0xFFFFFF), Hex(0x8E98D0),
                                   Hex(0xFFFFFF), Hex(0xC6B8F5), 33u};
    return {
        {"ground_asphalt", Asphalt},
        {"ground_grass", Grass},
        {"bg_1", [] { return Background(Meadow, 0); }},
        {"bg_2", [] { return Background(Beach, 1); }},
        {"bg_3", [] { return Background(Frost, 2); }},
    };
}

}  // namespace Art::Parts
