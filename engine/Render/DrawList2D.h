// Screen-space drawing commands of one frame: the UI and overlays are drawn last, on top of the
// board, from this list. Coordinates are pixels with the origin at the bottom left (as screen points).
// Images are RGBA bitmaps registered once under a name (font atlases, the sprite atlas, icons);
// the renderer uploads them as textures. Headless runs fill the list and nobody draws it.
#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;  // Width * Height * Channels bytes, rows bottom to top
    // 4: red, green, blue, alpha; 1: alpha alone over white (the font atlases, a quarter of the memory).
    int Channels = 4;
    std::uint32_t Version = 0;       // bump when the pixels change so the renderer re-uploads
    // Fixed pictures (the game's art) may give up their pixels once the GPU holds them; images that
    // change (a font's growing atlas) keep theirs.
    bool Releasable = false;
    bool OnGpuOnly = false;  // the pixels were dropped after upload; Width and Height still hold
};

// Named images shared by the UI kit, the sprite art and the renderer. A picture may be registered as
// the function that draws it: it is drawn the first time it is looked up, so art the game never shows
// costs no memory; or it may be drawn ahead of its first showing, on worker threads (Prepare), so
// that frame does not pay for it. Main thread only: a maker runs on the thread that looks its
// picture up, or on a worker when prepared.
class ImageRegistry {
public:
    using Maker = std::function<std::shared_ptr<Image>()>;

    static ImageRegistry& Shared();
    // Registers `image` under `name`, replacing an image or maker of that name (nullptr: no picture).
    void Set(const std::string& name, std::shared_ptr<Image> image);
    // Registers the function that draws the picture; it runs at the first Find of `name`.
    void SetMaker(const std::string& name, Maker maker);
    // `name` is another name of the picture `target` (drawn once, under both names).
    void SetAlias(const std::string& name, const std::string& target);
    // Starts drawing the pictures of these names that only have makers, on a few worker threads;
    // aliases are followed to their pictures first. A Find of one still being drawn waits for it.
    // Only for makers that may run on another thread: they read nothing shared that changes.
    void Prepare(const std::vector<std::string>& names);
    // Waits until every prepared picture is drawn (tests, and before the registry goes).
    void FinishPrepared();
    // The picture of that name, drawn now when only its maker was registered; nullptr when there is none.
    std::shared_ptr<Image> Find(const std::string& name);
    // Whether a picture of that name is registered, drawn or not (a press test that draws nothing).
    bool Has(const std::string& name) const;
    // The pictures drawn so far.
    const std::unordered_map<std::string, std::shared_ptr<Image>>& All() const { return _images; }
    // Every registered name, drawn or not, in no particular order.
    std::vector<std::string> Names() const;

    ~ImageRegistry();

private:
    std::unordered_map<std::string, std::shared_ptr<Image>> _images;
    std::unordered_map<std::string, Maker> _makers;
    std::unordered_map<std::string, std::string> _aliases;
    std::unordered_map<std::string, std::shared_future<std::shared_ptr<Image>>> _prepared;
    std::vector<std::future<void>> _workers;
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
