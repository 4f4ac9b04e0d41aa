/*
 * Refit recomputes the rectangle from scratch on each call, and each setter reaches it only when
 * its value really changes. The two width/height modes resize one axis from the other and stop
 * there. The two parent modes pick a ratio, work out a target size and store it as an offset from
 * the parent.
 */
#include "engine/Ui/AspectFitter.h"

#include "engine/Ui/RectTransform.h"

namespace Engine {

void AspectFitter::SetAspectMode(AspectMode mode) {
    if (mode == _mode) return;
    _mode = mode;
    Refit();
}

void AspectFitter::SetAspectRatio(float ratio) {
    if (ratio == _ratio) return;
    _ratio = ratio;
    Refit();
}

void AspectFitter::SetActiveCondition(ActiveCondition condition) {
    if (condition == _condition) return;
    _condition = condition;
    Refit();
}

void AspectFitter::Refit() {
    if (!IsActiveAndEnabled()) return;
    RectTransform* rect = GetComponent<RectTransform>();
    if (!rect || _ratio <= 0.f) return;
    switch (_mode) {
        case AspectMode::None: return;
        case AspectMode::WidthControlsHeight:
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->Size().x / _ratio);
            return;
        case AspectMode::HeightControlsWidth:
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->Size().y * _ratio);
            return;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: break;
    }
    const Vector2 parent = rect->ParentSize();
    const float w = parent.x;
    const float h = parent.y;
    float r = _ratio;
    // Taking the parent's own ratio makes the result equal the parent: 100 x 200 with ratio 1
    // gives r = 0.5 and the size stays 100 x 200.
    if (_condition == ActiveCondition::LargerRatio && w < h * r && h > 0.f) r = w / h;
    if (_condition == ActiveCondition::SmallerRatio && w > h * r && h > 0.f) r = w / h;
    Vector2 size{w, h};
    // For a 200 x 100 parent and r = 1, fitting yields 100 x 100 and enveloping 200 x 200.
    if ((h * r < w) != (_mode == AspectMode::FitInParent)) {
        if (r > 0.f) size.y = w / r;  // the width follows the parent
    } else {
        size.x = h * r;  // the height follows the parent
    }
    if (rect->AnchorMin() != Vector2{0.f, 0.f} || rect->AnchorMax() != Vector2{1.f, 1.f})
        rect->SetAnchors({0.f, 0.f}, {1.f, 1.f});
    if (rect->AnchoredPosition() != Vector2{0.f, 0.f}) rect->SetAnchoredPosition({0.f, 0.f});
    // With anchors on the parent's corners, the size delta is the difference from the parent's
    // size.
    const Vector2 delta = size - parent;
    if (rect->SizeDelta() != delta) rect->SetSizeDelta(delta);
}

}  // namespace Engine
