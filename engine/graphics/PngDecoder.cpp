/*
 * Turns the bytes of a PNG into RGBA pixels in stages. decodePng walks the chunks and gathers the
 * header, the colours and pointers to the IDAT bodies; inflateImage then unpacks those bodies into
 * one buffer, and reconstruct unfilters that buffer and writes the pixels. The buffer's length
 * comes from streamSize, and reconstruct steps through the same passes and row lengths without
 * further bounds checks, so a change to one must be made in the other. Errors travel back as
 * false, with the reason set by fail where it is found.
 */
#include "engine/graphics/PngDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace engine {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Each byte is widened before its shift; left as a promoted int, a first byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Gives a literal the same number that be32 reads from the file, so chunk types compare as
// integers. The parameter takes four characters and the terminator, which keeps the read inside
// the array.
uint32_t chunkType(const char (&name)[5]) {
    return be32(reinterpret_cast<const uint8_t*>(name));
}

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    int colorType = 0;
    bool interlaced = false;
    int channels = 0;
    // Bytes per complete pixel, at least 1: the distance the filters look back.
    size_t pixelBytes = 0;

    // Rounds up to whole bytes because each row starts on a byte boundary: 5 pixels of one 2-bit
    // channel are 10 bits, and (10 + 7) / 8 gives 2 bytes.
    size_t rowBytes(uint32_t pixels) const {
        return (static_cast<size_t>(pixels) * static_cast<size_t>(channels * depth) + 7) / 8;
    }
};

// Returns false in every case, so a caller can report and leave in one statement.
bool fail(std::string* error, const char* reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

// Fills h while checking it, so after a failure h may be half set and must not be used. The later
// stages rely on the combinations of colour type and depth accepted here.
bool readHeader(const uint8_t* p, uint32_t length, Header& h, std::string* error) {
    if (length != 13) {
        return fail(error, "IHDR has the wrong length");
    }
    h.width = be32(p);
    h.height = be32(p + 4);
    h.depth = p[8];
    h.colorType = p[9];
    if (h.width == 0 || h.height == 0 || h.width > 0x7fffffffu || h.height > 0x7fffffffu) {
        return fail(error, "IHDR size is out of range");
    }
    // Both sides can pass and the area still be refused: 16384 x 16384 is 268435456 pixels against
    // a limit of 67108864, while 16384 x 4096 just fits.
    if (h.width > static_cast<uint32_t>(kPngMaxSide) ||
        h.height > static_cast<uint32_t>(kPngMaxSide) ||
        static_cast<int64_t>(h.width) * static_cast<int64_t>(h.height) > kPngMaxPixels) {
        return fail(error, "picture is larger than the decoder allows");
    }
    bool depthOk = false;
    switch (h.colorType) {
        case 0:
            h.channels = 1;
            depthOk = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16;
            break;
        case 2:
            h.channels = 3;
            depthOk = h.depth == 8 || h.depth == 16;
            break;
        case 3:
            h.channels = 1;
            depthOk = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8;
            break;
        case 4:
            h.channels = 2;
            depthOk = h.depth == 8 || h.depth == 16;
            break;
        case 6:
            h.channels = 4;
            depthOk = h.depth == 8 || h.depth == 16;
            break;
        default:
            return fail(error, "IHDR colour type is invalid");
    }
    if (!depthOk) {
        return fail(error, "IHDR bit depth does not suit its colour type");
    }
    if (p[10] != 0 || p[11] != 0) {
        return fail(error, "IHDR compression or filter method is unknown");
    }
    if (p[12] > 1) {
        return fail(error, "IHDR interlace method is unknown");
    }
    h.interlaced = p[12] == 1;
    // A 1-bit grey pixel gives 1 / 8 = 0 and is raised to 1, so filters on packed samples look
    // back one whole byte; 16-bit RGB gives 48 / 8 = 6.
    h.pixelBytes = std::max<size_t>(1, static_cast<size_t>(h.channels * h.depth) / 8);
    return true;
}

// The seven Adam7 passes (origin and step in x, then y); a plain picture is one pass of step 1.
struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8},
                                         {4, 0, 8, 8},
                                         {0, 4, 4, 8},
                                         {2, 0, 4, 4},
                                         {0, 2, 2, 4},
                                         {1, 0, 2, 2},
                                         {0, 1, 1, 2}}};
constexpr Pass kWhole = {0, 0, 1, 1};

// Counts the columns or rows of a pass, rounding up. With origin 4 and step 8, a size of 5 gives
// (1 + 7) / 8 = 1 and a size of 4 gives 0. The comparison also keeps the unsigned subtraction from
// wrapping.
uint32_t passExtent(uint32_t size, uint32_t origin, uint32_t step) {
    return size > origin ? (size - origin + step - 1) / step : 0;
}

// The predictor nearest to left + up - upLeft, ties to left, then up. Written without branches
// on the pixel values so that the compiler can keep it in registers.
inline int paeth(int a, int b, int c) {
    // With p = a + b - c, the distance from p to a reduces to |b - c| and the distance to b to |a
    // - c|. For a = 10, b = 20, c = 15 the distances are 5, 5 and 0, so c is returned.
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : bc;
}

// Undoes the filter of one row in place; prior is the previous row of the same pass (zeros for
// the first).
bool unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, size_t length, size_t bpp) {
    switch (type) {
        case 0:
            return true;
        case 1:
            // Must run forwards, since row[i - bpp] has to be restored already when it is added.
            // The first pixel stays as stored because its left neighbour counts as zero.
            for (size_t i = bpp; i < length; ++i) {
                row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
            }
            return true;
        case 2:
            for (size_t i = 0; i < length; ++i) {
                row[i] = static_cast<uint8_t>(row[i] + prior[i]);
            }
            return true;
        case 3: {
            // The first pixel has no left neighbour; the rest are free of that test.
            const size_t first = std::min(bpp, length);
            for (size_t i = 0; i < first; ++i) {
                row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
            }
            for (size_t i = first; i < length; ++i) {
                // The sum is formed as int, so it can reach 510 without losing its top bit before
                // the halving; only the final result wraps to a byte.
                row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
            }
            return true;
        }
        case 4: {
            const size_t first = std::min(bpp, length);
            for (size_t i = 0; i < first; ++i) {
                row[i] = static_cast<uint8_t>(row[i] + prior[i]);  // Paeth of (0, up, 0) is up
            }
            for (size_t i = first; i < length; ++i) {
                row[i] =
                    static_cast<uint8_t>(row[i] + paeth(row[i - bpp], prior[i], prior[i - bpp]));
            }
            return true;
        }
        default:
            return false;
    }
}

// The palette holds ready RGBA entries, whereas the key holds raw samples, because expandRow
// compares it before scaling to 8 bits.
struct Colors {
    std::array<std::array<uint8_t, 4>, 256> palette{};
    size_t paletteSize = 0;
    bool hasKey = false;
    std::array<uint16_t, 3> key{};  // grey in [0], or R, G, B, at the picture's own depth
};

// Sample i of a row at the header's depth (sub-byte samples are packed high bits first).
uint16_t sampleAt(const uint8_t* row, size_t i, int depth) {
    switch (depth) {
        case 16:
            return static_cast<uint16_t>((row[2 * i] << 8) | row[2 * i + 1]);
        case 8:
            return row[i];
        default: {
            const size_t bit = i * static_cast<size_t>(depth);
            // For depth 2 and i = 1, bit is 2 and the shift is 8 - 2 - 2 = 4, which brings the
            // second pair from the top down to the low bits.
            const int shift = 8 - depth - static_cast<int>(bit % 8);
            return static_cast<uint16_t>((row[bit / 8] >> shift) & ((1 << depth) - 1));
        }
    }
}

// A sample scaled to 8 bits: 16-bit keeps its high byte, sub-byte depths repeat their bits.
uint8_t to8(uint16_t v, int depth) {
    switch (depth) {
        case 16:
            return static_cast<uint8_t>(v >> 8);
        case 8:
            return static_cast<uint8_t>(v);
        case 4:
            // Multiplying copies the bits into both halves: 0xA becomes 0xAA, and the largest
            // sample, 0xF, reaches exactly 255.
            return static_cast<uint8_t>(v * 0x11);
        case 2:
            return static_cast<uint8_t>(v * 0x55);
        default:
            return static_cast<uint8_t>(v * 0xff);
    }
}

// Writes the pixels of one unfiltered row of a pass into the RGBA picture.
void expandRow(const Header& h, const Colors& c, const uint8_t* row, uint32_t count, uint8_t* out,
               size_t outStep) {
    // The common 8-bit cases of whole rows go straight through; everything else sample by sample.
    if (h.depth == 8 && outStep == 4 && h.colorType == 6) {
        // The stored order already matches the output, and a step of 4 means the pixels lie side
        // by side. Interlaced passes with a wider step must leave gaps, so they take the loop
        // below.
        std::memcpy(out, row, static_cast<size_t>(count) * 4);
        return;
    }
    // A picture with a colour key is kept out of this path because each of its pixels needs the
    // alpha test.
    if (h.depth == 8 && h.colorType == 2 && !c.hasKey) {
        for (uint32_t x = 0; x < count; ++x, out += outStep, row += 3) {
            out[0] = row[0];
            out[1] = row[1];
            out[2] = row[2];
            out[3] = 255;
        }
        return;
    }
    for (uint32_t x = 0; x < count; ++x, out += outStep) {
        // Counts samples, not bytes; sampleAt turns it into a byte or bit position for the depth.
        const size_t s = static_cast<size_t>(x) * static_cast<size_t>(h.channels);
        switch (h.colorType) {
            case 0: {
                const uint16_t g = sampleAt(row, s, h.depth);
                out[0] = out[1] = out[2] = to8(g, h.depth);
                // Compared at the stored depth: two 16-bit greys such as 0x1200 and 0x1234 both
                // scale to 0x12, yet only the one equal to the key turns transparent.
                out[3] = c.hasKey && g == c.key[0] ? 0 : 255;
                break;
            }
            case 2: {
                const uint16_t r = sampleAt(row, s, h.depth);
                const uint16_t g = sampleAt(row, s + 1, h.depth);
                const uint16_t b = sampleAt(row, s + 2, h.depth);
                out[0] = to8(r, h.depth);
                out[1] = to8(g, h.depth);
                out[2] = to8(b, h.depth);
                out[3] = c.hasKey && r == c.key[0] && g == c.key[1] && b == c.key[2] ? 0 : 255;
                break;
            }
            case 3: {
                // An index past the palette reads as opaque black rather than failing the picture.
                const uint16_t i = sampleAt(row, s, h.depth);
                static constexpr std::array<uint8_t, 4> kBlack = {0, 0, 0, 255};
                const auto& entry = i < c.paletteSize ? c.palette[i] : kBlack;
                std::memcpy(out, entry.data(), 4);
                break;
            }
            case 4:
                out[0] = out[1] = out[2] = to8(sampleAt(row, s, h.depth), h.depth);
                out[3] = to8(sampleAt(row, s + 1, h.depth), h.depth);
                break;
            // Colour type 6 is the only one left here, as readHeader refuses types outside the
            // five it lists.
            default:
                for (int k = 0; k < 4; ++k) {
                    out[k] = to8(sampleAt(row, s + static_cast<size_t>(k), h.depth), h.depth);
                }
                break;
        }
    }
}

// The size of the filtered image stream: every pass's rows, each with its filter byte.
size_t streamSize(const Header& h) {
    size_t total = 0;
    const Pass* passes = h.interlaced ? kAdam7.data() : &kWhole;
    const size_t count = h.interlaced ? kAdam7.size() : 1;
    for (size_t p = 0; p < count; ++p) {
        const uint32_t w = passExtent(h.width, passes[p].x0, passes[p].dx);
        const uint32_t rows = passExtent(h.height, passes[p].y0, passes[p].dy);
        // A pass without pixels has no rows and so no filter bytes either. An interlaced 1x1
        // picture of 8-bit RGBA has just the first pass: 4 bytes plus the filter byte, 5 in all.
        if (w != 0 && rows != 0) {
            total += (h.rowBytes(w) + 1) * rows;
        }
    }
    return total;
}

// Inflates the concatenated IDAT data into exactly `expected` bytes. The buffer grows with what
// the stream really yields, so a header promising a large picture over a short stream costs
// nothing before it fails.
bool inflateImage(const std::vector<std::pair<const uint8_t*, uint32_t>>& parts, size_t expected,
                  std::vector<uint8_t>& raw, std::string* error) {
    // Zeroed fields make zlib use its own allocator and start with no input, so the first turn of
    // the loop fetches a part.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        return fail(error, "zlib could not start");
    }
    raw.clear();
    size_t produced = 0;
    int rc = Z_OK;
    size_t part = 0;
    while (produced < expected) {
        if (zs.avail_in == 0) {
            // Input has run out before the picture is full; the check after the loop reports it.
            if (part == parts.size()) {
                break;
            }
            // The cast only satisfies zlib's non-const pointer type; inflate does not write to its
            // input.
            zs.next_in = const_cast<Bytef*>(parts[part].first);
            zs.avail_in = parts[part].second;
            ++part;
            continue;
        }
        if (produced == raw.size()) {
            // Starts at 64 KiB and doubles up to the expected size: for 200000 bytes the steps are
            // 65536, 131072 and 200000.
            raw.resize(std::min(expected, std::max<size_t>(raw.size() * 2, 64 * 1024)));
        }
        // avail_out is a uInt and may be narrower than size_t, so one call is offered at most 1
        // GiB.
        const size_t room = std::min<size_t>(raw.size() - produced, 1u << 30);
        zs.next_out = raw.data() + produced;
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        // The stream may end before the last IDAT byte is used. That is accepted if enough was
        // produced; otherwise the check after the loop fails.
        if (rc == Z_STREAM_END) {
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            inflateEnd(&zs);
            return fail(error, "image data is damaged");
        }
        // Z_BUF_ERROR with input or room used up only asks for more, which the next turn supplies.
        // With both still available no progress is possible, and looping on would never end.
        if (rc == Z_BUF_ERROR && zs.avail_in != 0 && zs.avail_out != 0) {
            inflateEnd(&zs);
            return fail(error, "image data is damaged");
        }
    }
    inflateEnd(&zs);
    if (produced < expected) {
        return fail(error, "image data ends early");
    }
    raw.resize(expected);
    return true;
}

// Needs raw to hold exactly streamSize(h) bytes, as inflateImage leaves it. Rows are unfiltered in
// place, so each restored row then serves as prior for the next without a copy.
bool reconstruct(const Header& h, const Colors& c, std::vector<uint8_t>& raw, PngImage& out,
                 std::string* error) {
    out.width = static_cast<int>(h.width);
    out.height = static_cast<int>(h.height);
    out.rgba.assign(static_cast<size_t>(h.width) * h.height * 4, 0);
    const Pass* passes = h.interlaced ? kAdam7.data() : &kWhole;
    const size_t count = h.interlaced ? kAdam7.size() : 1;
    size_t at = 0;
    std::vector<uint8_t> zeros;
    for (size_t p = 0; p < count; ++p) {
        const Pass& pass = passes[p];
        const uint32_t w = passExtent(h.width, pass.x0, pass.dx);
        const uint32_t rows = passExtent(h.height, pass.y0, pass.dy);
        if (w == 0 || rows == 0) {
            continue;
        }
        const size_t length = h.rowBytes(w);
        // Resized for each pass because row lengths differ, and cleared so that the first row of a
        // pass never predicts from the pass before it.
        zeros.assign(length, 0);
        const uint8_t* prior = zeros.data();
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t type = raw[at];
            uint8_t* row = raw.data() + at + 1;
            if (!unfilter(type, row, prior, length, h.pixelBytes)) {
                // Drops the rows already written, so a failure leaves out empty.
                out = PngImage{};
                return fail(error, "a row has an unknown filter type");
            }
            const size_t y = pass.y0 + static_cast<size_t>(r) * pass.dy;
            // In the fourth pass (origin 2, 0 and steps of 4) row 1 lands on y = 4 and starts at x
            // = 2; in a picture 8 wide that is byte (4 * 8 + 2) * 4 = 136, with 16 bytes from
            // pixel to pixel.
            uint8_t* dst = out.rgba.data() + (y * h.width + pass.x0) * 4;
            expandRow(h, c, row, w, dst, static_cast<size_t>(pass.dx) * 4);
            prior = row;
            at += length + 1;
        }
    }
    return true;
}

}  // namespace

// Clears out before any check, so each early return leaves it empty. The size is tested ahead of
// memcmp, which would otherwise read past a short buffer.
bool decodePng(const uint8_t* data, size_t size, PngImage& out, std::string* error) {
    out = PngImage{};
    if (data == nullptr || size < sizeof kSignature ||
        std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        return fail(error, "not a PNG file");
    }
    Header h;
    Colors colors;
    bool seenHeader = false;
    bool seenPalette = false;
    bool seenData = false;
    bool ended = false;
    std::vector<std::pair<const uint8_t*, uint32_t>> idat;
    size_t at = sizeof kSignature;
    while (!ended) {
        // The length, type and CRC fields take 12 bytes even when a chunk has no body. at never
        // passes size, so the subtraction cannot wrap; a file without IEND ends up here.
        if (size - at < 12) {
            return fail(error, "file ends inside a chunk");
        }
        const uint32_t length = be32(data + at);
        const uint32_t type = be32(data + at + 4);
        // Compares the length with what remains instead of adding it to at, so a huge value cannot
        // overflow the sum.
        if (length > 0x7fffffffu || length > size - at - 12) {
            return fail(error, "file ends inside a chunk");
        }
        const uint8_t* body = data + at + 8;
        const uint32_t crc = be32(body + length);
        // The CRC covers the type and the body but not the length field, hence the start at at + 4
        // and the 4 extra bytes.
        if (static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data + at + 4, length + 4)) != crc) {
            return fail(error, "a chunk's CRC does not match");
        }
        at += 12 + static_cast<size_t>(length);
        // Later branches read h.colorType, so no other chunk may be handled before the header.
        if (!seenHeader && type != chunkType("IHDR")) {
            return fail(error, "IHDR is not the first chunk");
        }
        if (type == chunkType("IHDR")) {
            if (seenHeader) {
                return fail(error, "IHDR appears twice");
            }
            if (!readHeader(body, length, h, error)) {
                return false;
            }
            seenHeader = true;
        } else if (type == chunkType("PLTE")) {
            // 768 bytes are 256 entries of 3, the capacity of colors.palette.
            if (seenPalette || seenData || length % 3 != 0 || length == 0 || length > 768) {
                return fail(error, "PLTE is invalid");
            }
            seenPalette = true;
            colors.paletteSize = length / 3;
            for (size_t i = 0; i < colors.paletteSize; ++i) {
                colors.palette[i] = {body[3 * i], body[3 * i + 1], body[3 * i + 2], 255};
            }
        } else if (type == chunkType("tRNS")) {
            if (seenData) {
                return fail(error, "tRNS comes after the image data");
            }
            if (h.colorType == 3) {
                // A shorter tRNS is fine: the entries it does not reach keep the alpha of 255
                // given by PLTE. A longer one would set entries outside the palette.
                if (!seenPalette || length > colors.paletteSize) {
                    return fail(error, "tRNS does not suit the palette");
                }
                for (size_t i = 0; i < length; ++i) {
                    colors.palette[i][3] = body[i];
                }
            } else if (h.colorType == 0 || h.colorType == 2) {
                const size_t want = h.colorType == 0 ? 2 : 6;
                if (length != want) {
                    return fail(error, "tRNS has the wrong length");
                }
                colors.hasKey = true;
                for (size_t i = 0; i < want / 2; ++i) {
                    // The key is stored as 16-bit values at every depth, so both bytes are joined
                    // even for pictures of 8 bits or fewer.
                    colors.key[i] = static_cast<uint16_t>((body[2 * i] << 8) | body[2 * i + 1]);
                }
            }
            // Pictures with an alpha channel carry no tRNS; one there is ignored.
        } else if (type == chunkType("IDAT")) {
            if (h.colorType == 3 && !seenPalette) {
                return fail(error, "palette picture without PLTE");
            }
            seenData = true;
            if (length != 0) {
                // Keeps pointers into data, not copies, so the caller's buffer must stay in place
                // until inflateImage has run. An empty IDAT counts as seen but adds no part.
                idat.emplace_back(body, length);
            }
        } else if (type == chunkType("IEND")) {
            ended = true;
        } else if ((type & 0x20000000u) == 0) {
            // The tested bit is 0x20 of the first letter, clear in capitals and set in lower case:
            // 'I' is 0x49 and 'g' is 0x67, so an unknown gAMA is skipped while an unknown
            // capitalised type stops the decoding.
            return fail(error, "unknown critical chunk");
        }
    }
    if (!seenData) {
        return fail(error, "no image data");
    }
    std::vector<uint8_t> raw;
    if (!inflateImage(idat, streamSize(h), raw, error)) {
        return false;
    }
    return reconstruct(h, colors, raw, out, error);
}

bool decodePng(const std::string& bytes, PngImage& out, std::string* error) {
    return decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}

}  // namespace engine
