/*
 * Builds the game's screens and popups in code instead of loading them from assets. Register
 * stores one builder function per template path. When run, a builder takes a root object, adds the
 * component that drives the screen or popup, creates the child objects and hands them to that
 * component through its fields. The component relies on those fields, so a control created here
 * but not stored can only be reached through the object tree. Small helpers make the parts that
 * several builders share, such as the gold counter, the challenge bar and the close button. Some
 * builders look up another template by path, so those templates have to be registered before the
 * builder runs.
 */
#include "app/Screens/GameScreenTemplates.h"

#include "app/Domain/ItemsConfig.h"
#include "app/Screens/MessageBox.h"
#include "app/Screens/PopupChallenge.h"
#include "app/Screens/PopupEndGame.h"
#include "app/Screens/PopupPowerup.h"
#include "app/Screens/PopupSettings.h"
#include "app/Screens/ScreenMainGame.h"
#include "app/Screens/ScreenPlay.h"
#include "app/Screens/TemplateKit.h"
#include "app/Screens/UIChallengeProgress.h"
#include "app/Screens/UIResource.h"
#include "app/Screens/UiTemplates.h"
#include "app/Shop/ShopTemplates.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Render/DrawList2D.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"

#include <algorithm>
#include <string>

using Engine::GameObject;
using Engine::RectTransform;
using Engine::Transform;
using Engine::Vector2;
using Engine::Vector4;
namespace Factory = Engine::UiFactory;

namespace Pemmel::GUI::GameScreenTemplates {
namespace {

using namespace TemplateKit;

// A square button with a picture.
Engine::Button* IconButton(Transform& parent, const std::string& name, const std::string& icon, const Vector4& face,
                           float size) {
    // The picture takes 68% of the button: for the usual 128 button it is about 87 square, which
    // leaves roughly 20 of the face free on each side.
    Engine::Button* button = ChunkyButton(parent, name, "", face, {size, size});
    Picture(button->GetTransform(), "Icon", icon, {size * 0.68f, size * 0.68f}, White)
        ->GetGameObject()
        .GetComponent<RectTransform>()
        ->SetAnchoredPosition({0.f, 4.f});
    return button;
}

// Makes the coral 128 button with no click handler of its own. The power-up, challenge and
// settings builders add their popup's handler to the returned button.
Engine::Button* CloseButton(Transform& parent, const Vector2& anchor, const Vector2& position) {
    return Place(IconButton(parent, "Close", "icon_close", Coral, 128.f), anchor, position);
}

// ---------------------------------------------------------------------------- play screen

GameObject* StockBadge(Transform& button) {
    // The name "Status" is a contract: BuildPlay finds the badge on the button by this name. The
    // two children must stay in this order too, since they are told apart by index.
    RectTransform* status = Group(button, "Status", {90.f, 90.f}, TopRight, {-20.f, -20.f});
    // Child 0: nothing owned, buy one; child 1: how many are owned.
    Engine::UiImage* empty = Panel(status->GetTransform(), "Empty", Green, {84.f, 84.f}, 42.f);
    Label(empty->GetTransform(), "Plus", "+", 64.f, {84.f, 84.f}, White);
    Engine::UiImage* owned = Panel(status->GetTransform(), "Owned", Red, {84.f, 84.f}, 42.f);
    Label(owned->GetTransform(), "Count", "0", 50.f, {80.f, 80.f}, White);
    // Both circles have the same size and place, so one has to be off. A new badge starts in the
    // state "nothing owned", with the plus showing.
    owned->GetGameObject().SetActive(false);
    return &status->GetGameObject();
}

// Uses the name three times over: as the object name, as the visible caption and, through the
// caller, to tell the buttons apart. The x is measured from the bottom middle of the parent.
// BuildPlay passes -291, -97, 97 and 291, a step of 194, so buttons 180 wide stand 14 apart.
Engine::Button* FeatureButton(Transform& parent, const std::string& name, const std::string& icon, const Vector4& face,
                              float x) {
    // Four in the band between the item and the challenge.
    Engine::Button* button = Place(ChunkyButton(parent, name, "", face, {180.f, 230.f}), Bottom, {x, 200.f});
    Transform& t = button->GetTransform();
    Picture(t, "Icon", icon, {120.f, 120.f}, White)->GetGameObject().GetComponent<RectTransform>()->SetAnchoredPosition(
        {0.f, 22.f});
    Engine::Text* caption = Label(t, "Caption", name, 34.f, {170.f, 50.f}, White);
    caption->GetGameObject().GetComponent<RectTransform>()->SetAnchoredPosition({0.f, -70.f});
    // "Helicopter" is the longest caption: it shrinks a little where the window is short.
    caption->AutoSize = true;
    // The caption may go down to 24 but never above the 34 it was created with, so the short
    // captions keep the same size.
    caption->FontSizeMin = 24.f;
    caption->FontSizeMax = 34.f;
    StockBadge(t);
    return button;
}

// Makes the pill with icon, amount and "+" and binds the amount text to a UIResource of type Gold.
// The "+" is centred on the pill's right edge, so half of its 128 width, 64, sticks out; whatever
// stands to the right has to leave that room. Both callers place the pill at x = 20 + 150, a
// margin of 20 plus half its width of 300.
UIResource* GoldCounter(Transform& parent, const Vector2& anchor, const Vector2& position) {
    Engine::UiImage* pill = Place(Panel(parent, "GoldCounter", NavySoft, {300.f, 112.f}, 56.f), anchor, position);
    Transform& t = pill->GetTransform();
    Place(Picture(t, "Icon", "icon_gold", {92.f, 92.f}, Gold), {0.f, 0.5f}, {52.f, 0.f});
    Engine::Text* value = Place(Label(t, "Value", "0", 56.f, {150.f, 90.f}, White), {0.f, 0.5f}, {172.f, 0.f});
    Engine::Button* shop = Place(ChunkyButton(t, "Shop", "+", Green, {128.f, 128.f}, 80.f), {1.f, 0.5f}, {0.f, 0.f});
    auto* counter = pill->GetGameObject().AddComponent<UIResource>();
    counter->_type = Game::Domain::ResourceType::Gold;
    counter->_txtValue = value;
    // The handler keeps a Ref instead of the raw pointer and tests it on each click, so a click
    // that comes after the counter is gone does nothing.
    shop->OnClick.AddListener(*counter, [c = Engine::Ref<UIResource>(counter)] {
        if (UIResource* r = c.Get()) r->OnShopOpenButtonClick();
    });
    return counter;
}

// Lays out a row from its size alone: a square icon of the row's height at each end, the bar and
// the count between them. For {700, 110} the icons are 110 square, the bar is 700 - 220 - 20 = 460
// wide and about 46 high, and the count has a font size of about 42. A size of zero gives no
// usable layout, so a caller passing it has to size every part itself.
UIChallengeProgress* ChallengeBar(Transform& parent, const std::string& name, const Vector2& size) {
    RectTransform* group = Factory::CreateRect(parent, name, size);
    Transform& t = group->GetTransform();
    auto* progress = group->GetGameObject().AddComponent<UIChallengeProgress>();
    progress->_iconRequire = Place(Picture(t, "IconRequire", "icon_car_4", {size.y, size.y}, Orange), {0.f, 0.5f},
                                   {size.y * 0.5f, 0.f});
    Engine::Slider* bar = Factory::CreateSlider(t, "Bar", {size.x - 2.f * size.y - 20.f, size.y * 0.42f}, false);
    bar->GetGameObject().GetComponent<RectTransform>()->SetAnchoredPosition({0.f, 0.f});
    progress->_progressBar = bar;
    progress->_txtProgrees = Label(t, "Progress", "0/10", size.y * 0.38f, {size.x - 2.f * size.y, size.y * 0.5f}, White);
    // The count lies on top of the bar; the dark shadow keeps white digits readable over both the
    // filled and the empty part.
    progress->_txtProgrees->ShadowOffset = {0.f, -3.f};
    progress->_txtProgrees->ShadowColor = {0.f, 0.f, 0.f, 0.8f};
    progress->_iconReward = Place(Picture(t, "IconReward", "icon_gold", {size.y, size.y}, Gold), {1.f, 0.5f},
                                  {-size.y * 0.5f, 0.f});
    return progress;
}

// Stores the controls in ScreenPlay's fields and adds no click handlers itself, apart from the one
// GoldCounter puts on its "+". A new control therefore needs both a field here and its handling in
// ScreenPlay.
void BuildPlay(GameObject& root) {
    RootRect(root).Stretch();  // no picture of its own: presses beside the controls reach the board
    Transform& t = root.GetTransform();
    auto* screen = root.AddComponent<ScreenPlay>();

    // Top bar: gold at the left, the level in the middle, challenge and settings at the right.
    screen->_uiGolds = GoldCounter(t, TopLeft, {20.f + 150.f, -94.f});
    Engine::UiImage* levelPill = Place(Panel(t, "LevelBar", NavySoft, {280.f, 104.f}, 52.f), Top, {0.f, -94.f});
    // The zero size is only a placeholder. Stretched to the pill and then reduced by 44 and 16,
    // the text gets 236 by 88 inside the 280 by 104 pill, so a long level number stays clear of
    // the round ends.
    Engine::Text* level = Label(levelPill->GetTransform(), "Level", "Level 1", 62.f, {0.f, 0.f}, White);
    RectTransform* levelArea = level->GetGameObject().GetComponent<RectTransform>();
    levelArea->Stretch();
    levelArea->SetSizeDelta({-44.f, -16.f});
    screen->_txtLevel = level;
    screen->_hardPosition = &levelPill->GetGameObject();
    // Hangs from the pill's lower edge: with its centre 14 below the edge and a height of 54, it
    // covers the lowest 13 of the pill and reaches 41 below it.
    Engine::UiImage* hard = Place(Panel(levelPill->GetTransform(), "Hard", Red, {150.f, 54.f}, 27.f), {0.5f, 0.f}, {0.f, -14.f});
    Label(hard->GetTransform(), "Text", "HARD", 38.f, {140.f, 50.f}, White);
    screen->_hardObj = &hard->GetGameObject();
    // Counted from the right edge: a margin of 24, half a button (64), then 144 for the settings
    // button and a gap of 16. The centre lands at -232, next to the settings button at -88.
    screen->_btnChallenge = Place(IconButton(t, "Challenge", "icon_gift", Purple, 128.f), TopRight, {-24.f - 64.f - 144.f, -94.f});
    screen->_settingsButton = Place(IconButton(t, "Settings", "icon_settings", Blue, 128.f), TopRight, {-24.f - 64.f, -94.f});

    // The result of Find is used without a test, so the message box template has to be registered
    // before a play screen is built; Register sees to that.
    GameObject* messageBox = root.World().Instantiate(*root.World().Templates().Find(UiTemplates::MessageBoxPath), &t);
    // The box comes from a shared template, so its place on this screen is set on the copy, not in
    // the template.
    messageBox->GetComponent<RectTransform>()->SetAnchors(Top, Top);
    messageBox->GetComponent<RectTransform>()->SetAnchoredPosition({0.f, -280.f});
    screen->_messageBox = messageBox->GetComponent<MessageBox>();

    // Power-up band: the three buttons, the item at stake at the left, the challenge at the right.
    Engine::Button* sort = FeatureButton(t, "Sort", "icon_sort", Orange, -291.f);
    Engine::Button* shuffle = FeatureButton(t, "Shuffle", "icon_shuffle", Purple, -97.f);
    Engine::Button* helicopter = FeatureButton(t, "Helicopter", "icon_helicopter", Coral, 97.f);
    Engine::Button* hint = FeatureButton(t, "Hint", "icon_hand", Blue, 291.f);
    screen->_hintButton = hint;
    // Looks up the badge StockBadge made, by name; the same goes for the three other power-ups
    // below. The result is used directly, so renaming the "Status" group means changing these
    // lines as well.
    screen->_hintStatus = &hint->GetTransform().Find("Status")->GetGameObject();
    // Offered with the message that no win is left.
    Engine::Button* again = Place(ChunkyButton(t, "HintTryAgain", "Try Again", Green, {460.f, 130.f}, 56.f), Top, {0.f, -440.f});
    // Hidden until it is needed; the field keeps hold of it so that it can be switched on later.
    // Its top edge is at -375, below the message box centred at -280.
    again->GetGameObject().SetActive(false);
    screen->_btnHintTryAgain = again;
    screen->_sortButton = sort;
    screen->_shuffleButton = shuffle;
    screen->_helicoperButton = helicopter;
    screen->_sortStatus = &sort->GetTransform().Find("Status")->GetGameObject();
    screen->_shuffleStatus = &shuffle->GetTransform().Find("Status")->GetGameObject();
    screen->_helicoperStatus = &helicopter->GetTransform().Find("Status")->GetGameObject();

    // Shares the height of 230 and the y of 200 with the power-up buttons, so the band lines up.
    // With x = 85 and a width of 130 the left edge is 20 from the screen's edge; the challenge
    // group mirrors this on the right.
    RectTransform* item = Group(t, "ItemProgress", {130.f, 230.f}, BottomLeft, {85.f, 200.f});
    screen->_itemGroup = &item->GetGameObject();
    Engine::UiImage* back = Place(Panel(item->GetTransform(), "Back", NavySoft, {130.f, 136.f}, 34.f), Top, {0.f, -68.f});
    Engine::UiImage* icon = Picture(back->GetTransform(), "IconReward", "item_0", {116.f, 116.f}, Grey);
    // This faint copy at 30% opacity shows the whole item. The fill picture is its child with the
    // same size, so the two cover each other exactly.
    icon->Color = {1.f, 1.f, 1.f, 0.3f};
    screen->_iconReward = icon;
    Engine::UiImage* fill = Picture(icon->GetTransform(), "IconRewardFill", "item_0", {116.f, 116.f}, Gold);
    // Reveals the bright picture from the bottom up: a fill amount of 0.4 shows its lowest 40%
    // over the faint copy. It starts at 0, in line with the "0%" text below. A change of item has
    // to set the sprite on both pictures, or the shapes no longer match.
    fill->ImageType = Engine::UiImage::Type::Filled;
    fill->Method = Engine::UiImage::FillMethod::Vertical;
    fill->FillOrigin = Engine::UiImage::Origin::Bottom;
    fill->SetFillAmount(0.f);
    screen->_iconRewardFill = fill;
    Engine::UiImage* percentBack = Place(Panel(item->GetTransform(), "PercentBack", NavySoft, {130.f, 70.f}, 35.f), Bottom, {0.f, 35.f});
    screen->_txtPercentReward = Label(percentBack->GetTransform(), "Percent", "0%", 46.f, {120.f, 64.f}, White);

    RectTransform* challenge = Group(t, "ChallengeProgress", {130.f, 230.f}, BottomRight, {-85.f, 200.f});
    Place(Panel(challenge->GetTransform(), "Back", NavySoft, {130.f, 230.f}, 34.f), Middle, {0.f, 0.f});
    // The row layout of ChallengeBar does not suit a column 130 wide, so it is created with size
    // zero and each part gets a new anchor and size below. A part left out there would keep its
    // zero size, and the bar a width of -20.
    UIChallengeProgress* progress = ChallengeBar(challenge->GetTransform(), "Bar", {0.f, 0.f});
    // A narrow column: the vehicles above, the bar and count below, the reward at the top corner.
    RectTransform* bar = progress->GetGameObject().GetComponent<RectTransform>();
    bar->SetSizeDelta({130.f, 230.f});
    // The column from top to bottom, in its height of 230: the icon takes 10 to 114, the bar 127
    // to 157 and the count 166 to 222. Resizing one part means checking these gaps.
    Place(progress->_iconRequire.Get(), Top, {0.f, -62.f})->GetGameObject().GetComponent<RectTransform>()->SetSizeDelta({104.f, 104.f});
    // Centred 10 inside the corner and 60 wide, the reward sticks out by 20, which is just the
    // distance from the column to the screen's edge.
    Place(progress->_iconReward.Get(), TopRight, {-10.f, -10.f})->GetGameObject().GetComponent<RectTransform>()->SetSizeDelta({60.f, 60.f});
    Place(progress->_progressBar.Get(), Bottom, {0.f, 88.f})->GetGameObject().GetComponent<RectTransform>()->SetSizeDelta({110.f, 30.f});
    Place(progress->_txtProgrees.Get(), Bottom, {0.f, 36.f})->GetGameObject().GetComponent<RectTransform>()->SetSizeDelta({124.f, 56.f});
    // The count was created with a font size of 0.38 * 0 = 0, so its upper limit has to be given
    // here.
    progress->_txtProgrees->FontSizeMax = 42.f;
    screen->_challengeProgress = progress;
}

// ---------------------------------------------------------------------------- main screen

void BuildMain(GameObject& root) {
    RootRect(root).Stretch();
    // The main screen has no board behind it, so it gets a full-size background, which the play
    // screen must not have.
    root.AddComponent<Engine::UiImage>()->Color = Sky;
    Transform& t = root.GetTransform();
    auto* screen = root.AddComponent<ScreenMainGame>();
    // The top bar as the play screen has it, so "Level N" never covers the counter's "+".
    GoldCounter(t, TopLeft, {20.f + 150.f, -94.f});
    Engine::UiImage* levelPill = Place(Panel(t, "LevelBar", NavySoft, {280.f, 104.f}, 52.f), Top, {0.f, -94.f});
    screen->_txtLevel = Label(levelPill->GetTransform(), "Level", "Level 1", 62.f, {0.f, 0.f}, White);
    RectTransform* levelArea = screen->_txtLevel->GetGameObject().GetComponent<RectTransform>();
    levelArea->Stretch();
    levelArea->SetSizeDelta({-44.f, -16.f});
    screen->_btnChallenge = Place(IconButton(t, "Challenge", "icon_gift", Purple, 128.f), TopRight, {-24.f - 64.f - 144.f, -94.f});
    screen->_btnSettings = Place(IconButton(t, "Settings", "icon_settings", Blue, 128.f), TopRight, {-24.f - 64.f, -94.f});
    UIChallengeProgress* progress = Place(ChallengeBar(t, "ChallengeProgress", {700.f, 110.f}), Top, {0.f, -250.f});
    screen->_challengeProgress = progress;

    // The collection: pages side by side on a strip that slides; one page shows at a time.
    const auto pages = Game::Domain::CollectionConfig::Load();
    // Without a collection config one page with six slots is still built, so the screen keeps its
    // layout and has a view to work with.
    const int pageCount = pages ? pages->PageCount() : 1;
    const int slots = pages ? pages->SlotsPerPage() : 6;
    constexpr float PageWidth = 900.f;
    RectTransform* window = Group(t, "Collection", {PageWidth, 1000.f}, Middle, {0.f, 40.f});
    // The strip is anchored to the window's left edge and its centre is half a page in, so page 0
    // fills the window at the start. Page p has its centre at 900 * (p + 0.5): 450, 1350, 2250.
    // Moving the strip left by 900 puts the next page in the window.
    RectTransform* strip = Group(window->GetTransform(), "Pages", {PageWidth, 1000.f}, {0.f, 0.5f}, {PageWidth * 0.5f, 0.f});
    screen->_bgParent = strip;
    for (int p = 0; p < pageCount; ++p) {
        Engine::UiImage* page = Place(Panel(strip->GetTransform(), "Page" + std::to_string(p), Cream, {PageWidth - 40.f, 980.f}, 60.f),
                                      {0.f, 0.5f}, {PageWidth * (static_cast<float>(p) + 0.5f), 0.f});
        // Replaces the width given to Panel: a page takes the full 900, the same as the step
        // between pages, so neighbours meet edge to edge.
        page->GetGameObject().GetComponent<RectTransform>()->SetSizeDelta({PageWidth, 980.f});
        auto* view = page->GetGameObject().AddComponent<UICollectionView>();
        // Null when there is no config; the test on the next line also covers a page for which the
        // config returns no data.
        const Game::Domain::CollectionData* data = pages ? pages->GetCollectionData(p) : nullptr;
        view->_character = Place(Picture(page->GetTransform(), "Character", data ? data->backgroud : "", {760.f, 300.f}, Grey),
                                 Top, {0.f, -190.f});
        Label(page->GetTransform(), "Title", "Collection " + std::to_string(p + 1), 56.f, {760.f, 80.f}, Ink)
            ->GetGameObject().GetComponent<RectTransform>()->SetAnchoredPosition({0.f, 430.f});
        const int columns = 3;
        for (int j = 0; j < slots; ++j) {
            // Fills rows of three from the left, with the middle column at x = 0. Slot 4 has
            // column 1 and row 1, so it lands at x = 0, y = 40 - 260 = -220. Slots of 220 at a
            // step of 260 are 40 apart. A third row would be centred at -480 and cross the page's
            // lower edge at -490, so the layout holds six slots.
            const float x = (static_cast<float>(j % columns) - 1.f) * 260.f;
            const float y = 40.f - static_cast<float>(j / columns) * 260.f;
            Engine::UiImage* slot = Place(Panel(page->GetTransform(), "Slot" + std::to_string(j), Grey, {220.f, 220.f}, 40.f),
                                          Middle, {x, y});
            auto* owned = slot->GetGameObject().AddComponent<UIItemOwned>();
            owned->_icon = Picture(slot->GetTransform(), "Icon", "", {190.f, 190.f}, White);
            // A slot starts as a plain grey square; the icon has no picture yet and stays off
            // until the item is shown.
            owned->_icon->GetGameObject().SetActive(false);
            // Appended in slot order, so the index in _items is the slot number j. In the same way
            // the index in _collectionViews is the page number p.
            view->_items.emplace_back(owned);
        }
        screen->_collectionViews.emplace_back(view);
    }
    // The page ends at y = 40 - 490 = -450, and a button of 140 centred at -520 starts right
    // there, so both arrows sit just below the page's corners.
    screen->_btnCollectionPrev = Place(ChunkyButton(t, "Prev", "<", Blue, {140.f, 140.f}, 80.f), Middle, {-450.f, -520.f});
    screen->_btnCollectionNext = Place(ChunkyButton(t, "Next", ">", Blue, {140.f, 140.f}, 80.f), Middle, {450.f, -520.f});
    screen->_btnPlay = Place(ChunkyButton(t, "Play", "Play", Green, {660.f, 170.f}, 80.f), Bottom, {0.f, 220.f});
    // Starts with no text, so nothing is seen until an amount is written into it.
    screen->_txtRewardGold = Label(t, "RewardGold", "", 80.f, {700.f, 120.f}, Gold);
}

// ---------------------------------------------------------------------------- end of level

void BuildEndGame(GameObject& root) {
    Backdrop(root);
    Transform& t = root.GetTransform();
    auto* popup = root.AddComponent<PopupEndGame>();
    // This popup sets both flags itself; the other popups built here leave them at their defaults.
    popup->AddToBackStack = false;
    popup->IsModal = true;

    // Stretched over the whole popup, so the zero size does not matter. It is created before the
    // boards to lie behind them, and starts hidden.
    Engine::UiImage* light = Factory::CreateImage(t, "BgLight", White, {0.f, 0.f});
    light->GetGameObject().GetComponent<RectTransform>()->Stretch();
    light->GetGameObject().SetActive(false);
    popup->_bgLight = light;

    // Win.
    Engine::UiImage* win = Card(t, "WinBoard", {900.f, 1040.f}, {0.f, 40.f});
    Transform& w = win->GetTransform();
    Place(Label(w, "Title", "Level Complete!", 96.f, {820.f, 140.f}, Ink), Top, {0.f, -110.f});
    Place(Picture(w, "Rays", "fx_glow", {560.f, 560.f}, {1.f, 0.9f, 0.5f, 0.5f}), Middle, {0.f, 90.f});
    popup->_iconWellDone = Place(Picture(w, "IconWellDone", "icon_gold", {300.f, 300.f}, Gold), Middle, {0.f, 90.f});
    Engine::Text* reward = Place(Label(w, "GoldReward", "+100", 80.f, {600.f, 110.f}, Ink), Middle, {0.f, -150.f});
    popup->_txtGoldReward = reward;
    // No field is kept for this button, nor for the Close, PlayOn, FreeRevive and TryAgain buttons
    // below, and no handler is added here. Code that needs them has to find them in the object
    // tree, so their names and parents should not be changed lightly.
    Place(ChunkyButton(w, "WellDone", "Well Done", Green, {660.f, 170.f}, 72.f), Bottom, {0.f, 150.f});
    popup->_winBoard = &win->GetGameObject();

    // The banner of a loss.
    Engine::UiImage* banner = Place(Panel(t, "OutOfSpace", Red, {1000.f, 260.f}, 40.f), Middle, {0.f, 120.f});
    banner->BottomEdge = 16.f;
    Label(banner->GetTransform(), "Text", "Out of space!", 110.f, {940.f, 220.f}, White)->ShadowOffset = {0.f, -6.f};
    popup->_outOfSpace = &banner->GetGameObject();

    // Boards 0-2.
    Engine::UiImage* loss = Card(t, "PlayOnFreeRevive", {900.f, 1180.f}, {0.f, 20.f});
    Transform& l = loss->GetTransform();
    CloseButton(l, TopRight, {-40.f, -40.f});
    // Boards 0 to 2 share one card and differ by icon and message. Their three icon groups have
    // the same size and place, so only one of them can be shown at a time.
    RectTransform* icon0 = Group(l, "Icon0", {320.f, 320.f}, Top, {0.f, -290.f});
    Picture(icon0->GetTransform(), "NewSlot", "icon_lock", {300.f, 300.f}, Grey);
    Picture(icon0->GetTransform(), "Sort", "icon_sort", {300.f, 300.f}, Orange);
    RectTransform* icon1 = Group(l, "Icon1", {320.f, 320.f}, Top, {0.f, -290.f});
    popup->_iconUnlock = Picture(icon1->GetTransform(), "Item", "item_0", {280.f, 280.f}, Grey);
    Engine::UiImage* percentBack = Place(Panel(icon1->GetTransform(), "PercentBack", Navy, {200.f, 80.f}, 40.f), Bottom, {0.f, -10.f});
    popup->_txtPercent = Label(percentBack->GetTransform(), "Percent", "0%", 52.f, {190.f, 74.f}, White);
    RectTransform* icon2 = Group(l, "Icon2", {320.f, 320.f}, Top, {0.f, -290.f});
    popup->_iconChallenge = Picture(icon2->GetTransform(), "Vehicles", "icon_car_4", {300.f, 300.f}, Orange);
    popup->_txtMessage = Place(Label(l, "Message", "", 60.f, {800.f, 200.f}, Ink), Middle, {0.f, 20.f});
    Engine::Button* playOn = Place(ChunkyButton(l, "PlayOn", "Play On <sprite name=icon_gold>100", Green, {700.f, 170.f}, 64.f),
                                   Bottom, {0.f, 340.f});
    // Gets the text inside the button, so that the "100" written above can be replaced by the real
    // price. This depends on ChunkyButton naming its text child "Label".
    popup->_txtPricePlayOn = playOn->GetTransform().Find("Label")->GetGameObject().GetComponent<Engine::Text>();
    Engine::Button* revive = Place(ChunkyButton(l, "FreeRevive", "Free", Blue, {700.f, 170.f}, 64.f), Bottom, {0.f, 140.f});
    Place(Picture(revive->GetTransform(), "Ad", "icon_ad", {110.f, 110.f}, Orange), {0.f, 0.5f}, {90.f, 6.f});
    popup->_playOnFreeReviveBoard = &loss->GetGameObject();

    // Board 3.
    Engine::UiImage* tryAgain = Card(t, "TryAgainBoard", {900.f, 960.f}, {0.f, 20.f});
    Transform& a = tryAgain->GetTransform();
    CloseButton(a, TopRight, {-40.f, -40.f});
    RectTransform* icon3 = Group(a, "Icon3", {300.f, 300.f}, Top, {0.f, -300.f});
    Picture(icon3->GetTransform(), "Car", "icon_car", {280.f, 280.f}, Grey)->Color = {0.75f, 0.75f, 0.8f, 1.f};
    popup->_txtMessageTryAgain = Place(Label(a, "Message", "Level 1 Failed!", 80.f, {820.f, 130.f}, Ink), Middle, {0.f, -40.f});
    Place(ChunkyButton(a, "TryAgain", "Try Again", Green, {660.f, 170.f}, 72.f), Bottom, {0.f, 150.f});
    popup->_tryAgainBoard = &tryAgain->GetGameObject();

    // The index in _icons is the board number, so the order of this list matters. The first three
    // icons are on the shared card, the fourth on the try-again card.
    for (RectTransform* icon : {icon0, icon1, icon2, icon3}) popup->_icons.emplace_back(&icon->GetGameObject());
    // The boards all lie around the middle of the popup and would cover each other. As built, only
    // the win board is on; the others have to be switched on by the popup.
    loss->GetGameObject().SetActive(false);
    tryAgain->GetGameObject().SetActive(false);
    banner->GetGameObject().SetActive(false);
}

// ---------------------------------------------------------------------------- power-up

void BuildPowerup(GameObject& root) {
    Backdrop(root);
    Transform& t = root.GetTransform();
    auto* popup = root.AddComponent<PopupPowerup>();
    Engine::UiImage* card = Card(t, "Card", {900.f, 1140.f}, {0.f, 20.f});
    Transform& c = card->GetTransform();
    Engine::Button* close = CloseButton(c, TopRight, {-40.f, -40.f});
    // Holds a Ref and tests it, so a click after the popup is gone is ignored. The challenge and
    // settings popups connect their close buttons in the same way.
    close->OnClick.AddListener(*popup, [p = Engine::Ref<PopupPowerup>(popup)] {
        if (PopupPowerup* x = p.Get()) x->OnCloseBtnClick();
    });
    popup->_txtTitlePowerUp = Place(Label(c, "Title", "Sort", 96.f, {620.f, 130.f}, Ink), Top, {0.f, -110.f});
    // The four icons lie on the same spot and are all on as built; the popup has to leave only the
    // one for its power-up. The leading & applies to the whole chain, so the field gets the
    // address of the game object, not of the picture.
    popup->_iconSort = &Place(Picture(c, "IconSort", "icon_sort", {260.f, 260.f}, Orange), Top, {0.f, -340.f})->GetGameObject();
    popup->_iconShuffle = &Place(Picture(c, "IconShuffle", "icon_shuffle", {260.f, 260.f}, Purple), Top, {0.f, -340.f})->GetGameObject();
    popup->_iconHelicopter =
        &Place(Picture(c, "IconHelicopter", "icon_helicopter", {260.f, 260.f}, Coral), Top, {0.f, -340.f})->GetGameObject();
    popup->_iconHint = &Place(Picture(c, "IconHint", "icon_hand", {260.f, 260.f}, Blue), Top, {0.f, -340.f})->GetGameObject();
    // On a dark backing: the green words of the texts read well there.
    Engine::UiImage* contentBack = Place(Panel(c, "ContentBack", Navy, {800.f, 220.f}, 40.f), Middle, {0.f, -25.f});
    Engine::Text* content = Label(contentBack->GetTransform(), "Content", "", 52.f, {740.f, 200.f}, White, false);
    popup->_txtContentPowerUp = content;
    // The price in this text is only a start value; it is rewritten through _txtPricePowerUp,
    // which points at the button's own label. At 300 and 110 from the bottom, the two buttons of
    // height 170 are 20 apart.
    Engine::Button* use = Place(ChunkyButton(c, "Use", "USE <sprite name=icon_gold>900", Green, {700.f, 170.f}, 64.f), Bottom,
                                {0.f, 300.f});
    popup->_btnUseGold = use;
    popup->_txtPricePowerUp = use->GetTransform().Find("Label")->GetGameObject().GetComponent<Engine::Text>();
    Engine::Button* ad = Place(ChunkyButton(c, "WatchAd", "Free", Blue, {700.f, 170.f}, 64.f), Bottom, {0.f, 110.f});
    Place(Picture(ad->GetTransform(), "Ad", "icon_ad", {110.f, 110.f}, Orange), {0.f, 0.5f}, {90.f, 6.f});
    popup->_btnUseAds = ad;
}

// ---------------------------------------------------------------------------- challenge

void BuildChallengeRow(GameObject& root) {
    // A row is as wide as the "Tiers" group of the challenge popup. That group is 800 high, so
    // five rows of 150 fit, with 50 left for gaps.
    RootRect(root).SetSizeDelta({820.f, 150.f});
    Transform& t = root.GetTransform();
    auto* row = root.AddComponent<UIItemRewardChallenge>();
    Engine::UiImage* normal = Panel(t, "BgNormal", Grey, {820.f, 150.f}, 40.f);
    row->_bgNormal = &normal->GetGameObject();
    Engine::UiImage* tierBack = Place(Panel(t, "TierBack", Navy, {100.f, 100.f}, 50.f), {0.f, 0.5f}, {70.f, 0.f});
    row->_txtPage = Label(tierBack->GetTransform(), "Tier", "1", 52.f, {90.f, 90.f}, White);
    row->_Icon = Place(Picture(t, "Icon", "icon_gold", {120.f, 120.f}, Gold), {0.f, 0.5f}, {210.f, 0.f});
    row->_txtAmount = Place(Label(t, "Amount", "X100", 56.f, {220.f, 100.f}, Ink), {0.f, 0.5f}, {400.f, 0.f});
    // The claim button and the tick below share one spot at the right end, so a row has to show at
    // most one of them.
    Engine::Button* claim = Place(ChunkyButton(t, "Claim", "Claim", Green, {240.f, 130.f}, 56.f), {1.f, 0.5f}, {-140.f, 0.f});
    row->_btnClaim = claim;
    Engine::UiImage* rewarded = Place(Picture(t, "BgRewarded", "icon_tick", {110.f, 110.f}, Green), {1.f, 0.5f}, {-140.f, 0.f});
    row->_bgRewarded = &rewarded->GetGameObject();
}

// Builds the frame of the popup but no tier rows: the popup gets an empty group and the row
// template, and makes the rows from these itself.
void BuildChallenge(GameObject& root) {
    Backdrop(root);
    Transform& t = root.GetTransform();
    auto* popup = root.AddComponent<PopupChallenge>();
    Engine::UiImage* card = Card(t, "Card", {900.f, 1200.f}, {0.f, 0.f});
    Transform& c = card->GetTransform();
    Engine::Button* close = CloseButton(c, TopRight, {-40.f, -40.f});
    close->OnClick.AddListener(*popup, [p = Engine::Ref<PopupChallenge>(popup)] {
        if (PopupChallenge* x = p.Get()) x->OnCloseBtnClick();
    });
    Place(Label(c, "Title", "Challenge", 90.f, {600.f, 130.f}, Ink), Top, {0.f, -110.f});
    Engine::UiImage* barBack = Place(Panel(c, "ProgressBack", Navy, {820.f, 130.f}, 40.f), Top, {0.f, -270.f});
    // At {800, 110} the bar inside is 800 - 220 - 20 = 560 wide, and the row leaves a margin of 10
    // on each side of its 820 by 130 backing.
    popup->_challengeProgress = ChallengeBar(barBack->GetTransform(), "Progress", {800.f, 110.f});
    // Reaches from 350 to 1150 below the card's top, so it starts 15 under the progress backing
    // and ends 50 above the card's lower edge.
    popup->_root = &Group(c, "Tiers", {820.f, 800.f}, Top, {0.f, -750.f})->GetGameObject();
    // Looked up while the popup is being built, so the row template has to be registered by then.
    popup->_itemRewardChallengePfb = root.World().Templates().Find(PopupChallenge::RowTemplatePath);
    // Made after the tiers so that it lies over them, and hidden until the popup shows it.
    Engine::UiImage* info = Place(Panel(c, "BoardInfo", Navy, {820.f, 300.f}, 40.f), Middle, {0.f, 0.f});
    Label(info->GetTransform(), "Text", "Fill the vehicles shown to reach each tier and claim its reward!", 48.f,
          {760.f, 260.f}, White, false);
    info->GetGameObject().SetActive(false);
    popup->_boardInfo = &info->GetGameObject();
}

// ---------------------------------------------------------------------------- settings

UIItemSettings* Switch(Transform& frame, const std::string& name, const std::string& caption, const std::string& iconOn,
                       const std::string& iconOff, float y) {
    // Makes one button for both states of a setting, with the on and off icons on the same spot.
    // Both are on as built; UIItemSettings gets them in its fields to show the one that applies.
    Engine::Button* button = Place(ChunkyButton(frame, name, "", Blue, {700.f, 170.f}), Top, {0.f, y});
    Transform& b = button->GetTransform();
    auto* item = button->GetGameObject().AddComponent<UIItemSettings>();
    item->Btn = button;
    item->_iconOn = &Place(Picture(b, "IconOn", iconOn, {120.f, 120.f}, Green), {0.f, 0.5f}, {100.f, 6.f})->GetGameObject();
    item->_iconOff = &Place(Picture(b, "IconOff", iconOff, {120.f, 120.f}, Grey), {0.f, 0.5f}, {100.f, 6.f})->GetGameObject();
    Place(Label(b, "Caption", caption, 60.f, {440.f, 120.f}, White), {0.5f, 0.5f}, {60.f, 6.f});
    return item;
}

// Puts two versions of the content, for the main screen and for a running level, on one card with
// a single close button.
void BuildSettings(GameObject& root) {
    Backdrop(root);
    Transform& t = root.GetTransform();
    auto* popup = root.AddComponent<PopupSettings>();
    Engine::UiImage* card = Card(t, "Card", {900.f, 900.f}, {0.f, 20.f});
    Transform& c = card->GetTransform();
    Engine::Button* close = CloseButton(c, TopRight, {-40.f, -40.f});
    close->OnClick.AddListener(*popup, [p = Engine::Ref<PopupSettings>(popup)] {
        if (PopupSettings* x = p.Get()) x->OnCloseBtnClick();
    });
    // The first pass makes the main frame, the second the one for a running level. They have the
    // same parts in the same place, so one has to be hidden. Each has its own switches, so a
    // change of sound or vibration has to reach the copy in the frame being shown.
    for (const bool gamePlay : {false, true}) {
        RectTransform* frame = Group(c, gamePlay ? "FrameGamePlay" : "FrameMain", {900.f, 900.f}, Middle, {0.f, 0.f});
        Transform& f = frame->GetTransform();
        Place(Label(f, "Title", "Settings", 96.f, {600.f, 130.f}, Ink), Top, {0.f, -110.f});
        Switch(f, "Sound", "Sound", "icon_sound_on", "icon_sound_off", -300.f);
        Switch(f, "Vibrate", "Vibrate", "icon_vibrate_on", "icon_vibrate_off", -510.f);
        if (gamePlay) popup->_frameGamePlay = &frame->GetGameObject();
        else popup->_frameMain = &frame->GetGameObject();
    }
    // This button belongs to the card, not to FrameGamePlay, so hiding that frame does not hide
    // it. It has to be switched separately through _btnExitPlay.
    popup->_btnExitPlay = Place(ChunkyButton(c, "ExitPlay", "Leave Level", Coral, {700.f, 170.f}, 64.f), Bottom, {0.f, 120.f});
}

}  // namespace

// Makes all the templates of this part of the game known to the world; call it before the first
// screen is asked for. The order matters where builders depend on each other: the message box
// comes before the play screen, and the challenge row before its popup.
void Register(Engine::World& world) {
    Engine::TemplateRegistry& templates = world.Templates();
    // Registers the basic UI templates only if the message box is still missing, so a caller that
    // has done it already does not cause a second registration.
    if (!templates.Find(UiTemplates::MessageBoxPath)) UiTemplates::Register(world);
    // The paths of the two screens must equal GUIManager's ScreenTemplatePrefix plus the screen's
    // name: "Play" gives ".../ScreenPlay" and "MainGame" gives ".../ScreenMainGame". With another
    // path SetScreen would not find the template.
    templates.Register("Prefabs/UI/Screens/ScreenPlay", BuildPlay, "ScreenPlay");
    templates.Register("Prefabs/UI/Screens/ScreenMainGame", BuildMain, "ScreenMainGame");
    templates.Register("Prefabs/UI/Popups/PopupEndGame", BuildEndGame, "PopupEndGame");
    templates.Register("Prefabs/UI/Popups/PopupPowerup", BuildPowerup, "PopupPowerup");
    // Uses the same constant as the lookup in BuildChallenge, so the two paths cannot drift apart.
    templates.Register(PopupChallenge::RowTemplatePath, BuildChallengeRow, "ItemRewardChallenge");
    templates.Register("Prefabs/UI/Popups/PopupChallenge", BuildChallenge, "PopupChallenge");
    templates.Register("Prefabs/UI/Popups/PopupSettings", BuildSettings, "PopupSettings");
    ShopTemplates::Register(world);
}

}  // namespace Pemmel::GUI::GameScreenTemplates
