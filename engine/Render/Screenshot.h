// Writes a frame (an Engine::Image, rows bottom to top as the renderer reads them) to a PNG file with
// the top row first, as image viewers expect. Uses stb_image_write; its implementation lives in
// Screenshot.cpp and nowhere else.
#pragma once

#include "engine/Render/DrawList2D.h"

#include <filesystem>
#include <string>

namespace Engine::Screenshot {

// false (and `error` filled) when the image is empty or the file cannot be written.
bool WritePng(const Image& image, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace Engine::Screenshot
