#include "fuzz/graphics/GraphicsFuzzBodies.h"

#include <string>
#include <vector>

#include "engine/graphics/PngDecoder.h"
#include "engine/graphics/PngEncoder.h"
#include "fuzz/FuzzInput.h"

void FuzzPngDecode(const uint8_t* data, size_t size) {
    engine::PngImage image;
    std::string error;
    if (!engine::decodePng(data, size, image, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(image.rgba.empty() && image.width == 0 && image.height == 0);
        return;
    }
    FUZZ_CHECK(image.width > 0 && image.width <= engine::kPngMaxSide);
    FUZZ_CHECK(image.height > 0 && image.height <= engine::kPngMaxSide);
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    FUZZ_CHECK(image.rgba.size() == pixels * 4);
    if (pixels > 1 << 16)
        return;  // the round trip below is for small pictures, to keep runs quick
    std::vector<uint32_t> argb(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = image.rgba.data() + 4 * i;
        argb[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    const std::string again =
        engine::encodePng(argb.data(), image.width, image.height, image.width);
    engine::PngImage back;
    FUZZ_CHECK(engine::decodePng(again, back));
    FUZZ_CHECK(back.width == image.width && back.height == image.height && back.rgba == image.rgba);
}
