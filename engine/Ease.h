// The standard easing curves: a curve maps the linear progress of a tween (0..1) to the eased progress.
//
// Every curve gives exactly 0 at t = 0 and exactly 1 at t = 1; t outside 0..1 is clamped. The Back
// curves overshoot by the usual 1.70158 (about 10 %), the Elastic curves ring past both ends, every
// other curve stays within 0..1. In/Out pairs mirror each other: In(t) = 1 - Out(1 - t).
// No dependencies beyond the standard library.
#pragma once

namespace Engine {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

// Eased progress for linear progress t.
float EaseValue(Ease ease, float t);

}  // namespace Engine
