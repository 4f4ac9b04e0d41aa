#include "engine/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace Engine::Geometry {
namespace {

// How far apart two surfaces may be and still count as touching. Cars parked against each other
// and against kerbs sit on exact coordinates; rounding in their rotations must not open a gap.
constexpr float kTouchSlop = 1e-5f;
// Added to every |cos| between the axes of two boxes. Nearly parallel edges give cross products that
// are mostly rounding, and this keeps such an axis from inventing a gap that is not there.
constexpr float kParallelSlop = 1e-6f;
// Squared length below which the cross product of two unit edges counts as zero: the edges are
// parallel and the face normals already cover every direction that pair could separate along.
constexpr float kDegenerateAxisSq = 1e-12f;
// A ray or sweep whose component along an axis is below this does not move along it; dividing by
// it would only turn 0 / 0 into NaN.
constexpr float kStill = 1e-12f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Rotation * unit x, y, z. Scaling by 2 / |q|^2 keeps the frame orthonormal for a rotation that
// has drifted from unit length after many multiplications, at no cost of a square root.
struct Basis {
    Vector3 Axis[3];
};

Basis BasisOf(const Quaternion& q) {
    const float lengthSq = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (!(lengthSq > 1e-30f)) return {{Vec3::Right, Vec3::Up, Vec3::Forward}};
    const float s = 2.f / lengthSq;
    const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    return {{Vector3(1.f - yy - zz, xy + wz, xz - wy), Vector3(xy - wz, 1.f - xx - zz, yz + wx),
             Vector3(xz + wy, yz - wx, 1.f - xx - yy)}};
}

// Calls visit(i) for i = 0, 1, 2 with i known at compile time, stopping at the first false. The axis
// tests below index small arrays by i and i + 1, i + 2 (mod 3); with constants those stay in registers
// instead of turning every access into a switch.
template <class Visit>
bool EachOfThree(Visit&& visit) {
    return visit(std::integral_constant<int, 0>{}) && visit(std::integral_constant<int, 1>{}) &&
           visit(std::integral_constant<int, 2>{});
}

// Box b seen from the frame of box a: everything the 15 separating axes are built from.
// Axes 0-2 are a's face normals, 3-5 b's, and 6 + 3i + j is a's axis i crossed with b's axis j.
// Edge axes are left unnormalised; callers either compare two quantities on the same axis or divide
// one by another, and scale any absolute slop by the axis length.
struct PairFrame {
    using Triple = float[3];

    float R[3][3];     // R[i][j] = A_i . B_j
    float AbsR[3][3];  // |R[i][j]| + kParallelSlop
    Triple Ha;
    Triple Hb;
    Quaternion ToLocalA;  // conjugate of a's rotation: turns world vectors into a's frame (times |q|^2)

    // b's axes in a's frame come straight from the relative rotation, cheaper than two bases and nine dots.
    PairFrame(const Obb& a, const Obb& b)
        : Ha{a.HalfExtents.x, a.HalfExtents.y, a.HalfExtents.z},
          Hb{b.HalfExtents.x, b.HalfExtents.y, b.HalfExtents.z},
          ToLocalA(glm::conjugate(a.Rotation)) {
        const Basis relative = BasisOf(ToLocalA * b.Rotation);
        EachOfThree([&](auto i) {
            EachOfThree([&](auto j) {
                R[i][j] = relative.Axis[j][i];
                AbsR[i][j] = std::abs(R[i][j]) + kParallelSlop;
                return true;
            });
            return true;
        });
    }

    // A world vector in a's frame: q v q* expanded for a q that need not be unit, then divided by |q|^2.
    void ToA(const Vector3& world, Triple& local) const {
        const Vector3 u(ToLocalA.x, ToLocalA.y, ToLocalA.z);
        const float w = ToLocalA.w;
        const float lengthSq = w * w + glm::dot(u, u);
        const float scale = lengthSq > 1e-30f ? 1.f / lengthSq : 1.f;
        const Vector3 v = ((w * w - glm::dot(u, u)) * world + (2.f * glm::dot(u, world)) * u +
                           (2.f * w) * glm::cross(u, world)) * scale;
        local[0] = v.x;
        local[1] = v.y;
        local[2] = v.z;
    }

    // Projections of an a-frame vector on the axes.
    template <int I>
    static float AlongA(const Triple& v) {
        return v[I];
    }
    template <int J>
    float AlongB(const Triple& v) const {
        return v[0] * R[0][J] + v[1] * R[1][J] + v[2] * R[2][J];
    }
    // (e_i x B_j) . v with B_j written in a's frame.
    template <int I, int J>
    float AlongEdge(const Triple& v) const {
        constexpr int i1 = (I + 1) % 3, i2 = (I + 2) % 3;
        return v[i2] * R[i1][J] - v[i1] * R[i2][J];
    }

    // Sum of both boxes' half widths on an axis.
    template <int I>
    float ReachA() const {
        return Ha[I] + Hb[0] * AbsR[I][0] + Hb[1] * AbsR[I][1] + Hb[2] * AbsR[I][2];
    }
    template <int J>
    float ReachB() const {
        return Ha[0] * AbsR[0][J] + Ha[1] * AbsR[1][J] + Ha[2] * AbsR[2][J] + Hb[J];
    }
    template <int I, int J>
    float ReachEdge() const {
        constexpr int i1 = (I + 1) % 3, i2 = (I + 2) % 3;
        constexpr int j1 = (J + 1) % 3, j2 = (J + 2) % 3;
        return Ha[i1] * AbsR[i2][J] + Ha[i2] * AbsR[i1][J] + Hb[j1] * AbsR[I][j2] + Hb[j2] * AbsR[I][j1];
    }
    // |e_i x B_j|^2, taken from the two components rather than 1 - R^2, which cancels badly.
    template <int I, int J>
    float EdgeLengthSq() const {
        constexpr int i1 = (I + 1) % 3, i2 = (I + 2) % 3;
        return R[i1][J] * R[i1][J] + R[i2][J] * R[i2][J];
    }

};

// World direction of separating axis `axis` (numbered as in PairFrame) of boxes with bases a and b.
Vector3 WorldAxis(const Basis& a, const Basis& b, int axis) {
    if (axis < 3) return a.Axis[axis];
    if (axis < 6) return b.Axis[axis - 3];
    const int i = (axis - 6) / 3, j = (axis - 6) % 3;
    return glm::normalize(glm::cross(a.Axis[i], b.Axis[j]));
}

// Bounding spheres of the two boxes apart: the cheap reject that keeps far pairs off the axes. It uses
// (|ha| + |hb|)^2 <= 2 (|ha|^2 + |hb|^2), exact for boxes of one size as most cars are, to stay off sqrt.
bool SpheresApart(const Vector3& offset, const Obb& a, const Obb& b) {
    const float reachSq = 2.f * (glm::dot(a.HalfExtents, a.HalfExtents) + glm::dot(b.HalfExtents, b.HalfExtents));
    const float slop = kTouchSlop * (1.f + reachSq);
    return glm::dot(offset, offset) > reachSq + slop;
}

// Squared distance from `point` to the segment from `origin` along unit `direction` for `length`.
float SegmentDistanceSq(const Vector3& point, const Vector3& origin, const Vector3& direction, float length) {
    const Vector3 toPoint = point - origin;
    const float along = std::clamp(glm::dot(toPoint, direction), 0.f, length);
    const Vector3 miss = toPoint - direction * along;
    return glm::dot(miss, miss);
}

// The times at which a moving box overlaps a still one along every axis tested so far.
struct ContactWindow {
    float Enter = -kInfinity;
    float Exit = kInfinity;
    int EnterAxis = -1;
    float EnterSpeed = 0.f;

    // Projection of the gap between centres is `centre - speed * t`; the boxes overlap along the axis
    // while its magnitude stays within `reach`. Returns false once contact within the reach is ruled out.
    bool Narrow(float centre, float speed, float reach, int axis, float maxDistance) {
        if (std::abs(speed) < kStill) return std::abs(centre) <= reach;
        const float inverse = 1.f / speed;
        float enter = (centre - reach) * inverse;
        float exit = (centre + reach) * inverse;
        if (enter > exit) std::swap(enter, exit);
        if (enter > Enter) {
            Enter = enter;
            EnterAxis = axis;
            EnterSpeed = speed;
        }
        Exit = std::min(Exit, exit);
        return Enter <= Exit && Exit >= 0.f && Enter <= maxDistance;
    }
};

}  // namespace

Aabb BoundsOf(const Obb& box) {
    const Basis basis = BasisOf(box.Rotation);
    const Vector3& h = box.HalfExtents;
    const Vector3 extent = glm::abs(basis.Axis[0]) * h.x + glm::abs(basis.Axis[1]) * h.y +
                           glm::abs(basis.Axis[2]) * h.z;
    return {box.Center - extent, box.Center + extent};
}

Aabb SweptBounds(const Obb& box, const Vector3& direction, float distance) {
    const Aabb start = BoundsOf(box);
    const Vector3 travel = direction * distance;
    return {glm::min(start.Min, start.Min + travel), glm::max(start.Max, start.Max + travel)};
}

bool Overlap(const Obb& a, const Obb& b) {
    if (SpheresApart(b.Center - a.Center, a, b)) return false;

    const PairFrame f(a, b);
    PairFrame::Triple t;
    f.ToA(b.Center - a.Center, t);

    // Face normals first: they separate almost every near pair of cars on the board.
    const bool facesOverlap = EachOfThree([&](auto i) {
        return std::abs(PairFrame::AlongA<i>(t)) <= f.ReachA<i>() + kTouchSlop;
    }) && EachOfThree([&](auto j) {
        return std::abs(f.AlongB<j>(t)) <= f.ReachB<j>() + kTouchSlop;
    });
    if (!facesOverlap) return false;

    // Edge pairs. The slop is scaled by the axis length; comparing squares keeps the square root off
    // this path.
    return EachOfThree([&](auto i) {
        return EachOfThree([&](auto j) {
            const float lengthSq = f.EdgeLengthSq<i, j>();
            if (lengthSq < kDegenerateAxisSq) return true;
            const float gap = std::abs(f.AlongEdge<i, j>(t)) - f.ReachEdge<i, j>();
            return gap <= 0.f || gap * gap <= kTouchSlop * kTouchSlop * lengthSq;
        });
    });
}

bool Raycast(const Ray& ray, const Obb& box, float maxDistance, Hit& hit) {
    if (maxDistance < 0.f) return false;
    const float corner = glm::length(box.HalfExtents) + kTouchSlop;
    if (SegmentDistanceSq(box.Center, ray.Origin, ray.Direction, maxDistance) > corner * corner) return false;

    const Basis basis = BasisOf(box.Rotation);
    const Vector3 fromCentre = ray.Origin - box.Center;
    float enter = -kInfinity;
    float exit = kInfinity;
    int enterAxis = -1;
    float enterSign = 0.f;
    for (int i = 0; i < 3; ++i) {
        const float origin = glm::dot(fromCentre, basis.Axis[i]);
        const float direction = glm::dot(ray.Direction, basis.Axis[i]);
        const float half = box.HalfExtents[i];
        if (std::abs(direction) < kStill) {
            // Parallel to this pair of faces: inside the slab for the whole ray or never.
            if (std::abs(origin) > half + kTouchSlop) return false;
            continue;
        }
        const float inverse = 1.f / direction;
        float entry = (-half - origin) * inverse;
        float leave = (half - origin) * inverse;
        if (entry > leave) std::swap(entry, leave);
        if (entry > enter) {
            enter = entry;
            enterAxis = i;
            enterSign = direction > 0.f ? -1.f : 1.f;
        }
        exit = std::min(exit, leave);
        // The slop lets a hit computed a rounding short of exactly maxDistance through, so a ray cast
        // to a kerb's face finds it.
        if (enter > exit || exit < 0.f || enter > maxDistance + kTouchSlop) return false;
    }

    if (enter < 0.f) {
        // Started inside: there is no face being entered, so report the ray's own way back out.
        hit.Distance = 0.f;
        hit.Point = ray.Origin;
        hit.Normal = -ray.Direction;
        return true;
    }
    hit.Distance = enter;
    hit.Point = ray.Origin + ray.Direction * enter;
    hit.Normal = basis.Axis[enterAxis] * enterSign;
    return true;
}

// The contact point reported is the point of target's surface closest to moving's centre at the time
// of contact. It always lies on target and, for the face hits that make up nearly all car contacts,
// right under the centre of the car that drove in, which is where the bump effects want to play.
bool Sweep(const Obb& moving, const Vector3& direction, float maxDistance, const Obb& target, Hit& hit) {
    if (!(maxDistance > 0.f)) return false;
    const float bound = glm::length(moving.HalfExtents) + glm::length(target.HalfExtents) + kTouchSlop;
    if (SegmentDistanceSq(target.Center, moving.Center, direction, maxDistance) > bound * bound) return false;

    const PairFrame f(moving, target);
    PairFrame::Triple t, v;
    f.ToA(target.Center - moving.Center, t);
    f.ToA(direction, v);

    // Reaches carry the touching slop, so the contact reported is the first moment Overlap() would
    // agree the boxes touch, and a box resting against target at the start counts as overlapping.
    ContactWindow window;
    const bool mayMeet = EachOfThree([&](auto i) {
        return window.Narrow(PairFrame::AlongA<i>(t), PairFrame::AlongA<i>(v), f.ReachA<i>() + kTouchSlop, i,
                             maxDistance);
    }) && EachOfThree([&](auto j) {
        return window.Narrow(f.AlongB<j>(t), f.AlongB<j>(v), f.ReachB<j>() + kTouchSlop, 3 + j, maxDistance);
    }) && EachOfThree([&](auto i) {
        return EachOfThree([&](auto j) {
            const float lengthSq = f.EdgeLengthSq<i, j>();
            if (lengthSq < kDegenerateAxisSq) return true;
            const float reach = f.ReachEdge<i, j>() + kTouchSlop * std::sqrt(lengthSq);
            return window.Narrow(f.AlongEdge<i, j>(t), f.AlongEdge<i, j>(v), reach, 6 + 3 * i + j, maxDistance);
        });
    });
    if (!mayMeet) return false;
    // Entering at or before the start means the boxes already overlap (or touch), which a sweep ignores.
    if (!(window.Enter > 0.f)) return false;

    const Basis movingBasis = BasisOf(moving.Rotation);
    const Basis targetBasis = BasisOf(target.Rotation);
    const Vector3 axis = WorldAxis(movingBasis, targetBasis, window.EnterAxis);
    // A positive speed closes a gap in which target lies along +axis, so target's face looks down it.
    hit.Distance = window.Enter;
    hit.Normal = window.EnterSpeed > 0.f ? -axis : axis;

    const Vector3 centre = moving.Center + direction * window.Enter - target.Center;
    Vector3 point = target.Center;
    for (int j = 0; j < 3; ++j) {
        const Vector3& targetAxis = targetBasis.Axis[j];
        point += targetAxis * std::clamp(glm::dot(centre, targetAxis), -f.Hb[j], f.Hb[j]);
    }
    hit.Point = point;
    return true;
}

}  // namespace Engine::Geometry
