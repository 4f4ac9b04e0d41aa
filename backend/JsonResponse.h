// What the backend's endpoints build their answers from: a JSON response, an error response, a
// request body read as a JSON object, a string member of a JSON object, and the wall clock in milliseconds. No state; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Backend {

struct Request;
struct Response;

// Milliseconds since the Unix epoch, by the system clock.
std::int64_t NowMs();
// `body` as the answer, with `status`.
Response Json(int status, const nlohmann::json& body);
// {"error": message}, with "reason" when one is given (the store's name for why a purchase failed).
Response Error(int status, const std::string& message, const char* reason = nullptr);

// Parses a request body that must be a JSON object nested no deeper than the backend takes; false
// with `out` the error response when it is not.
bool ParseBody(const Request& request, nlohmann::json& body, Response& out);

// The string member `key` of `j`; empty when it is missing or not a string.
template <class J>
std::string Text(const J& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->template get<std::string>() : std::string();
}

}  // namespace Backend
