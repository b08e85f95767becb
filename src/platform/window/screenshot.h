// PNG writing for screenshots and image dumps (stb_image_write underneath).
#pragma once

#include <string>

namespace sv {

// Writes a w x h image of tightly packed 8-bit RGBA pixels, top row first, to path as a PNG.
// Returns false (and logs why) when the arguments are unusable or the file cannot be written.
bool WritePng(const std::string& path, int w, int h, const unsigned char* rgba);

}  // namespace sv
