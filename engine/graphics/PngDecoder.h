#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A decoded picture: width x height pixels, rows top down, 4 bytes each (R, G, B, A), straight
// (not premultiplied) alpha.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Pictures larger than this are refused before any pixel memory is taken: a downloaded icon must
// not be able to exhaust memory with a small file.
constexpr int kPngMaxSide = 16384;
constexpr int64_t kPngMaxPixels = 64 * 1024 * 1024;

// Decodes a whole PNG file: every colour type (grey, RGB, palette, grey + alpha, RGBA) at every
// depth the format allows (1, 2, 4, 8, 16 bits; 16-bit samples keep their high byte), palette
// transparency and colour-key transparency (tRNS), and Adam7 interlacing. Every chunk's CRC is
// checked; a bad signature or header, a bad CRC, an unknown critical chunk, a damaged or short
// image stream, a missing IEND or a picture over the limits above is a failure: false, with a
// short reason in *error when given, and out left empty. Ancillary chunks (gamma, text, ...) are
// skipped: pixels are taken as they are stored.
bool decodePng(const uint8_t* data, size_t size, PngImage& out, std::string* error = nullptr);
bool decodePng(const std::string& bytes, PngImage& out, std::string* error = nullptr);

}  // namespace engine
