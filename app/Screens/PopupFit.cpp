/*
 * Each late update derives a scale from the parent's height and, only when that scale changes,
 * stretches, resizes and rescales the layer.
 */
#include "app/Screens/PopupFit.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Ui/RectTransform.h"

#include <algorithm>

namespace Pemmel::UI {

PopupFit::PopupFit() { SetTicks(Engine::TickLateUpdate); }

void PopupFit::LateUpdate() {
    Engine::RectTransform* rect = GetGameObject().GetComponent<Engine::RectTransform>();
    if (!rect) return;
    const Engine::Vector2 room = rect->ParentSize();
    if (room.y <= 0.f) return;
    const float scale = std::clamp(room.y / DesignHeight, 0.25f, 1.f);
    if (scale == _scale) return;
    _scale = scale;
    rect->SetAnchors({0.f, 0.f}, {1.f, 1.f});
    rect->SetAnchoredPosition({0.f, 0.f});
    // With 1440 units of height, scale is 0.75 and the delta 480: 1920 laid out, 1440 shown.
    rect->SetSizeDelta({room.x * (1.f / scale - 1.f), room.y * (1.f / scale - 1.f)});
    GetTransform().SetLocalScale({scale, scale, 1.f});
}

}  // namespace Pemmel::UI
