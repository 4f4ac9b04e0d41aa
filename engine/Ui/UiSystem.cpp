/*
 * Turns the canvases of a world into an ordered list of graphics, which is then drawn from bottom
 * to top or hit-tested from top to bottom. Render, RaycastAll and GraphicsInDrawOrder share one
 * path: Layout brings rectangles up to date, LayersInDrawOrder sorts the canvases, and Collect
 * walks each layer's tree into items. Layout has to come first, because the walk reads rectangles
 * without refreshing them and the sort uses the visibility and depth that Layout gives world
 * canvases. Apart from the screen size no state is kept between calls; items are rebuilt each
 * time.
 */
#include "engine/Ui/UiSystem.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/Render/Camera.h"
#include "engine/Ui/AspectFitter.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/CanvasGroup.h"
#include "engine/Ui/Graphic.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Selectable.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// A root world canvas that Layout could not place orders no layer, so it is neither drawn nor hit.
// Nested canvases without OverrideSorting belong to the layer around them.
bool OrdersOwnLayer(Canvas& c) {
    if (c.IsWorldSpace() && c.IsRootCanvas() && !c.WorldVisible()) return false;
    return c.IsRootCanvas() || c.OverrideSorting;
}

// A world canvas stands where the camera sees its target, facing the camera.
void PlaceWorldCanvas(Canvas& c, const Camera* camera) {
    // A null Get() with a non-null Raw() means the target existed and was destroyed, as opposed to
    // never having been set, which only hides the canvas.
    GameObject* target = c.WorldTarget.Get();
    if (!target && c.WorldTarget.Raw()) {
        // Its thing is gone: so is the label.
        c.GetGameObject().World().Destroy(&c.GetGameObject());
        // Layout still reads WorldVisible() on this canvas after the call returns, so it has to be
        // hidden here as well as destroyed.
        c.PlaceInWorld({0.f, 0.f}, 1.f, 0.f, false);
        return;
    }
    if (!camera || !target || !target->ActiveInHierarchy()) {
        c.PlaceInWorld({0.f, 0.f}, 1.f, 0.f, false);
        return;
    }
    const Vector3 screen = camera->WorldToScreenPoint(target->GetTransform().Position() + c.WorldOffset);
    // Targets behind the camera or nearer than the near plane are hidden before their depth is
    // used as a divisor below.
    if (screen.z <= camera->NearClip) {
        c.PlaceInWorld({0.f, 0.f}, 1.f, screen.z, false);
        return;
    }
    const float tanHalf = std::tan(glm::radians(camera->FieldOfView) * 0.5f);
    // The view is 2 * depth * tan(fov / 2) world units high at the target. For a 60 degree view,
    // 1920 pixels and depth 10 that is about 11.55 units, or 166 pixels per unit; at 0.01 world
    // units per canvas unit the scale is 1.66, which a minimum of 2 would raise to 2. The 1e-4
    // floor prevents division by zero at a zero field of view.
    const float pixelsPerWorldUnit = camera->PixelHeight / (2.f * screen.z * std::max(tanHalf, 1e-4f));
    const float scale = std::max(pixelsPerWorldUnit * c.WorldUnitsPerCanvasUnit, c.MinPixelsPerCanvasUnit);
    c.PlaceInWorld({screen.x, screen.y}, scale, screen.z, true);
}

}  // namespace

// Active screen canvases get the size at once. The stored copy lets Layout pass it on to canvases
// created or enabled later.
void UiSystem::SetScreenSize(float width, float height) {
    _screen = {width, height};
    _hasScreen = true;
    for (Canvas* c : _world->FindObjectsOfType<Canvas>())
        if (c->IsActiveAndEnabled() && c->IsRootCanvas() && !c->IsWorldSpace()) c->SetScreenSize(width, height);
}

std::vector<Canvas*> UiSystem::LayersInDrawOrder() const {
    std::vector<Canvas*> layers;
    for (Canvas* c : _world->FindObjectsOfType<Canvas>())
        if (c->IsActiveAndEnabled() && OrdersOwnLayer(*c)) layers.push_back(c);
    std::stable_sort(layers.begin(), layers.end(), [](const Canvas* a, const Canvas* b) {
        // Labels on the board lie under every screen, popup and overlay, whatever their orders.
        if (a->IsWorldSpace() != b->IsWorldSpace()) return a->IsWorldSpace();
        if (a->SortingOrder != b->SortingOrder) return a->SortingOrder < b->SortingOrder;
        // Farther labels come first, so nearer ones are drawn over them: depth 12 is drawn before
        // depth 8.
        if (a->IsWorldSpace() && a->WorldDepth() != b->WorldDepth()) return a->WorldDepth() > b->WorldDepth();
        return a->InstanceId() < b->InstanceId();
    });
    return layers;
}

void UiSystem::Layout() {
    const Camera* camera = nullptr;
    bool cameraLooked = false;
    for (Canvas* c : _world->FindObjectsOfType<Canvas>()) {
        if (!c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
        if (c->IsWorldSpace()) {
            // The lookup is tracked by a flag and not by the pointer, because a null camera is a
            // valid result; it hides the world canvases. Scenes without world canvases skip the
            // lookup.
            if (!cameraLooked) {
                camera = Camera::Main();
                cameraLooked = true;
            }
            PlaceWorldCanvas(*c, camera);
            if (!c->WorldVisible()) continue;
            LayoutTree(c->GetGameObject());
            continue;
        }
        if (_hasScreen && c->ScreenSize() != _screen) c->SetScreenSize(_screen.x, _screen.y);
        c->ApplyScreen();
        LayoutTree(c->GetGameObject());
    }
}

// Inactive objects are skipped with everything below them and keep their old rectangles; Walk
// skips the same objects, so these are not used.
void UiSystem::LayoutTree(GameObject& object) {
    if (!object.ActiveInHierarchy()) return;
    for (AspectFitter* f : object.GetComponents<AspectFitter>()) f->Refit();
    if (RectTransform* r = object.GetComponent<RectTransform>()) r->Refresh();
    for (Transform* child : object.GetTransform().Children()) LayoutTree(child->GetGameObject());
}

// Each layer starts from a fresh WalkState, so groups and control scales above a nested overriding
// canvas do not carry into its items.
void UiSystem::Collect(Canvas& layer, std::vector<Item>& items, std::vector<Selectable*>& selectables) const {
    Walk(layer.GetGameObject(), layer, WalkState{}, items, selectables);
}

// The state is passed by value: changes made at an object reach its descendants but not its
// siblings. Graphics are appended before the children are visited, which puts parents beneath
// their children.
void UiSystem::Walk(GameObject& object, const Canvas& layer, WalkState state, std::vector<Item>& items,
                    std::vector<Selectable*>& selectables) const {
    if (!object.ActiveInHierarchy()) return;
    // The layer's own object is exempt, since its canvas may itself override sorting and would end
    // the walk at once.
    if (&object != &layer.GetGameObject())
        if (Canvas* c = object.GetComponent<Canvas>(); c && c->IsActiveAndEnabled() && c->OverrideSorting)
            return;  // drawn as a layer of its own

    bool groupReset = false;
    for (const CanvasGroup* g : object.GetComponents<CanvasGroup>()) {
        if (!g->Enabled()) continue;
        // Only the first ignoring group on an object resets the inherited state, so several groups
        // on one object still combine. Two ignoring groups of 0.8 and 0.5 give 0.4; resetting
        // twice would give 0.5.
        if (g->IgnoreParentGroups && !groupReset) {
            state.Alpha = 1.f;
            state.Blocks = true;
            groupReset = true;
        }
        state.Alpha *= g->Alpha;
        state.Blocks = state.Blocks && g->BlocksRaycasts;
    }

    const RectTransform* rect = object.GetComponent<RectTransform>();
    const Transform& t = object.GetTransform();
    for (Selectable* s : object.GetComponents<Selectable>()) {
        if (!s->IsActiveAndEnabled()) continue;
        selectables.push_back(s);
        const float k = s->VisualScale();
        if (k != 1.f && rect) {
            const Vector3 p = t.Position();
            const Vector2 pivot{p.x, p.y};
            // Parent's visual after this control's own scale about its pivot.
            state.Visual.O = state.Visual.K * pivot * (1.f - k) + state.Visual.O;
            // K is updated after O because O needs the parent's K. With K = 1, O = 0, a pivot at
            // 100 and k = 0.9, O becomes 10 and K 0.9: the pivot stays at 100 while a point at 200
            // moves to 190.
            state.Visual.K *= k;
        }
    }
    if (rect) {
        const Rect hit = rect->ScreenRectNoRefresh();
        const Vector3 lossy = t.LossyScale();
        const Affine& v = state.Visual;
        const Rect draw{hit.X * v.K + v.O.x, hit.Y * v.K + v.O.y, hit.Width * v.K, hit.Height * v.K};
        // Absolute values keep the density positive for mirrored objects, whose scale is negative.
        const Vector2 ppu{std::abs(lossy.x) * v.K, std::abs(lossy.y) * v.K};
        for (Graphic* g : object.GetComponents<Graphic>())
            if (g->IsActiveAndEnabled()) items.push_back(Item{g, hit, draw, ppu, state.Alpha, state.Blocks});
    }
    for (Transform* child : t.Children()) Walk(child->GetGameObject(), layer, state, items, selectables);
}

void UiSystem::Render(DrawList2D& out) {
    Layout();
    std::vector<Item> items;
    std::vector<Selectable*> selectables;
    for (Canvas* layer : LayersInDrawOrder()) {
        items.clear();
        selectables.clear();
        Collect(*layer, items, selectables);
        // A nested layer has no scale of its own here; it takes the factor of its root canvas.
        const Canvas* root = layer->Rect().GetCanvas();
        const float canvasScale = root ? root->ScaleFactor() : 1.f;
        // Tints follow this frame's states; a graphic no control targets is untinted.
        for (const Item& it : items) it.Target->SetStateTint({1.f, 1.f, 1.f, 1.f}, false);
        // Must follow the reset above, which would otherwise wipe the tints that the controls have
        // just applied.
        for (Selectable* s : selectables) s->ApplyTint();
        for (const Item& it : items) {
            // Only drawing skips transparent items. RaycastAll does not look at alpha, so a group
            // faded to 0 still takes hits unless its BlocksRaycasts is off.
            if (it.Alpha <= 0.f) continue;
            UiDrawContext context;
            context.ScreenRect = it.Draw;
            context.CanvasScale = canvasScale;
            context.PixelsPerUnit = it.PixelsPerUnit;
            context.Alpha = it.Alpha;
            it.Target->Populate(context, out);
        }
    }
}

std::vector<UiRaycastHit> UiSystem::RaycastAll(const Vector2& screenPoint) {
    Layout();
    std::vector<UiRaycastHit> hits;
    std::vector<Item> items;
    std::vector<Selectable*> selectables;
    const std::vector<Canvas*> layers = LayersInDrawOrder();
    // Both the layers and the items within each are walked backwards, so the first hit is the
    // graphic drawn last.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        items.clear();
        selectables.clear();
        Collect(**layer, items, selectables);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (!it->Target->RaycastTarget || !it->Blocks) continue;
            if (it->Hit.Width <= 0.f || it->Hit.Height <= 0.f || !it->Hit.Contains(screenPoint)) continue;
            hits.push_back(UiRaycastHit{it->Target, *layer, it->Hit});
        }
    }
    return hits;
}

// Includes graphics with zero alpha, which Render passes over.
std::vector<Graphic*> UiSystem::GraphicsInDrawOrder() {
    Layout();
    std::vector<Graphic*> out;
    std::vector<Item> items;
    std::vector<Selectable*> selectables;
    for (Canvas* layer : LayersInDrawOrder()) {
        items.clear();
        selectables.clear();
        Collect(*layer, items, selectables);
        for (const Item& item : items) out.push_back(item.Target);
    }
    return out;
}

// Gathers the full hit list and keeps its first entry, so it costs as much as RaycastAll; the
// result is empty when nothing is hit.
std::optional<UiRaycastHit> UiSystem::Raycast(const Vector2& screenPoint) {
    std::vector<UiRaycastHit> hits = RaycastAll(screenPoint);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

}  // namespace Engine
