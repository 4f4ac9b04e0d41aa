/*
 * Wraps the engine's UI factory: each maker has the factory create an element under the given
 * parent, then sets what the screens want changed, such as layer, anchors, corners, caption sizing
 * and whether it takes presses. Makers return the new component, so a caller can keep adjusting
 * it. Nothing is kept here between calls. Card is built from Panel and Backdrop starts from
 * RootRect, so a change to either helper reaches the popups too.
 */
#include "app/Screens/TemplateKit.h"

#include <algorithm>

#include "engine/Layers.h"
#include "engine/Render/DrawList2D.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"

namespace Pemmel::GUI::TemplateKit {

using Engine::GameObject;
using Engine::RectTransform;
using Engine::Transform;
namespace Factory = Engine::UiFactory;

RectTransform& RootRect(GameObject& root) {
    root.SetLayer(Engine::Layers::UI);
    // An existing rectangle is kept as it is, so a second call adds nothing.
    RectTransform* rect = root.GetComponent<RectTransform>();
    return rect ? *rect : *root.AddComponent<RectTransform>();
}

RectTransform* Group(Transform& parent, const std::string& name, const Vector2& size, const Vector2& anchor,
                     const Vector2& position) {
    RectTransform* rect = Factory::CreateRect(parent, name, size);
    rect->GetGameObject().SetLayer(Engine::Layers::UI);
    // Both anchors sit on the same point, so the size stays fixed when the parent is resized.
    rect->SetAnchors(anchor, anchor);
    rect->SetAnchoredPosition(position);
    return rect;
}

Engine::UiImage* Panel(Transform& parent, const std::string& name, const Vector4& color, const Vector2& size,
                       float radius) {
    Engine::UiImage* image = Factory::CreateImage(parent, name, color, size);
    image->CornerRadius = radius;
    image->RaycastTarget = false;
    return image;
}

Engine::UiImage* Picture(Transform& parent, const std::string& name, const std::string& sprite, const Vector2& size,
                         const Vector4& fallback) {
    // Looked up once, at creation: a picture registered later would still be drawn with the
    // fallback tint and rounded corners. A missing 200 x 120 picture gets corners of 0.25 * 120 =
    // 30.
    const bool present = Engine::ImageRegistry::Shared().Has(sprite);
    Engine::UiImage* image = Factory::CreateImage(parent, name, present ? White : fallback, size);
    image->Sprite = sprite;
    image->PreserveAspect = true;
    if (!present) image->CornerRadius = 0.25f * std::min(size.x, size.y);
    image->RaycastTarget = false;
    return image;
}

Engine::Text* Label(Transform& parent, const std::string& name, std::string text, float size, const Vector2& area,
                    const Vector4& color, bool bold, float smallestSize) {
    Engine::Text* label = Factory::CreateText(parent, name, std::move(text), size, area);
    label->Color = color;
    label->Bold = bold;
    label->AutoSize = true;
    label->FontSizeMax = size;
    // Keeps the minimum from exceeding the maximum: a label of size 24 with the default smallest
    // size of 28 gets 24 for both and does not shrink.
    label->FontSizeMin = std::min(size, smallestSize);
    return label;
}

Engine::Button* ChunkyButton(Transform& parent, const std::string& name, std::string text, const Vector4& face,
                             const Vector2& size, float fontSize, const ButtonLook& look) {
    Factory::ButtonStyle style;
    style.Size = size;
    style.Face = face;
    style.FontSize = fontSize;
    style.CornerRadius = 0.3f * size.y;
    style.BottomEdge = look.BottomEdge;
    Engine::Button* button = Factory::CreateButton(parent, name, std::move(text), style);
    if (!look.FitCaption) return button;
    if (Transform* label = button->GetTransform().Find("Label")) {
        if (auto* caption = label->GetGameObject().GetComponent<Engine::Text>()) {
            caption->AutoSize = true;
            caption->FontSizeMax = fontSize;
            caption->FontSizeMin = look.SmallestCaption;
            if (look.SingleLine) caption->WordWrap = false;
            RectTransform* area = label->GetGameObject().GetComponent<RectTransform>();
            // Stretched first, so that the inset counts against the button's face: the default
            // inset leaves a caption area of 360 x 136 on a 400 x 160 button.
            area->Stretch();
            area->SetSizeDelta(look.CaptionInset);
        }
    }
    return button;
}

Engine::Text* ButtonLabel(Engine::Button& button) {
    // Null when the child is absent or carries no text, so callers must check.
    Transform* label = button.GetTransform().Find("Label");
    return label ? label->GetGameObject().GetComponent<Engine::Text>() : nullptr;
}

Engine::UiImage* Backdrop(GameObject& root) {
    RootRect(root).Stretch();
    auto* dim = root.AddComponent<Engine::UiImage>();
    dim->Color = {0.05f, 0.07f, 0.15f, 0.62f};
    return dim;
}

Engine::UiImage* Card(Transform& parent, const std::string& name, const Vector2& size, const Vector2& position) {
    Engine::UiImage* card = Place(Panel(parent, name, Cream, size, 64.f), Middle, position);
    card->BottomEdge = 18.f;
    card->RaycastTarget = true;  // a press on the card stays on the popup
    return card;
}

}  // namespace Pemmel::GUI::TemplateKit
