// The OpenGL renderer (3.3 core or ES 3.0, whichever context the window made current).
//
// A frame is drawn into the renderer's own framebuffer (multisampled when the driver allows), resolved
// into a plain one that screenshots read, and copied to the window. What DrawWorld draws, in order:
//   1. opaque meshes: every active MeshRenderer, instanced: one draw per built-in mesh, so a full board
//      costs a handful of draw calls whatever its number of cars (the colour is per instance)
//   2. blob shadows: a soft rounded patch on the ground under every shadow-casting mesh that is not flat,
//      nudged away from the light; all in one draw
//   3. translucent meshes (material alpha < 1), back to front
//   4. sprites: every active SpriteRenderer as a textured quad from ImageRegistry (the image named like
//      the sprite; a quad of the sprite's colour when there is none), by SortingOrder, then far to near
//   5. particles: each ParticleSystem's soft dots, simulated here for the eye only (its own random
//      numbers; the game's state is never read back from them)
// DrawList then draws the screen quads on top, in list order.
// Images (sprites, UI, font atlases) up to 1022 pixels a side share a 2048 x 1024 atlas texture with
// a white block for plain colours, so sprites and the UI each cost one draw call however their pictures
// interleave; a further page of the same size opens when one is full (up to four); larger images get
// textures of their own (with a white band, so plain quads join their draws too). A new Image::Version
// is uploaded again at its next use.
// A busy board costs about eight draw calls: one per built-in mesh in use, one each for shadows,
// sprites, particles and the UI.
// Limits: material textures are not applied to meshes (the built-in meshes have no texture coordinates);
// one directional light; shadows are blobs, not shadow maps; shadows lie at GroundHeight, so set it to
// the top of the board's floor. Needs the window's GL context current from Create to destruction:
// destroy the renderer before the window. Depends on libepoxy, Meshes and Shaders.
#pragma once

#include "engine/Math.h"
#include "engine/Render/Renderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

struct GLRendererSettings {
    int Samples = 4;  // multisampling of the frame; 0 = none (also the fallback when it is refused)
    // Towards the sun, world space: from above, the left and behind the board, so shadows fall down
    // and to the right on screen where the steep camera can see them.
    Vector3 LightDirection{-0.45f, 1.f, 0.3f};
    Vector3 LightColor{0.62f, 0.6f, 0.56f};
    Vector3 SkyAmbient{0.56f, 0.58f, 0.66f};
    Vector3 GroundAmbient{0.36f, 0.33f, 0.32f};
    Vector3 ShadowColor{0.1f, 0.12f, 0.24f};
    float ShadowOpacity = 0.34f;
    float GroundHeight = 0.f;  // shadows lie here, or at the object's foot when that is lower
    // Drop the CPU pixels of Releasable images once they are uploaded (the game's memory); the atlas
    // then never repacks the images it holds that way.
    bool DropUploadedPixels = false;
};

// What the renderer holds in GPU memory, in bytes (on a software driver, in the process's own memory).
struct GpuMemory {
    std::size_t Atlas = 0;      // the shared atlas texture
    std::size_t AtlasUsed = 0;  // the rows of it that pictures occupy
    std::size_t Textures = 0;   // images on textures of their own
    std::size_t Targets = 0;    // the frame's render targets (multisampled colour and depth, resolved colour)
};

class GLRenderer final : public Renderer {
public:
    // Needs the window's GL context to be current; nullptr with `error` filled when the context is too
    // old or a shader does not build.
    static std::unique_ptr<GLRenderer> Create(const GLRendererSettings& settings = {}, std::string* error = nullptr);
    ~GLRenderer() override;
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    void BeginFrame(int width, int height) override;
    void DrawWorld(World& world, Camera& camera) override;
    void DrawList(const DrawList2D& list) override;
    void EndFrame() override;
    bool ReadPixels(Image& out) override;
    const RenderStats& Stats() const override { return _stats; }
    const char* Name() const override { return _name.c_str(); }

    GLRendererSettings& Settings() { return _settings; }
    int Samples() const { return _samples; }
    GpuMemory Memory() const;
    // Whether particles are still in flight: they move on their own, so every frame is new.
    bool Animating() const;

    struct Impl;

private:
    explicit GLRenderer(const GLRendererSettings& settings);
    bool Init(std::string* error);

    GLRendererSettings _settings;
    std::unique_ptr<Impl> _impl;
    RenderStats _stats;
    RenderStats _current;
    std::string _name;
    int _samples = 0;
};

}  // namespace Engine
