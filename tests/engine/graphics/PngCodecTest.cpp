// The engine's PNG decoder and encoder against libpng, an independent reference: pictures of every
// colour type, depth and interlace written by libpng decode to the pixels libpng reads back; every
// committed asset decodes as libpng decodes it; damaged files fail cleanly.
#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/PngDecoder.h"
#include "engine/graphics/PngEncoder.h"
#include "engine/services/FileUtils.h"

using namespace engine;

namespace {

// The colour type holds PNG's own number, passed unchanged to png_set_IHDR: 0 grey, 2 RGB, 3
// palette, 4 grey with alpha, 6 RGBA. Depth counts the bits of one sample, or of one index in a
// palette picture.
struct PictureKind {
    int colorType;
    int depth;
    bool interlaced;
    bool transparency;  // tRNS: a colour key (grey, RGB) or palette alphas
    int width;
    int height;
};

// libpng's write callback. The io pointer is the string handed to png_set_write_fn, and libpng
// delivers the file in pieces, so each piece is appended after the last.
void writeToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// A picture libpng writes: random samples (row 0 all zero, so a colour key of 0 matches), every
// filter allowed so libpng picks different ones per row.
std::string writeWithLibpng(const PictureKind& s, uint32_t seed) {
    // A fixed seed gives the same picture on each run, so a failing kind can be repeated.
    std::mt19937 random(seed);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string out;
    // libpng reports an error by a longjmp back to here. The empty string then tells the caller
    // that no picture was made.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, writeToString, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
                 s.depth, s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    std::vector<png_color> palette;
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
        // A full palette, such as 16 entries at depth 4, makes any random index in the rows a
        // valid one.
        palette.resize(static_cast<size_t>(1) << s.depth);
        for (auto& c : palette) {
            c = png_color{static_cast<png_byte>(random()), static_cast<png_byte>(random()),
                          static_cast<png_byte>(random())};
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    std::vector<png_byte> alphas;
    // The zero key equals the samples of row 0, so at least that row turns transparent in a grey
    // or RGB picture.
    png_color_16 key{};
    if (s.transparency) {
        if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
            // A palette at depth 1 has two entries and gets two alphas; one at depth 8 gets 5 for
            // its 256 entries.
            alphas.resize(std::min<size_t>(palette.size(), 5));  // the rest stay opaque
            for (auto& a : alphas) {
                a = static_cast<png_byte>(random());
            }
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else {
            // Without a palette, tRNS holds one colour instead of a list of alphas, hence the null
            // list and zero count.
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    // Writes the header, palette and transparency, so they must be set by now; the image data
    // follows them in the file.
    png_write_info(png, info);
    const int channels = s.colorType == 0 || s.colorType == 3 ? 1
                         : s.colorType == 4                   ? 2
                         : s.colorType == 2                   ? 3
                                                              : 4;
    // Rows are packed to the bit and rounded up to whole bytes: 13 one-bit pixels give (13 + 7) /
    // 8 = 2 bytes, 3 RGB pixels of 16 bits give 18.
    const size_t rowBytes = (static_cast<size_t>(s.width) * channels * s.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(s.height),
                                            std::vector<png_byte>(rowBytes));
    // libpng wants an array of row pointers. They stay valid because no row is resized after its
    // address is taken.
    std::vector<png_bytep> pointers;
    for (size_t y = 0; y < rows.size(); ++y) {
        if (y > 0) {
            for (auto& b : rows[y]) {
                b = static_cast<png_byte>(random());
            }
        }
        pointers.push_back(rows[y].data());
    }
    // Takes the full rows even for an Adam7 picture; libpng picks out the pixels of the seven
    // passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A read position in an encoded file held in memory. It borrows the string, which must outlive the
// read.
struct Reader {
    const std::string* bytes;
    size_t at;
};

// libpng's read callback, the counterpart of writeToString. png_error does not return: it jumps to
// the setjmp in readWithLibpng, so the copy below runs only when enough bytes are left.
void readFromString(png_structp png, png_bytep data, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (r->at + length > r->bytes->size()) {
        png_error(png, "short");
    }
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
}

// libpng's reading of a picture as 8-bit RGBA: palettes and colour keys expanded to alpha, 16-bit
// samples cut to their high byte, grey spread to RGB, opaque alpha added.
bool readWithLibpng(const std::string& bytes, PngImage& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng keeps the address of this local, so it has to live until the read struct is
    // destroyed.
    Reader reader{&bytes, 0};
    std::vector<png_bytep> pointers;
    // A damaged or short file lands here. If the error comes after the header, the output already
    // has its size and may be partly filled, so callers must look at the result first.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readFromString);
    png_read_info(png, info);
    // The transforms are requested after the header is read and before png_read_update_info, which
    // works out the row layout they lead to. Expanding also widens grey samples below 8 bits to 8.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Touches only pictures that still lack alpha after the expansion, so any colour type ends up
    // with four bytes a pixel.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    // Sized once before the row pointers are taken; a later resize would leave them dangling.
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    for (int y = 0; y < out.height; ++y) {
        pointers.push_back(out.rgba.data() + static_cast<size_t>(y) * out.width * 4);
    }
    // Runs the seven passes of an Adam7 picture into the same rows, so the pixels come out in
    // their final places.
    png_read_image(png, pointers.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Goes through 15 pairs of colour type and depth, with and without Adam7, with and without tRNS
// where the type allows it, in four sizes: 208 pictures. Each is written by libpng, then read by
// libpng and by the engine, and the two results must be equal byte for byte.
TEST(EnginePngDecoder, EveryColourTypeDepthAndInterlaceDecodesAsLibpngReadsIt) {
    // Each filled row starts with its own colour type, followed by the depths PNG allows for it.
    // Rows 1 and 5 are empty because PNG has no such types.
    const int depths[][6] = {{0, 1, 2, 4, 8, 16}, {}, {2, 8, 16}, {3, 1, 2, 4, 8},
                             {4, 8, 16},          {}, {6, 8, 16}};
    // How many depths each row above holds, without the leading type; the zeros skip types 1 and
    // 5.
    const int counts[] = {5, 0, 2, 4, 2, 0, 2};
    // Sizes that leave some Adam7 passes empty (1 x 1, 3 x 2) and others uneven.
    const int sizes[][2] = {{1, 1}, {3, 2}, {13, 9}, {40, 33}};
    uint32_t seed = 1;
    for (int type = 0; type <= 6; ++type) {
        for (int d = 0; d < counts[type]; ++d) {
            for (bool interlaced : {false, true}) {
                for (bool transparency : {false, true}) {
                    if (transparency && (type == 4 || type == 6)) {
                        continue;  // those carry their own alpha
                    }
                    for (const auto& size : sizes) {
                        // The + 1 steps over the type at the start of the row: type 3 with d = 0
                        // gives depth 1.
                        const PictureKind kind{
                            type, depths[type][d + 1], interlaced, transparency, size[0], size[1]};
                        SCOPED_TRACE(testing::Message()
                                     << "type " << type << " depth " << kind.depth
                                     << (interlaced ? " Adam7" : "")
                                     << (transparency ? " tRNS" : "") << " " << size[0] << "x"
                                     << size[1]);
                        // The seed moves on with each picture, so no two share their random
                        // samples by design.
                        const std::string file = writeWithLibpng(kind, seed++);
                        ASSERT_FALSE(file.empty());
                        PngImage expected;
                        ASSERT_TRUE(readWithLibpng(file, expected));
                        PngImage got;
                        std::string error;
                        ASSERT_TRUE(decodePng(file, got, &error)) << error;
                        EXPECT_EQ(got.width, size[0]);
                        EXPECT_EQ(got.height, size[1]);
                        EXPECT_EQ(got.rgba, expected.rgba);
                    }
                }
            }
        }
    }
}

// Compares the two decoders on the pictures lying directly in the assets folder; subfolders are
// not entered.
TEST(EnginePngDecoder, EveryCommittedPictureDecodesAsLibpngReadsIt) {
    const std::string assets = std::getenv("ST_ASSETS_DIR");
    DIR* dir = opendir(assets.c_str());
    ASSERT_NE(dir, nullptr);
    int checked = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length is tested first because size() - 4 is unsigned and would wrap for names such
        // as "." and "..".
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) {
            continue;
        }
        SCOPED_TRACE(name);
        const std::string file = FileUtils::readFile(assets + "/" + name);
        PngImage expected;
        PngImage got;
        ASSERT_TRUE(readWithLibpng(file, expected));
        ASSERT_TRUE(decodePng(file, got));
        // The height needs no line of its own: with equal widths, equal pixel buffers of four
        // bytes a pixel mean equal heights.
        EXPECT_EQ(got.width, expected.width);
        EXPECT_EQ(got.rgba, expected.rgba);
        ++checked;
    }
    closedir(dir);
    // Without this a folder holding no pictures would pass with nothing compared.
    EXPECT_GT(checked, 0);
}

// PNG stores its numbers with the high byte first: be32(2) gives the bytes 0, 0, 0, 2.
std::string be32(uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Builds one chunk: length, type, body, CRC. The length counts the body alone, while the CRC
// covers type and body, so an empty IEND still takes 4 + 4 + 0 + 4 = 12 bytes.
std::string chunk(const std::string& type, const std::string& body) {
    const std::string typed = type + body;
    return be32(static_cast<uint32_t>(body.size())) + typed +
           be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                            static_cast<uInt>(typed.size()))));
}

// An IHDR body of 13 bytes; the two fixed zeros are the compression and filter methods. Values are
// not checked, so the tests can ask for sizes, depths and types that PNG forbids.
std::string header(uint32_t w, uint32_t h, int depth, int type, int interlace = 0) {
    return chunk("IHDR", be32(w) + be32(h) +
                             std::string{static_cast<char>(depth), static_cast<char>(type), 0, 0,
                                         static_cast<char>(interlace)});
}

// Makes the zlib stream that IDAT carries. compressBound gives the largest size it can take,
// compress puts the real size in its place, and the buffer is cut to that.
std::string deflated(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// A 2 x 2 grey picture, built by hand so that each test below damages one part of it.
std::string tinyGrey(const std::string& extraBeforeData = std::string(),
                     const std::string& raw = std::string("\0\x10\x20\0\x30\x40", 6)) {
    // Each row of the raw data is a filter byte and two samples, so the default rows are 10 20 and
    // 30 40 in hex, both with filter 0. The raw strings are built with an explicit length because
    // they contain zero bytes.
    return kSignature + header(2, 2, 8, 0) + extraBeforeData + chunk("IDAT", deflated(raw)) +
           chunk("IEND", "");
}

// First shows that the undamaged picture decodes, so that a refusal further down can be put to the
// one thing changed in it.
TEST(EnginePngDecoder, DamagedOrHostileFilesFailCleanly) {
    PngImage ok;
    ASSERT_TRUE(decodePng(tinyGrey(), ok));
    EXPECT_EQ(ok.rgba, (std::vector<uint8_t>{0x10, 0x10, 0x10, 255, 0x20, 0x20, 0x20, 255, 0x30,
                                             0x30, 0x30, 255, 0x40, 0x40, 0x40, 255}));
    // An unknown ancillary chunk is skipped; an unknown critical one refuses the file.
    PngImage skipped;
    // The case of the first letter tells the two apart: the small t in tEXt marks a chunk that may
    // be skipped, the capital Z in ZZZZ one that must be understood.
    EXPECT_TRUE(decodePng(tinyGrey(chunk("tEXt", "Comment\0hi")), skipped));
    EXPECT_EQ(skipped.rgba, ok.rgba);

    std::string badCrc = tinyGrey();
    // Counted from the end: 12 bytes of IEND, then 4 of the IDAT CRC, so size - 20 is the fourth
    // byte from the end of the compressed data. The stored CRC stays as it was and no longer fits.
    badCrc[badCrc.size() - 20] ^= 0x01;  // inside the IDAT data
    std::string noEnd = tinyGrey();
    // Cuts off exactly the IEND chunk: length, type and CRC of 4 bytes each, with no body.
    noEnd.resize(noEnd.size() - 12);
    // Each entry breaks one rule. The short image data gives 3 of the 6 bytes that two rows need.
    // The 16384 x 8192 picture would take 512 MiB as RGBA, yet brings 1024 bytes of raw data. The
    // last entry announces a huge chunk and ends right after its type.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a........................"},
        {"bad CRC", badCrc},
        {"no IEND", noEnd},
        {"unknown critical chunk", tinyGrey(chunk("ZZZZ", "x"))},
        {"bad filter type", tinyGrey("", std::string("\x05\x10\x20\0\x30\x40", 6))},
        {"image data too short", tinyGrey("", std::string("\0\x10\x20", 3))},
        {"zero width", kSignature + header(0, 2, 8, 0) + chunk("IEND", "")},
        {"depth not allowed for RGB", kSignature + header(2, 2, 4, 2) + chunk("IEND", "")},
        {"unknown colour type", kSignature + header(2, 2, 8, 5) + chunk("IEND", "")},
        {"unknown interlace", kSignature + header(2, 2, 8, 0, 2) + chunk("IEND", "")},
        {"side over the limit", kSignature + header(16385, 1, 8, 0) + chunk("IEND", "")},
        {"pixels over the limit", kSignature + header(16384, 8192, 8, 6) +
                                      chunk("IDAT", deflated(std::string(1024, '\0'))) +
                                      chunk("IEND", "")},
        {"palette picture without PLTE", kSignature + header(2, 2, 8, 3) +
                                             chunk("IDAT", deflated(std::string(6, '\0'))) +
                                             chunk("IEND", "")},
        {"header not first", kSignature + chunk("gAMA", be32(45455)) + header(2, 2, 8, 0) +
                                 chunk("IDAT", deflated(std::string(6, '\0'))) + chunk("IEND", "")},
        {"chunk length past the end", kSignature + be32(0x7ffffff0u) + "IHDR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PngImage out;
        std::string error;
        // A refusal has four parts: false is returned, a message is set, no pixels are handed out,
        // and the width stays 0.
        EXPECT_FALSE(decodePng(c.file, out, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.rgba.empty());
        EXPECT_EQ(out.width, 0);
    }
    // Every cut of a real picture fails, none reads past the end.
    const std::string whole = writeWithLibpng(PictureKind{6, 8, true, false, 9, 7}, 99);
    // Starts at the empty file and stops one byte short of the whole, where just the last byte of
    // the IEND CRC is missing.
    for (size_t n = 0; n < whole.size(); ++n) {
        PngImage out;
        EXPECT_FALSE(decodePng(reinterpret_cast<const uint8_t*>(whole.data()), n, out)) << n;
    }
}

// Encodes random ARGB pixels, reads the file back with both decoders, and compares libpng's result
// with the input pixel by pixel.
TEST(EnginePngEncoder, WritesPixelsLibpngAndTheDecoderReadBackExactly) {
    std::mt19937 random(7);
    const int w = 37;
    const int h = 23;
    const int pitch = 40;  // rows with a gap: only width pixels of each are written
    std::vector<uint32_t> argb(static_cast<size_t>(pitch) * h);
    for (auto& p : argb) {
        // The alpha is random too, so faint and fully clear pixels must keep their exact colour
        // through the file.
        p = random();
    }
    const std::string file = encodePng(argb.data(), w, h, pitch);
    PngImage reference;
    PngImage ours;
    ASSERT_TRUE(readWithLibpng(file, reference));
    ASSERT_TRUE(decodePng(file, ours));
    ASSERT_EQ(reference.width, w);
    ASSERT_EQ(reference.height, h);
    EXPECT_EQ(ours.rgba, reference.rgba);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = argb[static_cast<size_t>(y) * pitch + x];
            // The input steps by pitch and the decoded picture by width: pixel (5, 2) is entry 2 *
            // 40 + 5 = 85 of the input and starts at byte (2 * 37 + 5) * 4 = 316 of the output.
            const uint8_t* q = reference.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            // Packs the R, G, B, A bytes back into one number with alpha on top, the layout of the
            // input.
            ASSERT_EQ(
                (uint32_t{q[3]} << 24) | (uint32_t{q[0]} << 16) | (uint32_t{q[1]} << 8) | q[2], p)
                << x << "," << y;
        }
    }
    // A picture without width gives an empty string, not a file with a header alone.
    EXPECT_TRUE(encodePng(argb.data(), 0, h, pitch).empty());
    // A file that cannot be created is reported through the return value.
    EXPECT_FALSE(writePng("/no/such/folder/x.png", argb.data(), w, h, pitch));
}

}  // namespace
