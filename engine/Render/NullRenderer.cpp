/*
 * Keeps the frame size from BeginFrame until DrawWorld copies it into the camera; a zero or
 * negative size leaves the camera untouched.
 */
#include "engine/Render/NullRenderer.h"

#include "engine/Render/Camera.h"

namespace Engine {

void NullRenderer::BeginFrame(int width, int height) {
    _width = width;
    _height = height;
}

void NullRenderer::DrawWorld(World&, Camera& camera) {
    if (_width > 0 && _height > 0) {
        camera.PixelWidth = static_cast<float>(_width);
        camera.PixelHeight = static_cast<float>(_height);
    }
}

}  // namespace Engine
