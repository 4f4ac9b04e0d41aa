#include "engine/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Engine;
using namespace Engine::Geometry;

constexpr float kSqrtHalf = 0.70710678f;

Obb Box(const Vector3& centre, const Vector3& half = Vector3(0.5f), const Quaternion& rotation = Math::Identity()) {
    return {centre, rotation, half};
}

Quaternion Yaw(float degrees) { return Math::AngleAxis(degrees, Vec3::Up); }

// Rotation * unit x of a box: the world normal of its +x face.
Vector3 FaceX(const Quaternion& rotation) { return rotation * Vec3::Right; }

std::array<Vector3, 8> Corners(const Obb& box) {
    std::array<Vector3, 8> corners{};
    for (int k = 0; k < 8; ++k) {
        const Vector3 sign((k & 1) ? 1.f : -1.f, (k & 2) ? 1.f : -1.f, (k & 4) ? 1.f : -1.f);
        corners[k] = box.Center + box.Rotation * (sign * box.HalfExtents);
    }
    return corners;
}

Vector3 ToLocal(const Obb& box, const Vector3& point) { return glm::inverse(box.Rotation) * (point - box.Center); }

// How far a point lies outside the box's surface in its worst direction (negative when inside).
float Outside(const Obb& box, const Vector3& point) {
    const Vector3 local = glm::abs(ToLocal(box, point)) - box.HalfExtents;
    return std::max({local.x, local.y, local.z});
}

Obb Moved(Obb box, const Vector3& direction, float distance) {
    box.Center += direction * distance;
    return box;
}

::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vector3(tolerance)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs expected ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.Name;
}

// ---------------------------------------------------------------------------------------------------------------
// Bounds

TEST(GeometryBounds, HugTheCornersOfRotatedBoxes) {
    const std::array rotations{Math::Identity(), Yaw(45.f), Math::Euler(30.f, 60.f, 10.f),
                               Math::AngleAxis(120.f, Vector3(1.f, 1.f, 1.f))};
    for (const Quaternion& rotation : rotations) {
        const Obb box = Box({1.f, -2.f, 3.f}, {0.5f, 1.f, 2.f}, rotation);
        Vector3 lo(1e9f), hi(-1e9f);
        for (const Vector3& c : Corners(box)) {
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        const Aabb bounds = BoundsOf(box);
        EXPECT_TRUE(Near(bounds.Min, lo, 1e-5f));
        EXPECT_TRUE(Near(bounds.Max, hi, 1e-5f));
    }
}

// Rotations integrated over many frames drift off unit length; boxes must neither grow nor turn with them.
TEST(GeometryDriftedRotation, BehavesAsTheUnitRotation) {
    const Quaternion tilt = Math::Euler(30.f, 60.f, 10.f);
    const Obb box = Box({1.f, -2.f, 3.f}, {0.5f, 1.f, 2.f}, tilt);
    const Obb drifted = Box(box.Center, box.HalfExtents, tilt * 1.02f);
    const Aabb bounds = BoundsOf(box);
    const Aabb driftedBounds = BoundsOf(drifted);
    EXPECT_TRUE(Near(driftedBounds.Min, bounds.Min, 1e-5f));
    EXPECT_TRUE(Near(driftedBounds.Max, bounds.Max, 1e-5f));

    const Vector3 side = FaceX(tilt);
    const Obb mover = Box(box.Center + side * 3.f, Vector3(0.5f), tilt * 0.97f);
    Hit hit;
    ASSERT_TRUE(Sweep(mover, -side, 5.f, drifted, hit));
    EXPECT_NEAR(hit.Distance, 2.f, 1e-4f);
    EXPECT_TRUE(Near(hit.Normal, side, 1e-4f));
    ASSERT_TRUE(Raycast({box.Center + side * 3.f, -side}, drifted, 5.f, hit));
    EXPECT_NEAR(hit.Distance, 2.5f, 1e-4f);
}

TEST(GeometrySweptBounds, CoverTheBoxAtBothEndsOfItsPath) {
    const Obb box = Box({2.f, 0.f, -1.f}, {0.5f, 0.25f, 1.f}, Yaw(30.f));
    const Vector3 direction(-0.6f, 0.f, 0.8f);
    const Aabb start = BoundsOf(box);
    const Aabb end = BoundsOf(Moved(box, direction, 5.f));
    const Aabb swept = SweptBounds(box, direction, 5.f);
    EXPECT_TRUE(Near(swept.Min, glm::min(start.Min, end.Min), 1e-5f));
    EXPECT_TRUE(Near(swept.Max, glm::max(start.Max, end.Max), 1e-5f));
}

// ---------------------------------------------------------------------------------------------------------------
// Overlap

struct OverlapCase {
    std::string Name;
    Obb A;
    Obb B;
    bool Overlaps;
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.Name; }

class GeometryOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(GeometryOverlap, AgreesInBothOrders) {
    const OverlapCase& c = GetParam();
    EXPECT_EQ(Overlap(c.A, c.B), c.Overlaps);
    EXPECT_EQ(Overlap(c.B, c.A), c.Overlaps);
}

// A box yawed 45 degrees sitting at (d, 0, d) next to a square one: its corner reaches the square box's
// corner at d = 0.5 + 0.5 / sqrt(2), while the bounds of the two still overlap up to d = 0.5 + sqrt(0.5).
constexpr float kYawedCornerTouch = 0.5f + 0.5f * kSqrtHalf;

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryOverlap,
    ::testing::Values(
        OverlapCase{"ApartAlongX", Box({0.f, 0.f, 0.f}), Box({1.1f, 0.f, 0.f}), false},
        OverlapCase{"HairlineGap", Box({0.f, 0.f, 0.f}), Box({1.001f, 0.f, 0.f}), false},
        OverlapCase{"FacesTouching", Box({0.f, 0.f, 0.f}), Box({1.f, 0.f, 0.f}), true},
        OverlapCase{"FacesTouchingFarFromTheOrigin", Box({40.25f, 3.f, -17.5f}), Box({40.25f, 3.f, -16.5f}), true},
        OverlapCase{"YawedFacesTouching", Box({0.f, 0.f, 0.f}, Vector3(0.5f), Yaw(30.f)),
                    Box(FaceX(Yaw(30.f)) * 1.f, Vector3(0.5f), Yaw(30.f)), true},
        // The bounding spheres of the two boxes touch here too, so no cheap reject may round it away.
        OverlapCase{"CornersTouchingDiagonally", Box({0.f, 0.f, 0.f}), Box({1.f, 1.f, 1.f}), true},
        OverlapCase{"FlatKerbUnderACar", Box({0.f, 0.f, 0.f}, {2.f, 0.f, 2.f}), Box({0.3f, 0.5f, 0.f}), true},
        OverlapCase{"SmallInsideLarge", Box({0.f, 0.f, 0.f}, Vector3(3.f)), Box({0.5f, 0.f, 0.f}, Vector3(0.1f)), true},
        OverlapCase{"YawedCornerClearOfSquareBox", Box({0.f, 0.f, 0.f}),
                    Box({1.f, 0.f, 1.f}, Vector3(0.5f), Yaw(45.f)), false},
        OverlapCase{"YawedCornerTouchingSquareBox", Box({0.f, 0.f, 0.f}),
                    Box({kYawedCornerTouch, 0.f, kYawedCornerTouch}, Vector3(0.5f), Yaw(45.f)), true},
        OverlapCase{"YawedCornerIntoSquareBox", Box({0.f, 0.f, 0.f}),
                    Box({0.84f, 0.f, 0.84f}, Vector3(0.5f), Yaw(45.f)), true},
        // Nearly parallel edges: their cross products are tiny and must neither invent nor hide a gap.
        OverlapCase{"AlmostParallelTouching", Box({0.f, 0.f, 0.f}), Box({1.f, 0.f, 0.f}, Vector3(0.5f), Yaw(1e-3f)),
                    true},
        OverlapCase{"AlmostParallelApart", Box({0.f, 0.f, 0.f}), Box({1.01f, 0.f, 0.f}, Vector3(0.5f), Yaw(1e-3f)),
                    false}),
    CaseName<OverlapCase>);

// A crate lying flat against the side of a car tipped at odd angles, away from the origin. Rounding in
// the two rotations leaves the faces a hair apart or a hair into each other; either way they touch, and a
// sweep starting there must treat them as already overlapping.
TEST(GeometryTouching, TiltedFacesTouchAtEveryAngle) {
    for (int k = 1; k < 200; ++k) {
        const float degrees = static_cast<float>(k);
        const Quaternion tilt = Math::Euler(degrees * 1.7f, degrees, degrees * 0.3f);
        const Obb car = Box({13.3f, 0.7f, -22.1f}, {0.45f, 0.8f, 1.9f}, tilt);
        const Vector3 side = FaceX(tilt);
        const Obb crate = Box(car.Center + side * (0.45f + 0.3f) + tilt * Vector3(0.f, 0.f, 0.4f),
                              {0.3f, 0.2f, 0.6f}, tilt * Math::AngleAxis(90.f, Vec3::Right));
        EXPECT_TRUE(Overlap(car, crate)) << "tilt " << k;
        EXPECT_TRUE(Overlap(crate, car)) << "tilt " << k;
        Hit hit;
        EXPECT_FALSE(Sweep(crate, -side, 1.f, car, hit)) << "tilt " << k;
    }
}

TEST(GeometryOverlapPremise, YawedCornerCaseIsNotDecidedByTheBounds) {
    EXPECT_TRUE(BoundsOf(Box({0.f, 0.f, 0.f})).Overlaps(BoundsOf(Box({1.f, 0.f, 1.f}, Vector3(0.5f), Yaw(45.f)))));
}

// Two ridges crossing at right angles: a cube rolled 45 degrees about z (top edge along z at height
// sqrt(2)) under a cube pitched 45 degrees about x (bottom edge along x). Only the cross product of
// those two edges, the scene's up, separates them; every face normal sees an overlap until the upper
// box is lifted past ~3.83. The whole scene is turned obliquely so the world axes help nowhere.
class GeometryCrossedRidges : public ::testing::Test {
protected:
    static constexpr float kTouchHeight = 2.f * 1.41421356f;

    Obb Lower() const { return Box(Vector3(0.f), Vector3(1.f), _scene * Math::AngleAxis(45.f, Vec3::Forward)); }
    Obb Upper(float height) const {
        return Box(_scene * Vector3(0.f, height, 0.f), Vector3(1.f), _scene * Math::AngleAxis(45.f, Vec3::Right));
    }
    Vector3 Up() const { return _scene * Vec3::Up; }

    const Quaternion _scene = Math::Euler(20.f, 35.f, 50.f);
};

TEST_F(GeometryCrossedRidges, SeparateAlongTheEdgeCrossProductOnly) {
    ASSERT_TRUE(BoundsOf(Lower()).Overlaps(BoundsOf(Upper(3.f))));
    EXPECT_FALSE(Overlap(Lower(), Upper(3.f)));
    EXPECT_FALSE(Overlap(Upper(3.f), Lower()));
    EXPECT_TRUE(Overlap(Lower(), Upper(kTouchHeight)));
    EXPECT_TRUE(Overlap(Lower(), Upper(2.8f)));
}

TEST_F(GeometryCrossedRidges, SweepLandsEdgeOnEdge) {
    Hit hit;
    ASSERT_TRUE(Sweep(Upper(4.f), -Up(), 2.f, Lower(), hit));
    EXPECT_NEAR(hit.Distance, 4.f - kTouchHeight, 1e-4f);
    EXPECT_TRUE(Near(hit.Normal, Up(), 1e-4f));
    EXPECT_TRUE(Near(hit.Point, Up() * 1.41421356f, 1e-4f));
}

// Two convex boxes meet exactly when an edge of one passes through the other (a box wholly inside the
// other has all its edges inside). Rays along the edges give an answer that shares nothing with the
// separating axes.
bool EdgesPierce(const Obb& a, const Obb& b) {
    const auto corners = Corners(a);
    Hit hit;
    for (int k = 0; k < 8; ++k) {
        for (const int bit : {1, 2, 4}) {
            if (k & bit) continue;
            const Vector3 edge = corners[k | bit] - corners[k];
            const float length = glm::length(edge);
            if (Raycast({corners[k], edge / length}, b, length, hit)) return true;
        }
    }
    return false;
}

bool MeetByEdges(const Obb& a, const Obb& b) { return EdgesPierce(a, b) || EdgesPierce(b, a); }

Obb Grown(Obb box, float by) {
    box.HalfExtents += by;
    return box;
}

Quaternion RandomRotation(std::mt19937& rng) {
    std::normal_distribution<float> n(0.f, 1.f);
    return glm::normalize(Quaternion(n(rng), n(rng), n(rng), n(rng)));
}

Obb RandomBox(std::mt19937& rng, const Vector3& around, float spread) {
    std::uniform_real_distribution<float> offset(-spread, spread);
    std::uniform_real_distribution<float> half(0.1f, 1.5f);
    return Box(around + Vector3(offset(rng), offset(rng), offset(rng)), {half(rng), half(rng), half(rng)},
               RandomRotation(rng));
}

TEST(GeometryOverlapCrossCheck, AgreesWithEdgesPiercingOnRandomPairs) {
    std::mt19937 rng(20240611);
    int overlapping = 0, apart = 0;
    for (int n = 0; n < 3000; ++n) {
        const Obb a = RandomBox(rng, Vector3(0.f), 0.f);
        const Obb b = RandomBox(rng, Vector3(0.f), 2.5f);
        const bool meet = MeetByEdges(a, b);
        // Pairs within a millimetre of touching are left to the table above.
        if (meet != MeetByEdges(Grown(a, 1e-3f), Grown(b, 1e-3f)) ||
            meet != MeetByEdges(Grown(a, -1e-3f), Grown(b, -1e-3f))) {
            continue;
        }
        ASSERT_EQ(Overlap(a, b), meet) << "pair " << n;
        ++(meet ? overlapping : apart);
    }
    // Both answers must be well represented for the check to mean anything.
    EXPECT_GT(overlapping, 500);
    EXPECT_GT(apart, 500);
}

// ---------------------------------------------------------------------------------------------------------------
// Raycast

struct RayCase {
    std::string Name;
    Ray Cast;
    Obb Target;
    float MaxDistance;
    bool Hits;
    float Distance = 0.f;
    Vector3 Normal{0.f};
    Vector3 Point{0.f};
};
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.Name; }

class GeometryRaycast : public ::testing::TestWithParam<RayCase> {};

TEST_P(GeometryRaycast, FindsTheNearestEntry) {
    const RayCase& c = GetParam();
    Hit hit;
    ASSERT_EQ(Raycast(c.Cast, c.Target, c.MaxDistance, hit), c.Hits);
    if (!c.Hits) return;
    EXPECT_NEAR(hit.Distance, c.Distance, 1e-4f);
    EXPECT_TRUE(Near(hit.Normal, c.Normal, 1e-4f));
    EXPECT_TRUE(Near(hit.Point, c.Point, 1e-4f));
}

const Quaternion kYaw45 = Yaw(45.f);
const Vector3 kYawedCentre(3.f, 1.f, -2.f);
const Vector3 kYawedFace = FaceX(kYaw45);
const Vector3 kYawedSide = kYaw45 * Vec3::Forward;

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryRaycast,
    ::testing::Values(
        RayCase{"HitsTheNearFace", {{0.f, 0.f, -5.f}, Vec3::Forward}, Box(Vector3(0.f)), 10.f, true, 4.5f,
                {0.f, 0.f, -1.f}, {0.f, 0.f, -0.5f}},
        RayCase{"StopsShortOfTheBox", {{0.f, 0.f, -5.f}, Vec3::Forward}, Box(Vector3(0.f)), 4.4f, false},
        RayCase{"EndsExactlyOnTheFace", {{0.f, 0.f, -5.f}, Vec3::Forward}, Box(Vector3(0.f)), 4.5f, true, 4.5f,
                {0.f, 0.f, -1.f}, {0.f, 0.f, -0.5f}},
        RayCase{"BoxBehindTheRay", {{0.f, 0.f, 5.f}, Vec3::Forward}, Box(Vector3(0.f)), 10.f, false},
        RayCase{"StartsInside", {{0.2f, 0.1f, 0.f}, Vec3::Right}, Box(Vector3(0.f)), 10.f, true, 0.f,
                {-1.f, 0.f, 0.f}, {0.2f, 0.1f, 0.f}},
        RayCase{"StartsOnTheFaceLookingIn", {{0.f, 0.f, -0.5f}, Vec3::Forward}, Box(Vector3(0.f)), 1.f, true, 0.f,
                {0.f, 0.f, -1.f}, {0.f, 0.f, -0.5f}},
        RayCase{"ParallelOutsideASlab", {{-5.f, 0.6f, 0.f}, Vec3::Right}, Box(Vector3(0.f)), 10.f, false},
        RayCase{"ParallelInsideASlab", {{-5.f, 0.3f, 0.f}, Vec3::Right}, Box(Vector3(0.f)), 10.f, true, 4.5f,
                {-1.f, 0.f, 0.f}, {-0.5f, 0.3f, 0.f}},
        RayCase{"GrazingAlongAFace", {{-5.f, 0.5f, 0.f}, Vec3::Right}, Box(Vector3(0.f)), 10.f, true, 4.5f,
                {-1.f, 0.f, 0.f}, {-0.5f, 0.5f, 0.f}},
        RayCase{"FacesOfAYawedBox",
                {kYawedCentre + kYawedFace * 5.f + kYawedSide * 0.3f, -kYawedFace},
                Box(kYawedCentre, Vector3(0.5f), kYaw45), 10.f, true, 4.5f, kYawedFace,
                kYawedCentre + kYawedFace * 0.5f + kYawedSide * 0.3f},
        // Through the yawed box's bounds but along and outside one of its slabs.
        RayCase{"BesideAYawedBoxInsideItsBounds",
                {kYawedCentre + kYawedFace * 0.6f - kYawedSide * 5.f, kYawedSide},
                Box(kYawedCentre, Vector3(0.5f), kYaw45), 10.f, false}),
    CaseName<RayCase>);

// ---------------------------------------------------------------------------------------------------------------
// Sweep

struct SweepCase {
    std::string Name;
    Obb Moving;
    Vector3 Direction;
    float MaxDistance;
    Obb Target;
    bool Hits;
    float Distance = 0.f;
    Vector3 Normal{0.f};
    Vector3 Point{0.f};
};
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.Name; }

class GeometrySweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(GeometrySweep, ReportsTheFirstContact) {
    const SweepCase& c = GetParam();
    Hit hit;
    ASSERT_EQ(Sweep(c.Moving, c.Direction, c.MaxDistance, c.Target, hit), c.Hits);
    if (!c.Hits) return;
    EXPECT_NEAR(hit.Distance, c.Distance, 1e-4f);
    EXPECT_TRUE(Near(hit.Normal, c.Normal, 1e-4f));
    EXPECT_TRUE(Near(hit.Point, c.Point, 1e-4f));
    // The reported contact is where Overlap starts to agree.
    EXPECT_TRUE(Overlap(Moved(c.Moving, c.Direction, hit.Distance + 1e-4f), c.Target));
    EXPECT_FALSE(Overlap(Moved(c.Moving, c.Direction, hit.Distance - 1e-3f), c.Target));
}

const Vector3 kDiagonal(0.6f, 0.f, 0.8f);

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometrySweep,
    ::testing::Values(
        SweepCase{"HitsABoxFurtherAlong", Box(Vector3(0.f)), Vec3::Right, 10.f, Box({5.f, 0.f, 0.f}), true, 4.f,
                  {-1.f, 0.f, 0.f}, {4.5f, 0.f, 0.f}},
        SweepCase{"ReachesExactlyToTheBox", Box(Vector3(0.f)), Vec3::Right, 4.f, Box({5.f, 0.f, 0.f}), true, 4.f,
                  {-1.f, 0.f, 0.f}, {4.5f, 0.f, 0.f}},
        SweepCase{"FallsShortOfTheBox", Box(Vector3(0.f)), Vec3::Right, 3.9f, Box({5.f, 0.f, 0.f}), false},
        SweepCase{"SkipsABoxOverlappingAtTheStart", Box(Vector3(0.f)), Vec3::Right, 10.f, Box({0.5f, 0.f, 0.f}),
                  false},
        SweepCase{"SkipsABoxTouchingAtTheStart", Box(Vector3(0.f)), Vec3::Right, 10.f, Box({1.f, 0.f, 0.f}), false},
        SweepCase{"PassesBesideABox", Box(Vector3(0.f)), Vec3::Right, 10.f, Box({5.f, 1.01f, 0.f}), false},
        SweepCase{"MovesAwayFromABox", Box(Vector3(0.f)), Vec3::Right, 10.f, Box({-5.f, 0.f, 0.f}), false},
        // Touching counts, so a car rolling along flush under a box's face does meet it.
        SweepCase{"SlidesFlushAlongAFace", Box(Vector3(0.f)), Vec3::Right, 10.f, Box({5.f, 1.f, 0.f}), true, 4.f,
                  {-1.f, 0.f, 0.f}, {4.5f, 0.5f, 0.f}},
        // Along x the boxes meet at 3.33, along z only at 3.75: the later entry is the contact.
        SweepCase{"LaterAxisDecidesTheContact", Box(Vector3(0.f)), kDiagonal, 10.f, Box({3.f, 0.f, 4.f}), true, 3.75f,
                  {0.f, 0.f, -1.f}, {2.5f, 0.f, 3.5f}},
        SweepCase{"HitsTheCornerOfAYawedBox", Box(Vector3(0.f)), Vec3::Right, 10.f,
                  Box({5.f, 0.f, 0.f}, Vector3(0.5f), kYaw45), true, 4.5f - kSqrtHalf, {-1.f, 0.f, 0.f},
                  {5.f - kSqrtHalf, 0.f, 0.f}},
        SweepCase{"HitsTheFaceOfAYawedBox", Box(kYawedSide * 0.2f, {0.5f, 0.3f, 0.4f}, kYaw45), kYawedFace, 10.f,
                  Box(kYawedFace * 3.f, Vector3(0.5f), kYaw45), true, 2.f, -kYawedFace,
                  kYawedFace * 2.5f + kYawedSide * 0.2f},
        SweepCase{"PassesBesideAYawedBoxInsideItsBounds", Box(kYawedSide * 1.05f, Vector3(0.5f), kYaw45), kYawedFace,
                  10.f, Box(kYawedFace * 3.f, Vector3(0.5f), kYaw45), false}),
    CaseName<SweepCase>);

// Against a march of Overlap along the path on random pairs: the first overlapping step brackets the
// contact, and at the contact the normal is a plane that both boxes touch from either side.
TEST(GeometrySweepCrossCheck, AgreesWithMarchingOverlapOnRandomPairs) {
    constexpr float kReach = 6.f;
    constexpr int kSteps = 600;
    constexpr float kStep = kReach / kSteps;
    std::mt19937 rng(7031);
    std::normal_distribution<float> n(0.f, 1.f);
    std::uniform_real_distribution<float> along(0.5f, 5.f);
    int hits = 0, misses = 0;
    for (int c = 0; c < 1000; ++c) {
        const Obb moving = RandomBox(rng, Vector3(0.f), 0.f);
        const Vector3 direction = glm::normalize(Vector3(n(rng), n(rng), n(rng)));
        const Obb target = RandomBox(rng, direction * along(rng), 1.8f);
        Hit hit;
        const bool swept = Sweep(moving, direction, kReach, target, hit);
        if (Overlap(moving, target)) {
            EXPECT_FALSE(swept) << "case " << c;
            continue;
        }
        int first = -1;
        for (int k = 1; k <= kSteps && first < 0; ++k) {
            if (Overlap(Moved(moving, direction, k * kStep), target)) first = k;
        }
        if (first < 0) {
            // Only a graze thinner than a step may slip between the samples.
            if (swept) {
                EXPECT_TRUE(Overlap(Grown(Moved(moving, direction, hit.Distance), 1e-3f), target)) << "case " << c;
            }
            ++misses;
            continue;
        }
        ASSERT_TRUE(swept) << "case " << c;
        ++hits;
        EXPECT_GE(hit.Distance, (first - 1) * kStep - 1e-4f) << "case " << c;
        EXPECT_LE(hit.Distance, first * kStep + 1e-4f) << "case " << c;

        EXPECT_NEAR(glm::length(hit.Normal), 1.f, 1e-4f) << "case " << c;
        EXPECT_LE(glm::dot(hit.Normal, direction), 1e-5f) << "case " << c;
        const Obb atContact = Moved(moving, direction, hit.Distance);
        float targetTop = -1e9f, movingBottom = 1e9f;
        for (const Vector3& corner : Corners(target)) {
            targetTop = std::max(targetTop, glm::dot(corner, hit.Normal));
        }
        for (const Vector3& corner : Corners(atContact)) {
            movingBottom = std::min(movingBottom, glm::dot(corner, hit.Normal));
        }
        EXPECT_NEAR(targetTop, movingBottom, 1e-3f) << "case " << c;
        EXPECT_NEAR(Outside(target, hit.Point), 0.f, 1e-4f) << "case " << c;
    }
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 100);
}

}  // namespace
