// How deeply a JSON text nests, checked before it is parsed. The parser itself keeps its own stack,
// but writing a value back out (the stored parameters of an event) recurses once per level, so a
// request of a few hundred thousand brackets would end the server. Strings are skipped, escapes too.
#pragma once

#include <string_view>

namespace Backend {

// True when no array or object in `text` lies more than `limit` levels deep.
inline bool NestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Requests of the game nest a few levels at most (a batch, an event, its parameters).
inline constexpr int MaxRequestNesting = 16;

}  // namespace Backend
