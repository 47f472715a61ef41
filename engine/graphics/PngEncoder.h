#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Encodes width x height ARGB8888 pixels (straight alpha, rows top down, `pitch` pixels apart) as
// an 8-bit RGBA PNG file. Empty for an empty size or no pixels.
std::string encodePng(const uint32_t* argb, int width, int height, int pitch);

// The same, written to a file. False when the pixels are empty or the file cannot be written.
bool writePng(const std::string& path, const uint32_t* argb, int width, int height, int pitch);

}  // namespace engine
