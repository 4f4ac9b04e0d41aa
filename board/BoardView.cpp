/*
 * Walks the live board and turns what it finds into one JSON object. Describe asks LevelManager
 * for its slots, tunnels, passengers, cars and helicopter, and looks up UI parts by object name in
 * the world. For board objects the path is object to AddDrawn to Box2: each corner of a mesh or
 * sprite is projected through the camera and widens a 2D box, which becomes a rectangle. UI parts
 * skip the projection and give their own screen rectangle. Nothing is kept between calls, so each
 * result holds only for the moment and the camera it was asked with.
 */
#include "board/BoardView.h"

#include "board/LevelManager.h"
#include "board/ParkingSlotController.h"
#include "board/TunnelController.h"
#include "engine/GameObject.h"
#include "engine/Render/Camera.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Ui/RectTransform.h"
#include "engine/Ui/Text.h"
#include "engine/World.h"
#include "vehicles/CarController.h"
#include "vehicles/CustomerController.h"
#include "vehicles/CustomerLineController.h"
#include "vehicles/HelicopterController.h"

#include <algorithm>
#include <limits>

using nlohmann::json;

namespace {

// Starts inside out, with the minimum at the largest float and the maximum at the lowest, so the
// first Add sets all four edges with no special case. Until then MinX > MaxX marks the box as
// empty, and Json gives [] instead of a huge negative size. Adding (100, 200) and (160, 240) gives
// [100, 200, 60, 40].
struct Box2 {
    float MinX = std::numeric_limits<float>::max(), MinY = std::numeric_limits<float>::max();
    float MaxX = -std::numeric_limits<float>::max(), MaxY = -std::numeric_limits<float>::max();
    void Add(float x, float y) {
        MinX = std::min(MinX, x);
        MinY = std::min(MinY, y);
        MaxX = std::max(MaxX, x);
        MaxY = std::max(MaxY, y);
    }
    bool Empty() const { return MinX > MaxX; }
    json Json() const { return Empty() ? json::array() : json::array({MinX, MinY, MaxX - MinX, MaxY - MinY}); }
};

// The screen box of every active mesh and sprite under `object`.
void AddDrawn(Box2& box, const Engine::GameObject& object, const Engine::Camera& camera) {
    // Stops the whole branch: children of an inactive object are inactive in the hierarchy too. A
    // disabled renderer further down skips only its own corners, and the children are still
    // visited.
    if (!object.ActiveInHierarchy()) return;
    if (const auto* mesh = object.GetComponent<Engine::MeshRenderer>(); mesh && mesh->Enabled()) {
        // Read from right to left: the corner is scaled by MeshScale, moved by MeshOffset, then
        // taken to the world. The offset is therefore not multiplied by MeshScale.
        const glm::mat4 m = glm::scale(glm::translate(object.GetTransform().LocalToWorldMatrix(), mesh->MeshOffset),
                                       mesh->MeshScale);
        // The low three bits of i pick the sign on x, y and z, so 0 to 7 visit every corner of a
        // unit cube centred on the origin; i = 5 gives (0.5, -0.5, 0.5). All eight are needed
        // because under a tilted camera any of them may be the outermost on screen.
        for (int i = 0; i < 8; ++i) {
            const Engine::Vector4 corner{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1.f};
            const Engine::Vector3 s = camera.WorldToScreenPoint(Engine::Vector3(m * corner));
            box.Add(s.x, s.y);
        }
    }
    if (const auto* sprite = object.GetComponent<Engine::SpriteRenderer>(); sprite && sprite->Enabled()) {
        const glm::mat4 m = object.GetTransform().LocalToWorldMatrix();
        // A sprite is flat, so two bits are enough: the corners lie at half its Size either way in
        // the object's local z = 0 plane.
        for (int i = 0; i < 4; ++i) {
            const Engine::Vector4 corner{(i & 1 ? 0.5f : -0.5f) * sprite->Size.x, (i & 2 ? 0.5f : -0.5f) * sprite->Size.y,
                                         0.f, 1.f};
            const Engine::Vector3 s = camera.WorldToScreenPoint(Engine::Vector3(m * corner));
            box.Add(s.x, s.y);
        }
    }
    // Children widen the same box, so an object built from several models yields one rectangle
    // round them all.
    for (const Engine::Transform* child : object.GetTransform().Children()) AddDrawn(box, child->GetGameObject(), camera);
}

// Gives [] when nothing under the object is drawn, which a reader must tell apart from a rectangle
// of four numbers.
json DrawnRect(const Engine::GameObject& object, const Engine::Camera& camera) {
    Box2 box;
    AddDrawn(box, object, camera);
    return box.Json();
}

// Accepts null, so a tunnel without a label can be passed straight in. A missing or hidden graphic
// gives [].
json UiRect(const Engine::Graphic* graphic) {
    const Engine::RectTransform* rect = graphic ? graphic->GetRectTransform() : nullptr;
    if (!rect || !graphic->GetGameObject().ActiveInHierarchy()) return json::array();
    const Engine::Rect r = rect->ScreenRect();
    return json::array({r.X, r.Y, r.Width, r.Height});
}

}  // namespace

namespace BoardView {

// The window size is written first, and without a LevelManager it is the only key in the answer.
// Callers must therefore test for the other keys before reading them.
json Describe(Engine::World& world, const Engine::Camera& camera) {
    json out;
    out["window"] = json::array({camera.PixelWidth, camera.PixelHeight});
    const LevelManager* levelManager = LevelManager::Instance();
    if (!levelManager) return out;

    // Null entries are skipped, so a position in this array can be lower than the slot's index in
    // LevelManager.
    out["slots"] = json::array();
    for (const ParkingSlotController* slot : levelManager->ParkingSlots()) {
        if (!slot) continue;
        // Found by child name: if that child is renamed or absent, "lockMarks" reads false.
        const Engine::Transform* marks = slot->GetTransform().Find("LockMarks");
        out["slots"].push_back({{"rect", DrawnRect(slot->GetGameObject(), camera)},
                                {"open", slot->IsUnlocked()},
                                {"lockMarks", marks && marks->GetGameObject().ActiveInHierarchy()}});
    }
    if (const ParkingSlotController* vip = levelManager->VipParkingSlot()) {
        // Where the slot lies whether or not it shows now: its marking's box.
        const bool shown = vip->GetGameObject().ActiveInHierarchy();
        // DrawnRect would give [] for a hidden slot, so the box comes from the collider's size
        // instead. The corners are laid out along the world's x and z axes at the slot's own
        // height, without its rotation or scale; a Size of 2 by 4 reaches 1 unit either way in x
        // and 2 in z. With no collider the rectangle is [].
        Box2 box;
        const Engine::Vector3 p = vip->GetTransform().Position();
        if (const auto* collider = vip->GetComponent<Engine::BoxCollider>())
            for (int i = 0; i < 4; ++i) {
                const Engine::Vector3 corner = p + Engine::Vector3{(i & 1 ? 0.5f : -0.5f) * collider->Size.x, 0.f,
                                                                   (i & 2 ? 0.5f : -0.5f) * collider->Size.z};
                const Engine::Vector3 s = camera.WorldToScreenPoint(corner);
                box.Add(s.x, s.y);
            }
        out["vip"] = {{"rect", box.Json()}, {"shown", shown}};
    }
    // A tunnel without a label is still listed, with an empty "count" and [] for "label".
    out["tunnels"] = json::array();
    for (const TunnelController* tunnel : levelManager->Tunnels()) {
        if (!tunnel) continue;
        const Engine::Text* label = tunnel->TunnelCarCountText();
        out["tunnels"].push_back({{"rect", DrawnRect(tunnel->GetGameObject(), camera)},
                                  {"count", label ? label->GetText() : ""},
                                  {"label", UiRect(label)}});
    }
    // The count beside the line: the label of the background that shows (inactive ones are not found).
    for (const Engine::Text* text : world.FindObjectsOfType<Engine::Text>())
        if (text->GetGameObject().Name() == "TxtTotalCustomer")
            out["passengerCount"] = {{"text", text->GetText()}, {"rect", UiRect(text)}};
    // Created before the line is looked up, so the key exists as an empty array when there is no
    // line. A passenger must be both visible and active to be listed.
    out["passengers"] = json::array();
    if (const CustomerLineController* line = levelManager->GetCustomerLineController())
        for (const CustomerController* c : line->Customers())
            if (c->IsVisible() && c->GetGameObject().ActiveInHierarchy())
                out["passengers"].push_back({{"rect", DrawnRect(c->GetGameObject(), camera)}});
    // The state is written as its name rather than its number, so the output stays readable.
    out["cars"] = json::array();
    for (const CarController* car : levelManager->Cars())
        if (car && car->GetGameObject().ActiveInHierarchy())
            out["cars"].push_back({{"rect", DrawnRect(car->GetGameObject(), camera)},
                                   {"state", CarController::CarStateName(car->Car_State())}});
    // Unlike the arrays above, this key is left out when there is no helicopter.
    if (const HelicopterController* helicopter = levelManager->GetHelicopterController())
        out["helicopter"] = {{"rect", DrawnRect(helicopter->GetGameObject(), camera)}};
    out["ui"] = json::object();
    // The play screen's power-up buttons and top bar (and the interim overlay's, while it is used),
    // the banner's band, and the power-up popup's and the shop's outermost buttons, when they show.
    for (const char* name : {"Sort", "Shuffle", "Helicopter", "Hint", "ButtonSort", "ButtonShuffle", "ButtonHelicopter",
                             "GoldCounter", "LevelBar", "Level", "Challenge", "Settings", "BannerBand", "Use", "WatchAd",
                             "Close", "Restore"}) {
        // The first object with this name that belongs to a canvas wins, and the break keeps later
        // namesakes from replacing it. A name that is not found adds no key, so absence means the
        // part does not show.
        for (const Engine::RectTransform* rect : world.FindObjectsOfType<Engine::RectTransform>()) {
            if (rect->GetGameObject().Name() != name || !rect->GetCanvas()) continue;
            const Engine::Rect r = rect->ScreenRect();
            out["ui"][name] = json::array({r.X, r.Y, r.Width, r.Height});
            break;
        }
    }
    return out;
}

}  // namespace BoardView
