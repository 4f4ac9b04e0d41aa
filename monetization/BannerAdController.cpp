/*
 * Keeps one banner: requests its advert, retries after failures, and draws it as a band along the
 * bottom edge while reserving that height for the other screens. ShowBanner() records that a
 * banner is wanted and either displays the loaded advert or starts a load, whose answer calls
 * Display() if the wish still stands. HideBanner() removes only the band, so the advert can return
 * without a new request, while DestroyBannerView() also forgets the advert and any retry. Update()
 * starts due retries and fits the band and the reserved room to the window.
 */
#include "monetization/BannerAdController.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"
#include "monetization/GoogleAdTessel.h"
#include "monetization/ServiceTrace.h"

#include <algorithm>
#include <cmath>

namespace Morrow::Admob {

// Takes 70% of the window and converts it to units: 1080 pixels at scale 2 give 756 / 2 = 378.
// Unusable input becomes width 0 or scale 1, which also keeps a non-finite value out of the
// integer cast, where it would be undefined.
int BannerAdController::WidthUnits(float widthPixels, float pixelScale) {
    const float scale = std::isfinite(pixelScale) && pixelScale > 0.f ? pixelScale : 1.f;
    const float w = std::isfinite(widthPixels) && widthPixels > 0.f ? widthPixels : 0.f;
    return static_cast<int>(w * 0.7f / scale);
}

// 15% of the width, held between 50 and 90: 378 units give 56.7, rounded to 57, while 100 units
// give 15, raised to 50.
int BannerAdController::AdaptiveHeightUnits(int widthUnits) {
    return std::clamp(static_cast<int>(std::lround(static_cast<double>(widthUnits) * 0.15)), 50, 90);
}

// The delay doubles with each failure, so the third waits four times the first delay, up to the
// longest one. Clamping the count keeps the power at 2^15 or less however long the failures go on.
double BannerAdController::RetryDelay(int failures) {
    const int n = std::clamp(failures, 1, 16);
    return std::min(LongestRetrySeconds, FirstRetrySeconds * std::pow(2.0, n - 1));
}

// Can be zero or negative for a moment, when the retry is due but Update() has not yet run.
std::optional<double> BannerAdController::RetryIn() const {
    if (!_retryAt) return std::nullopt;
    return *_retryAt - GetWorld().Clock().UnscaledTime;
}

float BannerAdController::ScreenWidth() const {
    // The window as the screens see it (any root screen canvas knows it).
    for (const Engine::Canvas* c : GetWorld().FindObjectsOfType<Engine::Canvas>())
        if (c->IsRootCanvas() && !c->IsWorldSpace()) return c->ScreenSize().x;
    return 540.f;
}

// Without a usable PixelScale the scale follows the window width, so the window always measures
// PhoneWidthUnits across and the banner's size in units stays nearly constant.
float BannerAdController::Scale() const {
    if (std::isfinite(PixelScale) && PixelScale > 0.f) return PixelScale;
    const float auto_ = ScreenWidth() / PhoneWidthUnits;
    return std::isfinite(auto_) && auto_ > 0.f ? auto_ : 1.f;
}

// Units back to pixels: a 1080-pixel window at scale 2 gives 57 units, so 114 pixels.
float BannerAdController::HeightPixels() const {
    return static_cast<float>(AdaptiveHeightUnits(WidthUnits(ScreenWidth(), Scale()))) * Scale();
}

// Only marks the view as existing and logs its size; scene objects are not built until Display().
void BannerAdController::CreateView() {
    DestroyBannerView();
    _hasView = true;
    const float scale = Scale(), width = ScreenWidth();
    const int units = WidthUnits(width, scale);
    Engine::Log::Info("Banner view scale: " + Engine::NumberText::General(scale) + ", W:" + Engine::NumberText::General(width) +
                      ", Result:" + std::to_string(units));
    Engine::Log::Info("Banner view AdSize0 H:" + std::to_string(AdaptiveHeightUnits(units)) + ", W:" + std::to_string(units) +
                      ", T:" + (_isBannerBottom ? "bottom" : "top"));
}

void BannerAdController::LoadBannerView() {
    if (!_hasView) CreateView();
    if (_isLoading) return;
    _isLoading = true;
    // This request replaces a scheduled retry, which Update() would otherwise start as well.
    _retryAt.reset();
    const bool personalised = CanPersonalise && CanPersonalise();
    const Engine::Ref<BannerAdController> self(this);
    RequestAdmobFill("banner", _adUnitId, personalised, RequestTimeoutMs,
                     [self](std::optional<AdmobAd> ad, const std::string& error) {
                         // While no view exists an answer is dropped; DestroyBannerView() has
                         // already cleared the loading flag.
                         if (!self || !self->_hasView) return;
                         self->_isLoading = false;
                         if (!ad) {
                             self->_isBannerLoaded = false;
                             ++self->_failures;
                             const double delay = RetryDelay(self->_failures);
                             self->_retryAt = self->GetWorld().Clock().UnscaledTime + delay;
                             Engine::Log::Error("Banner view failed to load an ad with error : " + error + " (retry in " +
                                                Engine::NumberText::General(static_cast<float>(delay)) + " s)");
                             ServiceTrace::Service("banner", "load_failed");
                             return;
                         }
                         self->_failures = 0;
                         self->_isBannerLoaded = true;
                         self->_ad = std::move(ad);
                         // Each new fill earns its own revenue report, so the flag starts over
                         // here.
                         self->_paidReported = false;
                         Engine::Log::Info("Banner view loaded an ad with response : " + self->_ad->ResponseId);
                         ServiceTrace::Service("banner", "loaded");
                         if (self->_isShowBanner) self->Display();
                     });
    Engine::Log::Info("LoadBannerView");
}

void BannerAdController::ShowBanner() {
    _isMaxBanner = false;
    // Set before any load, because the load's answer reads it to decide whether to display. If a
    // request is already running, or a retry is waiting, nothing more is needed here.
    _isShowBanner = true;
    Engine::Log::Info(std::string("[EBannerAd]: _isMAXBanner -> ") + (_isMaxBanner ? "True" : "False"));
    Engine::Log::Info(std::string("[EBannerAd]: _isShowBanner -> ") + (_isShowBanner ? "True" : "False"));
    if (_hasView) {
        Engine::Log::Info("[EBannerAd]: Has Banner -> Show!");
        _isBannerBottom = true;
        if (_isBannerLoaded) Display();
    } else {
        Engine::Log::Info("[EBannerAd]: Not Has Banner -> LoadAndShow!");
        LoadBannerView();
    }
}

void BannerAdController::HideBanner() {
    _isShowBanner = false;
    Undisplay();
}

// _isShowBanner is deliberately not touched: ShowBanner() sets it and then reaches this method
// through CreateView(), so clearing it would leave the loaded banner undisplayed.
void BannerAdController::DestroyBannerView() {
    Undisplay();
    _hasView = false;
    _isBannerLoaded = false;
    _isLoading = false;
    _ad.reset();
    _retryAt.reset();
}

void BannerAdController::Display() {
    if (!_ad || IsShown()) return;
    Engine::World& world = GetWorld();
    const float height = HeightPixels();
    Engine::Canvas* canvas = Engine::UiFactory::CreateCanvas(world, "BannerView", 990);
    // The banner itself sets the bottom inset further down, so its own canvas must not give way to
    // it.
    canvas->IgnoreScreenInset = true;
    Engine::GameObject& root = canvas->GetGameObject();
    // The band has to outlive scene changes, so Undisplay() or OnDestroy() must remove it.
    world.DontDestroyOnLoad(&root);
    // A dark band the full width of the window, with the advert's creative centred on it.
    Engine::UiImage* band = Engine::UiFactory::CreateImage(root.GetTransform(), "BannerBand", {0.10f, 0.11f, 0.18f, 1.f}, {10.f, 10.f});
    band->RaycastTarget = true;  // presses on the banner are the banner's
    Engine::RectTransform* rect = band->GetGameObject().GetComponent<Engine::RectTransform>();
    rect->SetAnchors({0.f, 0.f}, {1.f, 0.f});
    rect->SetPivot({0.5f, 0.f});
    rect->SetAnchoredPosition({0.f, 0.f});
    // Anchored from left to right, the band needs no extra width. Its height is in canvas units:
    // 114 pixels at a scale factor of 1.5 are 76. The lower bound avoids dividing by zero.
    rect->SetSizeDelta({0.f, height / std::max(canvas->ScaleFactor(), 1e-3f)});
    _shownHeight = height;
    // Heights are canvas units: the band's is set each frame from the pixels (see Update).
    Engine::UiImage* creative =
        Engine::UiFactory::CreateImage(band->GetTransform(), "Creative", {0.99f, 0.96f, 0.88f, 1.f}, {10.f, 10.f});
    creative->CornerRadius = 12.f;
    creative->RaycastTarget = false;
    Engine::RectTransform* c = creative->GetGameObject().GetComponent<Engine::RectTransform>();
    // Spans 15% to 85% of the band, the same 70% of the width that WidthUnits() counts on.
    c->SetAnchors({0.15f, 0.08f}, {0.85f, 0.92f});
    c->SetSizeDelta({0.f, 0.f});
    Engine::Text* label = Engine::UiFactory::CreateText(creative->GetTransform(), "Network", "Ad \u00b7 " + _ad->Network, 40.f,
                                                        {700.f, 80.f});
    label->Color = {0.12f, 0.13f, 0.22f, 1.f};
    label->Bold = true;
    label->AutoSize = true;
    label->FontSizeMax = 40.f;
    label->FontSizeMin = 16.f;
    label->RaycastTarget = false;
    label->GetGameObject().GetComponent<Engine::RectTransform>()->Stretch();
    _shownRoot = &root;
    // The inset is in pixels, unlike the band's height above.
    world.SetScreenBottomInset(height);
    ServiceTrace::Service("banner", "shown");
    // Once per fill: hiding the banner and showing the same advert again must not report its
    // revenue twice.
    if (!_paidReported) {
        _paidReported = true;
        Engine::Log::Info("Banner view recorded an impression.");
        Engine::Log::Info("Banner view paid " + std::to_string(_ad->Value.ValueMicros) + " " + _ad->Value.CurrencyCode + ".");
        if (auto* tessel = GoogleAdTessel::Instance()) tessel->OnRevenuePaidBanner(_adUnitId, *_ad, keySave, format);
    }
}

void BannerAdController::Undisplay() {
    if (Engine::GameObject* root = _shownRoot.Get()) {
        root->World().Destroy(root);
        ServiceTrace::Service("banner", "hidden");
    }
    // The height is checked too, because the root may already be gone while the inset it caused is
    // still in force.
    if (_shownRoot.Get() || _shownHeight > 0.f) GetWorld().SetScreenBottomInset(0.f);
    _shownRoot.Reset();
    _shownHeight = 0.f;
}

void BannerAdController::Update() {
    // The small tolerance absorbs rounding in the time sum. The retry is cleared first, so it
    // fires once even if LoadBannerView() returns early.
    if (_retryAt && GetWorld().Clock().UnscaledTime + 1e-9 >= *_retryAt) {
        _retryAt.reset();
        LoadBannerView();
    }
    if (Engine::GameObject* root = _shownRoot.Get()) {
        // The window may change size: the band follows, and so does the room the screens keep free.
        const float height = HeightPixels();
        auto* canvas = root->GetComponent<Engine::Canvas>();
        // Found by name, so this must match the name Display() gives the band.
        Engine::Transform* band = root->GetTransform().Find("BannerBand");
        if (canvas && band) {
            auto* rect = band->GetGameObject().GetComponent<Engine::RectTransform>();
            const float units = height / std::max(canvas->ScaleFactor(), 1e-3f);
            if (rect && rect->SizeDelta().y != units) rect->SetSizeDelta({0.f, units});
        }
        // Also puts the inset back if something else has changed it while the banner is up.
        if (height != _shownHeight || GetWorld().ScreenBottomInset() != height) {
            _shownHeight = height;
            GetWorld().SetScreenBottomInset(height);
        }
    }
}

// The band's root is a separate object kept across scenes, so it does not go away with this
// component and is destroyed explicitly.
void BannerAdController::OnDestroy() {
    if (Engine::GameObject* root = _shownRoot.Get()) root->World().Destroy(root);
    _shownRoot.Reset();
}

}  // namespace Morrow::Admob
