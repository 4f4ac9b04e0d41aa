// What draws a frame, behind one interface: the OpenGL renderer of the windowed game and the null one of
// headless runs. A frame is BeginFrame, DrawWorld for the board (meshes, shadows, sprites, particles),
// DrawList for the screen-space UI on top, then EndFrame. ReadPixels returns the finished frame (read
// from the renderer's own framebuffer, never from the window after a swap).
// Limits: one camera per DrawWorld call; the world is read, never changed (except the camera's pixel
// size, which follows the frame's size so presses land where things are drawn).
// Depends on engine/World.h, engine/Render/Camera.h and engine/Render/DrawList2D.h.
#pragma once

#include "engine/Render/DrawList2D.h"

#include <cstdint>

namespace Engine {

class World;
class Camera;

// Counters of the last finished frame (the current one while it is drawn).
struct RenderStats {
    int DrawCalls = 0;       // glDraw* calls
    int Instances = 0;       // meshes, sprites, particles and UI quads drawn
    int Triangles = 0;
    int MeshBatches = 0;     // instanced mesh draws (one per mesh, texture and blend mode)
    int Sprites = 0;
    int Particles = 0;
    int UiQuads = 0;
    int TextureUploads = 0;  // images (re)uploaded this frame
    // CPU time of the renderer's own work (walking the world, batching, sorting, simulating particles),
    // without the time the GL driver takes: on a software rasteriser the two differ a hundredfold.
    double CollectMilliseconds = 0.0;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Starts a frame of `width` x `height` pixels (the window's drawable size).
    virtual void BeginFrame(int width, int height) = 0;
    // Draws what `camera` sees of `world`; sets the camera's PixelWidth/PixelHeight to the frame size.
    virtual void DrawWorld(World& world, Camera& camera) = 0;
    // Draws screen-space quads over everything drawn so far this frame.
    virtual void DrawList(const DrawList2D& list) = 0;
    // Finishes the frame (the GL renderer resolves it and copies it to the window's back buffer).
    virtual void EndFrame() = 0;
    // The last finished frame (or the one being drawn), rows bottom to top; false when there is none.
    virtual bool ReadPixels(Image& out) = 0;
    virtual const RenderStats& Stats() const = 0;
    virtual const char* Name() const = 0;
};

}  // namespace Engine
