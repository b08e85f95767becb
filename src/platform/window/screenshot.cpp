/*
 * Checks the arguments, then has stb encode and write the PNG; stb's implementation is compiled
 * here, so no other source file may define its macro.
 */
#include "platform/window/screenshot.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/log.h"

namespace sv {

bool WritePng(const std::string& path, int w, int h, const unsigned char* rgba) {
    if (w <= 0 || h <= 0 || rgba == nullptr) {
        Log::Error("WritePng {}: no image to write ({}x{})", path, w, h);
        return false;
    }
    if (path.empty()) {
        Log::Error("WritePng: empty path");
        return false;
    }
    // Bytes per row without padding: 1280 pixels give 5120.
    const int stride = w * 4;
    if (stbi_write_png(path.c_str(), w, h, 4, rgba, stride) == 0) {
        Log::Error("WritePng {}: could not write the file", path);
        return false;
    }
    return true;
}

}  // namespace sv
