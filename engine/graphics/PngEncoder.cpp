/*
 * Packs ARGB pixels into a PNG held in a string, and can write that string to a file. encodePng
 * reorders each row to RGBA, lets filterRow choose a filter against the row above, deflates all
 * filtered rows together and wraps the result in IHDR, IDAT and IEND chunks. An empty string is
 * its only sign of failure, and writePng tests for it before opening the file.
 */
#include "engine/graphics/PngEncoder.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace engine {

namespace {

void putBe32(std::string& out, uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// Appends length, type, body and CRC. The length counts the body alone, while the CRC also takes
// in the 4 type bytes.
void putChunk(std::string& out, const char* type, const uint8_t* body, size_t length) {
    putBe32(out, static_cast<uint32_t>(length));
    const size_t start = out.size();
    out.append(type, 4);
    if (length != 0) {
        out.append(reinterpret_cast<const char*>(body), length);
    }
    // Taken only after the appends, since they may move the string's storage.
    const auto* typed = reinterpret_cast<const Bytef*>(out.data() + start);
    putBe32(out, static_cast<uint32_t>(
                     crc32(crc32(0, nullptr, 0), typed, static_cast<uInt>(length + 4))));
}

// Filters one row (4 bytes a pixel) with the filter whose output has the smallest sum of
// magnitudes, the usual guess at what deflate packs best.
void filterRow(const uint8_t* row, const uint8_t* prior, size_t length, uint8_t* out,
               std::vector<uint8_t>& trial) {
    trial.resize(length);
    // A negative value marks that no filter has been tried yet, so type 0 is always taken first.
    long best = -1;
    for (uint8_t type = 0; type <= 4; ++type) {
        long sum = 0;
        for (size_t i = 0; i < length; ++i) {
            const int left = i >= 4 ? row[i - 4] : 0;
            const int up = prior[i];
            const int upLeft = i >= 4 ? prior[i - 4] : 0;
            int predicted = 0;
            switch (type) {
                case 1:
                    predicted = left;
                    break;
                case 2:
                    predicted = up;
                    break;
                case 3:
                    predicted = (left + up) >> 1;
                    break;
                case 4: {
                    const int p = left + up - upLeft;
                    const int pa = std::abs(p - left);
                    const int pb = std::abs(p - up);
                    const int pc = std::abs(p - upLeft);
                    predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                    break;
                }
                default:
                    break;
            }
            trial[i] = static_cast<uint8_t>(row[i] - predicted);
            // Bytes are weighed as signed differences: 0xFF is -1 and costs 1, while 0x80 costs
            // 128.
            sum += static_cast<int8_t>(trial[i]) < 0 ? -static_cast<int8_t>(trial[i]) : trial[i];
        }
        // The strict comparison lets the lower filter type win a tie, so an all-zero first row
        // keeps type 0.
        if (best < 0 || sum < best) {
            best = sum;
            out[0] = type;
            std::copy(trial.begin(), trial.end(), out + 1);
        }
    }
}

}  // namespace

std::string encodePng(const uint32_t* argb, int width, int height, int pitch) {
    if (argb == nullptr || width <= 0 || height <= 0 || pitch < width) {
        return std::string();
    }
    const size_t w = static_cast<size_t>(width);
    const size_t length = w * 4;
    // One more byte per row holds the filter type: a 2x2 picture needs (8 + 1) * 2 = 18 bytes.
    std::vector<uint8_t> filtered((length + 1) * static_cast<size_t>(height));
    std::vector<uint8_t> row(length);
    std::vector<uint8_t> prior(length, 0);
    std::vector<uint8_t> trial;
    for (int y = 0; y < height; ++y) {
        // pitch counts pixels, not bytes, and anything beyond width in a row is left out.
        const uint32_t* in = argb + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (size_t x = 0; x < w; ++x) {
            row[4 * x] = static_cast<uint8_t>(in[x] >> 16);
            row[4 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
            row[4 * x + 2] = static_cast<uint8_t>(in[x]);
            row[4 * x + 3] = static_cast<uint8_t>(in[x] >> 24);
        }
        filterRow(row.data(), prior.data(), length,
                  filtered.data() + static_cast<size_t>(y) * (length + 1), trial);
        // Filters predict from unfiltered pixels, so this row becomes the next one's prior. The
        // old prior left in row is fully overwritten on the next turn.
        prior.swap(row);
    }
    // The worst-case size for this input; compress2 then replaces packedSize with the real one,
    // which is the length the IDAT chunk must use.
    uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()),
                  6) != Z_OK) {
        return std::string();
    }

    std::string out("\x89PNG\r\n\x1a\n", 8);
    uint8_t header[13] = {};
    const uint32_t dims[2] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    for (int i = 0; i < 2; ++i) {
        for (int b = 0; b < 4; ++b) {
            header[4 * i + b] = static_cast<uint8_t>(dims[i] >> (24 - 8 * b));
        }
    }
    header[8] = 8;  // bits per sample
    header[9] = 6;  // RGBA
    putChunk(out, "IHDR", header, sizeof header);
    putChunk(out, "IDAT", packed.data(), packedSize);
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

bool writePng(const std::string& path, const uint32_t* argb, int width, int height, int pitch) {
    const std::string bytes = encodePng(argb, width, height, pitch);
    if (bytes.empty()) {
        return false;
    }
    // A picture for people and tests to look at, made with the usual permissions (not a private
    // save file).
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late write error shows up in the fail() test; a
    // failed open shows up there too.
    out.close();
    return !out.fail();
}

}  // namespace engine
