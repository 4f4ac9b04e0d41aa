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

Backend::Scenario ScenarioOf(const std::string& text) {
    std::string error;
    auto s = Backend::Scenario::Parse(nlohmann::json::parse(text), error);
    EXPECT_TRUE(s) << error;
    return s ? *s : Backend::Scenario::EverythingAnswers();
}

}  // namespace TestSupport
