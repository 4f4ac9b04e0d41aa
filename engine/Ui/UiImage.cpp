/*
 * Turns an image's settings into screen quads. Populate fits the rectangle to the picture if
 * asked, then takes one of three routes: a whole quad with an optional band under it, a cropped
 * quad for a straight fill, or AddRadialFill's strips for a wipe. Cropped pieces go through SubUv,
 * so a partial fill uncovers the picture instead of squeezing it. Screen y points up throughout,
 * so a rectangle's Y is its bottom edge.
 */
#include "engine/Ui/UiImage.h"

#include "engine/Ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr int kMaxRadialRows = 256;

// A radius of 50 on a 300 x 40 rectangle becomes 20. The size must not be negative, or the clamp's
// upper bound would fall below its lower one; Populate returns early for such rectangles.
float ClampRadius(float radius, const Rect& r) {
    return std::clamp(radius, 0.f, 0.5f * std::min(r.Width, r.Height));
}

// Angle (counter-clockwise from +x) of the ray from the centre to the middle of an edge.
float OriginAngle(UiImage::Origin origin) {
    switch (origin) {
        case UiImage::Origin::Right: return 0.f;
        case UiImage::Origin::Top: return 0.25f * kTwoPi;
        case UiImage::Origin::Left: return 0.5f * kTwoPi;
        case UiImage::Origin::Bottom: return -0.25f * kTwoPi;
    }
    return 0.f;
}

// Brings an angle into one positive turn. fmod keeps the sign of its argument, so a negative
// remainder is moved up by a turn: -90 degrees becomes 270.
float Wrap(float a) {
    a = std::fmod(a, kTwoPi);
    return a < 0.f ? a + kTwoPi : a;
}

// Maps a part of a rectangle to the matching part of its texture range by linear interpolation.
// The left 50 of a 200 wide rectangle with u from 0 to 1 gets 0 to 0.25. A mirrored range works
// too, as du or dv is then negative. The whole must have a non-zero size.
Vector4 SubUv(const Vector4& uv, const Rect& whole, const Rect& part) {
    const float du = uv.z - uv.x;
    const float dv = uv.w - uv.y;
    return {uv.x + (part.X - whole.X) / whole.Width * du, uv.y + (part.Y - whole.Y) / whole.Height * dv,
            uv.x + (part.X + part.Width - whole.X) / whole.Width * du,
            uv.y + (part.Y + part.Height - whole.Y) / whole.Height * dv};
}

}  // namespace

void UiImage::SetFillAmount(float amount) { _fillAmount = std::clamp(amount, 0.f, 1.f); }

void UiImage::Populate(const UiDrawContext& context, DrawList2D& out) {
    Rect r = context.ScreenRect;
    // Also protects the divisions by width and height further down.
    if (r.Width <= 0.f || r.Height <= 0.f) return;

    if (PreserveAspect && !Sprite.empty()) {
        if (const auto picture = ImageRegistry::Shared().Find(Sprite); picture && picture->Width > 0 && picture->Height > 0) {
            // Measures the used part of the picture in pixels, ignoring mirroring. Half the width
            // of a 256 x 128 picture counts as 128 x 128, an aspect of 1. If the picture is not
            // found, the rectangle stays as it is and the image is stretched over it.
            const float pw = std::abs(Uv.z - Uv.x) * static_cast<float>(picture->Width);
            const float ph = std::abs(Uv.w - Uv.y) * static_cast<float>(picture->Height);
            if (pw > 0.f && ph > 0.f) {
                const float aspect = pw / ph;
                const RectTransform* rect = GetRectTransform();
                const Vector2 pivot = rect ? rect->Pivot() : Vector2{0.5f, 0.5f};
                // The rectangle is too wide, so the height is kept. For 300 x 100 and aspect 1 the
                // width becomes 100, and a pivot of 0.5 puts half of the spare 200 on the left.
                if (r.Width / r.Height > aspect) {
                    const float w = r.Height * aspect;
                    r.X += (r.Width - w) * pivot.x;
                    r.Width = w;
                } else {
                    const float h = r.Width / aspect;
                    r.Y += (r.Height - h) * pivot.y;
                    r.Height = h;
                }
            }
        }
    }

    const Vector4 color = DrawColor(Color, context);
    // The smaller scale is used for corner radii, so an uneven scale does not enlarge them beyond
    // the tighter axis.
    const float unit = std::min(context.PixelsPerUnit.x, context.PixelsPerUnit.y);
    DrawQuad q;
    q.Image = Sprite;
    q.Color = color;
    q.Clip = context.Clip;

    // A completely filled image needs no cropping, so even a radial one becomes a single quad
    // here, with rounded corners but without the band.
    if (ImageType == Type::Simple || _fillAmount >= 1.f) {
        q.Screen = r;
        q.Uv = Uv;
        q.CornerRadius = ClampRadius(CornerRadius * unit, r);
        if (BottomEdge > 0.f && ImageType == Type::Simple) {
            // The darker band is the whole rectangle; the face sits on it, raised by the band's height.
            const float edge = std::min(BottomEdge * context.PixelsPerUnit.y, 0.5f * r.Height);
            DrawQuad band = q;
            // Only the colour channels are darkened; alpha stays equal to the face's. The band is
            // added before the face so that the face covers its upper part.
            band.Color = {color.x * BottomEdgeShade, color.y * BottomEdgeShade, color.z * BottomEdgeShade, color.w};
            out.Add(band);
            Rect face = r;
            face.Y += edge;
            face.Height -= edge;
            q.Screen = face;
            q.Uv = SubUv(Uv, r, face);
        }
        out.Add(q);
        return;
    }
    if (_fillAmount <= 0.f) return;

    if (Method == FillMethod::Radial360) {
        AddRadialFill(r, color, context, out);
        return;
    }
    Rect part = r;
    if (Method == FillMethod::Horizontal) {
        part.Width = r.Width * _fillAmount;
        // A fill of 0.25 from the right of a 200 wide rectangle is 50 wide and starts at 150.
        if (FillOrigin == Origin::Right) part.X = r.X + r.Width - part.Width;
    } else {
        part.Height = r.Height * _fillAmount;
        if (FillOrigin == Origin::Top) part.Y = r.Y + r.Height - part.Height;
    }
    q.Screen = part;
    q.Uv = SubUv(Uv, r, part);
    // Clamped against the cropped part, since a thin fill allows a smaller radius than the full
    // rectangle.
    q.CornerRadius = ClampRadius(CornerRadius * unit, part);
    out.Add(q);
}

// Cuts each row where the two edges of the wedge cross it, tests the middle of each piece, and
// joins neighbouring filled pieces into one quad.
void UiImage::AddRadialFill(const Rect& r, const Vector4& color, const UiDrawContext& context, DrawList2D& out) const {
    const float start = OriginAngle(FillOrigin);
    const float sweep = _fillAmount * kTwoPi;
    // Angle travelled from the start ray in the fill direction (screen y is up: clockwise is negative).
    auto travelled = [&](float angle) { return FillClockwise ? Wrap(start - angle) : Wrap(angle - start); };
    const float boundaries[2] = {start, FillClockwise ? start - sweep : start + sweep};
    const Vector2 centre{r.X + 0.5f * r.Width, r.Y + 0.5f * r.Height};
    // A height of 80.3 gives 81 rows slightly under a pixel high; a height of 1000 is capped at
    // 256 rows of about 3.9.
    const int rows = std::clamp(static_cast<int>(std::ceil(r.Height)), 1, kMaxRadialRows);
    const float rowHeight = r.Height / static_cast<float>(rows);

    std::vector<float> cuts;
    for (int i = 0; i < rows; ++i) {
        const float y0 = r.Y + rowHeight * static_cast<float>(i);
        const float dy = y0 + 0.5f * rowHeight - centre.y;
        cuts.assign({r.X, r.X + r.Width});
        // Each boundary ray crosses the row's middle line at most once.
        for (const float b : boundaries) {
            const float s = std::sin(b);
            // Skips nearly horizontal rays, which would divide by almost zero, and rays pointing
            // to the other side of the centre: an upward ray cannot meet a row below it.
            if (std::abs(s) < 1e-6f || (s > 0.f) != (dy > 0.f) || dy == 0.f) continue;
            const float x = centre.x + dy * std::cos(b) / s;
            if (x > r.X && x < r.X + r.Width) cuts.push_back(x);
        }
        std::sort(cuts.begin(), cuts.end());
        float runStart = 0.f;
        bool inRun = false;
        auto flush = [&](float runEnd) {
            DrawQuad q;
            q.Screen = {runStart, y0, runEnd - runStart, rowHeight};
            q.Image = Sprite;
            q.Uv = SubUv(Uv, r, q.Screen);
            q.Color = color;
            q.Clip = context.Clip;
            out.Add(q);
        };
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const float a = cuts[k];
            const float b = cuts[k + 1];
            if (b - a < 1e-4f) continue;
            const float mid = 0.5f * (a + b);
            // No wedge edge lies inside a piece, so its midpoint speaks for all of it. For a
            // clockwise quarter from the top, a midpoint at 45 degrees has travelled 45 of 90 and
            // is filled; one at 135 degrees has travelled 315 and is not.
            const bool filled = travelled(std::atan2(dy, mid - centre.x)) <= sweep;
            if (filled && !inRun) {
                runStart = a;
                inRun = true;
            } else if (!filled && inRun) {
                flush(a);
                inRun = false;
            }
        }
        // Closes a run that reaches the right edge, where no unfilled piece follows to end it.
        if (inRun) flush(r.X + r.Width);
    }
}

}  // namespace Engine
