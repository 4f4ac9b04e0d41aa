// The app-open advert: loaded from the service backend (personalised only with consent), held for
// four hours on a monotonic clock, and shown at start (start-up asks) and whenever the game comes
// back to the foreground (the world's ApplicationState). On screen it is a full-screen card like the
// mediation's test advert, with a countdown and the close button "CloseAd"; its paid value goes to
// GoogleAdTessel::OnRevenuePaidAOA; closing it (or a failed display) loads the next one.
//
// A return to the foreground shows nothing while something else holds the screen: another advert
// (the mediation's), a rewarded flow that has not settled, a purchase in flight (the purchase
// service says so through SetPurchaseInFlightQuery), the consent form, or this advert itself; nor
// where AppOpenPolicy says no (the install's first launches, the interval, a short absence, another
// advert just before). Its close button is offered after at most CloseOfferedAfterSeconds.
// Log lines start with "[AOA]: ". Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Platform/ApplicationState.h"
#include "monetization/AdmobFill.h"
#include "monetization/TestAdvert.h"

#include <functional>
#include <optional>
#include <string>

namespace Morrow::Admob {

class AppOpenAdController : public Engine::Component {
public:
    static constexpr double ValidSeconds = 4.0 * 3600.0;
    static constexpr double CloseOfferedAfterSeconds = 2.0;

    std::string _adUnitId = "corvane-app-open";
    bool _isDisableInEditor = false;  // not read
    std::function<void()> EventActionLoadingScreen;
    std::string keySave = "adsOpenRevenue";
    std::string format = "APP_OPEN_AD";
    int RequestTimeoutMs = 2500;
    // Seconds on a clock that never goes back (the advert's four hours); a steady clock unless set.
    std::function<double()> MonotonicNow;
    // Whether the next request may be personalised (the consent step's answer); false until set.
    std::function<bool()> CanPersonalise;

    // The purchase service tells whether a purchase is in flight (its sheet is up or a payment is
    // being confirmed); while it is, a return to the foreground shows no app-open advert.
    static void SetPurchaseInFlightQuery(std::function<bool()> query) { PurchaseInFlightQuery() = std::move(query); }
    static bool IsPurchaseInFlight() {
        const auto& q = PurchaseInFlightQuery();
        return q && q();
    }

    AppOpenAdController() { SetTicks(Engine::TickUpdate); }

    // After the client started: listens to the foreground and loads the first advert.
    void Init();
    void LoadAd();
    bool IsAdAvailable() const;
    void ShowAd();
    bool IsShowing() const { return _showing.has_value(); }
    bool IsLoading() const { return _isLoadingAd; }
    // Why a return to the foreground would show nothing now (empty: nothing stands in the way).
    std::string ForegroundBlocker() const;
    // The player pressed CloseAd.
    void CloseAd();

    void Update() override;
    void OnDestroy() override;

private:
    static std::function<bool()>& PurchaseInFlightQuery() {
        static std::function<bool()> query;
        return query;
    }
    double Now() const;
    static bool OtherAdvertShown();
    void OnAppStateChanged(Engine::AppState state);
    void Closed(bool failed, const std::string& error);

    std::optional<AdmobAd> _appOpenAd;
    double _expireTime = 0.0;
    bool _isLoadingAd = false;
    bool _subscribed = false;
    std::optional<double> _backgroundSince;
    double _foregroundSinceOtherAdvert = 1e9;  // none yet this run
    Engine::UiEvent<Engine::AppState>::ListenerId _listener = 0;
    struct Showing {
        AdmobAd Ad;
        double Remaining;
        MAX::TestAdvert View;
    };
    std::optional<Showing> _showing;
};

}  // namespace Morrow::Admob
