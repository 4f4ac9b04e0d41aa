/*
 * Assembles UI widgets out of game objects and components and hands back the main component of
 * each. CreateRect is the common base: it makes the object under the parent's world, puts it on
 * the UI layer and gives it a RectTransform, to which images, labels and controls are then added.
 * Composite widgets build their background first, hang stretched children on it, and wire those
 * parts into the control by pointer. Sizes of inner parts are derived from the outer size or
 * style, so a widget keeps its proportions when it is resized at creation.
 */
#include "engine/Ui/UiFactory.h"

#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/World.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Slider.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/Toggle.h"
#include "engine/Ui/UiImage.h"

#include <algorithm>

namespace Engine::UiFactory {

namespace {

// The child follows its parent's size. Callers then set a negative size delta to inset it, so the
// delta here is a difference from the parent and not a size.
RectTransform& StretchedChild(Transform& parent, const std::string& name) {
    RectTransform* r = CreateRect(parent, name);
    r->Stretch();
    return *r;
}

}  // namespace

Canvas* CreateCanvas(World& world, const std::string& name, int sortingOrder) {
    GameObject* o = world.CreateGameObject(name);
    o->SetLayer(Layers::UI);
    Canvas* c = o->AddComponent<Canvas>();
    c->SortingOrder = sortingOrder;
    c->Rect();
    return c;
}

// Starts as an ordinary canvas and is switched to world space afterwards. The final PlaceInWorld
// call marks it not visible, so it is left out of drawing until UiSystem::Layout has found a place
// for it from the camera and target.
Canvas* CreateWorldCanvas(World& world, const std::string& name, GameObject& target, const Vector3& offset,
                          const Vector2& size, float worldUnitsPerCanvasUnit, float minPixelsPerUnit, int sortingOrder) {
    Canvas* c = CreateCanvas(world, name, sortingOrder);
    c->Space = Canvas::RenderSpace::World;
    c->WorldTarget = &target;
    c->WorldOffset = offset;
    c->ReferenceResolution = size;
    c->WorldUnitsPerCanvasUnit = worldUnitsPerCanvasUnit;
    c->MinPixelsPerCanvasUnit = minPixelsPerUnit;
    c->PlaceInWorld({0.f, 0.f}, 1.f, 0.f, false);
    return c;
}

RectTransform* CreateRect(Transform& parent, const std::string& name, const Vector2& size) {
    GameObject* o = parent.GetGameObject().World().CreateGameObject(name, &parent);
    o->SetLayer(Layers::UI);
    RectTransform* r = o->AddComponent<RectTransform>();
    r->SetSizeDelta(size);
    return r;
}

UiImage* CreateImage(Transform& parent, const std::string& name, const Vector4& color, const Vector2& size) {
    RectTransform* r = CreateRect(parent, name, size);
    UiImage* image = r->GetGameObject().AddComponent<UiImage>();
    image->Color = color;
    return image;
}

Text* CreateText(Transform& parent, const std::string& name, std::string text, float fontSize, const Vector2& size) {
    RectTransform* r = CreateRect(parent, name, size);
    Text* label = r->GetGameObject().AddComponent<Text>();
    label->FontSize = fontSize;
    label->SetText(std::move(text));
    return label;
}

Button* CreateButton(Transform& parent, const std::string& name, std::string label, const ButtonStyle& style) {
    UiImage* face = CreateImage(parent, name, style.Face, style.Size);
    face->CornerRadius = style.CornerRadius;
    face->BottomEdge = style.BottomEdge;
    GameObject& o = face->GetGameObject();
    Button* button = o.AddComponent<Button>();
    button->TargetGraphic = face;

    RectTransform& area = StretchedChild(o.GetTransform(), "Label");
    // Centred on the face, which sits on the bottom band, with a margin at the rounded ends.
    const float margin = std::max(style.CornerRadius * 0.6f, 16.f);
    // With the default style the margin is max(40 * 0.6, 16) = 24, so on a 520 x 150 face the
    // label is 520 - 48 = 472 wide and 150 - 14 = 136 high. Raising it by half the band, 7 units,
    // makes it span from the top of the band to the top of the face.
    area.SetSizeDelta({-2.f * margin, -style.BottomEdge});
    area.SetAnchoredPosition({0.f, 0.5f * style.BottomEdge});
    Text* text = area.GetGameObject().AddComponent<Text>();
    text->SetText(std::move(label));
    text->FontSize = style.FontSize;
    text->Bold = style.Bold;
    text->Color = style.LabelColor;
    text->AutoSize = true;
    text->FontSizeMax = style.FontSize;
    // Keeps the minimum from exceeding the maximum: a style of 56 may shrink to 24, while a style
    // of 20 stays at 20.
    text->FontSizeMin = std::min(style.FontSize, 24.f);
    text->ShadowOffset = {0.f, -3.f};
    return button;
}

Slider* CreateSlider(Transform& parent, const std::string& name, const Vector2& size, bool withHandle) {
    const float radius = 0.5f * size.y;
    UiImage* back = CreateImage(parent, name, {0.12f, 0.16f, 0.27f, 0.85f}, size);
    back->CornerRadius = radius;
    GameObject& o = back->GetGameObject();
    Slider* slider = o.AddComponent<Slider>();

    RectTransform& fillArea = StretchedChild(o.GetTransform(), "Fill Area");
    // The gap around the fill is 12% of the bar's height but at least 4 units. A bar 50 high gets
    // 6, and its fill corner radius becomes 25 - 6 = 19, which keeps the fill's rounded ends
    // concentric with the background's.
    const float inset = std::max(4.f, 0.12f * size.y);
    fillArea.SetSizeDelta({-2.f * inset, -2.f * inset});
    RectTransform& fill = StretchedChild(fillArea.GetTransform(), "Fill");
    UiImage* fillImage = fill.GetGameObject().AddComponent<UiImage>();
    fillImage->Color = {0.99f, 0.76f, 0.16f, 1.f};  // warm gold
    fillImage->CornerRadius = radius - inset;
    slider->FillRect = &fill;

    if (withHandle) {
        RectTransform& slide = StretchedChild(o.GetTransform(), "Handle Slide Area");
        // Narrowing the track by one bar height puts its ends half a height inside the bar. The
        // handle is 1.4 heights wide, so when centred on a track end it overhangs the bar by 0.2
        // heights.
        slide.SetSizeDelta({-size.y, 0.f});
        RectTransform* handle = CreateRect(slide.GetTransform(), "Handle", {size.y * 1.4f, size.y * 1.4f});
        handle->SetAnchors({0.f, 0.5f}, {0.f, 0.5f});
        UiImage* knob = handle->GetGameObject().AddComponent<UiImage>();
        // Half of the handle's 1.4 heights, which makes the square knob a circle.
        knob->CornerRadius = size.y * 0.7f;
        knob->BottomEdge = size.y * 0.12f;
        slider->HandleRect = handle;
        slider->TargetGraphic = knob;
    } else {
        slider->SetInteractable(false);
        // A display bar is not greyed: it only shows progress.
        slider->Colors.Disabled = slider->Colors.Normal;
        slider->Colors.DesaturateDisabled = false;
    }
    // Comes last because the fill, the handle and the colours have to be assigned before the
    // visuals can reflect them.
    slider->UpdateVisuals();
    return slider;
}

Toggle* CreateToggle(Transform& parent, const std::string& name, const Vector2& size) {
    UiImage* box = CreateImage(parent, name, {1.f, 1.f, 1.f, 1.f}, size);
    box->CornerRadius = 0.22f * std::min(size.x, size.y);
    box->BottomEdge = 0.08f * size.y;
    GameObject& o = box->GetGameObject();
    Toggle* toggle = o.AddComponent<Toggle>();
    toggle->TargetGraphic = box;
    UiImage* mark = CreateImage(o.GetTransform(), "Checkmark", {0.25f, 0.78f, 0.35f, 1.f}, size * 0.6f);
    mark->CornerRadius = 0.15f * std::min(size.x, size.y);
    // The mark lies over the middle of the box, so it must not take raycasts; the pointer then
    // hits the box, which carries the Toggle.
    mark->RaycastTarget = false;
    toggle->Checkmark = mark;
    toggle->SetIsOnWithoutNotify(false);
    // Hides the mark directly, so the first picture agrees with a toggle that starts off.
    mark->SetEnabled(false);
    return toggle;
}

}  // namespace Engine::UiFactory
