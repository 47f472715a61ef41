/*
 * Feeds arbitrary bytes to the PNG decoder and aborts when a result breaks its rules. Each input
 * is decoded as given and, if repairing its chunk CRCs changes it, once more in repaired form.
 * Small pictures that decode are also encoded and decoded again, and must come back with the same
 * pixels.
 */
#include "fuzz/graphics/GraphicsFuzzBodies.h"

#include <zlib.h>

#include <string>
#include <vector>

#include "engine/graphics/PngDecoder.h"
#include "engine/graphics/PngEncoder.h"
#include "fuzz/FuzzInput.h"

namespace {

// The input with every whole chunk's CRC made right, so that mutations reach past the CRC check
// into the header, palette and image-stream code.
std::string withGoodCrcs(const uint8_t* data, size_t size) {
    std::string out(reinterpret_cast<const char*>(data), size);
    size_t at = 8;
    // Chunks start after the 8-byte signature and take 12 bytes besides their data. Testing size
    // >= 12 first keeps size - 12 from wrapping.
    while (size >= 12 && at <= size - 12) {
        const auto* p = reinterpret_cast<const uint8_t*>(out.data()) + at;
        const uint32_t length =
            (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        if (length > size - at - 12) {
            break;
        }
        // The CRC covers the 4-byte type and the data but not the length field, and is stored high
        // byte first.
        const auto crc = static_cast<uint32_t>(crc32(0, p + 4, length + 4));
        for (int i = 0; i < 4; ++i) {
            out[at + 8 + length + static_cast<size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
        }
        at += 12 + static_cast<size_t>(length);
    }
    return out;
}

void decodeAndCheck(const uint8_t* data, size_t size) {
    engine::PngImage image;
    std::string error;
    if (!engine::decodePng(data, size, image, &error)) {
        FUZZ_CHECK(!error.empty());
        // A refused input must leave the image empty, with no partial pixels or sizes.
        FUZZ_CHECK(image.rgba.empty() && image.width == 0 && image.height == 0);
        return;
    }
    FUZZ_CHECK(image.width > 0 && image.width <= engine::kPngMaxSide);
    FUZZ_CHECK(image.height > 0 && image.height <= engine::kPngMaxSide);
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    FUZZ_CHECK(image.rgba.size() == pixels * 4);
    if (pixels > 1 << 16) {
        return;  // the round trip below is for small pictures, to keep runs quick
    }
    std::vector<uint32_t> argb(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = image.rgba.data() + 4 * i;
        // Packs R, G, B, A bytes as 0xAARRGGBB for the encoder: 10 20 30 ff becomes 0xff102030.
        argb[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    const std::string again =
        engine::encodePng(argb.data(), image.width, image.height, image.width);
    engine::PngImage back;
    FUZZ_CHECK(engine::decodePng(again, back));
    FUZZ_CHECK(back.width == image.width && back.height == image.height && back.rgba == image.rgba);
}

}  // namespace

void FuzzPngDecode(const uint8_t* data, size_t size) {
    decodeAndCheck(data, size);
    const std::string repaired = withGoodCrcs(data, size);
    if (repaired.compare(0, repaired.size(), reinterpret_cast<const char*>(data), size) != 0) {
        decodeAndCheck(reinterpret_cast<const uint8_t*>(repaired.data()), repaired.size());
    }
}
