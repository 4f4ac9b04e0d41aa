// corvane-art: generates the game's pictures exactly as the game does at start-up and writes each as
// <name>.png into a folder, plus sheet.png, a contact sheet of them all on a checkerboard (passengers one
// colour a row, then the symbols, then everything else by name), and reports how long generation took.
//   corvane-art --out DIR
#include "app/Art/SpriteArt.h"
#include "engine/Render/Screenshot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Pairs a registry name with its picture. The pointer is shared with the registry, so building
// rows copies no pixels.
struct Entry {
    std::string Name;
    std::shared_ptr<Engine::Image> Image;
};

// Passengers by colour, state and facing, then the symbols by colour, then the rest by name.
std::vector<std::vector<Entry>> SheetRows(Engine::ImageRegistry& registry) {
    // Each inner vector becomes one row of the contact sheet, and its order there is the order of
    // the cells from left to right.
    std::vector<std::vector<Entry>> rows;
    std::vector<std::string> placed;
    for (int color = 0; color < ColorTypeCount; ++color) {
        std::vector<Entry> row;
        for (int state = 0; state < 3; ++state) {
            for (int facing = 0; facing < 4; ++facing) {
                const std::string name =
                    Art::PassengerSpriteName(static_cast<ColorType>(color), static_cast<CustomerState>(state),
                                             static_cast<CustomerFacingDirection>(facing));
                // A name the registry does not hold leaves no gap: the pictures after it in the
                // row move one cell to the left.
                if (auto image = registry.Find(name)) row.push_back({name, image});
                placed.push_back(name);
            }
        }
        if (!row.empty()) rows.push_back(std::move(row));
    }
    // The symbols stay in a single row, one cell for each colour that has one; the limit of twelve
    // further down applies to the remaining pictures only.
    std::vector<Entry> symbols;
    for (int color = 0; color < ColorTypeCount; ++color) {
        const std::string name = Art::SymbolName(static_cast<ColorType>(color));
        if (auto image = registry.Find(name)) symbols.push_back({name, image});
        placed.push_back(name);
    }
    if (!symbols.empty()) rows.push_back(std::move(symbols));
    std::vector<Entry> rest;
    // Whatever was not placed above ends up here, so a newly added kind of picture shows on the
    // sheet without a change to this function.
    for (const auto& [name, image] : registry.All())
        if (std::find(placed.begin(), placed.end(), name) == placed.end()) rest.push_back({name, image});
    // Sorting by name makes the layout independent of the order in which the registry lists its
    // pictures.
    std::sort(rest.begin(), rest.end(), [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
    // Twelve matches a full passenger row, 3 states times 4 facings, so these rows are no wider
    // than that. With 30 pictures left over the rows hold 12, 12 and 6.
    constexpr std::size_t perRow = 12;
    for (std::size_t i = 0; i < rest.size(); i += perRow)
        rows.emplace_back(rest.begin() + static_cast<std::ptrdiff_t>(i),
                          rest.begin() + static_cast<std::ptrdiff_t>(std::min(rest.size(), i + perRow)));
    return rows;
}

// Every picture in a cell of 144 x 176, shrunk by whole steps (box filter) when it is larger, over a
// checkerboard that shows its transparency.
Engine::Image ContactSheet(const std::vector<std::vector<Entry>>& rows) {
    // The fitting size is 8 less than the cell both ways, which leaves at least 4 pixels on each
    // side of a picture and keeps it off the 2-pixel grid lines.
    constexpr int cellW = 144, cellH = 176, fitW = 136, fitH = 168;
    // The longest row sets the width; shorter rows end in cells that show only the checkerboard.
    std::size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    Engine::Image sheet;
    sheet.Width = static_cast<int>(columns) * cellW;
    sheet.Height = static_cast<int>(rows.size()) * cellH;
    sheet.Rgba.assign(static_cast<std::size_t>(sheet.Width) * static_cast<std::size_t>(sheet.Height) * 4, 0);
    // The sheet is built top row first and flipped at the end into the engine's bottom-first order.
    auto pixel = [&](int x, int y) {
        // The flip is in this address: y 0 lands in the last stored row, Height - 1. Drawing code
        // below can therefore count y downwards from the top throughout.
        return &sheet.Rgba[(static_cast<std::size_t>(sheet.Height - 1 - y) * static_cast<std::size_t>(sheet.Width) +
                            static_cast<std::size_t>(x)) *
                           4];
    };
    for (int y = 0; y < sheet.Height; ++y) {
        for (int x = 0; x < sheet.Width; ++x) {
            const bool edge = x % cellW < 2 || y % cellH < 2;
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            const std::uint8_t v = edge ? 96 : light ? 214 : 190;
            std::uint8_t* p = pixel(x, y);
            p[0] = p[1] = v;
            // A slight blue tint on the background. The largest value is 214 + 8 = 222, so the cap
            // at 255 is not reached with these greys.
            p[2] = static_cast<std::uint8_t>(std::min(255, v + 8));
            p[3] = 255;
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const Engine::Image& img = *rows[r][c].Image;
            // The smallest whole divisor that makes both sides fit. A 300 x 200 picture fails at 1
            // (300) and 2 (150) and fits at 3, giving 100 x 66. The division rounds down, so the 2
            // source rows left over at the bottom are not sampled.
            int step = 1;
            while (img.Width / step > fitW || img.Height / step > fitH) ++step;
            const int w = img.Width / step, h = img.Height / step;
            const int ox = static_cast<int>(c) * cellW + (cellW - w) / 2;
            const int oy = static_cast<int>(r) * cellH + (cellH - h) / 2;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Colours are summed weighted by their alpha, so the hidden colour of
                    // transparent pixels does not bleed into the edges of a shrunk picture.
                    float sum[4] = {0.f, 0.f, 0.f, 0.f};
                    for (int sy = 0; sy < step; ++sy) {
                        for (int sx = 0; sx < step; ++sx) {
                            // Source rows are bottom first; y counts from the top.
                            const int srcY = img.Height - 1 - (y * step + sy);
                            const std::uint8_t* s =
                                &img.Rgba[(static_cast<std::size_t>(srcY) * static_cast<std::size_t>(img.Width) +
                                           static_cast<std::size_t>(x * step + sx)) *
                                          4];
                            const float a = s[3] / 255.f;
                            for (int k = 0; k < 3; ++k) sum[k] += s[k] * a;
                            sum[3] += a;
                        }
                    }
                    // The sums are divided by the whole block, transparent pixels included, so sum
                    // / n is already multiplied by alpha and only the background needs the factor
                    // 1 - a. Two opaque pixels of 200 and two clear ones give 100 at a = 0.5; over
                    // a background of 214 that is 100 + 107 = 207. The sheet's own alpha stays
                    // 255.
                    const float n = static_cast<float>(step * step);
                    const float a = sum[3] / n;
                    std::uint8_t* d = pixel(ox + x, oy + y);
                    for (int k = 0; k < 3; ++k)
                        d[k] = static_cast<std::uint8_t>(std::min(255.f, sum[k] / n + d[k] * (1.f - a) + 0.5f));
                }
            }
        }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // When --out is the last argument it has no value, fails this test and falls through to
        // the usage message.
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: corvane-art --out DIR\n");
            return 2;
        }
    }
    // Reached when --out was not given, or was given an empty value.
    if (out.empty()) {
        std::fprintf(stderr, "usage: corvane-art --out DIR\n");
        return 2;
    }
    // With an error code the call reports failure instead of throwing, and a folder that already
    // exists is not an error.
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "corvane-art: cannot create %s: %s\n", out.string().c_str(), error.message().c_str());
        return 1;
    }

    Engine::ImageRegistry registry;
    // Only the generation is timed; writing the PNG files comes after the clock is read.
    const auto start = std::chrono::steady_clock::now();
    Art::MakeAll(registry);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // A picture that cannot be written is reported and counted, and the rest are still written;
    // any failure turns the exit code into 1.
    int failed = 0;
    auto write = [&](const Engine::Image& image, const std::string& file) {
        std::string why;
        if (Engine::Screenshot::WritePng(image, out / file, &why)) return;
        std::fprintf(stderr, "corvane-art: cannot write %s: %s\n", file.c_str(), why.c_str());
        ++failed;
    };
    for (const auto& [name, image] : registry.All()) write(*image, name + ".png");
    write(ContactSheet(SheetRows(registry)), "sheet.png");
    std::printf("%zu pictures generated in %.1f ms, written to %s\n", registry.All().size(), ms, out.string().c_str());
    return failed == 0 ? 0 : 1;
}
