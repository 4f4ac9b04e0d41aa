/*
 * Sends named events to the analytics service, and turns one paid impression into two reports: an
 * analytics event and an attribution record, both built from the same AdInfo.
 */
#include "monetization/MAXAnalytics.h"

#include "monetization/AppFlyerManagerTessel.h"
#include "monetization/FirebaseManager.h"

namespace Morrow::MAX {

// Static, because the event name is its one input; no object state is read.
void MAXAnalytics::Log(const std::string& name) { Firebase::FirebaseManager::LogEvent(name); }

void MAXAnalytics::OnRevenuePaid(const std::string& adUnitId, const Platform::AdInfo* adInfo) {
    // Without impression data neither report is sent.
    if (!adInfo) return;
    // The same amount goes out twice, as "revenue" and as "value"; "currency" is fixed to USD, as
    // in the attribution record below.
    Firebase::FirebaseManager::LogEvent(onRevenuePaid, {{"revenue", adInfo->Revenue},
                                                        {"countryCode", adInfo->CountryCode},
                                                        {"networkname", adInfo->NetworkName},
                                                        {"adUnitIdentifier", adInfo->AdUnitIdentifier},
                                                        {"ad_platform", std::string("android")},
                                                        {"placement", adInfo->Placement},
                                                        {"networkPlacement", adInfo->NetworkPlacement},
                                                        {"value", adInfo->Revenue},
                                                        {"currency", std::string("USD")}});
    AppFlyer::DataRevenueAppflyer data;
    data.MonetizationNetWork = adInfo->NetworkName;
    data.MediationNetwork = "applovinmax";
    data.EventRevenue = adInfo->Revenue;
    data.Country = adInfo->CountryCode;
    // Taken from the argument, while the event above uses the id inside adInfo; MAXManager passes
    // the same id for both.
    data.AdUnit = adUnitId;
    data.Placement = adInfo->Placement;
    data.AdType = adInfo->AdFormat;
    data.RevenueCurrency = "USD";
    AppFlyer::AppFlyerManagerTessel::OnAdRevenue(data);
}

}  // namespace Morrow::MAX
