/*
 * Builds the board scene from a JSON layout file: camera, lot edges with their routes, parking
 * slots, passenger line, helicopter and the level manager that ties them together. Loading first
 * registers, in a fixed order, the file's contents as templates (cars, passenger, tunnel,
 * backgrounds) and as a scene builder, then loads that scene. The file is read completely into one
 * shared, read-only layout before anything is registered, so a bad field stops the work with its
 * name in the message and leaves the world as it was. The template and scene builders run later
 * and hold the layout through shared pointers. Builders create the parts first and hand pointers
 * to them to the controllers at the end.
 */
#include "board/MainGameScene.h"

#include "board/BoardFraming.h"
#include "board/EnvController.h"
#include "board/GameAccess.h"
#include "board/GameConfig.h"
#include "board/LevelBounding.h"
#include "board/LevelManager.h"
#include "board/ParkingSlotController.h"
#include "board/TunnelController.h"
#include "board/TutorialHand.h"
#include "engine/GameObject.h"
#include "engine/JsonFile.h"
#include "engine/Layers.h"
#include "engine/Material.h"
#include "engine/Physics.h"
#include "engine/Render/Camera.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "vehicles/CarColorSymbol.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Ui/Button.h"
#include "engine/Ui/Canvas.h"
#include "engine/Ui/Text.h"
#include "engine/Ui/UiFactory.h"
#include "engine/Ui/UiImage.h"
#include "engine/World.h"
#include "vehicles/CarController.h"
#include "vehicles/CustomerController.h"
#include "vehicles/CustomerLineController.h"
#include "vehicles/HelicopterController.h"
#include "vehicles/PooledEffect.h"
#include "vehicles/UITouchHandler.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using Engine::GameObject;
using Engine::Vector3;
using nlohmann::json;

namespace {

// ------------------------------------------------------------------ the layout file

struct SlotLayout {
    // All three are world positions. BuildSlot places the two reaching points with PointAt, so
    // they are not offsets from Position even though their objects become children of the slot.
    Vector3 Position{0.f}, CarReachingPoint{0.f}, CustomerReachingPoint{0.f};
};
// One way along an edge of the lot: world positions in file order. The order of NextPoints is kept
// through to PathMoving, and the list may be empty.
struct RouteLayout {
    Vector3 StartPoint{0.f};
    std::vector<Vector3> NextPoints;
};
// One edge of the lot. Center becomes the object's world position and Size the size of its trigger
// box, so the box itself needs no centre offset.
struct BoundLayout {
    std::string Name;
    LevelBounding::BoundingType BoundType = LevelBounding::BoundingType::Top;
    Vector3 Center{0.f}, Size{1.f};
    std::vector<RouteLayout> Routes;
};
// Tunnel measures. The values here are replaced one by one in ReadLayout, which requires every
// field in the file, so changing a default here does not change a loaded scene.
struct TunnelLayout {
    Vector3 Size{2.4f, 1.9f, 2.4f};
    float MouthGap = 0.15f;
    float ShakeDuration = 0.5f, ShakeStrength = 0.1f, ShakeRandomness = 90.f;
    int ShakeVibrato = 10;
    float CountLabelHeight = 2.5f;
};
// Helicopter measures. RestScale and ModelScale end up on nested objects and multiply each other:
// with 2 and 1, a body 1.7 long is drawn 3.4 long.
struct HelicopterLayout {
    Vector3 StartPoint{0.f}, StartRotation{0.f};
    float RestScale = 2.f, Speed = 24.f, FlyHeight = 6.f, HoverAmplitude = 0.25f, HoverFrequency = 2.f;
    Vector3 CarStickOffset{0.f, -2.f, 0.f};
    int CanvasSortingOrder = -10;
    Engine::Vector2 ButtonSize{200.f, 110.f}, ButtonOffset{0.f, -150.f};
    Engine::Vector2 RestExtent{1.5f, 1.2f};  // half width and half height of the resting helicopter, world units
    float ModelScale = 1.f;                  // the models' size at scale 1
};
// Path serves as the template's key, and its last segment as the template's name. The colours are
// four numbers each and end up in unlit materials.
struct BackgroundLayout {
    std::string Path;
    Engine::Vector4 Ground{1.f}, Lot{1.f}, Lines{1.f};
};

// The whole file after checking. Builders receive it as const and rely on what ReadLayout has
// verified, such as a waypoint index that is in range, so a new field with a limit needs its check
// there and not in the builder.
struct Layout {
    Vector3 CameraPosition{0.f}, CameraRotation{0.f};
    BoardFraming::Bands Framing;
    float FieldOfView = 45.f, PixelWidth = 540.f, PixelHeight = 960.f;
    // Both are flat measures on the ground: x is world x, and y holds world z. LotCenter.y must
    // therefore go into the z place of a Vector3, as BuildBackground and BuildScene do.
    Engine::Vector2 LotCenter{0.f}, LotSize{10.f};
    float CarSpeed = 25.f, RollBackSpeed = 0.f, SensorInset = 0.1f, ShakeDuration = 0.2f, ShakeIntensity = 5.f;
    int ShakeVibrato = 3;
    std::map<std::string, std::shared_ptr<const Engine::Material>> Materials;
    std::vector<BoundLayout> Bounds;
    std::vector<SlotLayout> Slots;
    Vector3 SlotSize{2.f, 0.05f, 4.5f};
    SlotLayout Vip;
    Vector3 ExitPoint{0.f};
    Vector3 FirstPos{0.f};
    float Spacing = 1.f;
    std::vector<Vector3> Waypoints;
    // Index into Waypoints, checked against its size while reading. BuildScene uses it unchecked,
    // both as an index and as the inclusive end of a loop.
    int VisiblePointIndex = 0;
    Vector3 CountLabelPosition{0.f};
    Engine::Vector2 SpriteSize{0.75f, 1.1f};
    float SpriteHeight = 0.5f;
    std::string DefaultSprite;
    std::vector<BackgroundLayout> Backgrounds;
    TunnelLayout Tunnel;
    HelicopterLayout Helicopter;

    // Gives null for a name the file does not list, so a missing material is not a reading error.
    // The renderer then simply has no shared material set here.
    std::shared_ptr<const Engine::Material> MaterialOf(const std::string& name) const {
        const auto it = Materials.find(name);
        return it == Materials.end() ? nullptr : it->second;
    }
};

constexpr double kMaxSpeed = 200.0;   // world units a second
constexpr double kMaxSeconds = 10.0;  // of an effect
// Tighter than the 256 entries that Reader::List accepts by default, so the slot list is checked
// twice: by List, then against this number.
constexpr std::size_t kMaxSlots = 32;

// Reading with the field in every complaint: "ParkingSlots[2].CarReachingPoint: expected [x, y, z]".
class Reader {
public:
    // The result refers into the given object and is not a copy, so the JSON root has to outlive
    // all use of it. ReadLayout meets this by copying values out before it returns.
    static const json& At(const json& object, const std::string& field, const std::string& name) {
        if (!object.is_object()) throw std::runtime_error(field + ": expected an object");
        const auto it = object.find(name);
        if (it == object.end()) throw std::runtime_error(Join(field, name) + ": missing");
        return *it;
    }
    // An empty field stands for the root of the file: "" and "Camera" give "Camera", while
    // "Camera" and "Position" give "Camera.Position".
    static std::string Join(const std::string& field, const std::string& name) {
        return field.empty() ? name : field + "." + name;
    }
    // Every number of the scene: world units, pixels, seconds, degrees. Far beyond them a value
    // only comes from a damaged file, and would stall or break the board (a car that never stops).
    static constexpr double kLargest = 10'000.0;
    // Unless the caller narrows the range, a number must lie within -10000 to 10000. Fields that
    // need a sign or a tighter limit pass their own range or are checked after reading.
    static float Number(const json& value, const std::string& field, double lo = -kLargest, double hi = kLargest) {
        return Engine::RequireNumber(value, field, lo, hi);
    }
    // The range is checked first, so the cast to int cannot overflow for the limits used here. A
    // value of 3.0 passes and becomes 3; 2.5 is refused rather than rounded.
    static int Whole(const json& value, const std::string& field, double lo, double hi) {
        const float v = Number(value, field, lo, hi);
        if (v != std::trunc(v)) throw std::runtime_error(field + ": expected a whole number");
        return static_cast<int>(v);
    }
    static std::string Text(const json& value, const std::string& field) {
        if (!value.is_string()) throw std::runtime_error(field + ": expected text");
        return value.get<std::string>();
    }
    // The count must match exactly, so a list of two is refused where three are expected, and so
    // is a list of four. An element that is not an acceptable number is reported under the name of
    // the whole list, without its index.
    template <int N>
    static std::array<float, N> Numbers(const json& value, const std::string& field) {
        if (!value.is_array() || value.size() != N)
            throw std::runtime_error(field + ": expected " + std::to_string(N) + " numbers");
        std::array<float, N> out{};
        for (int i = 0; i < N; ++i) out[static_cast<std::size_t>(i)] = Number(value[static_cast<std::size_t>(i)], field);
        return out;
    }
    static Vector3 Vec3(const json& value, const std::string& field) {
        const auto v = Numbers<3>(value, field);
        return {v[0], v[1], v[2]};
    }
    static Engine::Vector2 Vec2(const json& value, const std::string& field) {
        const auto v = Numbers<2>(value, field);
        return {v[0], v[1]};
    }
    // Four numbers are required, so the fourth component cannot be left out for an opaque colour.
    static Engine::Vector4 Color(const json& value, const std::string& field) {
        const auto v = Numbers<4>(value, field);
        return {v[0], v[1], v[2], v[3]};
    }
    // A scene lists a handful of each; thousands would only come from a damaged file.
    static const json& List(const json& value, const std::string& field, const std::size_t most = 256) {
        // The type is checked before the size because a JSON object also has a size and would
        // otherwise pass as a list.
        if (!value.is_array()) throw std::runtime_error(field + ": expected a list");
        if (value.size() > most)
            throw std::runtime_error(field + ": " + std::to_string(value.size()) + " entries, more than " +
                                     std::to_string(most));
        return value;
    }
};

// Used for the ordinary slots and the VIP slot alike. The field prefix differs, which makes a
// complaint read "ParkingSlots[2].Position: missing" or "VipParkingSlot.Position: missing".
SlotLayout ReadSlot(const json& j, const std::string& field) {
    SlotLayout s;
    s.Position = Reader::Vec3(Reader::At(j, field, "Position"), field + ".Position");
    s.CarReachingPoint = Reader::Vec3(Reader::At(j, field, "CarReachingPoint"), field + ".CarReachingPoint");
    s.CustomerReachingPoint =
        Reader::Vec3(Reader::At(j, field, "CustomerReachingPoint"), field + ".CustomerReachingPoint");
    return s;
}

// Filled while still mutable, then returned as a pointer to const: many renderers share the one
// material, and none can change it for the others through this pointer.
std::shared_ptr<const Engine::Material> MakeMaterial(const std::string& name, const Engine::Vector4& color) {
    auto material = std::make_shared<Engine::Material>();
    material->Name = name;
    material->Color = color;
    return material;
}

// Reads section by section and throws at the first bad field, so the caller gets a complete layout
// or none. Every field is fetched through Reader::At and is therefore required; extra fields are
// ignored. A few checks depend on earlier reads, so keep the order within a section.
std::shared_ptr<Layout> ReadLayout(const json& root) {
    auto l = std::make_shared<Layout>();
    const json& camera = Reader::At(root, "", "Camera");
    l->CameraPosition = Reader::Vec3(Reader::At(camera, "Camera", "Position"), "Camera.Position");
    l->CameraRotation = Reader::Vec3(Reader::At(camera, "Camera", "Rotation"), "Camera.Rotation");
    // A perspective view needs an angle strictly between 0 and 180 degrees; at 180 the tangent of
    // the half angle has no finite value.
    l->FieldOfView = Reader::Number(Reader::At(camera, "Camera", "FieldOfView"), "Camera.FieldOfView", 1, 179);
    // The lower limit of 1 on width and height keeps both above zero, so a ratio of the two is
    // defined.
    l->PixelWidth = Reader::Number(Reader::At(camera, "Camera", "PixelWidth"), "Camera.PixelWidth", 1, Reader::kLargest);
    l->PixelHeight =
        Reader::Number(Reader::At(camera, "Camera", "PixelHeight"), "Camera.PixelHeight", 1, Reader::kLargest);
    const json& framing = Reader::At(root, "", "Framing");
    l->Framing.TopBar = Reader::Number(Reader::At(framing, "Framing", "TopBar"), "Framing.TopBar", 0, 1920);
    l->Framing.PowerUpBand = Reader::Number(Reader::At(framing, "Framing", "PowerUpBand"), "Framing.PowerUpBand", 0, 1920);
    l->Framing.Margin = Reader::Number(Reader::At(framing, "Framing", "Margin"), "Framing.Margin", 0, 200);

    const json& lot = Reader::At(root, "", "Lot");
    const Vector3 lotCenter = Reader::Vec3(Reader::At(lot, "Lot", "Center"), "Lot.Center");
    // Height is dropped here: the file gives three coordinates, and z moves into the y of the flat
    // centre. A centre of [1, 0, -4] is stored as (1, -4).
    l->LotCenter = {lotCenter.x, lotCenter.z};
    l->LotSize = Reader::Vec2(Reader::At(lot, "Lot", "Size"), "Lot.Size");

    const json& car = Reader::At(root, "", "Car");
    // A car crosses the lot in well under a second at the fastest; faster, it would skip through edges.
    l->CarSpeed = Reader::Number(Reader::At(car, "Car", "Speed"), "Car.Speed", 0, kMaxSpeed);
    l->RollBackSpeed = Reader::Number(Reader::At(car, "Car", "RollBackSpeed"), "Car.RollBackSpeed", 0, kMaxSpeed);
    l->SensorInset = Reader::Number(Reader::At(car, "Car", "SensorInset"), "Car.SensorInset", 0, 10);
    l->ShakeDuration =
        Reader::Number(Reader::At(car, "Car", "ShakeEffectDuration"), "Car.ShakeEffectDuration", 0, kMaxSeconds);
    l->ShakeIntensity = Reader::Number(Reader::At(car, "Car", "ShakeIntensity"), "Car.ShakeIntensity", 0, 360);
    l->ShakeVibrato = Reader::Whole(Reader::At(car, "Car", "ShakeVibrato"), "Car.ShakeVibrato", 0, 100);
    // The range check above lets 0 through because its lower limit is inclusive, so zero is
    // refused separately. RollBackSpeed has no such check and may be 0.
    if (!(l->CarSpeed > 0.f)) throw std::runtime_error("Car.Speed: must be greater than 0");

    const json& materials = Reader::At(root, "", "Materials");
    if (!materials.is_object()) throw std::runtime_error("Materials: expected an object");
    // The names are free keys of the file. Builders look them up by fixed text such as "Wheel" or
    // "SlotOpen", so renaming one in the file means changing the MaterialOf call too.
    for (const auto& [name, value] : materials.items())
        l->Materials[name] = MakeMaterial(name, Reader::Color(value, "Materials." + name));

    const json& bounds = Reader::List(Reader::At(root, "", "LevelBounds"), "LevelBounds");
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const std::string field = "LevelBounds[" + std::to_string(i) + "]";
        BoundLayout b;
        b.Name = Reader::Text(Reader::At(bounds[i], field, "Name"), field + ".Name");
        // The number is limited to 0 to 3 before the cast on the next line, since static_cast to
        // an enum checks nothing itself. A new bounding type needs this limit raised.
        const int type = Reader::Whole(Reader::At(bounds[i], field, "BoundType"), field + ".BoundType", 0, 3);
        b.BoundType = static_cast<LevelBounding::BoundingType>(type);
        b.Center = Reader::Vec3(Reader::At(bounds[i], field, "Center"), field + ".Center");
        b.Size = Reader::Vec3(Reader::At(bounds[i], field, "Size"), field + ".Size");
        const json& routes = Reader::List(Reader::At(bounds[i], field, "PathMovings"), field + ".PathMovings");
        for (std::size_t r = 0; r < routes.size(); ++r) {
            const std::string rf = field + ".PathMovings[" + std::to_string(r) + "]";
            RouteLayout route;
            route.StartPoint = Reader::Vec3(Reader::At(routes[r], rf, "StartPoint"), rf + ".StartPoint");
            const json& next = Reader::List(Reader::At(routes[r], rf, "NextPoints"), rf + ".NextPoints");
            for (std::size_t p = 0; p < next.size(); ++p)
                route.NextPoints.push_back(Reader::Vec3(next[p], rf + ".NextPoints[" + std::to_string(p) + "]"));
            b.Routes.push_back(std::move(route));
        }
        l->Bounds.push_back(std::move(b));
    }

    const json& slots = Reader::List(Reader::At(root, "", "ParkingSlots"), "ParkingSlots");
    // An empty list is refused as well as one that is too long: 1 and 32 slots pass, 0 and 33 do
    // not. Past 256 entries the message comes from Reader::List instead.
    if (slots.empty() || slots.size() > kMaxSlots)
        throw std::runtime_error("ParkingSlots: expected 1 to " + std::to_string(kMaxSlots) + " slots, got " +
                                 std::to_string(slots.size()));
    for (std::size_t i = 0; i < slots.size(); ++i) l->Slots.push_back(ReadSlot(slots[i], "ParkingSlots[" + std::to_string(i) + "]"));
    l->SlotSize = Reader::Vec3(Reader::At(root, "", "SlotSize"), "SlotSize");
    l->Vip = ReadSlot(Reader::At(root, "", "VipParkingSlot"), "VipParkingSlot");
    l->ExitPoint = Reader::Vec3(Reader::At(root, "", "ExitPoint"), "ExitPoint");

    const json& line = Reader::At(root, "", "CustomerLine");
    l->FirstPos = Reader::Vec3(Reader::At(line, "CustomerLine", "FirstPos"), "CustomerLine.FirstPos");
    // The lower limit of 0.01 keeps the spacing above zero, so places in the line cannot fall on
    // one another or run backwards.
    l->Spacing = Reader::Number(Reader::At(line, "CustomerLine", "DistanceBetweenCustomers"),
                                "CustomerLine.DistanceBetweenCustomers", 0.01, 100);
    const json& waypoints = Reader::List(Reader::At(line, "CustomerLine", "Waypoints"), "CustomerLine.Waypoints");
    for (std::size_t i = 0; i < waypoints.size(); ++i)
        l->Waypoints.push_back(Reader::Vec3(waypoints[i], "CustomerLine.Waypoints[" + std::to_string(i) + "]"));
    l->VisiblePointIndex = Reader::Whole(Reader::At(line, "CustomerLine", "VisiblePointIndex"),
                                         "CustomerLine.VisiblePointIndex", 0, Reader::kLargest);
    // This must follow the reading of the waypoints because it compares with their count. It also
    // refuses an empty list: with no waypoints, index 0 is already out of range. With five
    // waypoints, 0 to 4 are accepted.
    if (l->VisiblePointIndex < 0 || l->VisiblePointIndex >= static_cast<int>(l->Waypoints.size()))
        throw std::runtime_error("CustomerLine.VisiblePointIndex: must name one of the waypoints");
    l->CountLabelPosition =
        Reader::Vec3(Reader::At(line, "CustomerLine", "CountLabelPosition"), "CustomerLine.CountLabelPosition");

    const json& customer = Reader::At(root, "", "Customer");
    l->SpriteSize = Reader::Vec2(Reader::At(customer, "Customer", "SpriteSize"), "Customer.SpriteSize");
    l->SpriteHeight = Reader::Number(Reader::At(customer, "Customer", "SpriteHeight"), "Customer.SpriteHeight");
    l->DefaultSprite = Reader::Text(Reader::At(customer, "Customer", "DefaultSprite"), "Customer.DefaultSprite");

    const json& tunnel = Reader::At(root, "", "Tunnel");
    // Prefixes the section name, so each Tunnel field is written once and its complaint still
    // names the full path. It applies the default range of plus or minus 10000; tighter limits
    // follow as separate checks.
    const auto tunnelNumber = [&tunnel](const char* name) {
        return Reader::Number(Reader::At(tunnel, "Tunnel", name), std::string("Tunnel.") + name);
    };
    l->Tunnel.Size = Reader::Vec3(Reader::At(tunnel, "Tunnel", "Size"), "Tunnel.Size");
    l->Tunnel.MouthGap = tunnelNumber("MouthGap");
    l->Tunnel.ShakeDuration = tunnelNumber("ShakeDuration");
    l->Tunnel.ShakeStrength = tunnelNumber("ShakeStrength");
    l->Tunnel.ShakeVibrato = Reader::Whole(Reader::At(tunnel, "Tunnel", "ShakeVibrato"), "Tunnel.ShakeVibrato", 0, 100);
    // The range is checked here because tunnelNumber takes no limits. Both ends are allowed: 0 and
    // 10 seconds pass.
    if (l->Tunnel.ShakeDuration < 0.f || l->Tunnel.ShakeDuration > kMaxSeconds)
        throw std::runtime_error("Tunnel.ShakeDuration: expected 0 to " + std::to_string(int(kMaxSeconds)) + " seconds");
    l->Tunnel.ShakeRandomness = tunnelNumber("ShakeRandomness");
    l->Tunnel.CountLabelHeight = tunnelNumber("CountLabelHeight");
    // Touching counts as overlapping: a mouth on the tunnel's face would find the tunnel in its way.
    if (!(l->Tunnel.MouthGap > 0.f)) throw std::runtime_error("Tunnel.MouthGap: must be greater than 0");

    const json& helicopter = Reader::At(root, "", "Helicopter");
    const auto heliNumber = [&helicopter](const char* name) {
        return Reader::Number(Reader::At(helicopter, "Helicopter", name), std::string("Helicopter.") + name);
    };
    const auto heliVec3 = [&helicopter](const char* name) {
        return Reader::Vec3(Reader::At(helicopter, "Helicopter", name), std::string("Helicopter.") + name);
    };
    const auto heliVec2 = [&helicopter](const char* name) {
        return Reader::Vec2(Reader::At(helicopter, "Helicopter", name), std::string("Helicopter.") + name);
    };
    // A reference, not a copy: the assignments below write straight into the layout being built.
    HelicopterLayout& h = l->Helicopter;
    h.StartPoint = heliVec3("StartPoint");
    h.StartRotation = heliVec3("StartRotation");
    h.RestScale = heliNumber("RestScale");
    h.Speed = heliNumber("Speed");
    h.FlyHeight = heliNumber("FlyHeight");
    h.HoverAmplitude = heliNumber("HoverAmplitude");
    h.HoverFrequency = heliNumber("HoverFrequency");
    h.CarStickOffset = heliVec3("CarStickOffset");
    h.CanvasSortingOrder = Reader::Whole(Reader::At(helicopter, "Helicopter", "CanvasSortingOrder"),
                                         "Helicopter.CanvasSortingOrder", -1000, 1000);
    h.ButtonSize = heliVec2("ButtonSize");
    h.ButtonOffset = heliVec2("ButtonOffset");
    h.RestExtent = heliVec2("RestExtent");
    h.ModelScale = heliNumber("ModelScale");
    // Zero and negative speeds are refused here and speeds above 200 just below, which gives each
    // case its own message. The default range of heliNumber would let both through.
    if (!(h.Speed > 0.f)) throw std::runtime_error("Helicopter.Speed: must be greater than 0");
    if (h.Speed > kMaxSpeed)
        throw std::runtime_error("Helicopter.Speed: expected at most " + std::to_string(int(kMaxSpeed)) + " units a second");

    // An empty list is accepted here, and then no background template is registered.
    const json& backgrounds = Reader::List(Reader::At(root, "", "Backgrounds"), "Backgrounds");
    for (std::size_t i = 0; i < backgrounds.size(); ++i) {
        const std::string field = "Backgrounds[" + std::to_string(i) + "]";
        BackgroundLayout b;
        b.Path = Reader::Text(Reader::At(backgrounds[i], field, "Path"), field + ".Path");
        b.Ground = Reader::Color(Reader::At(backgrounds[i], field, "Ground"), field + ".Ground");
        b.Lot = Reader::Color(Reader::At(backgrounds[i], field, "Lot"), field + ".Lot");
        b.Lines = Reader::Color(Reader::At(backgrounds[i], field, "Lines"), field + ".Lines");
        l->Backgrounds.push_back(std::move(b));
    }
    return l;
}

// ------------------------------------------------------------------ building blocks

GameObject* Child(GameObject& parent, const std::string& name, const Vector3& localPosition = Vector3{0.f}) {
    // The position is relative to the parent. Use this for parts that belong to a shape, and
    // PointAt for places that the layout file gives in world units.
    GameObject* o = parent.World().CreateGameObject(name, &parent.GetTransform());
    o->GetTransform().SetLocalPosition(localPosition);
    return o;
}

// The parent is set first and the world position after it, so the point lands where the file says
// wherever the parent stands. A slot at x 3 whose reaching point is also at x 3 gets a point with
// local x 0. From then on the point moves with its parent.
GameObject* PointAt(GameObject& parent, const std::string& name, const Vector3& worldPosition) {
    GameObject* o = parent.World().CreateGameObject(name, &parent.GetTransform());
    o->GetTransform().SetPosition(worldPosition);
    return o;
}

// Offset and scale go to the renderer and not to the transform, so they do not stretch children of
// the object. Callers that leave out the material, the car bodies and roof and the slot marking,
// pass the renderer on to a controller's Setup.
Engine::MeshRenderer* Mesh(GameObject& object, const std::string& mesh, const Vector3& offset, const Vector3& scale,
                           std::shared_ptr<const Engine::Material> material = nullptr) {
    auto* renderer = object.AddComponent<Engine::MeshRenderer>();
    renderer->Mesh = mesh;
    renderer->MeshOffset = offset;
    renderer->MeshScale = scale;
    renderer->SharedMaterial = std::move(material);
    return renderer;
}

// A count shown over a thing on the board: bold white figures on a dark rounded backing, on a world
// canvas that follows `anchor` and faces the camera. Readable on every ground and in every window.
Engine::Text* WorldCountLabel(GameObject& anchor, const std::string& name, const Engine::Vector2& size, float fontSize) {
    Engine::Canvas* canvas = Engine::UiFactory::CreateWorldCanvas(anchor.World(), name + "Canvas", anchor, Vector3{0.f},
                                                                  size, 0.012f, 0.42f);
    Engine::UiImage* backing = Engine::UiFactory::CreateImage(canvas->GetTransform(), "Backing",
                                                              {0.12f, 0.13f, 0.2f, 0.82f}, size);
    // Half the height as the radius makes the short ends full half circles: a label 76 high gets a
    // radius of 38.
    backing->CornerRadius = size.y * 0.5f;
    // The label is for reading, so it must not catch touches meant for what lies behind it.
    backing->RaycastTarget = false;
    Engine::Text* text = Engine::UiFactory::CreateText(backing->GetTransform(), name, "", fontSize, size);
    text->Bold = true;
    text->Color = {1.f, 1.f, 1.f, 1.f};
    // A long line (three or four figures) shrinks the figures instead of breaking them over two lines.
    text->AutoSize = true;
    // With AutoSize on, the figures may shrink from the requested size to half of it: a label
    // asked for at 56 goes down to 28 at the smallest.
    text->FontSizeMax = fontSize;
    text->FontSizeMin = fontSize * 0.5f;
    return text;
}

// One car of `carType`: its extent is the configured size, the seats sit in two columns.
void BuildCar(GameObject& root, CarType carType, const Layout& layout, const Engine::Template* impact) {
    // The size comes from the game configuration, not from the layout file, and nearly every part
    // below is a share of it. Changing a car's size there moves collider, wheels, seats and symbol
    // together.
    const Vector3 size = GameAccess::Config().GetCarSize(carType);
    root.SetTag("Car");
    root.SetLayer(Engine::Layers::Touchable);

    auto* solid = root.AddComponent<Engine::BoxCollider>();
    // The car's origin is on the ground, so the box is raised by half its height and runs from 0
    // to size.y.
    solid->Center = {0.f, size.y * 0.5f, 0.f};
    solid->Size = size;
    // Reports contacts while the solid box is off (driving to a slot): the top edge opens the roof.
    auto* sensor = root.AddComponent<Engine::BoxCollider>();
    sensor->Center = solid->Center;
    // The inset is taken from the full size, half of it on each side: a width of 2 with an inset
    // of 0.1 becomes 1.9, which is 0.05 inside each face. The reader allows insets up to 10, more
    // than a small car measures, so each axis is held at 0.01 or above to keep the box from
    // turning negative.
    sensor->Size = glm::max(size - Vector3{layout.SensorInset}, Vector3{0.01f});
    sensor->IsTrigger = true;
    auto* body = root.AddComponent<Engine::Rigidbody>();
    // Kinematic means that code moves the car and forces do not, so contacts are reported without
    // pushing it about.
    body->IsKinematic = true;

    CarController::TemplateSetup setup;
    setup.CarType = carType;
    setup.Speed = layout.CarSpeed;
    setup.RollBackSpeed = layout.RollBackSpeed;
    setup.Rigidbody = body;
    setup.BoxCollider = solid;
    setup.FxImpactPfb = impact;

    const auto wheel = layout.MaterialOf("Wheel");
    GameObject* full = Child(root, "FullCar");
    // The body is built here and again under CutTopCar with the same numbers, so that the shape
    // does not jump when one version takes the other's place. Change both together. All three
    // painted renderers go into one list.
    setup.CarMeshRenderers.push_back(
        Mesh(*Child(*full, "Body"), "RoundedBox", {0.f, size.y * 0.36f, 0.f}, {size.x, size.y * 0.5f, size.z}));
    setup.CarMeshRenderers.push_back(Mesh(*Child(*full, "Roof"), "RoundedBox", {0.f, size.y * 0.78f, -size.z * 0.05f},
                                          {size.x * 0.86f, size.y * 0.36f, size.z * 0.55f}));
    setup.FullCarRender = full;
    GameObject* cut = Child(root, "CutTopCar");
    setup.CarMeshRenderers.push_back(
        Mesh(*Child(*cut, "Body"), "RoundedBox", {0.f, size.y * 0.36f, 0.f}, {size.x, size.y * 0.5f, size.z}));
    // The car starts with its roof on. The two versions share the same space, so just one should
    // be active at a time.
    cut->SetActive(false);
    setup.CutTopCarRender = cut;
    // The lowest bit of i picks the side and i < 2 the front pair: 0 is front left, 1 front right,
    // 2 rear left, 3 rear right. The centre is at 0.18 of the height and the wheel is 0.36 of it
    // tall, so it just touches the ground.
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0 ? -0.5f : 0.5f) * size.x;
        const float z = (i < 2 ? 0.32f : -0.32f) * size.z;
        Mesh(*Child(root, "Wheel" + std::to_string(i), {x, size.y * 0.18f, z}), "Wheel", Vector3{0.f},
             {0.22f, size.y * 0.36f, size.y * 0.36f}, wheel);
    }
    GameObject* arrow = Child(root, "Arrow", {0.f, size.y + 0.05f, 0.f});
    Mesh(*arrow, "Arrow", Vector3{0.f}, {size.x * 0.6f, 0.05f, size.z * 0.45f}, layout.MaterialOf("Arrow"));
    setup.ArrowObject = arrow;

    // The colour's symbol on the bonnet, lying flat and upright as the car points.
    GameObject* symbol = Child(root, "ColorSymbol", {0.f, size.y * 0.62f, size.z * 0.39f});
    // A quarter turn about x lays the upright sprite flat, so it can be seen from above.
    symbol->GetTransform().SetLocalRotation(Engine::Math::Euler(90.f, 0.f, 0.f));
    auto* symbolSprite = symbol->AddComponent<Engine::SpriteRenderer>();
    symbolSprite->Size = {size.x * 0.42f, size.x * 0.42f};
    symbolSprite->SortingOrder = 1;
    root.AddComponent<CarColorSymbol>()->Setup(symbolSprite);

    GameObject* seats = Child(root, "Seats");
    const int seatCount = SeatCount(carType);
    // Rounds up so that an odd seat still gets a row: 4 seats make 2 rows, 10 make 5, and 5 would
    // make 3.
    const int rows = (seatCount + 1) / 2;
    for (int i = 0; i < seatCount; ++i) {
        const int row = i / 2;
        const float x = (i % 2 == 0 ? -0.22f : 0.22f) * size.x;
        // Rows spread evenly from 0.3 of the length in front of the middle to 0.3 behind it. With
        // 10 seats, rows 0 to 4 stand at 0.3, 0.15, 0, -0.15 and -0.3. A single row stands in the
        // middle, which also avoids dividing by rows - 1 when that is 0.
        const float z = rows > 1 ? size.z * (0.3f - 0.6f * static_cast<float>(row) / static_cast<float>(rows - 1)) : 0.f;
        // Seats are listed front to back, left before right: of ten seats, number 5 is the right
        // seat of the middle row. Code that uses the list by index depends on this order.
        setup.Seats.push_back(Child(*seats, "Seat" + std::to_string(i), {x, size.y * 0.55f, z}));
    }
    // The middle of the front face, since the car points along +z; the smoke below sits at the
    // opposite end, at the back.
    GameObject* hit = Child(root, "HitPoint", {0.f, size.y * 0.4f, size.z * 0.5f});
    setup.HitPoint = &hit->GetTransform();
    GameObject* smoke = Child(root, "FxSmoke", {0.f, size.y * 0.25f, -size.z * 0.5f});
    auto* particles = smoke->AddComponent<Engine::ParticleSystem>();
    particles->Kind = "Smoke";
    setup.FxSmoke = particles;

    // The controller comes last because its setup holds pointers to the parts made above. The
    // three shake values are not part of TemplateSetup and are written to the controller directly.
    auto* car = root.AddComponent<CarController>();
    car->Setup(setup);
    car->shakeEffectDuration = layout.ShakeDuration;
    car->shakeIntensity = layout.ShakeIntensity;
    car->shakeVibrato = layout.ShakeVibrato;
}

void BuildCustomer(GameObject& root, const Layout& layout) {
    // The picture is a child raised by SpriteHeight, so the passenger's own position stays at
    // ground level, and moving the root along the line needs no height correction.
    GameObject* picture = Child(root, "Sprite", {0.f, layout.SpriteHeight, 0.f});
    auto* sprite = picture->AddComponent<Engine::SpriteRenderer>();
    sprite->Sprite = layout.DefaultSprite;
    sprite->Size = layout.SpriteSize;
    root.AddComponent<CustomerController>()->Setup(CustomerConfig::Load(), sprite);
}

void BuildImpact(GameObject& root) {
    // Registered once as a template and handed to each car type as its impact effect. Register
    // creates it before the cars for that reason.
    auto* particles = root.AddComponent<Engine::ParticleSystem>();
    particles->Kind = "Impact";
    particles->Duration = 0.4f;
    particles->Rate = 60.f;
    particles->Color = {1.f, 0.95f, 0.7f, 1.f};
    root.AddComponent<PooledEffect>()->Setup(particles, 0.5f);
}

// The tunnel: a solid body standing on its centre, facing +z; the mouth just in front of its face.
void BuildTunnel(GameObject& root, const Layout& layout) {
    const TunnelLayout& tunnel = layout.Tunnel;
    const Vector3 size = tunnel.Size;
    root.SetTag("Tunnel");
    root.SetLayer(Engine::Layers::Touchable);
    auto* solid = root.AddComponent<Engine::BoxCollider>();
    solid->Center = {0.f, size.y * 0.5f, 0.f};
    solid->Size = size;

    // The visible parts hang under their own object, which is given to the controller together
    // with the shake settings. The collider, the mouth point and the count are outside it, so
    // moving this object leaves them in place.
    GameObject* body = Child(root, "TunnelBody");
    Mesh(*Child(*body, "Shell"), "RoundedBox", {0.f, size.y * 0.5f, 0.f}, size, layout.MaterialOf("Tunnel"));
    // The opening is seen from the camera whichever way the tunnel faces: the dark mouth on its face,
    // the mouth's dark lip over the front of the roof, and a white arrow on the roof pointing out of it.
    const auto dark = layout.MaterialOf("TunnelMouth");
    // The plate is 0.02 thick and its centre is 0.01 in front of the face, so its back touches the
    // shell and its front stands clear of it. Lying exactly in the face, the two surfaces would
    // flicker.
    Mesh(*Child(*body, "Opening"), "Box", {0.f, size.y * 0.4f, size.z * 0.5f + 0.01f},
         {size.x * 0.72f, size.y * 0.7f, 0.02f}, dark);
    Mesh(*Child(*body, "OpeningLip"), "Box", {0.f, size.y + 0.01f, size.z * 0.4f}, {size.x * 0.72f, 0.02f, size.z * 0.18f},
         dark);
    Mesh(*Child(*body, "OpeningArrow"), "Arrow", {0.f, size.y + 0.02f, size.z * 0.1f},
         {size.x * 0.46f, 0.03f, size.z * 0.34f}, layout.MaterialOf("Arrow"));
    // Half the depth plus the gap: a tunnel 2.4 deep with a gap of 0.15 puts the point 1.35 in
    // front of the centre. The gap is checked to be above 0 while reading.
    GameObject* mouth = Child(root, "SpawnStartPoint", {0.f, 0.f, size.z * 0.5f + tunnel.MouthGap});
    // The count stands over the back of the roof, clear of the arrow.
    GameObject* label = Child(root, "TunnelCarCount", {0.f, tunnel.CountLabelHeight, -size.z * 0.3f});
    Engine::Text* text = WorldCountLabel(*label, "TunnelCarCount", {96.f, 76.f}, 56.f);

    TunnelController::TemplateSetup setup;
    setup.SpawnStartPoint = mouth;
    setup.TunnelCarCountText = text;
    setup.TunnelTransform = body;
    setup.ShakeDuration = tunnel.ShakeDuration;
    setup.ShakeStrength = tunnel.ShakeStrength;
    setup.ShakeVibrato = tunnel.ShakeVibrato;
    setup.ShakeRandomness = tunnel.ShakeRandomness;
    root.AddComponent<TunnelController>()->Setup(setup);
}

// The helicopter at its resting place, its pulling beam, and its canvas with the button (a root
// screen-space canvas that the helicopter keeps its button on; see HelicopterController.h).
HelicopterController* BuildHelicopter(Engine::World& world, const Layout& layout) {
    const HelicopterLayout& h = layout.Helicopter;
    // The resting place is an object of its own and not a child of the helicopter, so it stays put
    // while the helicopter flies.
    GameObject* start = world.CreateGameObject("HelicopterStartPoint");
    start->GetTransform().SetPositionAndRotation(h.StartPoint, Engine::Math::Euler(h.StartRotation));

    GameObject* helicopter = world.CreateGameObject("Helicopter");
    // Three nested objects keep three changes apart: Models carries the resting scale, FacingModel
    // is the one given to the controller for facing, and Shape carries the models' own scale.
    // Merging them would let one change overwrite another.
    GameObject* models = Child(*helicopter, "Models");
    models->GetTransform().SetLocalScale(Vector3{h.RestScale});
    GameObject* facing = Child(*models, "FacingModel");
    GameObject* shape = Child(*facing, "Shape");
    shape->GetTransform().SetLocalScale(Vector3{h.ModelScale});
    const auto paint = layout.MaterialOf("Helicopter");
    Mesh(*Child(*shape, "Body"), "RoundedBox", Vector3{0.f}, {1.1f, 0.9f, 1.7f}, paint);
    Mesh(*Child(*shape, "Glass"), "RoundedBox", {0.f, 0.12f, 0.55f}, {0.9f, 0.55f, 0.6f}, layout.MaterialOf("HelicopterGlass"));
    Mesh(*Child(*shape, "Tail"), "Box", {0.f, 0.15f, -1.35f}, {0.24f, 0.24f, 1.3f}, paint);
    Mesh(*Child(*shape, "Fin"), "Box", {0.f, 0.45f, -1.95f}, {0.08f, 0.6f, 0.35f}, paint);
    for (const float x : {-0.45f, 0.45f})
        Mesh(*Child(*shape, x < 0.f ? "SkidLeft" : "SkidRight"), "Box", {x, -0.6f, 0.f}, {0.08f, 0.08f, 1.5f},
             layout.MaterialOf("Rotor"));
    // Both blades hang under one object, one long in x and one long in z, so turning this object
    // alone turns the whole cross.
    GameObject* rotor = Child(*shape, "Rotor", {0.f, 0.55f, 0.f});
    Mesh(*Child(*rotor, "BladeA"), "Box", Vector3{0.f}, {3.2f, 0.04f, 0.2f}, layout.MaterialOf("Rotor"));
    Mesh(*Child(*rotor, "BladeB"), "Box", Vector3{0.f}, {0.2f, 0.04f, 3.2f}, layout.MaterialOf("Rotor"));
    // A child of the helicopter itself and not of Models, so the resting scale does not stretch
    // the offset: -2 stays two world units below.
    GameObject* stick = Child(*helicopter, "CarStickPoint", h.CarStickOffset);

    GameObject* beam = world.CreateGameObject("HelicopterPullingVFX");
    auto* particles = beam->AddComponent<Engine::ParticleSystem>();
    particles->Kind = "PullBeam";
    particles->Color = {0.75f, 0.95f, 1.f, 0.7f};
    particles->Rate = 40.f;

    Engine::Canvas* canvas = Engine::UiFactory::CreateCanvas(world, "HelicopterCanvas", h.CanvasSortingOrder);
    Engine::UiFactory::ButtonStyle style;
    style.Size = h.ButtonSize;
    style.Face = {0.96f, 0.4f, 0.42f, 1.f};
    style.FontSize = 46.f;
    style.CornerRadius = 30.f;
    style.BottomEdge = 10.f;
    Engine::Button* button = Engine::UiFactory::CreateButton(canvas->GetTransform(), "WatchAdButton", "VIP", style);

    HelicopterController::SceneSetup setup;
    setup.StartPoint = start;
    setup.CarStickPoint = stick;
    setup.RotateModel = rotor;
    setup.FacingModel = facing;
    // The list holds the scaled parent alone, which covers all the visible parts beneath it. The
    // stick point is outside it and is passed separately.
    setup.HelicopterModels = {models};
    setup.Speed = h.Speed;
    setup.FlyHeight = h.FlyHeight;
    setup.Canvas = &canvas->GetGameObject();
    setup.WatchAdButton = button;
    setup.PullingVFX = beam;
    setup.HoverAmplitude = h.HoverAmplitude;
    setup.HoverFrequency = h.HoverFrequency;
    setup.ButtonOffset = h.ButtonOffset;
    auto* controller = helicopter->AddComponent<HelicopterController>();
    controller->Setup(setup);
    return controller;
}

// The ground's own colours, exactly as the configuration gives them.
std::shared_ptr<const Engine::Material> GroundMaterial(const std::string& name, const Engine::Vector4& color) {
    auto material = std::make_shared<Engine::Material>();
    material->Name = name;
    material->Color = color;
    // Without shading the ground keeps the configured colour under any light. This is the one
    // difference from MakeMaterial.
    material->Unlit = true;
    return material;
}

void BuildBackground(GameObject& root, const BackgroundLayout& background, const Layout& layout) {
    // The flat layers are stacked by small height steps so that they do not flicker against each
    // other. Measured from the root, their tops are at -0.10 for the ground, -0.06 for the lane,
    // -0.02 for the lot and 0 for the painted lines. Keep this order and a gap between them when
    // changing a thickness or an offset.
    Mesh(*Child(root, "Ground"), "Box", {0.f, -0.15f, 2.f}, {160.f, 0.1f, 160.f}, GroundMaterial("Ground", background.Ground));
    // The surface reaches 0.3 beyond the lot on each side: a lot 10 wide is drawn 10.6 wide.
    // BuildScene adds the same 0.6 when it lists the lot's corners for the camera, so the two
    // numbers belong together.
    Mesh(*Child(root, "Lot", {layout.LotCenter.x, 0.f, layout.LotCenter.y}), "Box", {0.f, -0.04f, 0.f},
         {layout.LotSize.x + 0.6f, 0.04f, layout.LotSize.y + 0.6f}, GroundMaterial("Lot", background.Lot));
    // The lane the cars drive along in front of the slots.
    Mesh(*Child(root, "Lane", {0.f, 0.f, layout.Slots.empty() ? 0.f : layout.Slots.front().CarReachingPoint.z}), "Box",
         {0.f, -0.08f, 0.f}, {80.f, 0.04f, 2.6f}, GroundMaterial("Lane", background.Lot));
    // The painted edge of the lot: four strips just inside its border.
    GameObject* edge = Child(root, "EdgeLine", {layout.LotCenter.x, 0.f, layout.LotCenter.y});
    const auto lines = GroundMaterial("Lines", background.Lines);
    // Each strip's centre is moved inwards by half its width, which puts its outer edge exactly on
    // the lot's border. For a lot 10 wide that is 5 - 0.075 = 4.925.
    const float w = 0.15f, hx = layout.LotSize.x * 0.5f, hz = layout.LotSize.y * 0.5f;
    Mesh(*Child(*edge, "Top"), "Box", {0.f, -0.01f, hz - w * 0.5f}, {layout.LotSize.x, 0.02f, w}, lines);
    Mesh(*Child(*edge, "Bottom"), "Box", {0.f, -0.01f, -hz + w * 0.5f}, {layout.LotSize.x, 0.02f, w}, lines);
    Mesh(*Child(*edge, "Left"), "Box", {-hx + w * 0.5f, -0.01f, 0.f}, {w, 0.02f, layout.LotSize.y}, lines);
    Mesh(*Child(*edge, "Right"), "Box", {hx - w * 0.5f, -0.01f, 0.f}, {w, 0.02f, layout.LotSize.y}, lines);
    GameObject* label = PointAt(root, "TxtTotalCustomer", layout.CountLabelPosition);
    // This label is the passenger count that the level manager picks up from the first background,
    // since BuildScene leaves TxtTotalCustomers unset.
    root.AddComponent<EnvController>()->Setup(WorldCountLabel(*label, "TxtTotalCustomer", {110.f, 76.f}, 56.f));
}

// A picture lying flat on the ground, its top towards the far side of the board.
Engine::SpriteRenderer* FlatPicture(GameObject& parent, const std::string& name, const std::string& sprite,
                                    const Vector3& localPosition, float size) {
    GameObject* o = Child(parent, name, localPosition);
    o->GetTransform().SetLocalRotation(Engine::Math::Euler(90.f, 0.f, 0.f));
    auto* picture = o->AddComponent<Engine::SpriteRenderer>();
    picture->Sprite = sprite;
    picture->Size = {size, size};
    picture->SortingOrder = 1;
    return picture;
}

ParkingSlotController* BuildSlot(GameObject& parent, const std::string& name, const SlotLayout& slot,
                                 const Layout& layout, std::shared_ptr<const Engine::Material> open, bool vip) {
    // The slot stands at its world position, and so do its two reaching points below, while the
    // marking and the pictures are placed relative to the slot.
    GameObject* o = PointAt(parent, name, slot.Position);
    o->SetTag("ParkingSlot");
    o->SetLayer(Engine::Layers::ParkingSlot);
    auto* box = o->AddComponent<Engine::BoxCollider>();
    box->Center = {0.f, layout.SlotSize.y * 0.5f, 0.f};
    box->Size = layout.SlotSize;
    // A trigger reports what enters it without blocking it, so cars can drive into the slot.
    box->IsTrigger = true;
    auto* marking = Mesh(*o, "RoundedBox", {0.f, 0.01f, 0.f}, layout.SlotSize);
    GameObject* carPoint = PointAt(*o, "CarReachingPoint", slot.CarReachingPoint);
    GameObject* customerPoint = PointAt(*o, "CustomerReachingPoint", slot.CustomerReachingPoint);
    // The pictures lie 0.03 above the slot's thickness so that the marking does not cover them:
    // with a thickness of 0.05 they lie at 0.08.
    const float w = layout.SlotSize.x, top = layout.SlotSize.y + 0.03f;
    // Stays null for the VIP slot, which has a crown and no lock. It is handed to Setup as it is,
    // so the controller has to accept a slot without lock marks.
    GameObject* lockMarks = nullptr;
    if (vip) {
        // The VIP slot's crown, where the car's bonnet will stand.
        FlatPicture(*o, "VipMark", "icon_vip", {0.f, top, layout.SlotSize.z * 0.22f}, w * 0.7f);
    } else {
        // A locked slot shows what opens it: the padlock, and the advert's play badge under it.
        lockMarks = Child(*o, "LockMarks");
        FlatPicture(*lockMarks, "Lock", "icon_lock", {0.f, top, layout.SlotSize.z * 0.14f}, w * 0.72f);
        FlatPicture(*lockMarks, "AdBadge", "icon_ad", {0.f, top, -layout.SlotSize.z * 0.2f}, w * 0.55f);
        // Hidden at the start. The padlock and the badge share this parent, so showing or hiding
        // it switches both together.
        lockMarks->SetActive(false);
    }
    auto* controller = o->AddComponent<ParkingSlotController>();
    controller->Setup(carPoint, customerPoint, marking, std::move(open), layout.MaterialOf("SlotLocked"), lockMarks);
    return controller;
}

// Runs when the scene is loaded, with a layout that has already been checked. The manager's object
// and its containers are made early, but the LevelManager component is added at the very end, when
// the slots, line, touch handler and helicopter it is given all exist.
void BuildScene(Engine::World& world, const Layout& layout) {
    GameObject* cameraObject = world.CreateGameObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->GetTransform().SetPositionAndRotation(layout.CameraPosition, Engine::Math::Euler(layout.CameraRotation));
    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    camera->FieldOfView = layout.FieldOfView;
    camera->PixelWidth = layout.PixelWidth;
    camera->PixelHeight = layout.PixelHeight;

    GameObject* managerObject = world.CreateGameObject("LevelManager");
    GameObject* cars = Child(*managerObject, "Cars");
    GameObject* tunnels = Child(*managerObject, "Tunnels");
    GameObject* backgrounds = Child(*managerObject, "Backgrounds");
    GameObject* exit = PointAt(*managerObject, "ExitPoint", layout.ExitPoint);

    GameObject* boundsRoot = world.CreateGameObject("LevelBounds");
    for (const BoundLayout& b : layout.Bounds) {
        GameObject* o = PointAt(*boundsRoot, b.Name, b.Center);
        o->SetTag("LevelBound");
        o->SetLayer(Engine::Layers::LevelProp);
        auto* box = o->AddComponent<Engine::BoxCollider>();
        box->Size = b.Size;
        box->IsTrigger = true;
        std::vector<PathMoving> routes;
        // Each route gets an object of its own to hold its points, which keeps names such as
        // Point0 apart between routes. The points are given in world units, so the edge's position
        // is not added to them.
        for (std::size_t r = 0; r < b.Routes.size(); ++r) {
            GameObject* routeObject = Child(*o, "Route" + std::to_string(r));
            PathMoving route;
            route.StartPoint = PointAt(*routeObject, "StartPoint", b.Routes[r].StartPoint);
            for (std::size_t p = 0; p < b.Routes[r].NextPoints.size(); ++p)
                route.NextPoints.emplace_back(PointAt(*routeObject, "Point" + std::to_string(p), b.Routes[r].NextPoints[p]));
            routes.push_back(std::move(route));
        }
        o->AddComponent<LevelBounding>()->Setup(b.BoundType, std::move(routes));
    }

    GameObject* slotsRoot = world.CreateGameObject("ParkingSlots");
    LevelManager::SceneSetup setup;
    // File order becomes list order here, and the level manager unlocks, fills and serves slots in
    // that order. Reordering slots in the file therefore changes play and not just names.
    for (std::size_t i = 0; i < layout.Slots.size(); ++i)
        setup.ParkingSlots.push_back(
            BuildSlot(*slotsRoot, "ParkingSlot" + std::to_string(i), layout.Slots[i], layout, layout.MaterialOf("SlotOpen"), false));
    setup.VipParkingSlot = BuildSlot(*slotsRoot, "VipParkingSlot", layout.Vip, layout, layout.MaterialOf("SlotVip"), true);

    GameObject* lineObject = world.CreateGameObject("CustomerLine");
    GameObject* firstPos = PointAt(*lineObject, "FirstPos", layout.FirstPos);
    std::vector<GameObject*> waypoints;
    for (std::size_t i = 0; i < layout.Waypoints.size(); ++i)
        waypoints.push_back(PointAt(*lineObject, "Waypoint" + std::to_string(i), layout.Waypoints[i]));
    GameObject* customers = Child(*lineObject, "Customers");
    auto* line = lineObject->AddComponent<CustomerLineController>();
    // The last argument is one of the waypoint objects just made, not a copy of it. The index was
    // checked against the list while reading, so the lookup cannot run past its end.
    line->Setup(firstPos, layout.Spacing, customers, waypoints,
                waypoints[static_cast<std::size_t>(layout.VisiblePointIndex)]);

    GameObject* touchObject = world.CreateGameObject("UITouchHandler");
    auto* touch = touchObject->AddComponent<UITouchHandler>();
    // Cars and tunnels are on the Touchable layer and slots have their own, so both are in the
    // mask. The edges of the lot are on LevelProp and are left out, since their large triggers
    // could otherwise take a tap.
    touch->Setup(Engine::Layers::MaskOf(Engine::Layers::Touchable) | Engine::Layers::MaskOf(Engine::Layers::ParkingSlot),
                 camera);

    setup.Helicopter = BuildHelicopter(world, layout);

    // What always shows: the visible stretch of the line with the passengers' height and its count,
    // the slot row with the VIP slot, the resting helicopter, and the painted lot.
    std::vector<Vector3> shown;
    // The top of the picture is its centre height plus half its size, and a quarter is added for
    // movement. With a height of 0.5 and a size of 1.1 that is 1.05, and 1.3125 with the margin.
    const float head = (layout.SpriteHeight + layout.SpriteSize.y * 0.5f) * 1.25f;  // with room for their bob
    // The end is inclusive because the visible waypoint itself has to be in view; an index of 0
    // still gives one. Every waypoint adds a point on the ground and one at head height.
    for (int i = 0; i <= layout.VisiblePointIndex; ++i) {
        const Vector3 w = layout.Waypoints[static_cast<std::size_t>(i)];
        shown.push_back(w);
        shown.push_back(w + Vector3{0.f, head, 0.f});
    }
    shown.push_back(layout.CountLabelPosition + Vector3{-0.7f, 0.f, 0.f});
    // A copy, because the layout is shared and const, and the VIP slot has to join the list for
    // the corner loop below.
    std::vector<SlotLayout> slots = layout.Slots;
    slots.push_back(layout.Vip);
    for (const SlotLayout& slot : slots)
        for (const float sx : {-0.5f, 0.5f})
            for (const float sz : {-0.5f, 0.5f})
                shown.push_back(slot.Position + Vector3{sx * layout.SlotSize.x, 0.f, sz * layout.SlotSize.z});
    const HelicopterLayout& heli = layout.Helicopter;
    // RestExtent is already half the width and height, hence factors of 1 here where slots and
    // lot, given as full sizes, use 0.5. An extent of (1.5, 1.2) marks an upright rectangle 3 wide
    // and 2.4 high.
    for (const float sx : {-1.f, 1.f})
        for (const float sy : {-1.f, 1.f})
            shown.push_back(heli.StartPoint + Vector3{sx * heli.RestExtent.x, sy * heli.RestExtent.y, 0.f});
    for (const float sx : {-0.5f, 0.5f})
        for (const float sz : {-0.5f, 0.5f})
            shown.push_back(Vector3{layout.LotCenter.x + sx * (layout.LotSize.x + 0.6f), 0.f,
                                    layout.LotCenter.y + sz * (layout.LotSize.y + 0.6f)});
    world.CreateGameObject("TutorialHand")->AddComponent<TutorialHand>();
    // The list of points is moved into the framing and must not be used after this line. Anything
    // else that has to stay in view belongs in the list before it.
    cameraObject->AddComponent<BoardFraming>()->Setup(camera, std::move(shown), layout.Framing, layout.Tunnel.Size);
    setup.TouchHandler = touch;
    setup.CustomerLine = line;
    setup.ExitPoint = exit;
    setup.CarParent = cars;
    setup.TunnelParent = tunnels;
    setup.InGameBackgroundContainer = backgrounds;
    // Kept as the last step: setup is copied together through the whole function, and a field
    // filled in after this call would not reach the manager.
    managerObject->AddComponent<LevelManager>()->Setup(setup);
}

}  // namespace

// Reads and checks the layout, then registers templates and scene; no object of the scene is built
// yet. Both ways to fail come before the first registration. A caller that passes no error object
// still gets the false result.
bool MainGameScene::Register(Engine::World& world, Engine::LoadError* error) {
    Engine::LoadError local;
    Engine::LoadError& err = error ? *error : local;
    const auto json = Engine::Resources::ReadJson(LayoutPath, &err);
    if (!json) return false;
    std::shared_ptr<const Layout> layout;
    try {
        // The reader reports by throwing, while callers of this function expect false and a filled
        // error. The catch below turns one into the other, adding the file's path to the field
        // named in the message.
        layout = ReadLayout(*json);
    } catch (const std::exception& e) {
        err = {Engine::Resources::PathOf(LayoutPath).string(), e.what()};
        return false;
    }

    Engine::TemplateRegistry& templates = world.Templates();
    // The car builders keep this raw pointer and use it whenever a car is built, so the registry
    // has to keep the template in place for as long as cars can be made.
    const Engine::Template* impact =
        templates.Register(ImpactEffectPath, [](GameObject& root) { BuildImpact(root); }, "CarImpact");
    const std::array<std::pair<CarType, const char*>, 3> cars{
        {{CarType::Slot4, "Car4"}, {CarType::Slot6, "Car6"}, {CarType::Slot10, "Car10"}}};
    for (const auto& [carType, name] : cars) {
        // A plain copy for the lambda below: before C++20 a structured binding cannot be captured.
        const CarType type = carType;
        // The builder runs after this function has returned. It therefore captures the type and
        // the shared pointers by value, and its copy of the layout pointer keeps the layout alive.
        templates.Register(std::string("Prefabs/Cars/") + name,
                           [type, layout, impact](GameObject& root) { BuildCar(root, type, *layout, impact); }, name);
    }
    templates.Register("Prefabs/Customer", [layout](GameObject& root) { BuildCustomer(root, *layout); }, "Customer");
    templates.Register(TunnelPath, [layout](GameObject& root) { BuildTunnel(root, *layout); }, "Tunnel");
    for (const BackgroundLayout& background : layout->Backgrounds) {
        // Takes the part after the last slash: "A/B/Park" gives "Park". Without a slash,
        // find_last_of returns npos, adding 1 wraps it to 0, and the whole path is the name.
        const std::string name = background.Path.substr(background.Path.find_last_of('/') + 1);
        // The background entry is captured as a copy, because the loop's reference is gone by the
        // time the builder runs.
        templates.Register(background.Path, [background, layout](GameObject& root) { BuildBackground(root, background, *layout); },
                           name);
    }
    world.RegisterScene(SceneName, [layout](Engine::World& w) { BuildScene(w, *layout); });
    return true;
}

// Registers before loading, since the scene name is unknown to the world until then. Additive
// loading keeps the scenes that are already open. False covers both a layout that could not be
// read and a scene that did not load; the error object is passed on to the first step alone.
bool MainGameScene::Load(Engine::World& world, Engine::LoadError* error) {
    if (!Register(world, error)) return false;
    return world.LoadScene(SceneName, Engine::LoadSceneMode::Additive) != nullptr;
}
