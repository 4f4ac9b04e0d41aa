// Draws a picture (a named sprite from the game's atlas) on a quad in the object's plane.
// Plain data: the renderer reads it; headless runs ignore it.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

#include <string>

namespace Engine {

class SpriteRenderer : public Component {
public:
    std::string Sprite;
    Vector4 Color{1.f, 1.f, 1.f, 1.f};
    int SortingOrder = 0;  // higher is drawn on top
    Vector2 Size{1.f, 1.f};  // world units
    bool FlipX = false;

    void SetSprite(std::string sprite) { Sprite = std::move(sprite); }
    void SetAlpha(float alpha) { Color.w = alpha; }
};

}  // namespace Engine
