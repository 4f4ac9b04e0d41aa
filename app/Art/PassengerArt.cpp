// Passengers: a chunky round character in its colour with a white sticker outline, its colour's symbol on
// the belly (or on the back), eyes that show the facing and a pose for each state. The pictures are
// designed once in a 128 x 160 frame; Left and Right are the same pose with every offset flipped, so the
// symbol itself is never mirrored.
#include "app/Art/ArtParts.h"
#include "app/Art/SpriteArt.h"
#include "engine/Resources.h"

#include <array>

namespace Art::Parts {

namespace {

constexpr float Pi = 3.14159265f;
constexpr float Sticker = 5.f;   // white outline around the whole character
constexpr float Contour = 2.5f;  // ink line around each part
// Outlines are drawn only as bands around an edge, from this far inside to their width outside: the parts
// drawn next cover the inside anyway, and skipping it keeps the drawing cheap.
constexpr float Hidden = 3.f;

// The palette slots of a passenger drawing; PaintPassenger gives them colours.
enum SlotIndex : int { White, InkSlot, Top, Base, Limb, Shade, Blush };
using Shapes = PaletteCanvas<PassengerSlots>;
using Swatch = SlotColor<PassengerSlots>;

constexpr std::array<std::uint32_t, ColorTypeCount> FallbackColors{0xE8383D, 0x4DC759, 0x3378ED, 0xFAD633, 0x2B2E38,
                                                                   0x99A1AB, 0xFA8C29, 0xF780B8, 0x9454DB, 0x38D1E0};

float SideOf(CustomerFacingDirection facing) {
    return facing == CustomerFacingDirection::Left ? -1.f : facing == CustomerFacingDirection::Right ? 1.f : 0.f;
}

template <class Shape>
auto Outline(Shape shape, float width) {
    return Sd::Stroke(Sd::Grow(shape, (width - Hidden) * 0.5f), width + Hidden);
}

struct Pose {
    Vec2 Head;
    float HeadRadius;
    Vec2 Body;
    Vec2 BodyRadii;
    std::array<Vec2, 2> Feet;  // near-left, near-right as seen in the picture
    Vec2 FootRadii;
    std::array<Vec2, 2> Arms;
    std::array<float, 2> ArmAngles;
    Vec2 ArmRadii;
    bool FeetInFront;  // seated and facing the viewer: the tucked legs show over the body
    bool GroundShadow;
    Vec2 SymbolCentre;
    float SymbolSize;
};

Pose PoseFor(CustomerState state, CustomerFacingDirection facing) {
    const float side = SideOf(facing);
    Pose pose{};
    pose.HeadRadius = 37.f;
    pose.ArmRadii = {8.5f, 14.f};
    pose.FootRadii = {13.f, 8.5f};
    pose.GroundShadow = true;
    pose.FeetInFront = false;
    switch (state) {
        case CustomerState::Waiting:
            pose.Head = {64.f + side * 2.f, 57.f};
            pose.Body = {64.f, 106.f};
            pose.BodyRadii = {42.f, 35.f};
            pose.Feet = {Vec2{48.f + side * 5.f, 142.f}, Vec2{80.f + side * 5.f, 142.f}};
            pose.Arms = {Vec2{24.f, 108.f}, Vec2{104.f, 108.f}};
            pose.ArmAngles = {0.35f, -0.35f};
            break;
        case CustomerState::MovingToCar:
            // Mid-stride: one foot lifted (or both apart, seen from the side), one arm swinging forward.
            pose.Head = {64.f + side * 4.f, 56.f};
            pose.Body = {64.f, 105.f};
            pose.BodyRadii = {42.f, 35.f};
            if (side == 0.f) {
                pose.Feet = {Vec2{47.f, 135.f}, Vec2{81.f, 142.f}};
            } else {
                pose.Feet = {Vec2{64.f - 23.f, 141.f}, Vec2{64.f + 23.f, 141.f}};
            }
            pose.Arms = {Vec2{23.f, 100.f}, Vec2{105.f, 111.f}};
            pose.ArmAngles = {1.05f, -0.15f};
            break;
        case CustomerState::SittingOnCar:
            // Shorter, legs tucked under and hands resting on the lap.
            pose.Head = {64.f, 66.f};
            pose.Body = {64.f, 114.f};
            pose.BodyRadii = {44.f, 28.f};
            pose.Feet = {Vec2{48.f + side * 18.f, 139.f}, Vec2{80.f + side * 18.f, 139.f}};
            pose.FootRadii = {11.f, 9.f};
            pose.Arms = {Vec2{31.f, 119.f}, Vec2{97.f, 119.f}};
            pose.ArmAngles = {-0.55f, 0.55f};
            pose.FeetInFront = facing != CustomerFacingDirection::Backward;
            pose.GroundShadow = false;
            break;
    }
    if (side > 0.f) {
        // Facing right mirrors the arms of facing left, so the swinging arm is always the leading one.
        const auto mirror = [](Vec2 p) { return Vec2{PassengerWidth - p.x, p.y}; };
        pose.Arms = {mirror(pose.Arms[1]), mirror(pose.Arms[0])};
        pose.ArmAngles = {-pose.ArmAngles[1], -pose.ArmAngles[0]};
    }
    pose.SymbolCentre = pose.Body + Vec2{side * 4.f, 2.f};
    pose.SymbolSize = state == CustomerState::SittingOnCar ? 32.f : 36.f;
    return pose;
}

}  // namespace

Color BodyColor(ColorType color) {
    const auto i = static_cast<std::size_t>(color);
    Color c = Hex(i < FallbackColors.size() ? FallbackColors[i] : 0xFFFFFF);
    if (auto json = Engine::Resources::ReadJson("Materials/Car4_" + ColorTypeName(color))) {
        const auto it = json->find("Color");
        // The material's loader reports a bad colour; the picture keeps its fallback then.
        const auto unit = [](const nlohmann::json& v) { return v.is_number() && v >= 0.0 && v <= 1.0; };
        if (it != json->end() && it->is_array() && it->size() >= 3 && unit((*it)[0]) && unit((*it)[1]) &&
            unit((*it)[2])) {
            c = Color{(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), 1.f};
        }
    }
    return c;
}

Shapes PassengerShapes(CustomerState state, CustomerFacingDirection facing) {
    const Pose pose = PoseFor(state, facing);
    const float side = SideOf(facing);
    const bool back = facing == CustomerFacingDirection::Backward;

    Shapes c(PassengerWidth, PassengerHeight);

    const auto head = Sd::Circle(pose.Head, pose.HeadRadius);
    const auto body = Sd::Ellipse(pose.Body, pose.BodyRadii);
    const auto torso = Sd::SmoothUnion(head, body, 24.f);
    const auto footA = Sd::Ellipse(pose.Feet[0], pose.FootRadii);
    const auto footB = Sd::Ellipse(pose.Feet[1], pose.FootRadii);
    const auto armA = Sd::Turn(Sd::Ellipse(pose.Arms[0], pose.ArmRadii), pose.Arms[0], pose.ArmAngles[0]);
    const auto armB = Sd::Turn(Sd::Ellipse(pose.Arms[1], pose.ArmRadii), pose.Arms[1], pose.ArmAngles[1]);
    // A leaf-shaped tuft on top of the head: it leans toward the facing and shows from every side.
    const Vec2 tuftRoot = pose.Head + Vec2{side * 6.f, -pose.HeadRadius + 2.f};
    const auto tuft =
        Sd::Turn(Sd::Ellipse(tuftRoot + Vec2{3.5f, -6.f}, Vec2{4.5f, 8.5f}), tuftRoot, 0.5f + side * 0.3f);
    const auto silhouette = Sd::Union(torso, footA, footB, armA, armB, tuft);

    if (pose.GroundShadow) c.FillSlot(Sd::Ellipse(Vec2{64.f, 149.f}, Vec2{40.f, 7.f}), Shade, 0.22f, 4.f);
    c.FillSlot(Outline(silhouette, Sticker), White);
    c.FillSlot(Outline(silhouette, Contour), InkSlot);

    auto inked = [&](const auto& shape, const auto& paint) {
        c.FillSlot(Outline(shape, Contour), InkSlot);
        c.Fill(shape, paint);
    };
    const Swatch limb = Slot<PassengerSlots>(Limb);
    auto limbPaint = [&limb](Vec2) { return limb; };

    inked(tuft, limbPaint);
    if (!pose.FeetInFront) {
        inked(footA, limbPaint);
        inked(footB, limbPaint);
    }

    // Body: lighter at the top, a soft shade on the lower right, a gloss on the upper left of the head.
    const auto lit = Sd::Move(torso, Vec2{-7.f, -9.f});
    const Vec2 g0 = pose.Head - Vec2{0.f, pose.HeadRadius}, g1 = pose.Body + Vec2{0.f, pose.BodyRadii.y};
    inked(torso, [&](Vec2 p) {
        const float g = std::clamp(glm::dot(p - g0, g1 - g0) / glm::dot(g1 - g0, g1 - g0), 0.f, 1.f);
        const float t = Smoothstep(-10.f, 2.f, lit(p)) * 0.28f;
        Swatch w;
        w.W[Top] = (1.f - g) * (1.f - t);
        w.W[Base] = g * (1.f - t);
        w.W[Shade] = t;
        return w;
    });
    const Vec2 gloss = pose.Head + Vec2{-16.f, -16.f};
    c.FillSlot(Sd::Turn(Sd::Ellipse(gloss, Vec2{9.f, 5.5f}), gloss, -0.7f), White, 0.5f, 1.5f);
    c.FillSlot(Sd::Circle(gloss + Vec2{11.f, -6.f}, 2.5f), White, 0.5f);

    inked(armA, limbPaint);
    inked(armB, limbPaint);

    if (!back) {
        // Face: eyes look toward the facing, the far eye a little narrower when seen from the side.
        const Vec2 faceCentre = pose.Head + Vec2{side * 13.f, 3.f};
        const float spacing = side == 0.f ? 13.f : 11.5f;
        for (int i = 0; i < 2; ++i) {
            const float dir = i == 0 ? -1.f : 1.f;
            const bool far = side != 0.f && dir != side;
            const Vec2 eye = faceCentre + Vec2{dir * spacing, -2.f};
            const Vec2 radii{far ? 6.5f : 8.f, 10.f};
            c.FillSlot(Sd::Grow(Sd::Ellipse(eye, radii), 2.f), InkSlot);
            c.FillSlot(Sd::Ellipse(eye, radii), White);
            const Vec2 pupil = eye + Vec2{side * (far ? 2.f : 3.f), 2.f};
            c.FillSlot(Sd::Intersect(Sd::Ellipse(pupil, Vec2{far ? 4.5f : 5.5f, 6.5f}), Sd::Ellipse(eye, radii)),
                       InkSlot);
            c.FillSlot(Sd::Circle(pupil + Vec2{-1.5f, -2.5f}, 2.f), White);
            // Rosy cheeks under each eye.
            c.FillSlot(Sd::Ellipse(eye + Vec2{dir * 6.f, 13.f}, Vec2{far ? 4.f : 6.f, 3.5f}), Blush, 0.45f, 1.5f);
        }
        c.FillSlot(Sd::Arc(faceCentre + Vec2{side * 2.f, 8.f}, 5.5f, 1.6f, 0.25f * Pi, 0.75f * Pi), InkSlot);
    }

    if (pose.FeetInFront) {
        inked(footA, limbPaint);
        inked(footB, limbPaint);
    }
    return c;
}

Canvas PassengerSymbol(ColorType color, float size) {
    Canvas c(SymbolStamp, SymbolStamp);
    const SymbolShape symbol(color, Vec2{SymbolStamp * 0.5f}, size);
    c.Fill(Sd::Grow(symbol, 3.f), Ink);
    c.Fill(symbol, Hex(0xFFFFFF));
    return c;
}

Canvas PaintPassenger(const Shapes& shapes, const Canvas& symbol, Color body, CustomerState state,
                      CustomerFacingDirection facing) {
    const bool dark = Luma(body) < 0.3f;
    std::array<Color, PassengerSlots> palette{};
    palette[White] = Hex(0xFFFFFF);
    palette[InkSlot] = Ink;
    palette[Top] = Mix(body, Hex(0xFFFFFF), dark ? 0.22f : 0.18f);
    palette[Base] = body;
    palette[Limb] = Mix(body, Hex(0x1A1030), dark ? 0.1f : 0.22f);
    palette[Shade] = Hex(0x1A1030);
    palette[Blush] = Hex(0xFF6F91);
    Canvas c = shapes.Resolve(palette);

    // The colour's symbol, so that no information rests on colour alone.
    const Pose pose = PoseFor(state, facing);
    const int half = SymbolStamp / 2;
    c.Draw(symbol, static_cast<int>(pose.SymbolCentre.x) - half, static_cast<int>(pose.SymbolCentre.y) - half);
    return c;
}

float PassengerSymbolSize(CustomerState state) { return PoseFor(state, CustomerFacingDirection::Forward).SymbolSize; }

}  // namespace Art::Parts
