#include "engine/Ui/Graphic.h"

#include "engine/GameObject.h"
#include "engine/Ui/RectTransform.h"

namespace Engine {

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

void Graphic::SetStateTint(const Vector4& tint, bool desaturate) {
    _stateTint = tint;
    _desaturate = desaturate;
}

Vector4 Graphic::DrawColor(const Vector4& base, const UiDrawContext& context) const {
    Vector4 c = base;
    if (_desaturate) {
        // Rec. 601 luma: a greyed control keeps its lightness, so labels on it stay readable.
        const float luma = c.x * 0.299f + c.y * 0.587f + c.z * 0.114f;
        c = {luma, luma, luma, c.w};
    }
    c *= _stateTint;
    c.w *= context.Alpha;
    return c;
}

}  // namespace Engine
