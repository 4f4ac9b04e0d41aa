/*
 * Pixel work that needs no templates: laying one finished canvas over another, exporting a canvas
 * as 8-bit image data, building point lists for polygons and curves, and computing repeatable
 * noise. Canvas pixels stay premultiplied floats until ToImage divides the alpha out, so
 * compositing has to be finished before export. The noise is layered: Fbm sums ValueNoise, which
 * blends Hash01 values, which scale the integers from Hash. None of it keeps state between calls,
 * so equal arguments give equal results.
 */
#include "app/Art/Raster.h"

namespace Art {

void Canvas::Draw(const Canvas& other, int x, int y) {
    // Both loops start past whatever hangs off the top or left and stop at the nearer edge: with y
    // = -3, sy begins at 3 and lands on row 0.
    for (int sy = std::max(0, -y); sy < other._height && y + sy < _height; ++sy) {
        for (int sx = std::max(0, -x); sx < other._width && x + sx < _width; ++sx) {
            const glm::vec4& s = other._px[static_cast<std::size_t>(sy * other._width + sx)];
            if (s.w <= 0.f) continue;
            glm::vec4& d = _px[static_cast<std::size_t>((y + sy) * _width + x + sx)];
            // The source is already premultiplied, so it is added as it stands; multiplying by s.w
            // again would darken soft edges.
            d = s + d * (1.f - s.w);
        }
    }
}

std::shared_ptr<Engine::Image> Canvas::ToImage() const {
    auto image = std::make_shared<Engine::Image>();
    image->Width = _width;
    image->Height = _height;
    image->Version = 1;
    image->Rgba.resize(_px.size() * 4);
    // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 127.5, then 128.
    auto toByte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    const std::size_t w = static_cast<std::size_t>(_width), count = _px.size();
    std::vector<std::uint8_t> covered(count);
    for (int y = 0; y < _height; ++y) {
        // The engine stores the bottom row first.
        std::uint8_t* o = &image->Rgba[static_cast<std::size_t>(_height - 1 - y) * w * 4];
        const glm::vec4* row = &_px[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < _width; ++x, o += 4) {
            const glm::vec4& p = row[x];
            // Dividing by a tinier alpha would magnify rounding error, so such a pixel counts as
            // empty.
            if (p.w > 1e-4f) {
                const float inv = 1.f / p.w;
                o[0] = toByte(p.x * inv);
                o[1] = toByte(p.y * inv);
                o[2] = toByte(p.z * inv);
                o[3] = toByte(p.w);
                covered[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = 1;
            } else {
                o[0] = o[1] = o[2] = o[3] = 0;
            }
        }
    }
    // An empty pixel next to the shape takes the coverage-weighted colour of its neighbours, so a linearly
    // filtered texture blends edges with the shape's own colour instead of black. The ring of such pixels is
    // found by growing the covered mask by one pixel, a row pass and a column pass.
    std::vector<std::uint8_t> across(count), near(count);
    for (std::size_t row = 0; row < count; row += w) {
        const std::uint8_t* c = &covered[row];
        std::uint8_t* a = &across[row];
        a[0] = c[0] | (w > 1 ? c[1] : 0);
        for (std::size_t x = 1; x + 1 < w; ++x) a[x] = c[x - 1] | c[x] | c[x + 1];
        if (w > 1) a[w - 1] = c[w - 2] | c[w - 1];
    }
    // Working on the row pass's result brings in the diagonals: a covered pixel at (5, 5) marks
    // columns 4 to 6 of rows 4 to 6.
    for (std::size_t i = 0; i < count; ++i)
        near[i] = across[i] | (i >= w ? across[i - w] : 0) | (i + w < count ? across[i + w] : 0);
    for (int y = 0; y < _height; ++y) {
        const int y0 = std::max(y - 1, 0), y1 = std::min(y + 1, _height - 1);
        for (int x = 0; x < _width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
            if (covered[i] || !near[i]) continue;
            const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, _width - 1);
            // Premultiplied neighbours add up already weighted: opaque red plus half-covered blue
            // gives (1, 0, 0.5, 1.5), hence colour (0.67, 0, 0.33). Alpha stays 0, so the visible
            // shape does not grow.
            glm::vec4 sum{0.f};
            for (int ny = y0; ny <= y1; ++ny)
                for (int nx = x0; nx <= x1; ++nx) sum += _px[static_cast<std::size_t>(ny * _width + nx)];
            if (sum.w <= 1e-4f) continue;
            std::uint8_t* o =
                &image->Rgba[(static_cast<std::size_t>(_height - 1 - y) * w + static_cast<std::size_t>(x)) * 4];
            o[0] = toByte(sum.x / sum.w);
            o[1] = toByte(sum.y / sum.w);
            o[2] = toByte(sum.z / sum.w);
        }
    }
    return image;
}

namespace Sd {

// Polygon reads its first point unconditionally, so n must be at least 1. Since y grows downwards,
// corners run clockwise on screen.
Polygon Regular(Vec2 c, float r, int n, float start, float round) {
    Polygon poly{{}, round};
    for (int i = 0; i < n; ++i) {
        const float a = start + 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        poly.Points.push_back(c + r * Vec2{std::cos(a), std::sin(a)});
    }
    return poly;
}

Polygon Star(Vec2 c, float outer, float inner, int n, float start, float round) {
    Polygon poly{{}, round};
    // Even corners are outer, odd ones inner: n = 5 gives 10 corners, 36 degrees apart.
    for (int i = 0; i < 2 * n; ++i) {
        const float a = start + 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
        poly.Points.push_back(c + (i % 2 == 0 ? outer : inner) * Vec2{std::cos(a), std::sin(a)});
    }
    return poly;
}

std::vector<Vec2> Bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int segments) {
    std::vector<Vec2> points;
    // Both ends are included, so 16 segments yield 17 points; segments must be at least 1, or t
    // becomes 0 / 0.
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments), u = 1.f - t;
        points.push_back(u * u * u * p0 + 3.f * u * u * t * p1 + 3.f * u * t * t * p2 + t * t * t * p3);
    }
    return points;
}

}  // namespace Sd

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    // Unsigned arithmetic wraps by definition, which keeps the results identical on every
    // platform. Changing any constant changes all noise built on this.
    std::uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float Hash01(int x, int y, std::uint32_t seed) {
    // Dropping 8 bits leaves 24, which a float holds exactly, so the largest result is 16777215 /
    // 16777216 and never rounds up to 1.
    return static_cast<float>(Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) *
           (1.f / 16777216.f);
}

float ValueNoise(Vec2 p, int period, std::uint32_t seed) {
    const float fx = std::floor(p.x), fy = std::floor(p.y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    // The remainder of a negative number is negative in C++, hence the second step: -1 with period
    // 4 gives -1, then 3. Period must be positive.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    const int x0 = wrap(ix), x1 = wrap(ix + 1), y0 = wrap(iy), y1 = wrap(iy + 1);
    const float tx = p.x - fx, ty = p.y - fy;
    // The easing has zero slope at both ends, so no creases show along lattice lines.
    const float sx = tx * tx * (3.f - 2.f * tx), sy = ty * ty * (3.f - 2.f * ty);
    const float a = Hash01(x0, y0, seed), b = Hash01(x1, y0, seed);
    const float c = Hash01(x0, y1, seed), d = Hash01(x1, y1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float Fbm(Vec2 p, int period, int octaves, std::uint32_t seed) {
    float sum = 0.f, weight = 0.5f, total = 0.f;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * ValueNoise(p, period, seed + static_cast<std::uint32_t>(i) * 101u);
        total += weight;
        p *= 2.f;
        // Period doubles along with p, so each octave still repeats over the original distance:
        // period 4 becomes 8 in doubled coordinates.
        period *= 2;
        weight *= 0.5f;
    }
    // Dividing by the summed weights, 0.875 for three octaves, restores the range of a single
    // octave; octaves must be at least 1.
    return sum / total;
}

}  // namespace Art
