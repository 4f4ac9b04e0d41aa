// Requests to the service backend as its transport hands them over, and scenarios from JSON text,
// for the tests that call the backend in process.
#pragma once

#include "backend/ServiceBackend.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace TestSupport {

Backend::Request Get(const std::string& path, std::map<std::string, std::string> query = {});
Backend::Request Post(const std::string& path, const nlohmann::json& body);
// `r` carrying a session token of `install` on `backend`: signs the install in (or renews its
// token) first, as the game's session does.
Backend::Request As(Backend::ServiceBackend& backend, const std::string& install, Backend::Request r);
// The session token `install` signs in with on `backend` (empty with a test failure when refused).
std::string SignIn(Backend::ServiceBackend& backend, const std::string& install, const std::string& token = "");
// The scenario `text` describes; a test failure (and the default scenario) when it does not parse.
Backend::Scenario ScenarioOf(const std::string& text);

}  // namespace TestSupport
