// The UI's fonts: DejaVu Sans (regular and bold) rasterised with SDL_ttf into RGBA atlases that the
// renderer draws glyph quads from, and the metrics text layout needs (advances, kerning, ascent,
// descent, line height).
//
// Each font file is opened once, with one set of tables, and serves every size: a face is a style at
// one pixel size with its own glyphs and atlas, and sets the shared font to its size before it asks
// it anything. Sizes are rounded up to a few buckets (every size to 32 px, then steps of 4, 8 and 16
// up to 256 px) so scaling and auto-sized labels do not make a face per fraction; a text whose size
// matches its bucket is drawn pixel for pixel. Glyphs are rasterised on
// first use into the face's atlas, registered in the ImageRegistry as "font:<file stem>:<size>"
// (for example "font:DejaVuSans-Bold:48"); the atlas grows upwards and bumps its Version when glyphs
// are added, so UVs are taken from the atlas's current size at draw time. Atlas pixels are white with
// the glyph's coverage as alpha, rows bottom to top.
//
// The font files are looked up in $CORVANE_FONT_DIR, then /usr/share/fonts/truetype/dejavu, then
// anywhere under /usr/share/fonts. When they are missing the error says what was searched and which
// package provides them; texts then draw nothing and measure zero. SDL_ttf needs no video device, so
// all of this works headless.
// Limits: main thread only; no shaping beyond pair kerning; no colour glyphs.
// Depends on SDL2_ttf, DrawList2D (ImageRegistry).
#pragma once

#include "engine/Math.h"
#include "engine/Render/DrawList2D.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

struct _TTF_Font;

namespace Engine {

struct Glyph {
    float Advance = 0.f;  // pixels at the face's size
    int X = 0, Y = 0;     // atlas pixels of the ink's bottom-left corner (rows bottom to top)
    int Width = 0, Height = 0;
    int BearingX = 0;     // ink's left edge right of the pen
    int BearingTop = 0;   // ink's top edge above the baseline
};

// One open font file, shared by the faces of its style; remembers the size it is set to.
struct SharedFont {
    _TTF_Font* Font = nullptr;
    int Size = 0;
    // Sets the font to `pixelSize` unless it is already; false when the font refuses it.
    bool Select(int pixelSize);
};

class FontFace {
public:
    // `font` outlives the face (the Fonts that own both close the face first).
    FontFace(SharedFont& font, std::string stem, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& ImageName() const { return _imageName; }
    int PixelSize() const { return _pixelSize; }
    float Ascent() const { return _ascent; }
    float Descent() const { return _descent; }  // negative: below the baseline
    float LineHeight() const { return _lineHeight; }

    // The glyph for a code point, rasterised on first use; a code point the font lacks shows as the
    // replacement character (or '?').
    const Glyph& GetGlyph(char32_t c);
    float Kerning(char32_t left, char32_t right);
    Vector4 Uv(const Glyph& g) const;
    const std::shared_ptr<Image>& Atlas() const { return _atlas; }

private:
    Glyph Rasterise(char32_t c);
    bool Reserve(int w, int h, int& x, int& y);

    _TTF_Font* Use();

    SharedFont* _shared;
    std::string _imageName;
    int _pixelSize;
    float _ascent = 0.f, _descent = 0.f, _lineHeight = 0.f;
    std::unordered_map<char32_t, Glyph> _glyphs;
    std::map<std::pair<char32_t, char32_t>, float> _kerning;
    std::shared_ptr<Image> _atlas;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
};

class Fonts {
public:
    static Fonts& Shared();
    ~Fonts();

    // Both font files were found and opened.
    bool Available();
    const std::string& Error();
    // The face of a style at the bucket that holds `pixelSize`; null when the fonts are missing.
    FontFace* Face(bool bold, float pixelSize);
    static int BucketFor(float pixelSize);
    // Full path of a font file by name, or empty.
    static std::string FindFontFile(std::string_view fileName);

private:
    Fonts() = default;
    void Open();

    bool _opened = false;
    bool _ttfInitialised = false;
    std::string _error;
    std::string _paths[2];  // regular, bold
    SharedFont _files[2];   // opened at the first face of the style
    std::map<std::pair<bool, int>, std::unique_ptr<FontFace>> _faces;
};

}  // namespace Engine
