// The renderer of headless runs: accepts every call, draws and counts nothing, and has no pixels to read.
// It still gives the camera the frame's pixel size, so screen points mean the same as in a window.
// No dependencies beyond Renderer.h.
#pragma once

#include "engine/Render/Renderer.h"

namespace Engine {

class NullRenderer final : public Renderer {
public:
    void BeginFrame(int width, int height) override;
    void DrawWorld(World& world, Camera& camera) override;
    void DrawList(const DrawList2D&) override {}
    void EndFrame() override {}
    bool ReadPixels(Image&) override { return false; }
    const RenderStats& Stats() const override { return _stats; }
    const char* Name() const override { return "null"; }

private:
    RenderStats _stats;
    int _width = 0, _height = 0;
};

}  // namespace Engine
