#include "backend/JsonResponse.h"

#include "backend/ServiceBackend.h"

#include <chrono>

namespace Backend {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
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
