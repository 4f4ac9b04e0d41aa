/*
 * Checks EaseValue in two ways: one curve at a time against tabled numbers, then the In, Out and
 * InOut forms of a family against each other. Each row of kCases and kFamilies becomes one test
 * parameter, which GoogleTest hands to the matching fixture through GetParam and labels through
 * ByName. The family test needs no reference numbers, since it relies on symmetry and continuity.
 * The tests share no changing state, so they can run in any order.
 */
#include "engine/Ease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Engine;

namespace {

// Names parameterised cases after their Name field.
struct ByName {
    // Templated on the parameter type so that EaseCase and Family rows can share it; a row type
    // only needs a Name. GoogleTest wants these names unique within a suite and free of spaces and
    // punctuation, which limits what a new row may be called.
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& param) const {
        return param.param.Name;
    }
};

struct EaseCase {
    const char* Name;
    Ease Curve;
    // The InOut rows and Linear read 0.5 here, so this column cannot tell them apart and T has to.
    float AtHalf;
    float T;     // a point that tells the curve apart
    float AtT;
    bool Overshoots;  // leaves 0..1 between the ends
};

// Reference values of the standard curves (Penner's equations, Back overshoot 1.70158).
const EaseCase kCases[] = {
    {"Linear", Ease::Linear, 0.5f, 0.25f, 0.25f, false},
    {"InSine", Ease::InSine, 0.2928932f, 0.25f, 0.0761205f, false},
    {"OutSine", Ease::OutSine, 0.7071068f, 1.f / 3.f, 0.5f, false},
    {"InOutSine", Ease::InOutSine, 0.5f, 0.25f, 0.1464466f, false},
    {"InQuad", Ease::InQuad, 0.25f, 0.25f, 0.0625f, false},
    {"OutQuad", Ease::OutQuad, 0.75f, 0.25f, 0.4375f, false},
    {"InOutQuad", Ease::InOutQuad, 0.5f, 0.25f, 0.125f, false},
    {"InCubic", Ease::InCubic, 0.125f, 0.25f, 0.015625f, false},
    {"OutCubic", Ease::OutCubic, 0.875f, 0.25f, 0.578125f, false},
    {"InOutCubic", Ease::InOutCubic, 0.5f, 0.25f, 0.0625f, false},
    {"InQuart", Ease::InQuart, 0.0625f, 0.25f, 0.00390625f, false},
    {"OutQuart", Ease::OutQuart, 0.9375f, 0.25f, 0.68359375f, false},
    {"InOutQuart", Ease::InOutQuart, 0.5f, 0.25f, 0.03125f, false},
    {"InQuint", Ease::InQuint, 0.03125f, 0.25f, 0.0009765625f, false},
    {"OutQuint", Ease::OutQuint, 0.96875f, 0.25f, 0.7626953f, false},
    {"InOutQuint", Ease::InOutQuint, 0.5f, 0.25f, 0.015625f, false},
    {"InExpo", Ease::InExpo, 0.03125f, 0.9f, 0.5f, false},
    {"OutExpo", Ease::OutExpo, 0.96875f, 0.1f, 0.5f, false},
    {"InOutExpo", Ease::InOutExpo, 0.5f, 0.25f, 0.015625f, false},
    {"InCirc", Ease::InCirc, 0.1339746f, 0.6f, 0.2f, false},
    {"OutCirc", Ease::OutCirc, 0.8660254f, 0.4f, 0.8f, false},
    {"InOutCirc", Ease::InOutCirc, 0.5f, 0.25f, 0.0669873f, false},
    {"InElastic", Ease::InElastic, -0.015625f, 0.9f, -0.25f, true},
    {"OutElastic", Ease::OutElastic, 1.015625f, 0.1f, 1.25f, true},
    {"InOutElastic", Ease::InOutElastic, 0.5f, 0.25f, 0.0119694f, true},
    {"InBack", Ease::InBack, -0.0876975f, 0.25f, -0.0641366f, true},
    {"OutBack", Ease::OutBack, 1.0876975f, 0.75f, 1.0641366f, true},
    {"InOutBack", Ease::InOutBack, 0.5f, 0.25f, -0.0996818f, true},
    {"InBounce", Ease::InBounce, 0.234375f, 1.f - 1.f / 2.75f, 0.f, false},
    {"OutBounce", Ease::OutBounce, 0.765625f, 1.f / 2.75f, 1.f, false},  // first touch of the floor
    {"InOutBounce", Ease::InOutBounce, 0.5f, 0.25f, 0.1171875f, false},
};

class EaseCurve : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseCurve, PinsItsEndsAndPassesThroughItsReferencePoints) {
    const EaseCase& c = GetParam();
    // The ends are compared exactly, not within a tolerance. An exponential such as 2^(10t - 10)
    // gives about 0.00098 at t = 0, so a curve of that kind must treat its ends separately to
    // pass.
    EXPECT_EQ(EaseValue(c.Curve, 0.f), 0.f);
    EXPECT_EQ(EaseValue(c.Curve, 1.f), 1.f);
    EXPECT_EQ(EaseValue(c.Curve, -0.5f), 0.f);  // clamped
    EXPECT_EQ(EaseValue(c.Curve, 1.5f), 1.f);
    EXPECT_NEAR(EaseValue(c.Curve, 0.5f), c.AtHalf, 1e-5f);
    // InExpo takes T = 0.9, for instance, where 2^(9 - 10) = 0.5.
    EXPECT_NEAR(EaseValue(c.Curve, c.T), c.AtT, 1e-5f);
}

TEST_P(EaseCurve, LeavesZeroToOneOnlyIfItOvershoots) {
    const EaseCase& c = GetParam();
    // Starting at 0 and 1 means a curve that stays inside moves neither bound, so what is measured
    // is only the excursion.
    float lo = 0.f, hi = 1.f;
    for (int i = 0; i <= 1000; ++i) {
        const float v = EaseValue(c.Curve, static_cast<float>(i) / 1000.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (c.Overshoots) {
        // One side is enough, because InBack dips below 0 while OutBack rises above 1. InBack is
        // already at -0.064 at t = 0.25, well past a margin that rounding could not reach.
        EXPECT_TRUE(lo < -0.02f || hi > 1.02f) << "range " << lo << " .. " << hi;
    } else {
        EXPECT_GE(lo, -1e-6f);
        EXPECT_LE(hi, 1.f + 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, EaseCurve, ::testing::ValuesIn(kCases),
                         ByName());

struct Family {
    const char* Name;
    Ease In, Out, InOut;
};

// Linear has no In and Out forms, so it appears only in kCases.
const Family kFamilies[] = {
    {"Sine", Ease::InSine, Ease::OutSine, Ease::InOutSine},
    {"Quad", Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {"Cubic", Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
    {"Quart", Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {"Quint", Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
    {"Expo", Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {"Circ", Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
    {"Elastic", Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
    {"Back", Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {"Bounce", Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};

class EaseFamily : public ::testing::TestWithParam<Family> {};

// A wrong constant or branch in one half of a curve breaks these mirror images.
TEST_P(EaseFamily, InMirrorsOutAndInOutIsSymmetricAndUnbroken) {
    const Family& f = GetParam();
    for (int i = 0; i <= 64; ++i) {
        // Multiples of 1/64 are exact in float, and so is 1 - t, so both sides are sampled at true
        // mirror points.
        const float t = static_cast<float>(i) / 64.f;
        // With Quad at t = 0.25, In gives 0.0625 and Out(0.75) gives 0.9375, and 1 - 0.9375 is
        // 0.0625 again.
        EXPECT_NEAR(EaseValue(f.In, t), 1.f - EaseValue(f.Out, 1.f - t), 2e-5f) << "t = " << t;
        // At t = 0.5 both sides read the same sample, so v = 1 - v forces the midpoint to 0.5.
        EXPECT_NEAR(EaseValue(f.InOut, t), 1.f - EaseValue(f.InOut, 1.f - t), 2e-5f) << "t = " << t;
    }
    // No jump where the two halves meet (the circle's tangent is vertical there, hence the margin).
    EXPECT_NEAR(EaseValue(f.InOut, 0.4999f), 0.5f, 0.011f);
}

INSTANTIATE_TEST_SUITE_P(Families, EaseFamily, ::testing::ValuesIn(kFamilies),
                         ByName());

}  // namespace
