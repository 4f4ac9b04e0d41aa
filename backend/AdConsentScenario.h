// How the consent and app-open/banner advert services of the backend behave: the region the install
// is in (whether a consent form is required there), and the fill of each of the two formats with
// its paid value in millionths of a currency unit and the response of the adapter that served it.
// Read from the "consent" and "admob" members of a scenario file (docs/SERVICES.md).
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace Backend {

struct AdmobFormatScenario {
    double FillRate = 1.0;
    long long ValueMicros = 1500;  // paid value of one impression, millionths of `Currency`
    std::string Currency = "USD";
    std::string Network = "Corvane Test Network";
    std::string AdSource = "Corvane Direct";  // the loading adapter's ad source
    bool AdapterInfo = true;                  // false: the fill carries no adapter response
    double ShowSeconds = 5.0;                 // the app-open advert's countdown
};

struct AdConsentScenario {
    // "EEA": a consent form is required before personalised adverts; "other": none is.
    std::string Region = "other";
    std::map<std::string, AdmobFormatScenario, std::less<>> Formats;  // "app_open", "banner"

    const AdmobFormatScenario& Format(std::string_view name) const;
    static bool IsRegion(std::string_view region) { return region == "EEA" || region == "other"; }
    // Reads the "consent" and "admob" members of a scenario; false with `error` naming the field.
    static bool Parse(const nlohmann::json& scenario, AdConsentScenario& out, std::string& error);
};

}  // namespace Backend
