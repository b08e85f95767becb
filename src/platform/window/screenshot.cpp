#include "platform/window/screenshot.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdlib>

#include "platform/log.h"
#include "platform/output_file.h"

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
    // Encoded in memory, then written with every step checked (stb's own file writer does not
    // notice a full disk).
    int size = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba, w * 4, w, h, 4, &size);
    if (!png) {
        Log::Error("WritePng {}: the image could not be encoded", path);
        return false;
    }
    std::string error;
    const bool written =
        OutputFile::WriteWhole(path, std::string_view(reinterpret_cast<char*>(png), size_t(size)), &error);
    std::free(png);
    if (!written) {
        Log::Error("WritePng: {}", error);
        return false;
    }
    return true;
}

}  // namespace sv
