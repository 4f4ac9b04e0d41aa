/*
 * Turns a label's string and settings into quads for the draw list. The string becomes spans,
 * LayoutText arranges them in canvas pixels, and Populate scales and moves each box onto the
 * screen. Layout keeps its last result in mutable members beside the key it was made from, and
 * ResolvedFontSize and Populate go through it, while PreferredSize measures separately. The
 * reference Layout returns is overwritten by the next call whose key differs.
 */
#include "engine/Ui/Text.h"

#include "engine/Ui/RectTransform.h"
#include "engine/Ui/TextMarkup.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

std::vector<TextSpan> SpansOf(const std::string& text, bool rich) {
    if (rich) return ParseMarkup(text);
    if (text.empty()) return {};
    return {TextSpan{TextSpan::Kind::Text, text, std::nullopt}};
}

// Whole pixels, never below 1, because LayoutText returns an empty result for size zero: 18 at
// scale 0.01 is 0.18, rounds to 0 and becomes 1.
float PixelSizeFor(float fontSize, float canvasScale) {
    return std::max(1.f, std::round(fontSize * canvasScale));
}

}  // namespace

std::string Text::GetParsedText() const { return RichText ? StripMarkup(_text) : _text; }

// The settings are public fields without setters, so a change is noticed only by comparing this
// key. A new setting that affects layout must join LayoutKey and this list in the same position.
Text::LayoutKey Text::KeyFor(float canvasScale) const {
    const RectTransform* rect = GetRectTransform();
    const Vector2 area = rect ? rect->Size() * canvasScale : Vector2{0.f, 0.f};
    return LayoutKey{_text, FontSize, FontSizeMin, FontSizeMax, LineSpacing, canvasScale, area,
                     Bold, WordWrap, AutoSize, RichText, Alignment};
}

const TextLayoutResult& Text::Layout(float canvasScale) const {
    LayoutKey key = KeyFor(canvasScale);
    if (_hasCache && key == _cachedKey) return _cached;
    const std::vector<TextSpan> spans = SpansOf(_text, RichText);
    TextLayoutSettings settings;
    settings.Bold = Bold;
    settings.WordWrap = WordWrap;
    settings.Alignment = Alignment;
    settings.LineSpacing = LineSpacing;
    settings.Area = key.Area;
    float size = FontSize;
    if (AutoSize) {
        // Largest whole size that fits without breaking a word; the smallest allowed one when none does.
        int lo = static_cast<int>(std::ceil(std::min(FontSizeMin, FontSizeMax)));
        int hi = static_cast<int>(std::floor(std::max(FontSizeMin, FontSizeMax)));
        int best = lo;
        // The binary search relies on text that fits at one size also fitting at smaller ones. For
        // 18 to 72 the first probe is 45; if it fits, 46 to 72 remains, otherwise 18 to 44, so at
        // most six probes run.
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            settings.PixelSize = PixelSizeFor(static_cast<float>(mid), canvasScale);
            const TextLayoutResult probe = LayoutText(spans, settings);
            if (probe.Fits && !probe.BrokeWords) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        size = static_cast<float>(best);
    }
    settings.PixelSize = PixelSizeFor(size, canvasScale);
    _cached = LayoutText(spans, settings);
    _resolvedSize = size;
    _cachedKey = std::move(key);
    _hasCache = true;
    return _cached;
}

float Text::ResolvedFontSize(float canvasScale) const {
    Layout(canvasScale);
    return _resolvedSize;
}

Vector2 Text::PreferredSize(float canvasScale) const {
    TextLayoutSettings settings;
    settings.Bold = Bold;
    // Area also stays zero here, so nothing limits the width and only '\n' starts a line.
    settings.WordWrap = false;
    settings.LineSpacing = LineSpacing;
    settings.PixelSize = PixelSizeFor(FontSize, canvasScale);
    const TextLayoutResult r = LayoutText(SpansOf(_text, RichText), settings);
    return r.Extent / std::max(canvasScale, 1e-6f);
}

void Text::Populate(const UiDrawContext& context, DrawList2D& out) {
    if (_text.empty() || !GetRectTransform()) return;
    const TextLayoutResult& layout = Layout(context.CanvasScale);
    if (layout.Glyphs.empty()) return;
    // Layout is in canvas pixels; local scales (a popup growing in, a pressed button) stretch it.
    const Vector2 stretch = context.PixelsPerUnit / std::max(context.CanvasScale, 1e-6f);
    // At a stretch of 1 the origin snaps to whole pixels, which keeps the rounded line starts and
    // baselines of the layout on the pixel grid.
    const bool pixelExact = std::abs(stretch.x - 1.f) < 1e-4f && std::abs(stretch.y - 1.f) < 1e-4f;
    Vector2 origin{context.ScreenRect.X, context.ScreenRect.Y};
    if (pixelExact) origin = {std::round(origin.x), std::round(origin.y)};

    auto place = [&](const Rect& box, const Vector2& offset) {
        return Rect{origin.x + offset.x + box.X * stretch.x, origin.y + offset.y + box.Y * stretch.y,
                    box.Width * stretch.x, box.Height * stretch.y};
    };
    auto emit = [&](const LaidOutGlyph& g, const Vector4& color, const Vector2& offset) {
        DrawQuad q;
        q.Screen = place(g.Box, offset);
        q.Color = DrawColor(color, context);
        q.Clip = context.Clip;
        if (g.IsSprite()) {
            q.Image = g.Sprite;
        } else {
            q.Image = g.Face->ImageName();
            q.Uv = g.Face->Uv(g.Bitmap);
        }
        out.Add(q);
    };

    if ((ShadowOffset.x != 0.f || ShadowOffset.y != 0.f) && ShadowColor.w > 0.f) {
        const Vector2 offset = ShadowOffset * context.PixelsPerUnit;
        // The label's alpha also fades the shadow: 0.35 at half opacity gives 0.175.
        const Vector4 shadow{ShadowColor.x, ShadowColor.y, ShadowColor.z, ShadowColor.w * Color.w};
        for (const LaidOutGlyph& g : layout.Glyphs)
            if (!g.IsSprite()) emit(g, shadow, pixelExact ? glm::round(offset) : offset);
    }
    for (const LaidOutGlyph& g : layout.Glyphs) {
        Vector4 c = Color;
        // A sprite takes only the label's alpha, whereas a colour tag replaces the label's rgb and
        // multiplies the two alphas.
        if (g.IsSprite()) c = {1.f, 1.f, 1.f, Color.w};
        else if (g.Color) c = {g.Color->x, g.Color->y, g.Color->z, g.Color->w * Color.w};
        emit(g, c, {0.f, 0.f});
    }
}

}  // namespace Engine
