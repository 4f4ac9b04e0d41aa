/*
 * Endpoints report faults in one shape: an error is itself a response, built through the same JSON
 * path as a success.
 */
#include "backend/JsonResponse.h"

#include "backend/ServiceBackend.h"
#include "engine/JsonFile.h"

#include <chrono>

namespace Backend {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool ParseBody(const Request& request, nlohmann::json& body, Response& out) {
    // Checked on the raw text, before the parser builds a value that later code may write out
    // recursively.
    if (!Engine::JsonNestingWithin(request.Body, ServiceBackend::MaxRequestNesting)) {
        out = Error(400, "the body nests deeper than " + std::to_string(ServiceBackend::MaxRequestNesting) + " levels");
        return false;
    }
    body = nlohmann::json::parse(request.Body, nullptr, false);
    // With exceptions turned off, malformed text parses to a discarded value, so bad syntax and a
    // valid array both end in this 400.
    if (body.is_discarded() || !body.is_object()) {
        out = Error(400, "the body is not a JSON object");
        return false;
    }
    return true;
}

Response Json(int status, const nlohmann::json& body) {
    Response r;
    r.Status = status;
    r.Body = body.dump();
    return r;
}

Response Error(int status, const std::string& message, const char* reason) {
    nlohmann::json body{{"error", message}};
    if (reason) body["reason"] = reason;
    return Json(status, body);
}

}  // namespace Backend
