#include "board/StringUtil.h"

#include "engine/JsonFile.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace StringUtil {
namespace {

constexpr std::string_view AxisNames[3] = {"x", "y", "z"};

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimWhiteSpace(std::string_view s) {
    while (!s.empty() && IsWhiteSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view StripParentheses(std::string_view s) {
    const auto isParenthesis = [](char c) { return c == '(' || c == ')'; };
    while (!s.empty() && isParenthesis(s.front())) s.remove_prefix(1);
    while (!s.empty() && isParenthesis(s.back())) s.remove_suffix(1);
    return s;
}

[[noreturn]] void Fail(std::string_view text, int piece, std::string reason) {
    throw FormatError(std::string(text), piece, std::move(reason));
}

// One number as the authoring tool writes it. std::from_chars ignores the locale, which keeps a
// level readable on a phone set to a language with a decimal comma.
float ParseNumber(std::string_view text, int index, std::string_view piece) {
    const std::string_view axis = AxisNames[index];
    std::string_view digits = TrimWhiteSpace(piece);
    if (digits.empty()) Fail(text, index, std::string(axis) + " is empty");
    const auto notANumber = [&] {
        Fail(text, index, std::string(axis) + " '" + std::string(piece) + "' is not a number");
    };
    // from_chars takes '-' but not '+'; a second sign after '+' is still refused below.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-' || digits.front() == '+') notANumber();
    }
    const char* const first = digits.data();
    const char* const last = first + digits.size();
    float value = 0.f;
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too small for a float reads as nothing at all; too large cannot place anything.
        double wide = 0.0;
        auto [wideEnd, wideEc] = std::from_chars(first, last, wide, std::chars_format::general);
        if (wideEc == std::errc() && wideEnd == last && std::abs(wide) < 1.0) return static_cast<float>(wide);
        Fail(text, index, std::string(axis) + " '" + std::string(piece) + "' is out of range");
    }
    if (ec != std::errc() || end != last) notANumber();
    // "inf" and "nan" are numbers to from_chars, but no car can stand there.
    if (!std::isfinite(value)) Fail(text, index, std::string(axis) + " '" + std::string(piece) + "' is not finite");
    return value;
}

Engine::Vector3 ParseThree(std::string_view text) {
    std::string_view rest = StripParentheses(text);
    std::string_view pieces[3];
    int count = 0;
    while (count < 3) {
        const std::size_t comma = rest.find(',');
        pieces[count++] = rest.substr(0, comma);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (count < 3) Fail(text, -1, "only " + std::to_string(count) + (count == 1 ? " piece" : " pieces"));
    return {ParseNumber(text, 0, pieces[0]), ParseNumber(text, 1, pieces[1]), ParseNumber(text, 2, pieces[2])};
}

}  // namespace

FormatError::FormatError(std::string text, int piece, std::string reason)
    : std::runtime_error("expected three numbers, got '" + Engine::ShortMessage(text, 60) + "': " +
                         Engine::ShortMessage(reason, 120)),
      _text(std::move(text)),
      _piece(piece),
      _reason(std::move(reason)) {}

Engine::Vector3 GetPosition(std::string_view text) { return ParseThree(text); }

Engine::Quaternion GetRotation(std::string_view text) {
    const Engine::Vector3 degrees = ParseThree(text);
    return Engine::Math::Euler(degrees.x, degrees.y, degrees.z);
}

}  // namespace StringUtil
