// A text label of the user interface (counters, messages, button labels, the frame-rate overlay).
//
// The text may carry the game's inline mark-up (TextMarkup: "<sprite name=icon_gold>" pictures and
// "<color=...>" runs); GetText() returns it exactly as set, GetParsedText() without the tags. It is
// laid out in the object's RectTransform: FontSize in canvas units, regular or Bold, the nine
// alignments, word wrapping, LineSpacing, and AutoSize, which picks the largest whole size between
// FontSizeMin and FontSizeMax at which the text fits its rectangle without breaking a word. An
// optional drop shadow helps labels over the board. Layout happens at the canvas's pixel size and is
// cached until the text, a setting, the rectangle or the window scale changes; scale tweens on the
// label only stretch it.
//
// Labels do not take presses by default (RaycastTarget false), so a label over the board never
// swallows a tap; a button's label passes its press to the button's face anyway.
// Limits: without a RectTransform a label keeps its values and draws nothing (headless game code may
// use it that way). Depends on Graphic, TextLayout, TextMarkup, Font.
#pragma once

#include "engine/Math.h"
#include "engine/Ui/Graphic.h"
#include "engine/Ui/TextLayout.h"

#include <string>
#include <utility>

namespace Engine {

class Text : public Graphic {
public:
    Text() { RaycastTarget = false; }

    float FontSize = 36.f;  // canvas units
    bool Bold = false;
    TextAlignment Alignment = TextAlignment::Center;
    bool WordWrap = true;
    bool AutoSize = false;
    float FontSizeMin = 18.f;
    float FontSizeMax = 72.f;
    float LineSpacing = 1.f;
    bool RichText = true;             // off: tags are shown as written
    Vector2 ShadowOffset{0.f, 0.f};   // canvas units; zero: no shadow
    Vector4 ShadowColor{0.f, 0.f, 0.f, 0.35f};

    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    // The text as the player reads it: tags removed, sprites leave nothing.
    std::string GetParsedText() const;

    // The layout at a window scale (pixels per canvas unit of the root canvas), in canvas pixels
    // relative to the rectangle's bottom-left corner.
    const TextLayoutResult& Layout(float canvasScale = 1.f) const;
    // FontSize, or the size AutoSize chose at that scale.
    float ResolvedFontSize(float canvasScale = 1.f) const;
    // Size of the text on one line per '\n', canvas units.
    Vector2 PreferredSize(float canvasScale = 1.f) const;

    void Populate(const UiDrawContext& context, DrawList2D& out) override;

private:
    struct LayoutKey {
        std::string Text;
        float FontSize, FontSizeMin, FontSizeMax, LineSpacing, CanvasScale;
        Vector2 Area;
        bool Bold, WordWrap, AutoSize, RichText;
        TextAlignment Alignment;
        bool operator==(const LayoutKey&) const = default;
    };
    LayoutKey KeyFor(float canvasScale) const;

    std::string _text;
    mutable LayoutKey _cachedKey{};
    mutable bool _hasCache = false;
    mutable TextLayoutResult _cached;
    mutable float _resolvedSize = 0.f;
};

}  // namespace Engine
