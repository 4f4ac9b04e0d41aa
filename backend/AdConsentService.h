// The backend's consent information and its app-open and banner advert fill.
//   GET /v1/consent/info  install_id, debug_geography (EEA or other; test builds of the game only)
//       -> {"region", "consent_required", "privacy_options_required"}
//   GET /v1/admob/fill    format (app_open, banner), unit, npa (1: non-personalised, 0: personalised)
//       -> {"filled":true, "ad_id", "format", "unit", "network", "response_id", "value_micros",
//           "currency", "precision", "show_seconds", "personalized", "adapter":{"ad_source_name"}}
//          or {"filled":false}
// Every fill request is kept in services.sqlite, table admob_requests (format, unit, personalized,
// received_at), so what the game asked for can be checked afterwards. A request that does not say
// whether it may be personalised is refused: nothing personalised is served by default.
// Called by ServiceBackend under its lock, with its scenario and seeded generator.
#pragma once

#include "backend/Scenario.h"
#include "backend/Sqlite.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace Backend {

struct Request;
struct Response;

class AdConsentService {
public:
    using Handler = std::function<Response(const Request&)>;
    using AddRoute = std::function<void(const char* method, const char* path, const char* endpoint, Handler)>;

    AdConsentService(const Scenario& scenario, std::mt19937& random, Sql::Database& db)
        : _scenario(scenario), _random(random), _db(db) {}

    bool CreateTables(std::string& error);
    void AddRoutes(const AddRoute& add);

    // ---- for tests and tools (the caller holds the backend's lock)
    std::int64_t FillRequests(const std::string& format, bool personalized);

private:
    Response Info(const Request& request);
    Response Fill(const Request& request);

    const Scenario& _scenario;
    std::mt19937& _random;
    Sql::Database& _db;
    std::int64_t _counter = 0;
};

}  // namespace Backend
