// One app-open or banner advert asked of the service backend (GET /v1/admob/fill): the request says
// whether the advert may be personalised (`npa`), and the answer is read as untrusted text into the
// served advert: network, response id, paid value in millionths of its currency, and the response
// of the adapter that loaded it (absent when the backend sent none).
// Depends on Platform::Services (the transport); the callback runs on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Morrow::Admob {

struct AdapterResponseInfo {
    std::string AdSourceName;
    std::string AdapterClassName;
};

// A paid value as the ad network reports it: millionths of the currency unit.
struct AdValue {
    long long ValueMicros = 0;
    std::string CurrencyCode = "USD";
    std::string Precision;
};

struct AdmobAd {
    std::string Id;
    std::string Network;
    std::string ResponseId;
    AdValue Value;
    std::optional<AdapterResponseInfo> LoadedAdapterResponseInfo;
    double ShowSeconds = 5.0;
    bool Personalized = false;
};

// `done` gets the advert, or nullopt and why there is none.
void RequestAdmobFill(const std::string& format, const std::string& unit, bool personalized, int timeoutMs,
                      std::function<void(std::optional<AdmobAd>, const std::string& error)> done);

}  // namespace Morrow::Admob
