/*
 * Converts spans into positioned glyph and sprite boxes in three passes. The first decodes the
 * text into a flat list of items with their advances, the second distributes those items over
 * lines by index, and the third aligns the lines in the area and builds the boxes. Later passes
 * refer back to the item list, so it must not change once lines are being filled. Kerning is left
 * to the line pass because it depends on which characters end up side by side.
 */
#include "engine/Ui/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

namespace {

// Next code point of UTF-8 text; malformed bytes read as U+FFFD one byte at a time.
char32_t NextCodePoint(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++i;
        return U'\uFFFD';
    }
    // The index of the last continuation byte must lie inside the string. For the bytes C3 A9, one
    // extra byte is expected, the lead contributes 3, and 3 shifted by six bits plus 0x29 gives
    // 0xE9.
    if (i + static_cast<size_t>(extra) >= s.size()) {  // cut short
        ++i;
        return U'\uFFFD';
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<size_t>(k));
        // Only the lead byte is consumed, so the byte that broke the sequence is read again as a
        // start of its own.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// One character or sprite of the text. Span leads back to the source span for the colour and the
// image name; SpriteWidth leaves out the gap that Advance includes.
struct Item {
    enum class Kind { Glyph, Sprite, Space, Newline };
    Kind Type = Kind::Glyph;
    char32_t Code = 0;
    size_t Span = 0;
    float Advance = 0.f;
    float SpriteWidth = 0.f;
};

bool IsWordPart(const Item& it) { return it.Type == Item::Kind::Glyph || it.Type == Item::Kind::Sprite; }

struct Placed {
    size_t ItemIndex;
    float X;  // pen position within the line
};

struct Line {
    std::vector<Placed> Items;
    float Width = 0.f;  // up to the end of its last word (trailing spaces do not count)
};

}  // namespace

TextLayoutResult LayoutText(const std::vector<TextSpan>& spans, const TextLayoutSettings& settings) {
    TextLayoutResult result;
    result.PixelSize = settings.PixelSize;
    FontFace* face = Fonts::Shared().Face(settings.Bold, settings.PixelSize);
    // This early result has no glyphs or lines, and its Fits flag keeps the default of true.
    if (!face || settings.PixelSize <= 0.f) return result;
    const float px = settings.PixelSize;
    // Converts the face's own metrics to the requested size: a face of 32 pixels used at 40 gives
    // 1.25, and equal sizes give exactly 1, which the glyph placement tests for.
    const float k = px / static_cast<float>(face->PixelSize());
    const float ascent = face->Ascent() * k;
    const float descent = face->Descent() * k;
    const float lineHeight = face->LineHeight() * k * settings.LineSpacing;
    const float spriteHeight = px;
    const float spriteGap = 0.08f * px;

    // ---- items with their advances
    std::vector<Item> items;
    for (size_t s = 0; s < spans.size(); ++s) {
        const TextSpan& span = spans[s];
        if (span.Type == TextSpan::Kind::Sprite) {
            float aspect = 1.f;
            if (const auto image = ImageRegistry::Shared().Find(span.Content); image && image->Height > 0)
                aspect = static_cast<float>(image->Width) / static_cast<float>(image->Height);
            // A 128 by 64 image at 40 pixels is 80 wide and advances 83.2, the gap being 3.2.
            Item it{Item::Kind::Sprite, 0, s, 0.f, spriteHeight * aspect};
            it.Advance = it.SpriteWidth + spriteGap;
            items.push_back(it);
            continue;
        }
        for (size_t i = 0; i < span.Content.size();) {
            const char32_t c = NextCodePoint(span.Content, i);
            // Dropping the carriage return makes a CR LF pair count as one line break.
            if (c == U'\r') continue;
            if (c == U'\n') {
                items.push_back(Item{Item::Kind::Newline, c, s, 0.f, 0.f});
                continue;
            }
            if (c == U' ' || c == U'\t' || c == U'\u00A0') {
                items.push_back(Item{Item::Kind::Space, U' ', s, face->GetGlyph(U' ').Advance * k, 0.f});
                continue;
            }
            items.push_back(Item{Item::Kind::Glyph, c, s, face->GetGlyph(c).Advance * k, 0.f});
        }
    }

    // ---- lines
    const bool wrap = settings.WordWrap && settings.Area.x > 0.f;
    // The small slack keeps float rounding from wrapping a word that exactly fills the line.
    const float maxWidth = wrap ? settings.Area.x + 0.01f : std::numeric_limits<float>::infinity();
    // There is one line from the start, so lines.back() is valid throughout and empty text still
    // measures one line high.
    std::vector<Line> lines(1);
    float pen = 0.f;           // end of the last word on the line
    float pendingSpace = 0.f;  // spaces after it, counted once another word follows
    // The width is taken from pen alone, so spaces waiting at a break are dropped and do not shift
    // centred or right-aligned lines.
    auto newLine = [&]() {
        lines.back().Width = pen;
        lines.emplace_back();
        pen = 0.f;
        pendingSpace = 0.f;
    };
    auto kernBefore = [&](size_t i) {
        if (i == 0 || items[i].Type != Item::Kind::Glyph || items[i - 1].Type != Item::Kind::Glyph) return 0.f;
        return face->Kerning(items[i - 1].Code, items[i].Code) * k;
    };
    size_t i = 0;
    while (i < items.size()) {
        const Item& it = items[i];
        if (it.Type == Item::Kind::Newline) {
            newLine();
            ++i;
            continue;
        }
        if (it.Type == Item::Kind::Space) {
            pendingSpace += it.Advance;
            ++i;
            continue;
        }
        size_t end = i;
        float wordWidth = 0.f;
        // The whole word is measured before anything is placed, with the same kerning the
        // placement loops add.
        while (end < items.size() && IsWordPart(items[end])) {
            wordWidth += (end > i ? kernBefore(end) : 0.f) + items[end].Advance;
            ++end;
        }
        const bool lineHasWords = !lines.back().Items.empty();
        // With a limit of 100, a pen at 60, a space of 10 and a word of 40, the sum of 110 moves
        // the word to a new line, where it starts at 0.
        if (wrap && lineHasWords && pen + pendingSpace + wordWidth > maxWidth) newLine();
        if (wrap && wordWidth > maxWidth) {
            // Too wide for any line: break it between characters, at least one per line.
            result.BrokeWords = true;
            pen += pendingSpace;
            pendingSpace = 0.f;
            for (size_t j = i; j < end; ++j) {
                const float kern = (j > i && !lines.back().Items.empty()) ? kernBefore(j) : 0.f;
                // An empty line accepts its character whatever the width, so the loop advances
                // even in an area narrower than one glyph. A character that starts a line also
                // loses its kerning, since its partner stayed on the line above.
                if (!lines.back().Items.empty() && pen + kern + items[j].Advance > maxWidth) newLine();
                const float kernHere = lines.back().Items.empty() ? 0.f : kern;
                lines.back().Items.push_back(Placed{j, pen + kernHere});
                pen += kernHere + items[j].Advance;
            }
        } else {
            pen += pendingSpace;
            pendingSpace = 0.f;
            for (size_t j = i; j < end; ++j) {
                const float kern = j > i ? kernBefore(j) : 0.f;
                lines.back().Items.push_back(Placed{j, pen + kern});
                pen += kern + items[j].Advance;
            }
        }
        i = end;
    }
    lines.back().Width = pen;

    // ---- placement
    const int col = static_cast<int>(settings.Alignment) % 3;  // 0 left, 1 centre, 2 right
    // Both divisions depend on TextAlignment listing three columns per row: BottomLeft is 6,
    // giving column 0 and row 2.
    const int row = static_cast<int>(settings.Alignment) / 3;  // 0 top, 1 middle, 2 bottom
    const float n = static_cast<float>(lines.size());
    const float blockHeight = ascent - descent + (n - 1.f) * lineHeight;
    const float areaW = settings.Area.x;
    const float areaH = settings.Area.y;
    // With y up, ascent 30, descent -10, line height 48, two lines and an area 200 high, the block
    // is 88 high. The first baseline is then 170 for top, 114 for middle and 58 for bottom.
    float firstBaseline = 0.f;
    if (row == 0) firstBaseline = areaH - ascent;
    else if (row == 1) firstBaseline = 0.5f * (areaH + blockHeight) - ascent;
    else firstBaseline = -descent + (n - 1.f) * lineHeight;

    float widest = 0.f;
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        widest = std::max(widest, line.Width);
        result.LineWidths.push_back(line.Width);
        float x0 = 0.f;
        if (col == 1) x0 = 0.5f * (areaW - line.Width);
        else if (col == 2) x0 = areaW - line.Width;
        x0 = std::round(x0);
        // Each baseline is rounded from the exact value, so rounding errors do not add up from
        // line to line.
        const float baseline = std::round(firstBaseline - static_cast<float>(l) * lineHeight);
        for (const Placed& p : line.Items) {
            const Item& it = items[p.ItemIndex];
            LaidOutGlyph g;
            g.Color = spans[it.Span].Color;
            g.Line = static_cast<int>(l);
            if (it.Type == Item::Kind::Sprite) {
                g.Sprite = spans[it.Span].Content;
                // Centred on the capitals (about 0.36 em above the baseline).
                const float centre = baseline + 0.36f * px;
                g.Box = {x0 + p.X + 0.5f * spriteGap, centre - 0.5f * spriteHeight, it.SpriteWidth, spriteHeight};
            } else {
                const Glyph& bitmap = face->GetGlyph(it.Code);
                // A glyph without pixels gets no box, but its advance has already moved the
                // characters after it.
                if (bitmap.Width == 0 || bitmap.Height == 0) continue;
                // IsSprite() tests this pointer, so it must be set for glyphs and stay null for
                // sprites.
                g.Face = face;
                g.Bitmap = bitmap;
                const float gx = x0 + p.X + static_cast<float>(bitmap.BearingX) * k;
                const float top = baseline + static_cast<float>(bitmap.BearingTop) * k;
                const float h = static_cast<float>(bitmap.Height) * k;
                g.Box = {k == 1.f ? std::round(gx) : gx, top - h, static_cast<float>(bitmap.Width) * k, h};
            }
            result.Glyphs.push_back(std::move(g));
        }
    }
    result.Extent = {widest, blockHeight};
    // A zero dimension counts as unlimited, and half a pixel of overflow is tolerated: 100.4 still
    // fits in 100.
    const bool widthFits = areaW <= 0.f || widest <= areaW + 0.5f;
    const bool heightFits = areaH <= 0.f || blockHeight <= areaH + 0.5f;
    result.Fits = widthFits && heightFits;
    return result;
}

}  // namespace Engine
