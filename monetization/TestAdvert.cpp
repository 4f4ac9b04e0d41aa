/*
 * Builds the two test adverts from UI objects and hands back a small handle that refers to them.
 * Show makes the full-screen card and ShowBanner the bottom strip, each on a canvas of its own
 * that outlives scene loads. The handle does not keep time: its owner passes the seconds left to
 * SetSecondsLeft, which updates the number and the close button, and calls Close to remove
 * everything.
 */
#include "monetization/TestAdvert.h"

#include "engine/GameObject.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"

#include <cmath>

namespace Morrow::MAX {
namespace {

using Engine::Vector2;
using Engine::Vector4;

// Text that shrinks to fit its area, from `size` down to 28: a 96 label may range from 96 to 28,
// while one of 20 stays at 20. It takes no presses, so they go to what lies behind it.
Engine::Text* Label(Engine::Transform& parent, const std::string& name, const std::string& text, float size,
                    const Vector2& area, const Vector4& color, bool bold) {
    Engine::Text* t = Engine::UiFactory::CreateText(parent, name, text, size, area);
    t->Color = color;
    t->Bold = bold;
    t->AutoSize = true;
    t->FontSizeMax = size;
    t->FontSizeMin = std::min(size, 28.f);
    t->RaycastTarget = false;
    return t;
}

}  // namespace

TestAdvert TestAdvert::Show(Engine::World& world, const std::string& network, const std::string& format, bool rewarded,
                            double seconds, std::function<void()> onClose, double closeAfterSeconds) {
    TestAdvert ad;
    Engine::Canvas* canvas = Engine::UiFactory::CreateCanvas(world, "TestAdvert", SortingOrder);
    canvas->IgnoreScreenInset = true;  // full screen, over the banner too
    Engine::GameObject& root = canvas->GetGameObject();
    // Keeps the advert up when the scene changes under it; only Close takes it down here.
    world.DontDestroyOnLoad(&root);
    Engine::Transform& t = root.GetTransform();
    const Vector4 ink{0.12f, 0.13f, 0.22f, 1.f};

    // The backdrop covers the whole window and takes every press.
    Engine::UiImage* backdrop = Engine::UiFactory::CreateImage(t, "Backdrop", {0.07f, 0.08f, 0.16f, 1.f}, {10.f, 10.f});
    // Stretching replaces the 10 by 10 size given above.
    backdrop->GetGameObject().GetComponent<Engine::RectTransform>()->Stretch();
    backdrop->RaycastTarget = true;

    Engine::UiImage* card = Engine::Place(Engine::UiFactory::CreateImage(t, "Card", {0.99f, 0.96f, 0.88f, 1.f}, {900.f, 1100.f}),
                               {0.5f, 0.5f}, {0.f, 60.f});
    card->CornerRadius = 60.f;
    card->BottomEdge = 18.f;
    // Presses on the card fall through to the backdrop, which takes them.
    card->RaycastTarget = false;
    Engine::Transform& c = card->GetGameObject().GetTransform();
    Engine::Place(Label(c, "AdLabel", "Test advert", 56.f, {700.f, 80.f}, {0.85f, 0.35f, 0.2f, 1.f}, true), {0.5f, 1.f}, {0.f, -90.f});
    Engine::Place(Label(c, "Network", network, 96.f, {820.f, 150.f}, ink, true), {0.5f, 1.f}, {0.f, -250.f});
    Engine::Place(Label(c, "Format", format, 54.f, {820.f, 80.f}, ink, false), {0.5f, 1.f}, {0.f, -380.f});
    Engine::Place(Label(c, "Promise", rewarded ? "Watch to the end for your reward" : "The game goes on when this closes", 44.f,
             {820.f, 120.f}, ink, false),
       {0.5f, 0.5f}, {0.f, -40.f});
    Engine::Text* countdown = Engine::Place(Label(c, "Countdown", "", 160.f, {400.f, 200.f}, {0.16f, 0.63f, 0.98f, 1.f}, true),
                                 {0.5f, 0.f}, {0.f, 230.f});

    Engine::UiFactory::ButtonStyle style;
    style.Size = {180.f, 180.f};
    style.Face = {0.96f, 0.40f, 0.42f, 1.f};
    style.CornerRadius = 90.f;
    style.FontSize = 90.f;
    Engine::Button* close = Engine::Place(Engine::UiFactory::CreateButton(t, CloseButtonName, "X", style), {1.f, 1.f}, {-130.f, -150.f});
    // The button only reports the press; the advert stays up until its owner calls Close.
    close->OnClick.AddListener([onClose] {
        if (onClose) onClose();
    });

    ad._root = &root;
    ad._countdown = countdown;
    ad._close = &close->GetGameObject();
    // With 30 seconds and a delay of 5, the button appears at 25 left. A negative delay counts as
    // 0, which offers it from the start.
    ad._closeWhenLeft = seconds - std::max(0.0, closeAfterSeconds);
    // Comes after the references and the threshold are set, since it reads them to put up the
    // first number and hide the button if it is too early.
    ad.SetSecondsLeft(seconds);
    return ad;
}

TestAdvert TestAdvert::ShowBanner(Engine::World& world, const std::string& network) {
    TestAdvert ad;
    // One below the full-screen advert, so that an interstitial covers the banner.
    Engine::Canvas* canvas = Engine::UiFactory::CreateCanvas(world, "TestBanner", SortingOrder - 1);
    canvas->IgnoreScreenInset = true;
    Engine::GameObject& root = canvas->GetGameObject();
    world.DontDestroyOnLoad(&root);
    Engine::Transform& t = root.GetTransform();
    Engine::UiImage* strip = Engine::UiFactory::CreateImage(t, "Banner", {0.99f, 0.96f, 0.88f, 1.f}, {10.f, 150.f});
    Engine::RectTransform* rect = strip->GetGameObject().GetComponent<Engine::RectTransform>();
    rect->SetAnchors({0.f, 0.f}, {1.f, 0.f});
    rect->SetSizeDelta({0.f, 150.f});
    // Half of the 150 height, so that a strip placed by its centre rests on the bottom edge.
    rect->SetAnchoredPosition({0.f, 75.f});
    Label(strip->GetGameObject().GetTransform(), "Network", "Test banner \u00b7 " + network, 48.f, {900.f, 100.f},
          {0.12f, 0.13f, 0.22f, 1.f}, true);
    ad._root = &root;
    return ad;
}

void TestAdvert::SetSecondsLeft(double seconds) {
    if (Engine::GameObject* close = _close.Get()) {
        // The small margin keeps rounding in the countdown from holding the button back.
        const bool offered = seconds <= _closeWhenLeft + 1e-9;
        if (close->ActiveSelf() != offered) close->SetActive(offered);
    }
    // Rounds up, so 4.2 shows 5 and 0 appears only when the time is over. The 1e-6 keeps a 4 that
    // came out as 4.0000001 from showing 5, and a negative rest shows 0.
    const int whole = std::max(0, static_cast<int>(std::ceil(seconds - 1e-6)));
    // Called every frame, but the text is rewritten only when the whole number changes; _shown
    // starts at -1, so the first call writes.
    if (whole == _shown) return;
    _shown = whole;
    if (Engine::Text* t = _countdown.Get()) t->SetText(std::to_string(whole));
}

void TestAdvert::Close() {
    if (Engine::GameObject* root = _root.Get()) root->World().Destroy(root);
    // Makes IsOpen false at once, and a second Close does nothing.
    _root.Reset();
}

}  // namespace Morrow::MAX
