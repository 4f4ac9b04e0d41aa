/*
 * Builds a consent dialog on a canvas of its own and hands the player's choice to a callback one
 * time. Both pages are made up front; the second starts inactive, and the manage button swaps
 * them. The answering buttons share one Answer through a shared_ptr, so the first press wins and a
 * later one does nothing. The returned ConsentForm holds only a reference to the root, so the
 * dialog goes on working when the caller drops it.
 */
#include "monetization/ConsentForm.h"

#include "engine/GameObject.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/Toggle.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"

namespace Morrow::Admob {
namespace {

using Engine::Vector2;
using Engine::Vector4;

const Vector4 Ink{0.12f, 0.13f, 0.22f, 1.f};
const Vector4 Card{0.99f, 0.97f, 0.92f, 1.f};
const Vector4 Blue{0.16f, 0.50f, 0.92f, 1.f};
const Vector4 Grey{0.42f, 0.45f, 0.55f, 1.f};

// With AutoSize the text may shrink from size down to 26 to fit its area; std::min keeps the range
// valid for a size below 26. The label takes no presses itself.
Engine::Text* Label(Engine::Transform& parent, const std::string& name, const std::string& text, float size,
                    const Vector2& area, bool bold) {
    Engine::Text* t = Engine::UiFactory::CreateText(parent, name, text, size, area);
    t->Color = Ink;
    t->Bold = bold;
    t->AutoSize = true;
    t->FontSizeMax = size;
    t->FontSizeMin = std::min(size, 26.f);
    t->RaycastTarget = false;
    return t;
}

// The button hangs from the bottom centre of its page and y counts upwards. The first page uses
// 500, 320 and 140: steps of 180 for buttons 150 high, which leaves gaps of 30.
Engine::Button* Choice(Engine::Transform& parent, const std::string& name, const std::string& label, const Vector4& face,
                       float y) {
    Engine::UiFactory::ButtonStyle style;
    style.Size = {760.f, 150.f};
    style.Face = face;
    style.FontSize = 58.f;
    return Engine::Place(Engine::UiFactory::CreateButton(parent, name, label, style), {0.5f, 0.f}, {0.f, y});
}

// The answer is given once, whichever button gives it; the form is gone before the answer runs.
struct Answer {
    std::function<void(bool)> Call;
    Engine::Ref<Engine::GameObject> Root;
    // Call is moved out and cleared before it runs, so a second press, or a Give from inside the
    // answer itself, finds nothing to call. With an empty callback the form just closes.
    void Give(bool personalised) {
        if (Engine::GameObject* root = Root.Get()) root->World().Destroy(root);
        Root.Reset();
        auto call = std::move(Call);
        Call = nullptr;
        if (call) call(personalised);
    }
};

}  // namespace

ConsentForm ConsentForm::Show(Engine::World& world, std::function<void(bool personalised)> onAnswer) {
    ConsentForm form;
    Engine::Canvas* canvas = Engine::UiFactory::CreateCanvas(world, "ConsentForm", SortingOrder);
    canvas->IgnoreScreenInset = true;
    Engine::GameObject& root = canvas->GetGameObject();
    // The form has to outlive a scene change, such as the end of loading; otherwise it would
    // vanish with the old scene and onAnswer would never run.
    world.DontDestroyOnLoad(&root);
    Engine::Transform& t = root.GetTransform();
    auto answer = std::make_shared<Answer>();
    answer->Call = std::move(onAnswer);
    answer->Root = &root;

    // The backdrop dims whatever is behind and takes every press.
    Engine::UiImage* backdrop = Engine::UiFactory::CreateImage(t, "Backdrop", {0.05f, 0.06f, 0.12f, 0.82f}, {10.f, 10.f});
    // Stretch makes the image cover the canvas, so the 10 by 10 size it was created with does not
    // matter.
    backdrop->GetGameObject().GetComponent<Engine::RectTransform>()->Stretch();
    backdrop->RaycastTarget = true;

    // The first page: what we ask, and the three answers.
    Engine::UiImage* card = Engine::Place(Engine::UiFactory::CreateImage(t, "Card", Card, {940.f, 1240.f}), {0.5f, 0.5f}, {0.f, 0.f});
    card->CornerRadius = 56.f;
    card->BottomEdge = 16.f;
    card->RaycastTarget = false;
    Engine::Transform& c = card->GetGameObject().GetTransform();
    Engine::Place(Label(c, "Title", "Corvane asks for your consent", 64.f, {820.f, 110.f}, true), {0.5f, 1.f}, {0.f, -110.f});
    Engine::Place(Label(c, "Body",
             "Corvane and its advertising partners use data from this device, such as an advertising id, to show "
             "adverts that suit you and to measure how they perform. You can change your choice at any time in the "
             "settings.",
             42.f, {820.f, 420.f}, false),
       {0.5f, 1.f}, {0.f, -400.f});
    Engine::Button* consent = Choice(c, "Consent", "Consent", Blue, 500.f);
    Engine::Button* refuse = Choice(c, "DoNotConsent", "Do not consent", Blue, 320.f);
    Engine::Button* manage = Choice(c, "ManageOptions", "Manage options", Grey, 140.f);

    // The second page: one switch and a confirmation, shown instead of the first.
    Engine::UiImage* options = Engine::Place(Engine::UiFactory::CreateImage(t, "Options", Card, {940.f, 1240.f}), {0.5f, 0.5f}, {0.f, 0.f});
    options->CornerRadius = 56.f;
    options->BottomEdge = 16.f;
    options->RaycastTarget = true;
    Engine::Transform& o = options->GetGameObject().GetTransform();
    Engine::Place(Label(o, "Title", "Manage options", 64.f, {820.f, 110.f}, true), {0.5f, 1.f}, {0.f, -110.f});
    Engine::Place(Label(o, "Body",
             "Adverts are shown either way. With personalised adverts on, our partners may use data from this device "
             "to choose them; off, they are chosen without it.",
             42.f, {820.f, 300.f}, false),
       {0.5f, 1.f}, {0.f, -340.f});
    Engine::Place(Label(o, "SwitchLabel", "Personalised adverts", 50.f, {560.f, 100.f}, true), {0.5f, 0.5f}, {-120.f, -40.f});
    Engine::Toggle* personalised = Engine::Place(Engine::UiFactory::CreateToggle(o, "PersonalisedAds", {130.f, 130.f}), {0.5f, 0.5f},
                                      {300.f, -40.f});
    personalised->SetIsOnWithoutNotify(false);  // nothing is allowed until the player says so
    Engine::Button* confirm = Choice(o, "ConfirmChoices", "Confirm choices", Blue, 160.f);
    // Both pages have the same size and place, so only one may be active at a time; the form opens
    // on the first.
    options->GetGameObject().SetActive(false);

    // Each listener owns a share of the Answer, which therefore lives as long as the listeners do
    // and needs no owner in ConsentForm.
    consent->OnClick.AddListener([answer] { answer->Give(true); });
    refuse->OnClick.AddListener([answer] { answer->Give(false); });
    const Engine::Ref<Engine::GameObject> first(&card->GetGameObject()), second(&options->GetGameObject());
    manage->OnClick.AddListener([first, second] {
        if (Engine::GameObject* f = first.Get()) f->SetActive(false);
        if (Engine::GameObject* s = second.Get()) s->SetActive(true);
    });
    const Engine::Ref<Engine::Toggle> toggle(personalised);
    // The switch is read at the moment of the press, not when the listener is added. If the toggle
    // no longer exists the answer is false, so a missing switch never counts as consent.
    confirm->OnClick.AddListener([answer, toggle] { answer->Give(toggle && toggle->IsOn()); });

    form._root = &root;
    return form;
}

// Closing from outside gives no answer: onAnswer is not called, and the caller must treat the
// question as still open. Once the root is gone, another call does nothing.
void ConsentForm::Close() {
    if (Engine::GameObject* root = _root.Get()) root->World().Destroy(root);
    _root.Reset();
}

}  // namespace Morrow::Admob
