// What the backend's endpoints build their answers from: a JSON response, an error response, a
// string member of a JSON object, and the wall clock in milliseconds. No state; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Backend {

struct Response;

// Milliseconds since the Unix epoch, by the system clock.
std::int64_t NowMs();
// `body` as the answer, with `status`.
Response Json(int status, const nlohmann::json& body);
// {"error": message}, with "reason" when one is given (the store's name for why a purchase failed).
Response Error(int status, const std::string& message, const char* reason = nullptr);

// The string member `key` of `j`; empty when it is missing or not a string.
template <class J>
std::string Text(const J& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->template get<std::string>() : std::string();
}

}  // namespace Backend
