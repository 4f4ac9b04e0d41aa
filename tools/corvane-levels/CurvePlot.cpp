/*
 * Draws measured levels against the planned curve, once as a text grid and once as a PNG. Both
 * drawings find the range of level numbers first, paint the band and target from Curve::For for
 * every level in that range, and put the measured points on top, so levels without a point still
 * show their plan. OffBand() decides for both which points are marked as off the band. Later marks
 * cover earlier ones, so the drawing order matters.
 */
#include "tools/corvane-levels/CurvePlot.h"

#include "engine/Render/DrawList2D.h"
#include "engine/Render/Screenshot.h"
#include "tools/corvane-levels/Curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Compares the score rounded to one decimal, so a point is marked by the value a reader sees
// printed; the small tolerance absorbs floating-point error.
bool OffBand(const CurvePoint& p) {
    const Curve::Band b = Curve::For(p.Level);
    const double shown = std::round(p.Score * 10.0) / 10.0;
    return shown < b.Low - 1e-9 || shown > b.High + 1e-9;
}

}  // namespace

std::string CurvePlotText(const std::vector<CurvePoint>& points) {
    if (points.empty()) return "no levels\n";
    // The points may come in any order, so the range is searched for rather than taken from the
    // ends.
    int first = points.front().Level, last = first;
    for (const CurvePoint& p : points) {
        first = std::min(first, p.Level);
        last = std::max(last, p.Level);
    }
    // Levels 1 to 200 are more than 120, so they share 100 columns, with 1 and 2 in the first.
    const int per = last - first + 1 > 120 ? 2 : 1;  // levels a column
    const int columns = (last - first) / per + 1;
    constexpr int kRows = 21;  // 10, 9.5 ... 0
    std::vector<std::string> grid(kRows, std::string(static_cast<std::size_t>(columns), ' '));
    // Two rows a score point, highest score on top: 10 is row 0, 0 is row 20, and 7.3 rounds to
    // 7.5 in row 5. Scores outside the scale are held at the edge rows.
    auto row = [](double score) { return std::clamp(kRows - 1 - static_cast<int>(std::lround(score * 2.0)), 0, kRows - 1); };
    for (int level = first; level <= last; ++level) {
        const auto c = static_cast<std::size_t>((level - first) / per);
        const Curve::Band b = Curve::For(level);
        // Runs from High to Low because a higher score has a smaller row number. Only blank cells
        // are filled, so the target mark of the other level in a shared column survives.
        for (int r = row(b.High); r <= row(b.Low); ++r)
            if (grid[static_cast<std::size_t>(r)][c] == ' ') grid[static_cast<std::size_t>(r)][c] = ':';
        grid[static_cast<std::size_t>(row(b.Target))][c] = '-';
    }
    // Off-band levels last, so that a column of two levels shows the fault.
    for (const bool off : {false, true})
        for (const CurvePoint& p : points) {
            if (OffBand(p) != off) continue;
            const auto c = static_cast<std::size_t>((p.Level - first) / per);
            // Being off the band takes precedence over being Hard, so such a Hard level shows '!'
            // and not 'H'.
            grid[static_cast<std::size_t>(row(p.Score))][c] = off ? '!' : p.Hard ? 'H' : '*';
        }
    std::string text;
    char label[16];
    for (int r = 0; r < kRows; ++r) {
        const double score = (kRows - 1 - r) / 2.0;
        // Both labels are six characters wide, as are the starts of the axis and tick lines below,
        // which keeps the columns aligned. Only whole scores get a number.
        if (r % 2 == 0) std::snprintf(label, sizeof label, "%4.0f |", score);
        else std::snprintf(label, sizeof label, "     |");
        text += label + grid[static_cast<std::size_t>(r)] + "\n";
    }
    text += "     +" + std::string(static_cast<std::size_t>(columns), '-') + "\n";
    // The spare 12 characters let a number that starts near the last column run past it; unused
    // blanks are trimmed afterwards.
    std::string ticks(static_cast<std::size_t>(columns) + 12, ' ');
    for (int level = first; level <= last; ++level) {
        if (level != first && level % (per > 1 ? 20 : 10) != 0) continue;
        const std::string n = std::to_string(level);
        const std::size_t at = static_cast<std::size_t>((level - first) / per);
        if (at + n.size() <= ticks.size()) ticks.replace(at, n.size(), n);
    }
    while (!ticks.empty() && ticks.back() == ' ') ticks.pop_back();
    text += "      " + ticks + "\n";
    text += "      level" + std::string(per > 1 ? " (two a column)" : "") +
            "; ':' band, '-' target, '*' score, 'H' Hard, '!' off its band\n";
    return text;
}

bool WriteCurvePng(const std::vector<CurvePoint>& points, const std::string& path, std::string* error) {
    if (points.empty()) {
        if (error) *error = "no levels to draw";
        return false;
    }
    int first = points.front().Level, last = first;
    for (const CurvePoint& p : points) {
        first = std::min(first, p.Level);
        last = std::max(last, p.Level);
    }
    // For 200 levels the image is 40 + 800 = 840 pixels wide, and it is 40 + 360 = 400 high.
    constexpr int kPx = 4, kLeft = 20, kBottom = 20, kScale = 36;  // pixels a level, margins, a score point
    Engine::Image image;
    image.Width = kLeft * 2 + (last - first + 1) * kPx;
    image.Height = kBottom * 2 + 10 * kScale;
    image.Rgba.assign(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4, 255);
    // Pixels outside the image are dropped, so the callers need not clip marks near its edges.
    auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {  // y from the bottom
        if (x < 0 || y < 0 || x >= image.Width || y >= image.Height) return;
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                                static_cast<std::size_t>(x)) * 4;
        image.Rgba[at] = r;
        image.Rgba[at + 1] = g;
        image.Rgba[at + 2] = b;
        image.Rgba[at + 3] = 255;
    };
    // A score of 7.0 lies at 20 + 252 = 272. Unlike the text grid, nothing is clamped here; put()
    // discards what falls outside.
    auto yOf = [&](double score) { return kBottom + static_cast<int>(std::lround(score * kScale)); };
    for (int s = 0; s <= 10; ++s)
        for (int x = kLeft; x < image.Width - kLeft; ++x) put(x, yOf(s), 225, 225, 225);
    for (int level = first; level <= last; ++level) {
        const Curve::Band b = Curve::For(level);
        const int x0 = kLeft + (level - first) * kPx;
        for (int x = x0; x < x0 + kPx; ++x) {
            for (int y = yOf(b.Low); y <= yOf(b.High); ++y) put(x, y, 214, 228, 245);
            put(x, yOf(b.Target), 90, 110, 140);
            // Drawn after the band and the target, so the Hard threshold stays visible as an
            // unbroken line until the points are added.
            put(x, yOf(Curve::HardScore), 230, 120, 120);
        }
        if (level % 10 == 0)
            for (int y = kBottom - 6; y < kBottom; ++y) put(x0 + kPx - 1, y, 80, 80, 80);
    }
    for (int x = kLeft; x < image.Width - kLeft; ++x) put(x, kBottom, 80, 80, 80);
    for (int y = kBottom; y <= yOf(10); ++y) put(kLeft - 1, y, 80, 80, 80);
    for (const CurvePoint& p : points) {
        // Each mark is a 5 x 5 square centred in its level's 4 pixels, so it covers the first
        // column of the next level too, and neighbours with close scores overlap.
        const int cx = kLeft + (p.Level - first) * kPx + kPx / 2, cy = yOf(p.Score);
        const bool off = OffBand(p);
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                if (off) put(cx + dx, cy + dy, 0, 0, 0);
                else if (p.Hard) put(cx + dx, cy + dy, 200, 30, 30);
                else put(cx + dx, cy + dy, 30, 80, 200);
            }
    }
    // Rows were filled from the bottom up, which is the engine's image order, so no flip is needed
    // before writing.
    return Engine::Screenshot::WritePng(image, path, error);
}
