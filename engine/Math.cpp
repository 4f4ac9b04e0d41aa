/*
 * Builds and takes apart rotations, blends and steps vectors and rotations, and turns numbers into
 * text. Angles are degrees at the interface and radians only inside. The rotation functions build
 * on each other: Euler composes AngleAxis turns, EulerAngles undoes that same order, and
 * RotateTowards measures with Angle before it steps with Slerp.
 */
#include "engine/Math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Engine::Math {

Quaternion Identity() { return Quaternion(1.f, 0.f, 0.f, 0.f); }

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    const float len = glm::length(axis);
    if (len < 1e-12f) return Identity();
    return glm::angleAxis(degrees * Deg2Rad, axis / len);
}

Quaternion Euler(float x, float y, float z) {
    // Applied z first, then x, then y: q = qy * qx * qz.
    return AngleAxis(y, Vec3::Up) * AngleAxis(x, Vec3::Right) * AngleAxis(z, Vec3::Forward);
}

Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

namespace {
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.f);
    // fmod keeps the sign of its input, so -90 becomes 270 here. A tiny negative angle plus 360
    // rounds to exactly 360 in float, which the next line folds to 0.
    if (r < 0.f) r += 360.f;
    if (r >= 360.f - 1e-4f) r = 0.f;
    return r;
}
}  // namespace

Vector3 EulerAngles(const Quaternion& qIn) {
    const Quaternion q = glm::normalize(qIn);
    // Rotation matrix of q = Ry * Rx * Rz; extract x from m[2][1] (row 1, col 2 in column-major glm: m[col][row]).
    const glm::mat3 m = glm::mat3_cast(q);
    // For R = Ry Rx Rz: R(1,2) = -sin(x).
    const float sx = -m[2][1];
    float x, y, z;
    // Close to straight up or down cos(x) vanishes and the atan2 calls below would work on noise.
    // Within about a quarter of a degree x snaps to 90 or -90.
    if (std::abs(sx) > 0.99999f) {
        x = std::copysign(glm::half_pi<float>(), sx);
        // Gimbal lock: fold z into y.
        z = 0.f;
        // With x at 90 only y - z can be recovered: Euler(90, 30, 10) comes back as (90, 20, 0),
        // the same rotation. At -90 it is y + z.
        y = std::atan2(-m[0][2], m[0][0]);
    } else {
        x = std::asin(std::clamp(sx, -1.f, 1.f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    }
    return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return Identity();
    const Vector3 f = forward / len;
    Vector3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight up or down: pick any right axis perpendicular to f.
        r = glm::cross(Vec3::Forward, f);
        // Both cross products vanish when f lies along the z axis and up is parallel to it or
        // zero; x is then perpendicular to f.
        if (glm::length(r) < 1e-6f) r = Vec3::Right;
    }
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    Quaternion bb = b;
    // q and -q are the same rotation. Flipping b on a negative dot product takes the short arc, so
    // 0 to 350 degrees turns by -10.
    if (glm::dot(a, b) < 0.f) bb = -b;
    return glm::normalize(glm::slerp(a, bb, t));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    Quaternion bb = b;
    if (glm::dot(a, b) < 0.f) bb = -b;
    return glm::normalize(Quaternion(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                                     a.z + (bb.z - a.z) * t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    // d is the cosine of half the angle. acos is too coarse in float near 1, so rotations less
    // than about 0.16 degrees apart count as equal.
    return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.f) return to;
    return Slerp(from, to, std::min(1.f, maxDegrees / angle));
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    const Vector3 d = target - current;
    const float dist = glm::length(d);
    // The last step lands exactly on the target: going from 0 to 10 by 4 gives 4, 8, 10.
    if (dist <= maxDistance || dist == 0.f) return target;
    return current + d / dist * maxDistance;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
float Distance(const Vector3& a, const Vector3& b) { return glm::length(b - a); }
float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float Round(float v) { return std::nearbyint(v); }  // default rounding mode: halves to even
int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }

}  // namespace Engine::Math

namespace Engine::NumberText {

std::string General(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // to_chars ignores the C locale, so the separator is always '.'.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
    std::string s(buf, res.ptr);
    // to_chars general format never keeps trailing zeros; exponents come out as "1e+07" and stay so.
    return s;
}

// Widened, 0.1f is 0.10000000149; seven digits hide that tail and give "0.1".
std::string General(float v) { return General(static_cast<double>(v)); }

std::string ShortestRoundTrip(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    // A whole number such as 250 gains ".0"; text with an exponent, like "1e+10", stays as it is,
    // since a suffix would break it.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

}  // namespace Engine::NumberText
