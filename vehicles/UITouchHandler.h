// Turns a press on the screen into a tap on a car or a parking slot: a ray from the camera through
// the press point, at most 200 units, against the touchable layers; only the first object hit counts.
// The user-interface event system calls the press and release handlers for presses that no control
// drawn above the board has taken. One press is accepted at a time: a second finger that presses
// while the first still holds is ignored.
// EnabledTouch is the one switch that turns board taps off and on (level set-up, power-ups, the
// continue after a loss).
#pragma once

#include "engine/Component.h"
#include "engine/Layers.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Render/Camera.h"

#include <string>
#include <vector>

class UITouchHandler : public Engine::Component {
public:
    static inline bool EnabledTouch = false;

    // Scene building.
    void Setup(Engine::LayerMaskBits touchableLayerMask, Engine::Camera* mainCamera);

    void Awake() override;
    void Start() override;

    // A press at a screen point (pixels, bottom-left origin).
    void OnPointerDown(const Engine::Vector2& screenPosition);
    void OnPointerUp();

    void SetTagFilter(const std::string& tag);
    void SetTagsFilter(const std::vector<std::string>& tags);
    void ClearTagFilter();

    bool IsMouseDown() const { return isMouseDown; }
    Engine::Camera* MainCamera() const { return _mainCamera.Get(); }

    static constexpr float MaxRayDistance = 200.f;

private:
    Engine::LayerMaskBits touchableLayer = 0;
    Engine::Ref<Engine::Camera> _mainCamera;
    bool isMouseDown = false;
    std::vector<std::string> _tagFilters;
};
