// Screen-space drawing commands of one frame: the UI and overlays are drawn last, on top of the
// board, from this list. Coordinates are pixels with the origin at the bottom left (as screen points).
// Images are RGBA bitmaps registered once under a name (font atlases, the sprite atlas, icons);
// the renderer uploads them as textures. Headless runs fill the list and nobody draws it.
#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;  // Width * Height * 4 bytes, rows bottom to top
    std::uint32_t Version = 0;       // bump when the pixels change so the renderer re-uploads
    // Fixed pictures (the game's art) may give up their pixels once the GPU holds them; images that
    // change (a font's growing atlas) keep theirs.
    bool Releasable = false;
    bool OnGpuOnly = false;  // the pixels were dropped after upload; Width and Height still hold
};

// Named images shared by the UI kit, the sprite art and the renderer.
class ImageRegistry {
public:
    static ImageRegistry& Shared();
    void Set(const std::string& name, std::shared_ptr<Image> image) { _images[name] = std::move(image); }
    std::shared_ptr<Image> Find(const std::string& name) const {
        auto it = _images.find(name);
        return it == _images.end() ? nullptr : it->second;
    }
    const std::unordered_map<std::string, std::shared_ptr<Image>>& All() const { return _images; }

private:
    std::unordered_map<std::string, std::shared_ptr<Image>> _images;
};

struct Rect {
    float X = 0.f, Y = 0.f, Width = 0.f, Height = 0.f;  // pixels, bottom-left origin
    bool Contains(const Vector2& p) const { return p.x >= X && p.x <= X + Width && p.y >= Y && p.y <= Y + Height; }
};

struct DrawQuad {
    Rect Screen;
    std::string Image;     // empty = solid colour
    Vector4 Uv{0.f, 0.f, 1.f, 1.f};  // u0, v0, u1, v1 in the image
    Vector4 Color{1.f};    // multiplies the image
    float CornerRadius = 0.f;  // pixels; rounded rectangles for panels and buttons
    Rect Clip{0.f, 0.f, 0.f, 0.f};  // zero size = no clipping
};

class DrawList2D {
public:
    void Clear() { _quads.clear(); }
    void Add(const DrawQuad& q) { _quads.push_back(q); }
    const std::vector<DrawQuad>& Quads() const { return _quads; }

private:
    std::vector<DrawQuad> _quads;
};

}  // namespace Engine
