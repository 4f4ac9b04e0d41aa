// A rectangle of colour or a picture: panels, button faces, icons, progress fills. (Named UiImage
// because Engine::Image is the RGBA bitmap of the ImageRegistry.)
//
// The picture is an image of the ImageRegistry by name (Sprite), optionally a part of it (Uv). Filled
// images show only a part of the rectangle, FillAmount 0..1 of it: horizontally from the left or right
// edge, vertically from the bottom or top edge, or radially (a clock wipe from the FillOrigin edge's
// middle, clockwise or not). Radial fills are drawn as thin horizontal strips, one per window pixel
// row (at most 256), because the renderer draws axis-aligned quads only.
// PreserveAspect fits the picture's aspect inside the rectangle, aligned by the pivot.
// CornerRadius rounds the corners; BottomEdge draws a darker band along the bottom (the face sits on
// it), the chunky look of the game's main buttons. Both are canvas units.
//
// Limits: no nine-slice and no tiling; rounded corners are not applied to radial strips.
// Depends on Graphic, DrawList2D (ImageRegistry for the picture's size).
#pragma once

#include "engine/Ui/Graphic.h"

#include <string>

namespace Engine {

class UiImage : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Horizontal fills start at Left or Right, vertical ones at Bottom or Top; a radial fill starts
    // from the middle of that edge.
    enum class Origin { Left, Right, Bottom, Top };

    std::string Sprite;                // empty: a solid colour
    Vector4 Uv{0.f, 0.f, 1.f, 1.f};    // part of the picture: u0, v0, u1, v1
    Type ImageType = Type::Simple;
    FillMethod Method = FillMethod::Horizontal;
    Origin FillOrigin = Origin::Left;
    bool FillClockwise = true;
    bool PreserveAspect = false;
    float CornerRadius = 0.f;        // canvas units
    float BottomEdge = 0.f;          // canvas units; 0: none
    float BottomEdgeShade = 0.72f;   // the band's colour is the face's times this

    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);
    void SetSprite(std::string name) { Sprite = std::move(name); }

    void Populate(const UiDrawContext& context, DrawList2D& out) override;

private:
    void AddRadialFill(const Rect& r, const Vector4& color, const UiDrawContext& context, DrawList2D& out) const;

    float _fillAmount = 1.f;
};

}  // namespace Engine
