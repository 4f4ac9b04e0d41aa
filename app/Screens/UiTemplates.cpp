/*
 * Builds the interface trees in code. Six functions each fill a fresh root with images, labels,
 * buttons and components, and Register files them under their paths so that a world can
 * instantiate them. The two larger trees, the UI root and the interim overlay, instantiate the
 * smaller templates inside themselves and then bind the finished parts to their manager component.
 * CreateUiRoot and CreateInterimOverlay are the way in: they register the set if their own path is
 * missing, build one tree and return its manager. Parts are bound by pointer or found by object
 * name, so the names given here matter.
 */
#include "app/Screens/UiTemplates.h"

#include "app/Screens/GUIManager.h"
#include "app/Screens/MessageBox.h"
#include "app/Screens/PemmelAspectFitter.h"
#include "app/Screens/PopupFit.h"
#include "app/Screens/PopupManager.h"
#include "app/Screens/TemplateKit.h"
#include "app/Screens/UIManagerTemp.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Render/DrawList2D.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <string>

using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector4;
namespace Factory = Engine::UiFactory;

namespace Pemmel::GUI::UiTemplates {
namespace {

using namespace TemplateKit;

// The interim screens' buttons keep the kit's plain caption.
constexpr ButtonLook PlainCaption{.FitCaption = false};

void BuildLoadingScreen(GameObject& root) {
    RootRect(root).Stretch();
    // The backdrop takes presses: nothing reaches the board while the game loads.
    root.AddComponent<Engine::UiImage>()->Color = Sky;
    Engine::Transform& t = root.GetTransform();
    Engine::Text* title = Place(Label(t, "Title", "Corvane", 150.f, {1000.f, 220.f}, White), Middle, {0.f, 330.f});
    title->ShadowOffset = {0.f, -6.f};
    Place(Picture(t, "Logo", "icon_car", {280.f, 280.f}, Gold), Middle, {0.f, 40.f});
    Place(Label(t, "LoadingText", "Loading...", 48.f, {800.f, 80.f}, White), Bottom, {0.f, 610.f});
    Place(Factory::CreateSlider(t, "SliderLoading", {760.f, 64.f}, false), Bottom, {0.f, 510.f});
    // Shown by start-up when this launch may show an app-open advert once loading is done.
    Engine::Text* notice = Place(Label(t, "AdvertNotice", "An advert may follow", 40.f, {800.f, 64.f}, White), Bottom, {0.f, 420.f});
    // Built with the rest but hidden, so start-up has only to activate it.
    notice->GetGameObject().SetActive(false);
}

void BuildMessageBox(GameObject& root) {
    RootRect(root).SetSizeDelta({940.f, 190.f});
    auto* face = root.AddComponent<Engine::UiImage>();
    face->Color = {Navy.x, Navy.y, Navy.z, 0.88f};
    face->CornerRadius = 48.f;
    // It covers part of the board while the player picks a car: presses go through it.
    face->RaycastTarget = false;
    // The size of zero is a placeholder: the label is stretched over the box just below. With
    // stretched anchors the size delta is added to the parent's size, so the text gets 940 - 60 =
    // 880 by 190 - 30 = 160 units.
    Engine::Text* text = Label(root.GetTransform(), "Message", "", 54.f, {0.f, 0.f}, White);
    RectTransform* area = text->GetGameObject().GetComponent<RectTransform>();
    area->Stretch();
    area->SetSizeDelta({-60.f, -30.f});
    root.AddComponent<MessageBox>()->MessageText = text;
}

void BuildEndGamePanel(GameObject& root) {
    RootRect(root).Stretch();
    // The dimmed backdrop keeps presses from the board: the level is over.
    root.AddComponent<Engine::UiImage>()->Color = {0.05f, 0.07f, 0.15f, 0.62f};
    Engine::Transform& t = root.GetTransform();
    // The card is created before the texts and buttons because siblings are drawn in order;
    // created later, it would cover them.
    Engine::UiImage* card = Place(Factory::CreateImage(t, "Card", Cream, {900.f, 980.f}), Bottom, {0.f, 790.f});
    card->CornerRadius = 64.f;
    card->BottomEdge = 18.f;
    Place(Label(t, "Message", UIManagerTemp::LoseText, 120.f, {820.f, 200.f}, Ink), Bottom, {0.f, 1130.f});
    Place(Picture(t, "Badge", "icon_star", {230.f, 230.f}, Gold), Bottom, {0.f, 910.f});
    // Both buttons in the bottom third, within a thumb's reach.
    Place(ChunkyButton(t, "ButtonRestartWithGold", "Continue", BrightGreen, {660.f, 160.f}, 64.f, PlainCaption), Bottom, {0.f, 610.f});
    // The two buttons sit 200 units apart and are 160 high, which leaves a gap of 40 between them.
    Place(ChunkyButton(t, "ButtonRestart", "Restart", BrightBlue, {660.f, 160.f}, 64.f, PlainCaption), Bottom, {0.f, 410.f});
}

void BuildGolds(GameObject& root) {
    RootRect(root).SetSizeDelta({10.f, 10.f});
    constexpr float TwoPi = 6.28318531f;
    for (int i = 0; i < CoinCount; ++i) {
        // Spreads the coins evenly over a full turn, 45 degrees apart for eight. Coin0 has angle 0
        // and sits at (95, 0); Coin2 has a quarter turn and sits at about (0, 95).
        const float angle = TwoPi * static_cast<float>(i) / static_cast<float>(CoinCount);
        constexpr float radius = 95.f;
        Engine::UiImage* coin = Picture(root.GetTransform(), "Coin" + std::to_string(i), "icon_gold", {84.f, 84.f}, Gold);
        coin->GetGameObject().GetComponent<RectTransform>()->SetAnchoredPosition(
            {radius * std::cos(angle), radius * std::sin(angle)});
    }
}

// Adds a child rectangle that fills its parent. The order in which layers are added is their
// drawing order, so moving a call changes what covers what.
RectTransform* Layer(Engine::Transform& parent, const std::string& name) {
    RectTransform* rect = Factory::CreateRect(parent, name);
    rect->Stretch();
    return rect;
}

void BuildUiRoot(GameObject& root) {
    Engine::World& world = root.World();
    root.SetLayer(Engine::Layers::UI);
    auto* canvas = root.AddComponent<Engine::Canvas>();
    canvas->SortingOrder = ScreensSortingOrder;
    canvas->Rect();
    Engine::Transform& t = root.GetTransform();

    // Children in drawing order: screens, popups over them, the loading screen over both, effects on top.
    RectTransform* container = Layer(t, "ScreenContainer");
    container->GetGameObject().AddComponent<UI::PemmelAspectFitter>()->SetAspectMode(
        UI::PemmelAspectFitter::AspectMode::FitInParent);
    GameObject& popups = Layer(t, "Popups")->GetGameObject();
    popups.AddComponent<PopupManager>();
    popups.AddComponent<UI::PopupFit>();
    // The result of Find is dereferenced directly, so the loading screen's template must be
    // registered before this builder runs. Register adds it together with this one.
    GameObject* loading = world.Instantiate(*world.Templates().Find(LoadingScreenPath), &t);
    loading->SetName("LoadingScreen");
    RectTransform* fx = Layer(t, "RootFx");

    // Added after the layers and the loading screen exist, so that the fields below can be bound
    // to finished parts.
    auto* manager = root.AddComponent<GUIManager>();
    manager->ScreenContainer = container;
    manager->LoadingScreen = loading;
    // The name must match the one given to the slider in BuildLoadingScreen. If it is not found,
    // the manager simply gets no slider from here.
    if (Engine::Transform* bar = loading->GetTransform().Find("SliderLoading"))
        manager->SliderLoading = bar->GetGameObject().GetComponent<Engine::Slider>();
    // This is the template itself, not an object in the tree, unlike the loading screen above. No
    // coins exist until something instantiates it.
    manager->Golds = world.Templates().Find(GoldsPath);
    manager->RootFx = &fx->GetGameObject();
}

Engine::Button* FeatureButton(Engine::Transform& parent, const std::string& name, const std::string& caption,
                              const std::string& icon, const Vector4& face, float x) {
    // The button's own caption is left empty because the icon and a smaller label are added as
    // separate children. Their positions are 22 + 70 = 92 units apart, and half the icon (65) plus
    // half the label (25) takes 90 of them, so the two do not overlap.
    Engine::Button* button = Place(ChunkyButton(parent, name, "", face, {230.f, 230.f}, 64.f, PlainCaption), Bottom, {x, 200.f});
    Engine::Transform& t = button->GetTransform();
    Picture(t, "Icon", icon, {130.f, 130.f}, White)->GetGameObject().GetComponent<RectTransform>()->SetAnchoredPosition(
        {0.f, 22.f});
    Label(t, "Caption", caption, 40.f, {210.f, 50.f}, White)
        ->GetGameObject()
        .GetComponent<RectTransform>()
        ->SetAnchoredPosition({0.f, -70.f});
    return button;
}

void BuildInterimOverlay(GameObject& root) {
    Engine::World& world = root.World();
    root.SetLayer(Engine::Layers::UI);
    auto* canvas = root.AddComponent<Engine::Canvas>();
    // A sorting order of 10 against 0 puts this canvas over the whole canvas of the UI root, its
    // popups and loading screen included.
    canvas->SortingOrder = OverlaySortingOrder;
    canvas->Rect();
    Engine::Transform& t = root.GetTransform();

    // Top bar: the gold counter at the left, the level in the middle. Neither takes presses.
    Engine::UiImage* pill = Place(Factory::CreateImage(t, "GoldCounter", {Navy.x, Navy.y, Navy.z, 0.78f}, {330.f, 110.f}),
                                  TopLeft, {205.f, -95.f});
    // Half of the height of 110, which makes the ends fully round.
    pill->CornerRadius = 55.f;
    pill->RaycastTarget = false;
    // The icon and the number are anchored to the middle of the pill's left edge, so they move
    // with it. The icon is 96 wide around 60 and ends at 108; the number is 200 wide around 210
    // and starts at 110.
    Place(Picture(pill->GetTransform(), "Icon", "icon_gold", {96.f, 96.f}, Gold), {0.f, 0.5f}, {60.f, 0.f});
    Engine::Text* gold = Place(Label(pill->GetTransform(), "Value", "0", 56.f, {200.f, 90.f}, White), {0.f, 0.5f},
                               {210.f, 0.f});
    Engine::Text* level = Place(Label(t, "Level", "Level 1", 72.f, {520.f, 110.f}, White), Top, {0.f, -95.f});
    level->ShadowOffset = {0.f, -4.f};

    GameObject* messageBox = world.Instantiate(*world.Templates().Find(MessageBoxPath), &t);
    // Giving both anchors the same point keeps the box at its own 940 by 190 size and hangs it
    // from the top edge instead of stretching it.
    messageBox->GetComponent<RectTransform>()->SetAnchors(Top, Top);
    messageBox->GetComponent<RectTransform>()->SetAnchoredPosition({0.f, -280.f});

    // The buttons are 230 wide and 300 apart, which leaves 70 between neighbours. The outer edges
    // lie 300 + 115 = 415 from the centre, inside the 540 units of half the reference width.
    Engine::Button* sort = FeatureButton(t, "ButtonSort", "Sort", "icon_sort", Orange, -300.f);
    Engine::Button* shuffle = FeatureButton(t, "ButtonShuffle", "Shuffle", "icon_shuffle", Purple, 0.f);
    Engine::Button* helicopter = FeatureButton(t, "ButtonHelicopter", "Helicopter", "icon_helicopter", Coral, 300.f);

    // Last, so it is drawn over everything and takes presses first.
    GameObject* panel = world.Instantiate(*world.Templates().Find(EndGamePanelPath), &t);
    panel->SetName("PopupEndGame");

    // Collects the parts under the names the overlay's component expects and hands them over in
    // one call, once the whole tree stands.
    UIManagerTemp::SceneSetup setup;
    setup.PopupEndGame = panel;
    setup.SortButton = sort;
    setup.HelicoperButton = helicopter;
    setup.ShuffleButton = shuffle;
    setup.MessageBox = messageBox->GetComponent<MessageBox>();
    setup.LevelText = level;
    setup.GoldText = gold;
    root.AddComponent<UIManagerTemp>()->Setup(setup);
}

}  // namespace

// Nothing is built here. The nested templates are looked up when a builder runs, so the order of
// these calls does not matter as long as all of them come before the first Instantiate.
void Register(Engine::World& world) {
    Engine::TemplateRegistry& templates = world.Templates();
    templates.Register(LoadingScreenPath, BuildLoadingScreen, "LoadingScreen");
    templates.Register(MessageBoxPath, BuildMessageBox, "MessageBox");
    templates.Register(EndGamePanelPath, BuildEndGamePanel, "PopupEndGame");
    templates.Register(GoldsPath, BuildGolds, "Golds");
    templates.Register(UiRootPath, BuildUiRoot, "UiRoot");
    templates.Register(InterimOverlayPath, BuildInterimOverlay, "UIManagerTemp");
}

GUIManager* CreateUiRoot(Engine::World& world) {
    // This one path stands for the whole set: when it is found, the other templates are taken to
    // be there too and are left as they are.
    if (!world.Templates().Find(UiRootPath)) Register(world);
    // Each call builds a new tree; there is no check for one that already exists.
    GameObject* root = world.Instantiate(*world.Templates().Find(UiRootPath));
    root->SetName("UiRoot");
    return root->GetComponent<GUIManager>();
}

UIManagerTemp* CreateInterimOverlay(Engine::World& world) {
    // If just this path is missing, Register still runs over the whole set and replaces the
    // templates that were there.
    if (!world.Templates().Find(InterimOverlayPath)) Register(world);
    GameObject* root = world.Instantiate(*world.Templates().Find(InterimOverlayPath));
    root->SetName("UIManagerTemp");
    return root->GetComponent<UIManagerTemp>();
}

}  // namespace Pemmel::GUI::UiTemplates
