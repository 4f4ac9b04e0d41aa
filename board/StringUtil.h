// The text format in which level data stores positions and rotations: three numbers separated by
// commas, usually in parentheses, e.g. "(1.50, 0.00, -3.25)". Numbers always use '.' as the decimal
// separator, whatever language the phone is set to.
#pragma once

#include "engine/Math.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace StringUtil {

// Text that is not three numbers. The level cannot be built from it; there is no fallback value.
class FormatError : public std::runtime_error {
public:
    // `piece` is the zero-based number that failed, or -1 when the text has fewer than three pieces.
    FormatError(std::string text, int piece, std::string reason);

    const std::string& Text() const { return _text; }
    int Piece() const { return _piece; }
    const std::string& Reason() const { return _reason; }

private:
    std::string _text;
    int _piece;
    std::string _reason;
};

// (x, y, z) of the text. Only '(' and ')' are stripped from both ends (a leading space is not, so
// " (1,2,3)" fails); pieces are split at every ',' and read with optional sign, exponent and
// surrounding white space; pieces after the third are ignored. Throws FormatError.
Engine::Vector3 GetPosition(std::string_view text);

// The rotation of the Euler angles (degrees about x, y and z) of the text, z applied first, then x,
// then y. Same format and failures as GetPosition.
Engine::Quaternion GetRotation(std::string_view text);

}  // namespace StringUtil
