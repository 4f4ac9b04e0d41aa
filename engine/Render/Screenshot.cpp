/*
 * Checks the image's size against its bytes, flips the rows into a temporary buffer, creates the
 * target folder when the path names one and hands the buffer to stb_image_write.
 */
#include "engine/Render/Screenshot.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cstring>
#include <vector>

namespace Engine::Screenshot {

bool WritePng(const Image& image, const std::filesystem::path& path, std::string* error) {
    const size_t row = static_cast<size_t>(image.Width) * 4u;
    // The copy below reads Height full rows, so the bytes must cover them: 2 x 2 pixels need 2 * 4
    // * 2 = 16. Extra bytes are ignored.
    if (image.Width <= 0 || image.Height <= 0 || image.Rgba.size() < row * static_cast<size_t>(image.Height)) {
        if (error) *error = "Screenshot: the image is empty or smaller than its size says";
        return false;
    }
    // Flipped into a copy rather than with stb's global flip switch, which would leak into other writers.
    std::vector<unsigned char> flipped(row * static_cast<size_t>(image.Height));
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(flipped.data() + static_cast<size_t>(y) * row,
                    image.Rgba.data() + static_cast<size_t>(image.Height - 1 - y) * row, row);
    // The error_code overload keeps a filesystem error from throwing; ec is not read, so a folder
    // that could not be made surfaces as a failed write.
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    if (!stbi_write_png(path.string().c_str(), image.Width, image.Height, 4, flipped.data(), static_cast<int>(row))) {
        if (error) *error = "Screenshot: cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace Engine::Screenshot
