// The inline mark-up of the game's texts:
//   <sprite name=icon_gold>      an image of the ImageRegistry drawn inline at text height
//                                 (the name may be quoted: name="icon_gold")
//   <color=#RRGGBB>word</color>  a coloured run; also #RRGGBBAA, #RGB and the names black, blue, green,
//                                 orange, purple, red, white and yellow; runs nest
// Tag names are not case sensitive. Anything else in angle brackets — unknown tags, a colour that
// cannot be read, a closing tag with nothing open, a '<' with no '>' — is shown as written, so a text
// never loses characters to the parser. Plain text comes out unchanged.
// Limits: no other tags (bold, size, line breaks are written as '\n'). No dependencies beyond Math.
#pragma once

#include "engine/Math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct TextSpan {
    enum class Kind { Text, Sprite };
    Kind Type = Kind::Text;
    std::string Content;            // UTF-8 text, or the sprite's image name
    std::optional<Vector4> Color;   // colour tag in force; none: the label's own colour
};

// The spans of a text in order; adjacent text of one colour forms one span.
std::vector<TextSpan> ParseMarkup(std::string_view text);
// The text as shown, without tags (sprites leave nothing).
std::string StripMarkup(std::string_view text);
// "#RRGGBB", "#RRGGBBAA", "#RGB" or a colour name, as rgba 0..1.
std::optional<Vector4> ParseColor(std::string_view value);

}  // namespace Engine
