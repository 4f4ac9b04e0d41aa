// The inline mark-up, and what labels draw with the real fonts (headless: SDL_ttf needs no window).
#include "UiFixture.h"

#include "engine/Ui/Font.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/TextMarkup.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

using Engine::DrawQuad;
using Engine::Text;
using Engine::TextSpan;

namespace {

// "T[text]" for text, "S[name]" for sprites, with "#rrggbb" after the letter when a colour is in force.
std::string Describe(const std::vector<TextSpan>& spans) {
    std::string out;
    for (const TextSpan& s : spans) {
        out += s.Type == TextSpan::Kind::Sprite ? "S" : "T";
        // Adding 0.5 before the cast rounds to the nearest byte, so a parsed hex colour prints as
        // it was written. Alpha is left out of the description, which is why the tag #ff000080
        // appears as #ff0000 in the cases.
        if (s.Color)
            out += fmt::format("#{:02x}{:02x}{:02x}", static_cast<int>(s.Color->x * 255.f + 0.5f),
                               static_cast<int>(s.Color->y * 255.f + 0.5f), static_cast<int>(s.Color->z * 255.f + 0.5f));
        out += "[" + s.Content + "]";
    }
    return out;
}

// A marked-up string and the spans expected from it, written in the notation of Describe.
struct MarkupCase {
    const char* Input;
    const char* Spans;
};

class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

// Describe returns a std::string, so the comparison is by content although the expected side is a
// char pointer. The input is added to the failure text, since these cases have no names of their
// own.
TEST_P(MarkupTest, ParsesTheGamesTagsAndShowsEverythingElseAsWritten) {
    EXPECT_EQ(Describe(Engine::ParseMarkup(GetParam().Input)), GetParam().Spans) << GetParam().Input;
}

// Tag names match in either case, quotes round a sprite name are optional, and a three-digit
// colour doubles its digits. Colours nest: in the red and yellow case, a is red, b yellow, and
// closing yellow brings red back for c. A tag that can't be read stays in the text, and so does a
// closing tag with no colour open; they join the neighbouring text in a single span.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTest,
    ::testing::Values(
        MarkupCase{"Level 12: 100% done", "T[Level 12: 100% done]"},
        MarkupCase{"Play On <sprite name=icon_gold>900", "T[Play On ]S[icon_gold]T[900]"},
        MarkupCase{"+250 <sprite name=\"icon_gold\">", "T[+250 ]S[icon_gold]"},
        MarkupCase{"Sort the <color=green>PASSENGERS</color> by colour", "T[Sort the ]T#00ff00[PASSENGERS]T[ by colour]"},
        MarkupCase{"<Color=#19aedf>MAX | </COLOR>ok", "T#19aedf[MAX | ]T[ok]"},
        MarkupCase{"<color=#ff000080>a<color=yellow>b</color>c</color>", "T#ff0000[a]T#ffff00[b]T#ff0000[c]"},
        MarkupCase{"<color=#f00>x</color>", "T#ff0000[x]"},
        // Not the game's tags, or not readable: kept, characters and all.
        MarkupCase{"<b>bold</b>", "T[<b>bold</b>]"},
        MarkupCase{"<color=notacolour>x</color>", "T[<color=notacolour>x</color>]"},
        MarkupCase{"stray </color> tag", "T[stray </color> tag]"},
        MarkupCase{"<sprite>", "T[<sprite>]"},
        MarkupCase{"1 < 2 <color=red>and</color> 3 > 2", "T[1 < 2 ]T#ff0000[and]T[ 3 > 2]"},
        MarkupCase{"open < never closed", "T[open < never closed]"},
        MarkupCase{"", ""}));

// Draws labels with the real fonts and checks the resulting quads. Sizes are set in canvas units,
// while quads and line widths come out in pixels, half as many at this window.
class TextTest : public UiTest::UiFixture {
protected:
    // A fatal failure here keeps the test body from running, so missing fonts give one clear
    // message. The check can't sit in a constructor, because ASSERT macros need a function
    // returning void.
    void SetUp() override { ASSERT_TRUE(Engine::Fonts::Shared().Available()) << Engine::Fonts::Shared().Error(); }

    // A label 48 canvas units high: 24 pixels at the 540 x 960 window, which is its own font bucket.
    Text& Make(std::string text, Engine::Vector2 size = {900.f, 200.f}) {
        // The label belongs to the world, so the reference holds as long as the fixture. Bold
        // selects the bold font file, whose name appears in the atlas key.
        Text& label = *Engine::UiFactory::CreateText(Root(), "label", std::move(text), 48.f, size);
        label.Bold = true;
        return label;
    }
    // Picks out the quads textured from a font atlas, in draw order, leaving out the button-like
    // plain quads and sprites. They are copied because the next Draw clears the list they come
    // from.
    std::vector<DrawQuad> Glyphs() {
        std::vector<DrawQuad> out;
        for (const DrawQuad& q : Draw())
            if (q.Image.starts_with("font:")) out.push_back(q);
        return out;
    }
};

TEST_F(TextTest, GlyphsComeFromARegisteredAtlasAtWholePixels) {
    Text& label = Make("Level 7");
    const std::vector<DrawQuad> glyphs = Glyphs();
    // Fatal, because the lines below index into the list and take its front and back.
    ASSERT_EQ(glyphs.size(), 6u);  // the space leaves no quad
    // The key holds the font and the pixel size: 48 units at half scale make 24.
    EXPECT_EQ(glyphs[0].Image, "font:DejaVuSans-Bold:24");
    // The renderer looks up a quad's image by name, so the atlas has to be in the shared registry
    // once the label is drawn.
    const auto atlas = Engine::ImageRegistry::Shared().Find(glyphs[0].Image);
    ASSERT_TRUE(atlas);
    for (const DrawQuad& q : glyphs) {
        EXPECT_EQ(q.Screen.X, std::round(q.Screen.X));
        EXPECT_EQ(q.Screen.Y, std::round(q.Screen.Y));
        // The quad is the glyph's bitmap one to one, and the bitmap has ink.
        EXPECT_FLOAT_EQ(q.Screen.Width, (q.Uv.z - q.Uv.x) * static_cast<float>(atlas->Width));
        // The atlas column through the middle of the glyph. Uv holds left, top, right and bottom
        // as fractions of the atlas, so scaling by its width or height gives pixels.
        const int x = static_cast<int>((q.Uv.x + q.Uv.z) * 0.5f * static_cast<float>(atlas->Width));
        int ink = 0;
        // Adds up the last channel down that column. With a width of 256 and 4 channels, the pixel
        // at x 3, y 2 has its last byte at (2 * 256 + 3) * 4 + 3 = 2063.
        for (int y = static_cast<int>(q.Uv.y * atlas->Height); y < static_cast<int>(q.Uv.w * atlas->Height); ++y)
            ink += atlas->Rgba[(static_cast<size_t>(y) * static_cast<size_t>(atlas->Width) + static_cast<size_t>(x)) *
                                   static_cast<size_t>(atlas->Channels) +
                               static_cast<size_t>(atlas->Channels - 1)];
        EXPECT_GT(ink, 0);
    }
    // Left to right, centred in the rectangle.
    for (size_t i = 1; i < glyphs.size(); ++i) EXPECT_GT(glyphs[i].Screen.X, glyphs[i - 1].Screen.X);
    const Engine::Rect r = label.GetRectTransform()->ScreenRect();
    const float left = glyphs.front().Screen.X - r.X;
    const float right = r.X + r.Width - (glyphs.back().Screen.X + glyphs.back().Screen.Width);
    // The margins may differ a little, because glyph bitmaps do not fill their advance widths and
    // are placed on whole pixels.
    EXPECT_NEAR(left, right, 3.f);
    EXPECT_EQ(label.GetText(), "Level 7");
}

TEST_F(TextTest, AnInlineSpriteSitsInTheLineAtTextHeight) {
    auto coin = std::make_shared<Engine::Image>();
    coin->Width = 64;
    coin->Height = 64;
    // Opaque white, four bytes a pixel, so the sprite needs no file on disk.
    coin->Rgba.assign(64 * 64 * 4, 255);
    Engine::ImageRegistry::Shared().Set("icon_gold", coin);
    Text& label = Make("Play On <sprite name=icon_gold>900");
    const std::vector<DrawQuad> quads = Draw();
    // The registry is shared by the whole process, so the name is given back before any assertion
    // can leave the test early. The quads were copied above and are not affected.
    Engine::ImageRegistry::Shared().Set("icon_gold", nullptr);

    const auto sprite = std::find_if(quads.begin(), quads.end(), [](const DrawQuad& q) { return q.Image == "icon_gold"; });
    // Fatal, since the iterator is dereferenced from here on.
    ASSERT_NE(sprite, quads.end());
    EXPECT_FLOAT_EQ(sprite->Screen.Height, 24.f);  // one em of the 24-pixel text
    EXPECT_FLOAT_EQ(sprite->Screen.Width, 24.f);   // the picture's aspect
    EXPECT_EQ(sprite->Color, Engine::Vector4(1.f));
    std::vector<DrawQuad> glyphs;
    for (const DrawQuad& q : quads)
        if (q.Image.starts_with("font:")) glyphs.push_back(q);
    // Six letters and three digits, so index 5 is the n before the coin and index 6 the 9 after
    // it.
    ASSERT_EQ(glyphs.size(), 9u);  // "PlayOn900"
    // Between "On" and "900", on the same line as the digits.
    EXPECT_GE(sprite->Screen.X, glyphs[5].Screen.X + glyphs[5].Screen.Width);
    EXPECT_LE(sprite->Screen.X + sprite->Screen.Width, glyphs[6].Screen.X);
    EXPECT_LT(std::abs((sprite->Screen.Y + 0.5f * sprite->Screen.Height) -
                       (glyphs[6].Screen.Y + 0.5f * glyphs[6].Screen.Height)), 4.f);
    // The text as set is what the label reports; the player reads it without the tag.
    EXPECT_EQ(label.GetText(), "Play On <sprite name=icon_gold>900");
    EXPECT_EQ(label.GetParsedText(), "Play On 900");
}

TEST_F(TextTest, ColourTagsColourTheirRunAndUnknownTagsAreDrawnAsWritten) {
    Text& label = Make("<color=#ff0000>RED</color> ok <b>");
    label.Color = {1.f, 1.f, 1.f, 0.5f};
    const std::vector<DrawQuad> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 8u);  // RED ok <b>
    // The tag supplies the red, while the label's alpha of 0.5 still applies, so fading a label
    // fades its coloured runs too.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(glyphs[static_cast<size_t>(i)].Color, Engine::Vector4(1.f, 0.f, 0.f, 0.5f));
    for (size_t i = 3; i < glyphs.size(); ++i) EXPECT_EQ(glyphs[i].Color, Engine::Vector4(1.f, 1.f, 1.f, 0.5f));
}

TEST_F(TextTest, WrappingKeepsEveryLineInsideTheRectangle) {
    // The 400-unit width is 200 pixels, too narrow for this sentence on one line at 24 pixels.
    Text& label = Make("Choose a vehicle for the VIP space. It picks up passengers instantly.", {400.f, 600.f});
    const Engine::TextLayoutResult& layout = label.Layout(canvas->ScaleFactor());
    EXPECT_GE(layout.LineWidths.size(), 3u);
    // The half pixel allows for rounding in the measured widths.
    for (const float w : layout.LineWidths) EXPECT_LE(w, 200.f + 0.5f);
    EXPECT_TRUE(layout.Fits);
    const Engine::Rect r = label.GetRectTransform()->ScreenRect();
    for (const DrawQuad& q : Glyphs()) {
        // Looser than the check on the line widths, because a glyph's bitmap can overhang its
        // advance and is moved to a whole pixel.
        EXPECT_GE(q.Screen.X, r.X - 2.f);
        EXPECT_LE(q.Screen.X + q.Screen.Width, r.X + r.Width + 2.f);
    }
}

// With AutoSize on, the size comes from the range FontSizeMin to FontSizeMax and not from
// FontSize: the label is made at 48, yet short text gets 72.
TEST_F(TextTest, AutoSizeShrinksLongTextToFitAndLeavesShortTextAtItsLargestSize) {
    Text& label = Make("Rearrange the COLOR of the vehicles in the parking lot", {600.f, 120.f});
    label.AutoSize = true;
    label.FontSizeMin = 16.f;
    label.FontSizeMax = 72.f;
    const float scale = canvas->ScaleFactor();
    const float chosen = label.ResolvedFontSize(scale);
    EXPECT_LT(chosen, 72.f);
    EXPECT_TRUE(label.Layout(scale).Fits);
    // One size up would not fit: the largest fitting size was chosen.
    label.AutoSize = false;
    // A fixed size now, one unit above the chosen one, which must overflow. That shows the search
    // did not stop early at a size that merely fits.
    label.FontSize = chosen + 1.f;
    EXPECT_FALSE(label.Layout(scale).Fits);

    label.AutoSize = true;
    label.SetText("OK");
    EXPECT_FLOAT_EQ(label.ResolvedFontSize(scale), 72.f);
    // A narrow button label shrinks rather than split its word.
    label.GetRectTransform()->SetSizeDelta({150.f, 120.f});
    // The label is 75 pixels wide now, far less than this word needs at the largest size. Breaking
    // it over two lines would fit at a bigger size, so the checks ask for one line and no broken
    // word.
    label.SetText("Shuffle");
    EXPECT_EQ(label.Layout(scale).LineWidths.size(), 1u);
    EXPECT_FALSE(label.Layout(scale).BrokeWords);
}

}  // namespace
