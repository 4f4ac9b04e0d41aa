// Attribution: the install's first open (reported once, and marked in the settings as
// "AppFlyerUser" only after the backend acknowledged it), the conversion data the backend holds
// for the install (untrusted text: parsed without throwing, with bounded sizes), and the purchase
// and ad-revenue reports, which go into the durable event queue like every analytics event.
#pragma once

#include "engine/Component.h"

#include <map>
#include <string>
#include <vector>

namespace Morrow::AppFlyer {

struct DataRevenueAppflyer {
    std::string MonetizationNetWork;
    std::string MediationNetwork;
    double EventRevenue = 0.0;
    std::string RevenueCurrency;
    std::string Country, AdUnit, AdType, Placement;
};

class AppFlyerManagerTessel : public Engine::Component {
public:
    static constexpr size_t MaxConversionBytes = 16 * 1024;
    static constexpr size_t MaxConversionKeys = 64;
    static constexpr size_t MaxValueChars = 256;

    // The attribution account (settings; the key is the account's 22-character developer key).
    std::string devKey = "corvane-dev-key-000000";
    std::string appID = "com.corvane.game";
    bool isDebug = true;
    bool getConversionData = true;
    bool IsSandBox = true;
    bool RevonuePurchaseValidationListeners = true;
    int RequestTimeoutMs = 2500;

    // The known instance, else the first one in the loaded scenes, else null.
    static AppFlyerManagerTessel* Instance();

    void Init();
    // "af_First_Open" with af_deviceID; the marker is stored when the backend has it.
    static void FirstOpen(const std::string& deviceId);
    void OnIAPAppFlyer(const std::string& data, const std::string& codeNameItem, float price, const std::string& currency);
    // The same with the price as decimal text ("1.99"), so no float carries the money.
    void OnIAPAppFlyer(const std::string& data, const std::string& codeNameItem, const std::string& priceText,
                       const std::string& currency);
    static void OnAdRevenue(const DataRevenueAppflyer& data);

    // The attribution service's callbacks.
    void onConversionDataSuccess(const std::string& conversionData);
    void onConversionDataFail(const std::string& error);
    void onAppOpenAttribution(const std::string& attributionData);
    void onAppOpenAttributionFailure(const std::string& error);
    void didReceivePurchaseRevenueValidationInfo(const std::string& validationInfo);
    void didReceivePurchaseRevenueError(const std::string& error);

    // The conversion-data keys sent with "af_ConversionDataSuccess", and those set as user properties.
    static const std::vector<std::string> lstKey_af;
    static const std::vector<std::string> listKeyUserPropertyAF;

    // Parses untrusted conversion data into key/value text in its order; false (never a throw)
    // when it is not a bounded JSON object of simple values.
    static bool ParseConversionData(const std::string& text, std::vector<std::pair<std::string, std::string>>& out,
                                    std::string& error);

    void Awake() override;
    void OnDestroy() override;

private:
    void RequestConversionData();
    static inline AppFlyerManagerTessel* _instance = nullptr;
    bool _initialised = false;
};

}  // namespace Morrow::AppFlyer
