/*
 * Finds the two font files, opens them on demand and serves per-size faces that turn code points
 * into cropped coverage bitmaps packed in an atlas. A request for a face runs the one-time file
 * search, rounds the size to a bucket and returns the cached face or builds one. A glyph request
 * then goes through the cache, rasterising and shelf packing, and ends as pixels in the atlas.
 * Faces of one style share a single open font whose current size is mutable state, so each must
 * select its own size before asking it for metrics, kerning or pixels.
 */
#include "engine/Ui/Font.h"

#include "engine/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Engine {

namespace {

// Index 0 is regular and 1 is bold; the path and open-font arrays are indexed the same way, so the
// order must match.
constexpr const char* kFontFiles[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kFontRoot = "/usr/share/fonts";
constexpr int kPadding = 1;  // empty pixels round every glyph so filtering never bleeds a neighbour in
constexpr int kMaxAtlasHeight = 4096;

// The width is fixed for a face's life and only the height grows: size 40 gets 512, 41 gets 1024
// and 97 gets 2048.
int AtlasWidthFor(int pixelSize) { return pixelSize <= 40 ? 512 : pixelSize <= 96 ? 1024 : 2048; }

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

// ---- FontFace

bool SharedFont::Select(int pixelSize) {
    if (!Font) return false;
    if (Size == pixelSize) return true;
    if (TTF_SetFontSize(Font, pixelSize) != 0) return false;
    // Recorded only after the font accepted the size, so a refused change is tried again on the
    // next call instead of being taken as done.
    Size = pixelSize;
    return true;
}

FontFace::FontFace(SharedFont& font, std::string stem, int pixelSize)
    : _shared(&font), _imageName("font:" + stem + ":" + std::to_string(pixelSize)), _pixelSize(pixelSize) {
    // The font must already be open here, and its size set before the metrics are read, or they
    // would describe whichever face used the font last.
    _TTF_Font* f = Use();
    _ascent = static_cast<float>(TTF_FontAscent(f));
    _descent = static_cast<float>(TTF_FontDescent(f));
    _lineHeight = static_cast<float>(TTF_FontLineSkip(f));
    _atlas = std::make_shared<Image>();
    _atlas->Width = AtlasWidthFor(pixelSize);
    _atlas->Height = 64;
    _atlas->Channels = 1;  // white ink: only the coverage is kept
    // One element per pixel: a 512 by 64 atlas starts with 32768 zeros, meaning no coverage.
    _atlas->Rgba.assign(static_cast<size_t>(_atlas->Width) * static_cast<size_t>(_atlas->Height), 0);
    ImageRegistry::Shared().Set(_imageName, _atlas);
}

FontFace::~FontFace() = default;

_TTF_Font* FontFace::Use() {
    if (!_shared->Select(_pixelSize)) Log::Error("UI fonts: cannot set " + _imageName + ": " + TTF_GetError());
    return _shared->Font;
}

// The returned reference stays valid as more glyphs are added, because an unordered_map does not
// move its elements when it rehashes.
const Glyph& FontFace::GetGlyph(char32_t c) {
    auto it = _glyphs.find(c);
    if (it != _glyphs.end()) return it->second;
    char32_t shown = c;
    _TTF_Font* font = Use();
    if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(c)))
        shown = TTF_GlyphIsProvided32(font, 0xFFFDu) ? U'\uFFFD' : U'?';
    // The recursion goes one level at most: the substitute is either in the font or is '?' itself,
    // which is rasterised even when the font lacks it. The copy is then stored under the missing
    // code point too, so the lookup is not repeated.
    Glyph g = (shown == c) ? Rasterise(c) : GetGlyph(shown);
    return _glyphs.emplace(c, g).first->second;
}

float FontFace::Kerning(char32_t left, char32_t right) {
    const auto key = std::make_pair(left, right);
    auto it = _kerning.find(key);
    if (it != _kerning.end()) return it->second;
    const int k = TTF_GetFontKerningSizeGlyphs32(Use(), static_cast<Uint32>(left), static_cast<Uint32>(right));
    const float v = static_cast<float>(k);
    _kerning.emplace(key, v);
    return v;
}

// Dividing by the current height means results go stale when the atlas grows: a glyph at Y 16
// starts at 0.25 in a 64-row atlas and at 0.125 once it has 128 rows.
Vector4 FontFace::Uv(const Glyph& g) const {
    const float w = static_cast<float>(_atlas->Width);
    const float h = static_cast<float>(_atlas->Height);
    return {static_cast<float>(g.X) / w, static_cast<float>(g.Y) / h, static_cast<float>(g.X + g.Width) / w,
            static_cast<float>(g.Y + g.Height) / h};
}

// Shelf packing: cells go left to right, and a shelf is as tall as its tallest cell. The x and y
// handed back point at the ink, inside the padding, and are left untouched on failure.
bool FontFace::Reserve(int w, int h, int& x, int& y) {
    Image& atlas = *_atlas;
    if (w + 2 * kPadding > atlas.Width) return false;
    // With a width of 512 and the shelf filled to 500, a glyph 20 wide needs 522 and so opens a
    // new shelf.
    if (_shelfX + w + 2 * kPadding > atlas.Width) {  // next shelf, above the current one
        _shelfY += _shelfHeight;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    const int needTop = _shelfY + h + 2 * kPadding;
    if (needTop > atlas.Height) {
        // Doubling keeps resizes rare: a needed top of 70 takes a 64-row atlas to 128. The limit
        // is tested before the resize, so a refusal leaves the pixels and height as they were.
        int height = atlas.Height;
        while (height < needTop) height *= 2;
        if (height > kMaxAtlasHeight) return false;
        // Rows are stored bottom to top, so growing upwards keeps every glyph where it was.
        atlas.Rgba.resize(static_cast<size_t>(atlas.Width) * static_cast<size_t>(height), 0);
        atlas.Height = height;
    }
    x = _shelfX + kPadding;
    y = _shelfY + kPadding;
    _shelfX += w + 2 * kPadding;
    _shelfHeight = std::max(_shelfHeight, h + 2 * kPadding);
    return true;
}

Glyph FontFace::Rasterise(char32_t c) {
    Glyph g;
    _TTF_Font* font = Use();
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    // The advance is set before any step that can fail, so a glyph without a bitmap still moves
    // the pen.
    if (TTF_GlyphMetrics32(font, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) == 0)
        g.Advance = static_cast<float>(advance);
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255});
    if (!rendered) return g;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return g;
    // Where SDL_ttf put the pen and the baseline in a one-glyph surface: the pen moves right past a
    // negative left bearing, the baseline down past a glyph taller than the ascent.
    const int penX = minx < 0 ? -minx : 0;
    // This equals the larger of maxy and the ascent. With ascent 18 and maxy 20 the baseline is
    // row 20, so ink starting at row 0 gets a BearingTop of 20.
    const int baselineRow = (maxy > static_cast<int>(_ascent) ? maxy - static_cast<int>(_ascent) : 0) +
                            static_cast<int>(_ascent);
    // Crop to the ink so the atlas holds no empty cells.
    int left = rgba->w, right = -1, top = rgba->h, bottom = -1;
    SDL_LockSurface(rgba);
    const auto* pixels = static_cast<const Uint8*>(rgba->pixels);
    // RGBA32 names a byte order, so alpha is the fourth byte on any platform; rows are stepped by
    // pitch because they may be wider than the pixels need.
    auto alphaAt = [&](int px, int py) { return pixels[py * rgba->pitch + px * 4 + 3]; };
    for (int py = 0; py < rgba->h; ++py)
        for (int px = 0; px < rgba->w; ++px)
            if (alphaAt(px, py) != 0) {
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
    // Still -1 when no pixel has coverage, as for a space; the glyph then keeps zero width and
    // takes no atlas room.
    if (right >= left) {
        const int w = right - left + 1;
        const int h = bottom - top + 1;
        int ax = 0, ay = 0;
        if (Reserve(w, h, ax, ay)) {
            Image& atlas = *_atlas;
            for (int row = 0; row < h; ++row) {
                // Surface rows run top to bottom, atlas rows bottom to top.
                const int atlasRow = ay + (h - 1 - row);
                for (int col = 0; col < w; ++col) {
                    const size_t o = static_cast<size_t>(atlasRow) * static_cast<size_t>(atlas.Width) +
                                     static_cast<size_t>(ax + col);
                    atlas.Rgba[o] = alphaAt(left + col, top + row);
                }
            }
            ++atlas.Version;
            g.X = ax;
            g.Y = ay;
            g.Width = w;
            g.Height = h;
            // With minx -2 the pen sits at column 2, so ink starting at column 0 gets a bearing of
            // -2.
            g.BearingX = left - penX;
            g.BearingTop = baselineRow - top;
        } else {
            Log::Error("UI fonts: the glyph atlas " + _imageName + " is full");
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return g;
}

// ---- Fonts

Fonts& Fonts::Shared() {
    static Fonts fonts;
    return fonts;
}

Fonts::~Fonts() {
    // Faces point into the shared fonts, so they go first; fonts must be closed before SDL_ttf
    // shuts down.
    _faces.clear();
    for (SharedFont& file : _files)
        if (file.Font) TTF_CloseFont(file.Font);
    if (_ttfInitialised) TTF_Quit();
}

std::string Fonts::FindFontFile(std::string_view fileName) {
    namespace fs = std::filesystem;
    // The error_code overloads turn an unreadable path into "not found" instead of an exception.
    std::error_code ec;
    if (const char* dir = std::getenv("CORVANE_FONT_DIR"); dir && *dir) {
        const fs::path p = fs::path(dir) / fileName;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    if (const fs::path p = fs::path(kDejaVuDir) / fileName; fs::is_regular_file(p, ec)) return p.string();
    if (!fs::is_directory(kFontRoot, ec)) return {};
    for (fs::recursive_directory_iterator it(kFontRoot, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        if (it->path().filename() == fileName && it->is_regular_file(ec)) return it->path().string();
    return {};
}

void Fonts::Open() {
    if (_opened) return;
    // Set before the work, so a failed search is not repeated: the error text stays, and its being
    // empty is what marks success. One missing file is enough to make both styles unavailable.
    _opened = true;
    for (int i = 0; i < 2; ++i) {
        _paths[i] = FindFontFile(kFontFiles[i]);
        if (_paths[i].empty()) {
            _error = std::string("UI fonts: ") + kFontFiles[i] +
                     " not found in $CORVANE_FONT_DIR, " + kDejaVuDir + " or under " + kFontRoot +
                     " (install the fonts-dejavu-core package); texts will not be drawn";
            Log::Error(_error);
            return;
        }
    }
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        _error = std::string("UI fonts: SDL_ttf failed to start: ") + TTF_GetError();
        Log::Error(_error);
        return;
    }
    _ttfInitialised = true;
}

bool Fonts::Available() {
    Open();
    return _error.empty();
}

const std::string& Fonts::Error() {
    Open();
    return _error;
}

int Fonts::BucketFor(float pixelSize) {
    // The small subtraction absorbs float noise, so 24.0005 stays 24 while 24.01 becomes 25. Sizes
    // above 256 are capped there, and below 6 raised to 6.
    const int px = std::clamp(static_cast<int>(std::ceil(pixelSize - 1e-3f)), 6, 256);
    if (px <= 32) return px;
    // Integer division rounds up to the step: 33 gives 36 / 4 * 4 = 36, and 64 stays 64.
    if (px <= 64) return (px + 3) / 4 * 4;
    if (px <= 128) return (px + 7) / 8 * 8;
    return (px + 15) / 16 * 16;
}

FontFace* Fonts::Face(bool bold, float pixelSize) {
    if (!Available()) return nullptr;
    const int bucket = BucketFor(pixelSize);
    const auto key = std::make_pair(bold, bucket);
    auto it = _faces.find(key);
    if (it != _faces.end()) return it->second.get();
    const std::string& path = _paths[bold ? 1 : 0];
    SharedFont& file = _files[bold ? 1 : 0];
    if (!file.Font) {
        file.Font = TTF_OpenFont(path.c_str(), bucket);
        if (!file.Font) {
            Log::Error("UI fonts: cannot open " + path + ": " + TTF_GetError());
            // The null entry keeps this style and bucket from retrying and logging again; another
            // bucket still makes its own attempt.
            _faces.emplace(key, nullptr);
            return nullptr;
        }
        // Opening already set this size, so recording it spares the new face a redundant change.
        file.Size = bucket;
        TTF_SetFontKerning(file.Font, 1);
    }
    auto face = std::make_unique<FontFace>(file, Stem(path), bucket);
    // Taken before the move empties the owner. The map keeps the face until Fonts is destroyed, so
    // callers may hold the pointer but must not delete it.
    FontFace* raw = face.get();
    _faces.emplace(key, std::move(face));
    return raw;
}

}  // namespace Engine
