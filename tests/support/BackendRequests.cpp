/*
 * Builds backend requests in memory and passes them over by direct call. Get and Post fill in a
 * bare request, SignIn posts an install id and takes the token out of the answer, and As runs
 * SignIn before adding that token as a bearer header. Tokens are kept in one process-wide map
 * keyed by install alone, so all backends in a test process share them.
 */
#include "support/BackendRequests.h"

#include <gtest/gtest.h>

namespace TestSupport {

Backend::Request Get(const std::string& path, std::map<std::string, std::string> query) {
    Backend::Request r;
    r.Method = "GET";
    r.Path = path;
    r.Query = std::move(query);
    return r;
}

Backend::Request Post(const std::string& path, const nlohmann::json& body) {
    Backend::Request r;
    r.Method = "POST";
    r.Path = path;
    r.Body = body.dump();
    return r;
}

namespace {
std::map<std::string, std::string>& Tokens() {
    static std::map<std::string, std::string> tokens;
    return tokens;
}
}  // namespace

std::string SignIn(Backend::ServiceBackend& backend, const std::string& install, const std::string& token) {
    Backend::Request r = Post("/v1/auth/anonymous", {{"install_id", install}});
    if (!token.empty()) r.Headers["authorization"] = "Bearer " + token;
    const Backend::Reply reply = backend.Handle(r);
    EXPECT_EQ(reply.Answer.Status, 200) << install << ": " << reply.Answer.Body;
    // With exceptions off, a malformed body parses to a discarded value that is_object() rejects,
    // so the caller gets an empty string.
    const auto j = nlohmann::json::parse(reply.Answer.Body, nullptr, false);
    return j.is_object() && j.contains("token") ? j["token"].get<std::string>() : std::string();
}

Backend::Request As(Backend::ServiceBackend& backend, const std::string& install, Backend::Request r) {
    // The token kept from before renews itself on a backend that knows the install; a new
    // backend (the install unknown there) signs it in afresh either way.
    std::string& token = Tokens()[install];
    // `token` refers into the map, so this also stores the result for the next call.
    token = SignIn(backend, install, token);
    r.Headers["authorization"] = "Bearer " + token;
    return r;
}

Backend::Scenario ScenarioOf(const std::string& text) {
    std::string error;
    auto s = Backend::Scenario::Parse(nlohmann::json::parse(text), error);
    EXPECT_TRUE(s) << error;
    return s ? *s : Backend::Scenario::EverythingAnswers();
}

}  // namespace TestSupport
