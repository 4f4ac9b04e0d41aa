/*
 * Builds the shop's templates in code: a reward view, the shop popup and the purchase overlay.
 * Each builder creates widgets under the given root, adds the component that drives them and
 * stores the widgets it works with in its fields. Parts that show only on demand are built
 * inactive. BuildShop describes each pack as a PanelLook and hands it to BuildPanel; the reward
 * views are created later, by ItemPanelScript::Init, from the template found here. Register makes
 * the builders known to the world.
 */
#include "app/Shop/ShopTemplates.h"

#include "app/Screens/TemplateKit.h"
#include "app/Shop/IAPCanvas.h"
#include "app/Shop/ItemPanelScript.h"
#include "app/Shop/ItemRewardView.h"
#include "app/Shop/PaymentSheet.h"
#include "app/Shop/PopupShop.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"

#include <cmath>
#include <string>

using Engine::GameObject;
using Engine::RectTransform;
using Engine::Transform;
using Engine::Vector2;
using Engine::Vector4;
namespace Factory = Engine::UiFactory;

namespace ShopTemplates {
namespace {

using namespace Pemmel::GUI::TemplateKit;

// The shop's labels shrink further than the other screens': its packs are small.
Engine::Text* Label(Transform& parent, const std::string& name, std::string text, float size, const Vector2& area,
                    const Vector4& color, bool bold = true) {
    // The full name is required: inside this namespace the function hides the kit's Label, so a
    // plain call would find only this one.
    return Pemmel::GUI::TemplateKit::Label(parent, name, std::move(text), size, area, color, bold, 24.f);
}

// The shop's buttons: a thinner edge and one line of caption that may shrink a long way.
constexpr ButtonLook ShopButton{
    .BottomEdge = 14.f, .FitCaption = true, .SmallestCaption = 20.f, .CaptionInset = {-24.f, -20.f}, .SingleLine = true};

Engine::Button* Chunky(Transform& parent, const std::string& name, std::string text, const Vector4& face, const Vector2& size,
                       float fontSize) {
    return ChunkyButton(parent, name, std::move(text), face, size, fontSize, ShopButton);
}

// ---------------------------------------------------------------------------- reward view

void BuildRewardView(GameObject& root) {
    RootRect(root).SetSizeDelta({150.f, 140.f});
    Transform& t = root.GetTransform();
    auto* view = root.AddComponent<ItemRewardView>();
    // The gold icon is what remains when a reward names no picture of its own.
    view->_icon = Place(Picture(t, "Icon", "icon_gold", {84.f, 84.f}, Gold), Top, {0.f, -48.f});
    Engine::Text* amount = Place(Label(t, "Amount", "0", 42.f, {150.f, 48.f}, White), Bottom, {0.f, 24.f});
    amount->WordWrap = false;
    amount->ShadowOffset = {0.f, -3.f};
    view->_txtAmount = amount;
    // The bonus ribbon crosses the top of the picture.
    Engine::UiImage* bonus = Place(Panel(t, "Bonus", Red, {104.f, 32.f}, 16.f), Top, {0.f, -10.f});
    Engine::Text* mark = Label(bonus->GetTransform(), "Text", "BONUS", 24.f, {98.f, 30.f}, White);
    mark->WordWrap = false;
    // The mark starts at 24, the floor that Label passes on, so it needs this lower floor to
    // shrink at all.
    mark->FontSizeMin = 14.f;
    view->_bonus = &bonus->GetGameObject();
    // Off until ItemRewardView::Setup is told that the slot carries a bonus.
    bonus->GetGameObject().SetActive(false);
}

// ---------------------------------------------------------------------------- shop

struct PanelLook {
    ProductKeyType Key;
    Vector2 Size;
    Vector2 Position;   // anchored at the card's top
    Vector4 Back;
    // Read only for wide panels; a narrow one gets a single slot whatever stands here.
    int Rewards;        // reward slots
    // One flag per slot, in order; a slot past the end has no bonus.
    std::vector<bool> Bonus;
    bool Wide;
};

ItemPanelScript* BuildPanel(Transform& card, const Engine::Template* rewardPfb, const PanelLook& look) {
    Engine::UiImage* back = Place(Panel(card, ProductKeyName(look.Key), look.Back, look.Size, 40.f), Top, look.Position);
    back->BottomEdge = 10.f;
    back->RaycastTarget = true;
    Transform& p = back->GetTransform();
    auto* panel = back->GetGameObject().AddComponent<ItemPanelScript>();
    panel->item = look.Key;
    panel->_rewardPfb = rewardPfb;
    const float w = look.Size.x, h = look.Size.y;
    Engine::Button* buy = nullptr;
    if (look.Wide) {
        // Positions are centres, so half the width is added to the left margin: with w = 940 the
        // label is 600 wide, its centre lies at 330 and its left edge at 30. The key's name stands
        // in until Present writes the title.
        panel->nameText = Place(Label(p, "Name", ProductKeyName(look.Key), 54.f, {w - 340.f, 64.f}, White), {0.f, 1.f},
                                {(w - 340.f) * 0.5f + 30.f, -46.f});
        panel->nameText->Alignment = Engine::TextAlignment::Left;
        for (int i = 0; i < look.Rewards; ++i) {
            RectTransform* slot = Factory::CreateRect(p, "Reward" + std::to_string(i), {150.f, 140.f});
            // The slots are 150 wide and touch: their centres fall at 99, 249, 399 and 549, and
            // the first one's left edge at 24.
            Place(slot, {0.f, 0.5f}, {24.f + 75.f + 150.f * static_cast<float>(i), -38.f});
            panel->_rootRewardViews.push_back({&slot->GetGameObject(), i < static_cast<int>(look.Bonus.size()) && look.Bonus[i]});
        }
        buy = Place(Chunky(p, ItemPanelScript::BuyButtonName(look.Key), "", Green, {300.f, 124.f}, 46.f), {1.f, 0.5f},
                    {-180.f, -24.f});
        panel->purchasedText = Place(Label(p, "Purchased", "Purchased!", 32.f, {300.f, 44.f}, Gold), {1.f, 0.5f}, {-180.f, 70.f});
    } else {
        panel->nameText = Place(Label(p, "Name", ProductKeyName(look.Key), 38.f, {w - 30.f, 52.f}, White), Top, {0.f, -34.f});
        RectTransform* slot = Factory::CreateRect(p, "Reward0", {150.f, 140.f});
        Place(slot, Middle, {0.f, 36.f});
        panel->_rootRewardViews.push_back({&slot->GetGameObject(), !look.Bonus.empty() && look.Bonus[0]});
        buy = Place(Chunky(p, ItemPanelScript::BuyButtonName(look.Key), "", Green, {w - 36.f, 96.f}, 40.f), Bottom, {0.f, 60.f});
        // The mark fills the strip above the button: the button reaches from 12 to 108 above the
        // panel's lower edge, the mark from 110 to 138.
        panel->purchasedText = Place(Label(p, "Purchased", "Purchased!", 26.f, {w - 30.f, 28.f}, Gold), Bottom, {0.f, 124.f});
    }
    (void)h;
    panel->purchasedText->GetGameObject().SetActive(false);
    panel->_buyButton = buy;
    // The button is built without a caption because its label is the price text that Present
    // fills.
    panel->priceText = ButtonLabel(*buy);
    if (look.Key == ProductKeyType::Watch_Ads_Golds) {
        Place(Picture(buy->GetTransform(), "Ad", "icon_ad", {84.f, 84.f}, Gold), {0.f, 0.5f}, {56.f, 4.f});
        // The price stands beside the advert's badge, not under it.
        if (auto* rect = panel->priceText ? panel->priceText->GetGameObject().GetComponent<RectTransform>() : nullptr) {
            // Moving the centre by 46 and cutting the width by 92 keeps the right edge in place
            // and shifts the left one by 92 units; the badge ends 98 units from the button's left
            // edge.
            rect->SetAnchoredPosition(rect->AnchoredPosition() + Vector2{46.f, 0.f});
            rect->SetSizeDelta(rect->SizeDelta() - Vector2{92.f, 0.f});
        }
    }
    buy->OnClick.AddListener(*panel, [ref = Engine::Ref<ItemPanelScript>(panel)] {
        if (ItemPanelScript* x = ref.Get()) x->BuyButton();
    });
    return panel;
}

void BuildShop(GameObject& root) {
    Backdrop(root);
    Transform& t = root.GetTransform();
    auto* popup = root.AddComponent<Pemmel::GUI::PopupShop>();
    Engine::UiImage* card = Card(t, "Card", {1000.f, 1840.f}, {0.f, 0.f});
    Transform& c = card->GetTransform();
    Place(Label(c, "Title", "Shop", 96.f, {600.f, 130.f}, Ink), Top, {0.f, -95.f});
    Engine::Button* close = Chunky(c, "Close", "", Coral, {128.f, 128.f}, 64.f);
    Place(Picture(close->GetTransform(), "Icon", "icon_close", {86.f, 86.f}, White), Middle, {0.f, 4.f});
    Place(close, TopRight, {-84.f, -84.f});
    close->OnClick.AddListener(*popup, [p = Engine::Ref<Pemmel::GUI::PopupShop>(popup)] {
        if (Pemmel::GUI::PopupShop* x = p.Get()) x->OnCloseBtnClick();
    });

    // Looked up when the shop is built, so the reward template has to be registered by then; with
    // a null pointer ItemPanelScript::Init would build no reward views.
    const Engine::Template* reward = root.World().Templates().Find(ItemRewardView::TemplatePath);
    // Rows are placed by their centres: the first 250-high panel, at -315, ends at -440 and the
    // second, at -585, starts at -460, which leaves a gap of 20.
    std::vector<PanelLook> looks{
        {ProductKeyType::Starter_Pack, {940.f, 250.f}, {0.f, -315.f}, Sky, 4, {false, true, true, true}, true},
        {ProductKeyType::Prime_Pack, {940.f, 250.f}, {0.f, -585.f}, Purple, 4, {false, true, true, true}, true},
    };
    const ProductKeyType coins[] = {ProductKeyType::Small_Coins_Pack, ProductKeyType::Mid_Coins_Pack,
                                    ProductKeyType::Large_Coins_Pack, ProductKeyType::Super_Coins_Pack,
                                    ProductKeyType::Luxury_Coins_Pack, ProductKeyType::Ultimate_Coins_Pack};
    for (int i = 0; i < 6; ++i) {
        // The columns lie at -315, 0 and 315: for i = 5 the remainder is 2, so x is 315. Panels
        // 300 wide keep 15 units between them.
        const float x = (static_cast<float>(i % 3) - 1.f) * 315.f;
        const float y = i < 3 ? -900.f : -1260.f;
        // Each coin pack but the first carries the bonus mark on its one slot.
        looks.push_back({coins[i], {300.f, 340.f}, {x, y}, Blue, 1, {i >= 1}, false});
    }
    looks.push_back({ProductKeyType::Watch_Ads_Golds, {940.f, 230.f}, {0.f, -1560.f}, Orange, 1, {false}, true});
    // PopupShop finds a panel by its key, so the order of this list does not matter to it.
    for (const PanelLook& look : looks) popup->_itemIAPs.emplace_back(BuildPanel(c, reward, look));

    // The note lies over the area of the store packs, whose panels are hidden whenever
    // InitProducts shows it; the free pack's panel is further down and stays uncovered.
    Engine::UiImage* note = Place(Panel(c, "StoreUnavailable", Navy, {900.f, 300.f}, 44.f), Top, {0.f, -600.f});
    Label(note->GetTransform(), "Text", "The store cannot be reached right now. Please try again later.", 50.f, {820.f, 240.f},
          White, false);
    note->GetGameObject().SetActive(false);
    popup->_storeUnavailable = &note->GetGameObject();

    Engine::Button* restore = Place(Chunky(c, "Restore", "Restore Purchases", Navy, {560.f, 120.f}, 48.f), Bottom, {0.f, 95.f});
    restore->OnClick.AddListener(*popup, [p = Engine::Ref<Pemmel::GUI::PopupShop>(popup)] {
        if (Pemmel::GUI::PopupShop* x = p.Get()) x->RestoreButton();
    });
}

// ---------------------------------------------------------------------------- purchase overlay

void BuildOverlay(GameObject& root) {
    RootRect(root).Stretch();
    Transform& t = root.GetTransform();
    auto* overlay = root.AddComponent<IAPCanvas>();

    // Loading: a dim layer that takes every press, a card with the spinner and the status.
    Engine::UiImage* loading = Factory::CreateImage(t, "Loading", {0.05f, 0.07f, 0.15f, 0.55f}, {10.f, 10.f});
    loading->GetGameObject().GetComponent<RectTransform>()->Stretch();
    loading->RaycastTarget = true;
    Engine::UiImage* loadingCard = Place(Panel(loading->GetTransform(), "Card", Navy, {760.f, 420.f}, 56.f), Middle, {0.f, 0.f});
    RectTransform* spinner = Factory::CreateRect(loadingCard->GetTransform(), "Spinner", {140.f, 140.f});
    Place(spinner, Top, {0.f, -120.f});
    for (int i = 0; i < 8; ++i) {
        // The step is a quarter of pi, an eighth of a turn: dot 2 stands at about (0, 55). The
        // opacity rises from 0.25 at dot 0 to 0.88 at dot 7.
        const float a = static_cast<float>(i) * 0.785398f;
        Engine::UiImage* dot = Panel(spinner->GetTransform(), "Dot" + std::to_string(i),
                                     {1.f, 0.85f, 0.3f, 0.25f + 0.09f * static_cast<float>(i)}, {30.f, 30.f}, 15.f);
        dot->GetGameObject().GetComponent<RectTransform>()->SetAnchoredPosition({55.f * std::cos(a), 55.f * std::sin(a)});
    }
    overlay->_spinner = &spinner->GetGameObject();
    overlay->_loadingText = Place(Label(loadingCard->GetTransform(), "Status", "", 56.f, {700.f, 120.f}, White), Bottom, {0.f, 110.f});
    overlay->_loadingPanel = &loading->GetGameObject();
    loading->GetGameObject().SetActive(false);

    // Message: a card that shows a line for a moment and lets presses through.
    Engine::UiImage* message = Place(Panel(t, "Message", Navy, {880.f, 220.f}, 50.f), Middle, {0.f, -520.f});
    overlay->_messageText = Label(message->GetTransform(), "Text", "", 52.f, {820.f, 180.f}, White);
    overlay->_messagePanel = &message->GetGameObject();
    message->GetGameObject().SetActive(false);

    // The store's payment sheet, over the loading panel.
    auto* sheet = root.AddComponent<PaymentSheet>();
    Engine::UiImage* sheetDim = Factory::CreateImage(t, "PaymentSheet", {0.02f, 0.03f, 0.08f, 0.5f}, {10.f, 10.f});
    sheetDim->GetGameObject().GetComponent<RectTransform>()->Stretch();
    sheetDim->RaycastTarget = true;
    Engine::UiImage* sheetCard = Panel(sheetDim->GetTransform(), "Sheet", White, {1080.f, 640.f}, 60.f);
    RectTransform* sheetRect = sheetCard->GetGameObject().GetComponent<RectTransform>();
    // Anchored along the whole lower edge: a width delta of 0 matches the parent's width in place
    // of the 1080 given above, and with its centre at 290 the 640-high sheet reaches 30 units
    // below that edge.
    sheetRect->SetAnchors({0.f, 0.f}, {1.f, 0.f});
    sheetRect->SetSizeDelta({0.f, 640.f});
    sheetRect->SetAnchoredPosition({0.f, 290.f});
    sheetCard->RaycastTarget = true;
    Transform& s = sheetCard->GetTransform();
    Place(Label(s, "Store", "Corvane Store", 40.f, {800.f, 60.f}, {0.45f, 0.47f, 0.55f, 1.f}, false), Top, {0.f, -60.f});
    sheet->_question = Place(Label(s, "Question", "", 60.f, {960.f, 200.f}, Ink), Top, {0.f, -200.f});
    // No listeners are added to these two buttons here: PaymentSheet::Bind attaches them when a
    // question is asked.
    sheet->_buy = Place(Chunky(s, "Buy", "Buy", Blue, {440.f, 140.f}, 60.f), Bottom, {240.f, 150.f});
    sheet->_cancel = Place(Chunky(s, "Cancel", "Cancel", {0.75f, 0.77f, 0.82f, 1.f}, {440.f, 140.f}, 60.f), Bottom, {-240.f, 150.f});
    sheet->_panel = &sheetDim->GetGameObject();
    sheetDim->GetGameObject().SetActive(false);
}

}  // namespace

void Register(Engine::World& world) {
    Engine::TemplateRegistry& templates = world.Templates();
    // The path is the component's own constant, so a lookup by TemplatePath, as in BuildShop,
    // finds this same entry.
    templates.Register(ItemRewardView::TemplatePath, BuildRewardView, "ItemRewardView");
    templates.Register("Prefabs/UI/Popups/PopupShop", BuildShop, "PopupShop");
    templates.Register(IAPCanvas::TemplatePath, BuildOverlay, "IAPCanvas");
}

}  // namespace ShopTemplates
