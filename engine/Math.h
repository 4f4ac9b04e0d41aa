// Vector and rotation maths with the conventions the game's rules were written for:
// left-handed world (x right, y up, z forward), Euler angles in degrees applied z, then x, then y,
// look rotation from a direction and world up, move-towards that never passes its target,
// rounding halves to the even neighbour, and number text in the invariant culture.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

namespace Vec3 {
inline constexpr Vector3 Zero{0.f, 0.f, 0.f};
inline constexpr Vector3 One{1.f, 1.f, 1.f};
inline constexpr Vector3 Up{0.f, 1.f, 0.f};
inline constexpr Vector3 Right{1.f, 0.f, 0.f};
inline constexpr Vector3 Forward{0.f, 0.f, 1.f};
}  // namespace Vec3

inline constexpr float Deg2Rad = 0.017453292f;
inline constexpr float Rad2Deg = 57.29578f;

namespace Math {

Quaternion Identity();
// Rotation from Euler angles in degrees: z first, then x, then y.
Quaternion Euler(const Vector3& degrees);
Quaternion Euler(float x, float y, float z);
// Euler angles in degrees (each in [0, 360)) that Euler() turns back into the same rotation.
Vector3 EulerAngles(const Quaternion& q);
// Rotation whose forward (+z) looks along `forward` with `up` as close to up as possible;
// identity for a zero direction.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vec3::Up);
// Spherical interpolation with t clamped to 0..1 (shortest way).
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// Normalised linear interpolation with t clamped to 0..1.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
// Angle between two rotations in degrees.
float Angle(const Quaternion& a, const Quaternion& b);
// Turns from `from` toward `to` by at most maxDegrees.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
Quaternion AngleAxis(float degrees, const Vector3& axis);

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);  // t clamped to 0..1
float Distance(const Vector3& a, const Vector3& b);
float Clamp01(float v);
float Clamp(float v, float lo, float hi);
float LerpUnclamped(float a, float b, float t);

// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundToInt(float v);
float Round(float v);
int CeilToInt(float v);
int FloorToInt(float v);

}  // namespace Math

// Number text, '.' as decimal separator whatever the locale.
namespace NumberText {
// General format with at most 7 significant digits and no trailing zeros: "12.5", "33.33333", "100".
std::string General(float v);
std::string General(double v);
// Shortest text that reads back to exactly the same float, always with a decimal point: "250.0", "0.1".
std::string ShortestRoundTrip(float v);
}  // namespace NumberText

}  // namespace Engine
