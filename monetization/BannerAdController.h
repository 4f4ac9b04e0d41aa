// The anchored banner at the bottom of the window. Its view is loaded from the service backend
// (personalised only with consent) and shown only on request; while it shows, the world keeps a
// band of its height free at the bottom (World::SetScreenBottomInset), so the screens, the popups
// and the power-up buttons stand above it and the board is framed above them.
//
// Size: the width in density-independent units is the integer part of screen width × 0.7 ÷ the
// pixel scale (a scale of 0 or less counts as 1); the height is that width's anchored adaptive
// height (15 % of the width, within 50..90 units). The pixel scale is the window's width ÷ 411.43
// (a phone 1080 pixels wide has 2.625) unless PixelScale is set.
// A failed load is retried after 1.1 s, then twice as long each time up to a minute; a load that
// succeeds starts the count again. Paid values go to GoogleAdTessel::OnRevenuePaidBanner.
// Log lines start with "Banner view" or "[EBannerAd]: ". Main thread only.
#pragma once

#include "engine/Component.h"
#include "monetization/AdmobFill.h"

#include <functional>
#include <optional>
#include <string>

namespace Morrow::Admob {

class BannerAdController : public Engine::Component {
public:
    static constexpr double FirstRetrySeconds = 1.1;
    static constexpr double LongestRetrySeconds = 60.0;
    static constexpr float PhoneWidthUnits = 411.43f;

    std::string _adUnitId = "corvane-banner-view";
    bool _isMaxBanner = false;
    bool _isShowBanner = false;
    bool _isBannerBottom = true;
    std::string keySave = "adsBannerRevenue";
    std::string format = "BANNER";
    int RequestTimeoutMs = 2500;
    float PixelScale = 0.f;  // 0: from the window's width
    std::function<bool()> CanPersonalise;

    BannerAdController() { SetTicks(Engine::TickUpdate); }

    bool IsBannerLoaded() const { return _isBannerLoaded; }
    bool HasView() const { return _hasView; }
    bool IsShown() const { return _shownRoot.Get() != nullptr; }
    void LoadBannerView();
    void ShowBanner();
    void HideBanner();
    void DestroyBannerView();
    // The banner's size in density-independent units for a screen `widthPixels` wide.
    static int WidthUnits(float widthPixels, float pixelScale);
    static int AdaptiveHeightUnits(int widthUnits);
    // The wait before retry number `failures` (1, 2, ...) of a failed load.
    static double RetryDelay(int failures);
    // Seconds until the pending retry, if one is scheduled.
    std::optional<double> RetryIn() const;
    int Failures() const { return _failures; }
    // The banner's height in window pixels as it would show now.
    float HeightPixels() const;

    void Update() override;
    void OnDestroy() override;

private:
    float ScreenWidth() const;
    float Scale() const;
    void CreateView();
    void Display();
    void Undisplay();

    bool _hasView = false;
    bool _isBannerLoaded = false;
    bool _isLoading = false;
    std::optional<AdmobAd> _ad;
    bool _paidReported = false;
    int _failures = 0;
    std::optional<double> _retryAt;
    Engine::Ref<Engine::GameObject> _shownRoot;
    float _shownHeight = 0.f;
};

}  // namespace Morrow::Admob
