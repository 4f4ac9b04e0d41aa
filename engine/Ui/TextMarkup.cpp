/*
 * Scans text once from left to right and splits it into text and sprite spans. Colour tags push
 * and pop a stack whose top is stamped on each span, and Builder joins neighbouring text of one
 * colour. A tag that none of the branches accepts goes back into the output as ordinary text.
 * StripMarkup runs the same parser, so both agree on what counts as a tag.
 */
#include "engine/Ui/TextMarkup.h"

#include <array>
#include <cctype>
#include <utility>

namespace Engine {

namespace {

// The cast matters because std::tolower is undefined for negative values, which UTF-8 bytes above
// 0x7F become where char is signed.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Only a matching pair is removed, and spaces inside the quotes survive. The length check keeps a
// lone quote from being taken as both ends.
std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The image name of "sprite name=x" (also quoted), or empty when the body is not a sprite tag.
std::string SpriteName(std::string_view body) {
    if (!StartsWithNoCase(body, "sprite")) return {};
    std::string_view rest = body.substr(6);
    // Whitespace must follow the word, so "sprites name=x" is not a sprite tag.
    if (rest.empty() || !std::isspace(static_cast<unsigned char>(rest.front()))) return {};
    rest = Trim(rest);
    if (!StartsWithNoCase(rest, "name")) return {};
    rest = Trim(rest.substr(4));
    if (rest.empty() || rest.front() != '=') return {};
    const std::string_view name = Unquote(rest.substr(1));
    // Rejecting inner spaces and quotes also rejects extra attributes: "sprite name=a size=2"
    // yields the name "a size=2", which fails here and leaves the tag visible.
    for (const char c : name)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'') return {};
    return std::string(name);
}

// Collects the spans. The parser hands over literal brackets separately, so "5 < 6" arrives as
// three pieces and leaves as one span.
struct Builder {
    std::vector<TextSpan> spans;
    void Text(std::string_view s, const std::optional<Vector4>& color) {
        if (s.empty()) return;
        if (!spans.empty() && spans.back().Type == TextSpan::Kind::Text && spans.back().Color == color) {
            spans.back().Content.append(s);
            return;
        }
        spans.push_back(TextSpan{TextSpan::Kind::Text, std::string(s), color});
    }
};

}  // namespace

std::optional<Vector4> ParseColor(std::string_view value) {
    value = Unquote(value);
    if (!value.empty() && value.front() == '#') {
        const std::string_view hex = value.substr(1);
        std::array<int, 8> d{};
        // At most eight digits are read, which protects the array; longer values reach the length
        // checks below and are refused there.
        for (size_t i = 0; i < hex.size() && i < d.size(); ++i) {
            d[i] = Hex(hex[i]);
            if (d[i] < 0) return std::nullopt;
        }
        // Pairs of digits form one channel: "#FF8000" gives 255, 128 and 0, or about 1, 0.502 and
        // 0.
        auto byte = [&](size_t i) { return static_cast<float>(d[i] * 16 + d[i + 1]) / 255.f; };
        // Multiplying by 17 repeats the digit, as 8 becomes 136 or 0x88, so "#F80" equals
        // "#FF8800".
        auto nibble = [&](size_t i) { return static_cast<float>(d[i] * 17) / 255.f; };
        if (hex.size() == 6) return Vector4{byte(0), byte(2), byte(4), 1.f};
        if (hex.size() == 8) return Vector4{byte(0), byte(2), byte(4), byte(6)};
        if (hex.size() == 3) return Vector4{nibble(0), nibble(1), nibble(2), 1.f};
        return std::nullopt;
    }
    static const std::pair<std::string_view, Vector4> kNames[] = {
        {"black", {0.f, 0.f, 0.f, 1.f}},        {"blue", {0.f, 0.f, 1.f, 1.f}},
        {"green", {0.f, 1.f, 0.f, 1.f}},        {"orange", {1.f, 0.5f, 0.f, 1.f}},
        {"purple", {0.627f, 0.125f, 0.941f, 1.f}}, {"red", {1.f, 0.f, 0.f, 1.f}},
        {"white", {1.f, 1.f, 1.f, 1.f}},        {"yellow", {1.f, 1.f, 0.f, 1.f}},
    };
    for (const auto& [name, color] : kNames)
        if (EqualsNoCase(value, name)) return color;
    return std::nullopt;
}

std::vector<TextSpan> ParseMarkup(std::string_view text) {
    Builder out;
    // Colours still open, innermost last. An inner colour replaces the outer one rather than
    // blending with it, and one left unclosed lasts to the end of the text.
    std::vector<Vector4> colors;
    auto current = [&]() -> std::optional<Vector4> {
        if (colors.empty()) return std::nullopt;
        return colors.back();
    };
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            out.Text(text.substr(i), current());
            break;
        }
        // Text ahead of the bracket is emitted before the tag is examined, so it keeps the colour
        // that was in force there.
        out.Text(text.substr(i, open - i), current());
        const size_t close = text.find('>', open + 1);
        // A nested '<' before the '>' means this '<' does not open a tag.
        const size_t nextOpen = text.find('<', open + 1);
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            // Only the bracket itself is consumed, so in "a<b<color=red>" the second '<' is still
            // recognised as a tag.
            out.Text(text.substr(open, 1), current());
            i = open + 1;
            continue;
        }
        const std::string_view body = Trim(text.substr(open + 1, close - open - 1));
        bool handled = false;
        if (std::string name = SpriteName(body); !name.empty()) {
            out.spans.push_back(TextSpan{TextSpan::Kind::Sprite, std::move(name), current()});
            handled = true;
        } else if (StartsWithNoCase(body, "color") && Trim(body.substr(5)).starts_with('=')) {
            // An unreadable colour pushes nothing and leaves handled false, so the tag is printed
            // as text.
            if (const auto c = ParseColor(Trim(body.substr(5)).substr(1))) {
                colors.push_back(*c);
                handled = true;
            }
        } else if (EqualsNoCase(body, "/color") && !colors.empty()) {
            colors.pop_back();
            handled = true;
        }
        if (!handled) out.Text(text.substr(open, close - open + 1), current());
        i = close + 1;
    }
    // The explicit move is needed because a member of a local object is not moved from
    // automatically on return.
    return std::move(out.spans);
}

// Spaces around a removed sprite remain: "<sprite name=icon_gold> 50" becomes " 50".
std::string StripMarkup(std::string_view text) {
    std::string out;
    for (const TextSpan& s : ParseMarkup(text))
        if (s.Type == TextSpan::Kind::Text) out += s.Content;
    return out;
}

}  // namespace Engine
