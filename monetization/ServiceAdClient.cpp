/*
 * Turns backend answers into adverts on screen, with one slot per format. Load fills the format's
 * slot, Show empties it into _showing, and Tick or CloseEarly ends that showing through Finish,
 * which settles the order of the closing callbacks. The banner runs beside this: its fill stays in
 * its slot, and _bannerWanted tells a late answer whether it should still open. Answers and button
 * presses reach the client through weak pointers, so it has to be owned by a shared_ptr.
 */
#include "monetization/ServiceAdClient.h"

#include "monetization/GoogleAdTessel.h"

#include "engine/Async/MainThreadQueue.h"
#include "engine/World.h"
#include "engine/JsonFile.h"
#include "platform/HttpTransport.h"

#include <nlohmann/json.hpp>

namespace Morrow::MAX {
namespace {
const char* FormatQuery(Platform::AdFormat f) {
    switch (f) {
        case Platform::AdFormat::Interstitial: return "interstitial";
        case Platform::AdFormat::Rewarded: return "rewarded";
        case Platform::AdFormat::Banner: return "banner";
    }
    return "interstitial";
}
const char* FormatName(Platform::AdFormat f) {
    switch (f) {
        case Platform::AdFormat::Interstitial: return "INTER";
        case Platform::AdFormat::Rewarded: return "REWARDED";
        case Platform::AdFormat::Banner: return "BANNER";
    }
    return "INTER";
}
}  // namespace

void ServiceAdClient::Initialize(std::function<void()> done) {
    Platform::HttpRequest request;
    request.Path = "/v1/health";
    request.TimeoutMs = _timeoutMs;
    // Ready whether or not the backend answered: loads fail then and are retried.
    Platform::Services::Send(std::move(request), [done = std::move(done)](const Platform::HttpResult&) {
        // Captures only the callback, not the client, so it runs even if the client is gone by
        // then.
        if (done) done();
    });
}

void ServiceAdClient::Load(Platform::AdFormat format, const Platform::AdCallbacks& callbacks) {
    const int i = Index(format);
    // One fill and one request per format: a call made while either exists returns without running
    // any of its callbacks.
    if (_ads[i] || _loading[i]) return;
    _loading[i] = true;
    Platform::HttpRequest request;
    request.Path = "/v1/ads/fill";
    // Personalised only with the player's consent (or where none is needed).
    request.Query = {{"format", FormatQuery(format)}, {"unit", _units[i]},
                     {"npa", Admob::GoogleAdTessel::CanPersonaliseAds() ? "0" : "1"}};
    request.TimeoutMs = _timeoutMs;
    std::weak_ptr<ServiceAdClient> self = weak_from_this();
    Platform::Services::Send(std::move(request), [self, i, callbacks](const Platform::HttpResult& r) {
        auto client = self.lock();
        if (!client) return;
        // Cleared before the callbacks, so that OnLoadFailed may call Load again at once.
        client->_loading[i] = false;
        const auto& j = r.JsonBody();
        if (r.Status != 200 || !j.is_object() || !j.value("filled", false)) {
            // The first cause that applies wins: the transport's error, then for example "status
            // 503", then "no fill" for a 200 without a filled advert.
            const std::string why = !r.Answered() ? r.Error : r.Status != 200 ? "status " + std::to_string(r.Status) : "no fill";
            if (callbacks.OnLoadFailed) callbacks.OnLoadFailed(why);
            return;
        }
        Ad ad;
        ad.Id = j.value("ad_id", std::string());
        ad.Network = j.value("network", std::string("Unknown network")).substr(0, 64);
        ad.Outcome = j.value("outcome", std::string("complete"));
        ad.Country = j.value("country", std::string()).substr(0, 8);
        const auto micros = j.value("revenue_micros", 0LL);
        // Millionths to whole units: 12500 becomes 0.0125, and zero or a negative amount becomes
        // 0.
        ad.Revenue = micros > 0 ? static_cast<double>(micros) / 1e6 : 0.0;
        ad.Seconds = std::clamp(j.value("show_seconds", 5.0), 0.5, 60.0);
        // Stored before OnLoaded runs, because the banner's callback calls ShowBanner again and
        // must find the fill.
        client->_ads[i] = ad;
        if (callbacks.OnLoaded) callbacks.OnLoaded();
    });
}

void ServiceAdClient::Show(Platform::AdFormat format, const Platform::AdCallbacks& callbacks) {
    const int i = Index(format);
    if (!_ads[i] || _showing) {
        if (callbacks.OnDisplayFailed) callbacks.OnDisplayFailed(_showing ? "another advert is showing" : "not loaded");
        return;
    }
    Ad ad = *_ads[i];
    // The fill is used up here, so a failed display below also needs a new Load.
    _ads[i].reset();
    if (ad.Outcome == "display_failed") {
        if (callbacks.OnDisplayFailed) callbacks.OnDisplayFailed("playback error");
        return;
    }
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) {
        if (callbacks.OnDisplayFailed) callbacks.OnDisplayFailed("no window");
        return;
    }
    const bool rewarded = format == Platform::AdFormat::Rewarded;
    std::weak_ptr<ServiceAdClient> self = weak_from_this();
    TestAdvert view = TestAdvert::Show(*world, ad.Network, rewarded ? "Rewarded video" : "Interstitial", rewarded,
                                       ad.Seconds, [self] {
                                           if (auto client = self.lock()) client->CloseEarly();
                                       });
    // Set before OnDisplayed, so IsShowing is already true inside the callbacks.
    _showing = Showing{format, callbacks, ad, ad.Seconds, view};
    if (callbacks.OnDisplayed) callbacks.OnDisplayed();
    // Reported as soon as the advert is up, so closing it early does not take the revenue back.
    if (callbacks.OnRevenuePaid) {
        Platform::AdInfo info;
        info.AdUnitIdentifier = _units[i];
        info.AdFormat = FormatName(format);
        info.NetworkName = ad.Network;
        info.NetworkPlacement = ad.Id;
        info.CountryCode = ad.Country;
        info.Revenue = ad.Revenue;
        callbacks.OnRevenuePaid(info);
    }
}

void ServiceAdClient::ShowBanner() {
    _bannerWanted = true;
    const int i = Index(Platform::AdFormat::Banner);
    if (_banner.IsOpen()) return;
    if (!_ads[i]) {
        Platform::AdCallbacks cb;
        std::weak_ptr<ServiceAdClient> self = weak_from_this();
        // HideBanner may have been called while the load ran; the fill then waits in its slot for
        // the next ShowBanner.
        cb.OnLoaded = [self] {
            if (auto client = self.lock(); client && client->_bannerWanted) client->ShowBanner();
        };
        Load(Platform::AdFormat::Banner, cb);
        return;
    }
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) return;
    _banner = TestAdvert::ShowBanner(*world, _ads[i]->Network);
}

void ServiceAdClient::HideBanner() {
    _bannerWanted = false;
    _banner.Close();
}

void ServiceAdClient::Tick(float dt) {
    if (!_showing) return;
    _showing->Remaining -= dt;
    _showing->View.SetSecondsLeft(_showing->Remaining);
    // Stays last: Finish empties _showing, which the lines above still use.
    if (_showing->Remaining <= 0.0) Finish(true);
}

void ServiceAdClient::CloseEarly() {
    if (_showing) Finish(false);
}

// Needs a running showing; both callers check for one first.
void ServiceAdClient::Finish(bool watched) {
    // Moved out and cleared before any callback, so that a callback can start the next advert
    // without being told one is showing.
    Showing done = std::move(*_showing);
    _showing.reset();
    done.View.Close();
    const bool rewarded = done.Format == Platform::AdFormat::Rewarded && watched;
    // Only a rewarded advert watched to the end gets here; closed early, the same outcome just
    // reports OnHidden.
    if (rewarded && done.Served.Outcome == "late_reward") {
        if (done.Callbacks.OnHidden) done.Callbacks.OnHidden();
        // The reward is delivered just after the close, in a later frame.
        Engine::MainThreadQueue::Shared().Post([cb = done.Callbacks] {
            if (cb.OnReward) cb.OnReward();
        });
        return;
    }
    if (rewarded && done.Callbacks.OnReward) done.Callbacks.OnReward();
    if (done.Callbacks.OnHidden) done.Callbacks.OnHidden();
}

}  // namespace Morrow::MAX
