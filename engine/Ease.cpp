/*
 * Turns linear tween progress into eased progress. EaseValue settles everything at or beyond the
 * two ends itself and passes only values strictly between 0 and 1 to Curve, which evaluates one
 * formula per enumerator. The power curves share Pow, and the three bounce curves are all built
 * from OutBounce by mirroring and halving. No state is kept between calls.
 */
#include "engine/Ease.h"

#include <cmath>
#include <numbers>

namespace Engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;            // overshoot of the Back curves
constexpr float kBackInOut = kBack * 1.525f;  // the in-out curve scales it so each half overshoots alike
// One full swing of the sine takes 3 units of 10t, so the curve oscillates with a period of 0.3 of
// the tween; the in-out constant gives 4.5 units of 20t, or 0.225.
constexpr float kElastic = 2.f * kPi / 3.f;
constexpr float kElasticInOut = 2.f * kPi / 4.5f;

float Pow(float t, int n) {
    float r = 1.f;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

// The polynomial families differ only in their power.
float InPower(float t, int n) { return Pow(t, n); }
float OutPower(float t, int n) { return 1.f - Pow(1.f - t, n); }
// The factor 2^(n-1) makes the halves meet at 0.5. For n = 3, t = 0.25 gives 4 * 0.015625 =
// 0.0625, and t = 0.75 gives 1 - 0.125 / 2 = 0.9375, its mirror image.
float InOutPower(float t, int n) {
    return t < 0.5f ? Pow(2.f, n - 1) * Pow(t, n) : 1.f - Pow(-2.f * t + 2.f, n) / 2.f;
}

// Four parabolas of equal curvature, each touching 1 where it meets the next. Since n = d * d, the
// first reaches 1 at t = 1 / d. Each later arc subtracts its centre from t and adds its lowest
// height: the second is 0.5 / d wide on either side, so it rises 0.25 above 0.75.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.f / d) return n * t * t;
    if (t < 2.f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float Curve(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.f - std::cos(t * kPi / 2.f);
        case Ease::OutSine: return std::sin(t * kPi / 2.f);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1.f) / 2.f;
        case Ease::InQuad: return InPower(t, 2);
        case Ease::OutQuad: return OutPower(t, 2);
        case Ease::InOutQuad: return InOutPower(t, 2);
        case Ease::InCubic: return InPower(t, 3);
        case Ease::OutCubic: return OutPower(t, 3);
        case Ease::InOutCubic: return InOutPower(t, 3);
        case Ease::InQuart: return InPower(t, 4);
        case Ease::OutQuart: return OutPower(t, 4);
        case Ease::InOutQuart: return InOutPower(t, 4);
        case Ease::InQuint: return InPower(t, 5);
        case Ease::OutQuint: return OutPower(t, 5);
        case Ease::InOutQuint: return InOutPower(t, 5);
        case Ease::InExpo: return std::exp2(10.f * t - 10.f);
        case Ease::OutExpo: return 1.f - std::exp2(-10.f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::exp2(20.f * t - 10.f) / 2.f : (2.f - std::exp2(-20.f * t + 10.f)) / 2.f;
        // The root needs t within 0..1, which the clamping in EaseValue ensures; t = 0.6 gives 1 -
        // 0.8 = 0.2.
        case Ease::InCirc: return 1.f - std::sqrt(1.f - t * t);
        case Ease::OutCirc: return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) / 2.f
                            : (std::sqrt(1.f - (-2.f * t + 2.f) * (-2.f * t + 2.f)) + 1.f) / 2.f;
        case Ease::InElastic: return -std::exp2(10.f * t - 10.f) * std::sin((t * 10.f - 10.75f) * kElastic);
        case Ease::OutElastic: return std::exp2(-10.f * t) * std::sin((t * 10.f - 0.75f) * kElastic) + 1.f;
        case Ease::InOutElastic:
            // At t = 0.5 the sine's argument is -1.125 * kElasticInOut, a quarter turn back, so
            // the sine is -1 and both branches give 0.5.
            return t < 0.5f ? -(std::exp2(20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * kElasticInOut)) / 2.f
                            : std::exp2(-20.f * t + 10.f) * std::sin((20.f * t - 11.125f) * kElasticInOut) / 2.f + 1.f;
        case Ease::InBack: return (kBack + 1.f) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            const float u = t - 1.f;
            return 1.f + (kBack + 1.f) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            const float u = 2.f * t;
            return t < 0.5f ? u * u * ((kBackInOut + 1.f) * u - kBackInOut) / 2.f
                            : ((u - 2.f) * (u - 2.f) * ((kBackInOut + 1.f) * (u - 2.f) + kBackInOut) + 2.f) / 2.f;
        }
        case Ease::InBounce: return 1.f - OutBounce(1.f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
    }
    // Reached only by a value that matches no enumerator, which then behaves as linear.
    return t;
}

}  // namespace

// A NaN fails the comparison with 0 and so returns 0 instead of spreading through a curve.
float EaseValue(Ease ease, float t) {
    // The ends are pinned rather than computed: the exponential and elastic curves only approach them,
    // and a tween must land exactly on its end value.
    if (!(t > 0.f)) return 0.f;
    if (t >= 1.f) return 1.f;
    return Curve(ease, t);
}

}  // namespace Engine
