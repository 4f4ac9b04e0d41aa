// Lays out parsed text (TextMarkup) in a rectangle of window pixels: glyph and inline-sprite boxes,
// line breaks at spaces (a word wider than the line breaks between characters), explicit '\n',
// horizontal and vertical alignment, pair kerning, and whether the result fits the rectangle (which
// auto-sized labels use to pick their size).
//
// Coordinates are pixels relative to the rectangle's bottom-left corner, y up. Inline sprites are one
// em high, centred on the capital letters, as wide as their image's aspect makes them (square when the
// image is not registered yet); a sprite and the characters touching it wrap as one word.
// Line starts and baselines sit on whole pixels, so a text whose size matches its font bucket is drawn
// pixel for pixel.
// Limits: left-to-right scripts without shaping. Depends on Font, TextMarkup.
#pragma once

#include "engine/Math.h"
#include "engine/Render/DrawList2D.h"
#include "engine/Ui/Font.h"
#include "engine/Ui/TextMarkup.h"

#include <optional>
#include <string>
#include <vector>

namespace Engine {

enum class TextAlignment {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
};

struct TextLayoutSettings {
    float PixelSize = 36.f;  // em size in window pixels
    bool Bold = false;
    bool WordWrap = true;
    TextAlignment Alignment = TextAlignment::Center;
    float LineSpacing = 1.f;       // multiple of the font's line height
    Vector2 Area{0.f, 0.f};        // the rectangle, pixels; a zero width never wraps
};

struct LaidOutGlyph {
    Rect Box;                      // pixels, relative to the area's bottom-left corner
    FontFace* Face = nullptr;      // glyphs: the face whose atlas holds it
    Glyph Bitmap;                  // glyphs: where in the atlas
    std::string Sprite;            // sprites: the image name
    std::optional<Vector4> Color;  // colour tag in force
    int Line = 0;
    bool IsSprite() const { return Face == nullptr; }
};

struct TextLayoutResult {
    std::vector<LaidOutGlyph> Glyphs;  // in reading order; spaces leave no box
    std::vector<float> LineWidths;
    Vector2 Extent{0.f, 0.f};          // widest line and the block's height
    float PixelSize = 0.f;
    bool Fits = true;                  // every line fits the area's width and the block its height
    bool BrokeWords = false;           // a word wider than a line had to be broken between characters
};

TextLayoutResult LayoutText(const std::vector<TextSpan>& spans, const TextLayoutSettings& settings);

}  // namespace Engine
