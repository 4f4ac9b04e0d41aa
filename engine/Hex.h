// Bytes as hexadecimal text and back: keys, signatures and transaction ids travel this way. Writes
// lower-case digits and reads either case. No state; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

// Two lower-case digits per byte.
std::string Hex(const unsigned char* bytes, std::size_t n);
// Reads exactly `n` bytes (2n digits) from `text` into `out`; false when the length or a digit is
// wrong (`out` may then be partly written).
bool Unhex(std::string_view text, unsigned char* out, std::size_t n);

}  // namespace Engine
