// Keeps a rectangle at a given aspect (width / height): from its own width or height, or fitted inside
// (FitInParent) or around (EnvelopeParent) its parent's rectangle. The screen container uses it to
// keep the screens' layout area at the window's aspect.
//
// FitInParent and EnvelopeParent drive the anchors (full parent), the anchored position (0, 0) and the
// size delta. An ActiveCondition can narrow when the ratio applies: LargerRatio uses the parent's own
// ratio when the parent is relatively narrower than AspectRatio (so the rectangle only stops filling
// the parent when the parent is wider), SmallerRatio the other way round; Always applies it as set.
// The fitter refits when enabled, when its mode, ratio or condition changes (at once), and on every
// layout pass of the UI system (so a change of its own or its parent's size is followed in the frame).
// An inactive fitter does nothing.
// Depends on RectTransform.
#pragma once

#include "engine/Component.h"

namespace Engine {

class AspectFitter : public Component {
public:
    enum class AspectMode { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };
    enum class ActiveCondition { Always = 0, LargerRatio = 1, SmallerRatio = 2 };

    AspectMode GetAspectMode() const { return _mode; }
    void SetAspectMode(AspectMode mode);
    float AspectRatio() const { return _ratio; }
    void SetAspectRatio(float ratio);
    ActiveCondition GetActiveCondition() const { return _condition; }
    void SetActiveCondition(ActiveCondition condition);

    void Refit();

    void OnEnable() override { Refit(); }

private:
    AspectMode _mode = AspectMode::None;
    ActiveCondition _condition = ActiveCondition::Always;
    float _ratio = 1.f;
};

}  // namespace Engine
