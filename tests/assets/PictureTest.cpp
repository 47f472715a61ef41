// Pictures and frames against the catalogue: every file decodes at its size, every frame lies
// inside its sheet and shows what its use needs.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/assets/Catalogue.h"

namespace assets_test {
namespace {

// Loads the catalogue rows and the decoded sheets once for the whole suite, then lets each test
// compare the two. The rows name the files, and each distinct file is decoded into a Picture that
// tests fetch through Pic, which gives null for a file that is unlisted or failed to decode. Two
// tests work from fixed lists of files and rectangles and look them up in the catalogue; the
// others walk the catalogue and look at pixels or at overlaps between frames. The suite's statics
// are filled before the first test and only read by the tests, so the tests do not depend on their
// order.
struct Rgba {
    // Four single bytes in this order match PNG_FORMAT_RGBA, so libpng can write straight into an
    // array of these. Reordering or widening the members would scramble every pixel check.
    uint8_t r, g, b, a;
};

// A decoded picture as RGBA bytes.
struct Picture {
    int w = 0, h = 0;
    // Row by row from the top, without padding, w * h entries.
    std::vector<Rgba> px;
    // No bounds check: callers must first know that the point lies inside. With w = 4, at(1, 2)
    // reads entry 2 * 4 + 1 = 9. The cast comes before the multiplication so that the product is
    // computed as size_t.
    Rgba at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Decoded by libpng, independently of the engine's own decoder.
std::unique_ptr<Picture> Decode(const std::string& path) {
    png_image image{};
    // libpng refuses the image struct unless the version is set, and the rest of it zeroed, before
    // the read begins.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return nullptr;
    }
    // Set between the two read calls: the first has filled in the file's own format, and this asks
    // the second to convert whatever it is to 8-bit RGBA. Palette, grey and opaque files therefore
    // all reach the tests in one layout.
    image.format = PNG_FORMAT_RGBA;
    auto pic = std::make_unique<Picture>();
    pic->w = static_cast<int>(image.width);
    pic->h = static_cast<int>(image.height);
    // The buffer must have its full size before png_image_finish_read, which writes through the
    // bare pointer.
    pic->px.resize(static_cast<size_t>(pic->w) * pic->h);
    // The null background is allowed because the alpha channel is kept, and a row stride of 0
    // means tightly packed rows, which is what Picture::at counts on.
    if (png_image_finish_read(&image, nullptr, pic->px.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return nullptr;
    }
    return pic;
}

class AssetsPictures : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test, so the decoding is paid for once
    // and not per test.
    static void SetUpTestSuite() {
        frames_ = new std::vector<FrameRow>(ReadFrames());
        pictures_ = new std::map<std::string, std::unique_ptr<Picture>>();
        for (const auto& f : *frames_) {
            // Frame rows only point into a sheet, so they never cause a decode. A file listed in
            // several sheet or picture rows is decoded for the first one only. A failed decode is
            // stored as null here and reported later by the tests.
            if (f.kind != "frame" && pictures_->count(f.file) == 0) {
                (*pictures_)[f.file] = Decode(AssetPath(f.file));
            }
        }
    }
    static void TearDownTestSuite() {
        delete frames_;
        delete pictures_;
    }
    // Uses find and not operator[], so that asking for an unknown file adds no entry to the shared
    // map. The picture stays owned by the map.
    static const Picture* Pic(const std::string& file) {
        auto it = pictures_->find(file);
        return it == pictures_->end() ? nullptr : it->second.get();
    }
    static std::vector<FrameRow>* frames_;
    static std::map<std::string, std::unique_ptr<Picture>>* pictures_;
};

std::vector<FrameRow>* AssetsPictures::frames_ = nullptr;
std::map<std::string, std::unique_ptr<Picture>>* AssetsPictures::pictures_ = nullptr;

// Identifies a row in failure messages, as file, name and (x, y, w, h).
std::string Describe(const FrameRow& f) {
    std::ostringstream s;
    s << f.file << " " << f.name << " (" << f.x << ", " << f.y << ", " << f.w << ", " << f.h << ")";
    return s.str();
}

TEST_F(AssetsPictures, EveryFileDecodesAtItsCataloguedSize) {
    for (const auto& f : *frames_) {
        if (f.kind == "frame") {
            continue;
        }
        const Picture* p = Pic(f.file);
        // An ASSERT, because the lines below dereference p; it ends the test at the first file
        // that does not decode. The size checks are EXPECTs, so one run lists every wrong size up
        // to that point.
        ASSERT_NE(p, nullptr) << f.file << " does not decode";
        EXPECT_EQ(p->w, f.w) << f.file;
        EXPECT_EQ(p->h, f.h) << f.file;
        // One pixel with any alpha is enough; the colours do not matter here.
        bool any = std::any_of(p->px.begin(), p->px.end(), [](Rgba c) { return c.a > 0; });
        EXPECT_TRUE(any) << f.file << " is blank";
    }
}

TEST_F(AssetsPictures, EveryPictureTheGameLoadsIsCatalogued) {
    const char* files[] = {"sea_otter.png",
                           "sea_otter2.png",
                           "sea_otter_dot.png",
                           "avatar_000.png",
                           "Default.png",
                           "loading.png",
                           "avatar_001.png",
                           "avatar_002.png",
                           "avatar_003.png",
                           "avatar_004.png",
                           "avatar_005.png",
                           "avatar_005_ja.png",
                           "hud_text.png",
                           "hud_text_ja.png",
                           "avatar_006.png",
                           "avatar_007.png",
                           "avatar_008.png",
                           "avatar_009.png",
                           "avatar_010.png",
                           "avatar_011.png",
                           "avatar_012.png",
                           "avatar_013.png",
                           "dialog.png",
                           "edit_box.png",
                           "message_box_view_item.png",
                           "screen_option.png",
                           "screen_ranking_back.png",
                           "screen_ranking_myline.png",
                           "facebook_button.png",
                           "game_center_button.png",
                           "apps_frame.png",
                           "my_ad_0_offline.png",
                           "recommend_shadow.png",
                           "recommend_msg_new.png"};
    for (const char* file : files) {
        // Non-null needs both a sheet or picture row for the file and a successful decode. A file
        // mentioned only in frame rows fails here.
        EXPECT_NE(Pic(file), nullptr) << file << " missing from the catalogue or not decodable";
    }
}

// Rectangles the screens cut from the sheets; each must be a catalogued frame.
TEST_F(AssetsPictures, EveryFrameTheScreensCutIsCatalogued) {
    struct Want {
        const char* file;
        int x, y, w, h;
    };
    // Rectangles are x, y, w, h in sheet pixels. Some lie inside others on purpose, such as the 52
    // x 52 cut at (0, 412) within the 56 x 56 one, and each needs a row of its own.
    const Want wants[] = {
        {"sea_otter.png", 0, 412, 56, 56},
        {"sea_otter.png", 56, 412, 56, 56},
        {"sea_otter.png", 112, 412, 56, 56},
        {"sea_otter.png", 168, 412, 56, 56},
        {"sea_otter.png", 0, 412, 52, 52},
        {"sea_otter.png", 216, 280, 16, 16},
        {"sea_otter.png", 800, 80, 0, 0},
        {"sea_otter.png", 224, 436, 28, 28},
        {"sea_otter.png", 416, 80, 128, 128},
        {"sea_otter.png", 544, 80, 128, 128},
        {"sea_otter.png", 672, 80, 128, 128},
        {"sea_otter.png", 800, 80, 128, 128},
        {"sea_otter.png", 416, 208, 128, 128},
        {"sea_otter.png", 544, 208, 128, 128},
        {"sea_otter.png", 672, 208, 128, 128},
        {"sea_otter.png", 801, 209, 190, 190},
        {"sea_otter.png", 0, 232, 48, 48},
        {"sea_otter.png", 144, 280, 48, 48},
        {"sea_otter.png", 224, 392, 48, 44},
        {"sea_otter.png", 192, 232, 56, 48},
        {"sea_otter.png", 0, 512, 168, 40},
        {"sea_otter.png", 0, 552, 168, 40},
        {"sea_otter.png", 196, 76, 1, 1},
        {"sea_otter.png", 196, 60, 1, 1},
        {"sea_otter.png", 196, 77, 1, 1},
        {"sea_otter.png", 200, 290, 1, 1},
        {"sea_otter.png", 104, 192, 104, 40},
        {"sea_otter.png", 0, 192, 104, 40},
        {"sea_otter.png", 0, 193, 104, 38},
        {"sea_otter.png", 264, 0, 80, 80},
        {"sea_otter.png", 664, 0, 80, 80},
        {"sea_otter.png", 264, 80, 144, 144},
        {"sea_otter.png", 392, 448, 288, 32},
        {"sea_otter.png", 744, 0, 80, 80},
        {"sea_otter.png", 904, 0, 80, 80},
        {"sea_otter.png", 984, 0, 40, 56},
        {"sea_otter.png", 376, 488, 320, 192},
        {"sea_otter.png", 4, 492, 16, 16},
        {"sea_otter.png", 68, 492, 16, 16},
        {"sea_otter.png", 252, 436, 36, 44},
        {"sea_otter.png", 0, 688, 256, 336},

        {"sea_otter.png", 284, 332, 120, 16},
        {"sea_otter.png", 284, 353, 120, 16},
        {"sea_otter.png", 284, 372, 120, 16},
        {"sea_otter.png", 200, 392, 20, 20},
        {"sea_otter.png", 144, 0, 48, 48},
        {"sea_otter.png", 200, 0, 48, 48},
        {"sea_otter.png", 704, 544, 320, 480},
        {"sea_otter.png", 132, 52, 24, 32},
        {"sea_otter.png", 156, 52, 24, 32},
        {"sea_otter.png", 120, 64, 8, 8},
        {"sea_otter.png", 376, 920, 320, 88},
        {"sea_otter.png", 376, 760, 320, 88},
        {"sea_otter.png", 280, 400, 72, 24},
        {"sea_otter.png", 376, 1008, 320, 16},
        {"sea_otter.png", 460, 844, 150, 76},
        {"sea_otter.png", 460, 684, 150, 76},
        {"sea_otter.png", 96, 0, 40, 40},
        {"sea_otter.png", 48, 0, 40, 40},
        {"sea_otter.png", 0, 48, 40, 40},
        {"sea_otter.png", 704, 504, 320, 32},
        {"sea_otter.png", 480, 336, 320, 32},
        {"sea_otter.png", 704, 468, 320, 32},
        {"sea_otter.png", 704, 432, 320, 32},
        {"sea_otter.png", 480, 376, 320, 32},
        {"sea_otter.png", 0, 96, 256, 48},
        {"sea_otter.png", 0, 144, 48, 48},
        {"sea_otter.png", 48, 144, 48, 48},
        {"sea_otter.png", 96, 144, 48, 48},
        {"sea_otter2.png", 704, 544, 320, 480},
        {"sea_otter2.png", 208, 704, 480, 320},
        {"sea_otter2.png", 368, 369, 320, 1},
        {"sea_otter2.png", 368, 368, 320, 320},
        {"sea_otter2.png", 704, 48, 320, 480},
        {"sea_otter2.png", 40, 116, 240, 32},
        {"sea_otter2.png", 0, 160, 320, 176},
        {"sea_otter2.png", 0, 0, 256, 112},
        {"sea_otter2.png", 0, 340, 320, 32},
        {"sea_otter2.png", 432, 16, 256, 336},
        {"sea_otter2.png", 104, 576, 256, 112},
        {"sea_otter2.png", 104, 464, 256, 112},
        {"sea_otter2.png", 8, 664, 64, 64},
        {"sea_otter2.png", 8, 952, 64, 64},
        {"avatar_000.png", 1, 1, 16, 16},
        {"avatar_000.png", 0, 0, 18, 18},
        {"avatar_000.png", 1, 1, 1, 1},
        {"avatar_000.png", 73, 1, 16, 16},
        {"avatar_000.png", 1, 19, 90, 124},
        {"avatar_000.png", 181, 19, 90, 124},
        {"avatar_000.png", 22, 8, 1, 1},
        {"avatar_000.png", 32, 8, 1, 1},
        {"avatar_000.png", 42, 8, 1, 1},
        {"message_box_view_item.png", 112, 12, 1, 1},
        {"message_box_view_item.png", 104, 4, 16, 16},
        {"message_box_view_item.png", 500, 136, 96, 32},
        {"message_box_view_item.png", 500, 100, 96, 32},
        {"message_box_view_item.png", 4, 4, 96, 32},
        {"message_box_view_item.png", 4, 40, 96, 32},
        {"message_box_view_item.png", 4, 76, 96, 32},
        {"message_box_view_item.png", 500, 172, 96, 32},
        {"apps_frame.png", 32, 40, 1, 1},
        // The play screen's words, the same frames in each language.
        {"hud_text.png", 0, 0, 224, 16},
        {"hud_text.png", 0, 48, 224, 16},
        {"hud_text.png", 0, 64, 168, 70},
        {"hud_text.png", 0, 134, 160, 16},
        {"hud_text_ja.png", 0, 0, 224, 16},
        {"hud_text_ja.png", 0, 48, 224, 16},
        {"hud_text_ja.png", 0, 64, 168, 70},
        {"hud_text_ja.png", 0, 134, 160, 16},
    };
    for (const Want& want : wants) {
        // The match is exact in all four numbers: a larger catalogued frame around the wanted
        // rectangle does not count.
        bool found = std::any_of(frames_->begin(), frames_->end(), [&](const FrameRow& f) {
            return f.kind == "frame" && f.file == want.file && f.x == want.x && f.y == want.y &&
                   f.w == want.w && f.h == want.h;
        });
        EXPECT_TRUE(found) << want.file << " (" << want.x << ", " << want.y << ", " << want.w
                           << ", " << want.h << ") is not catalogued";
    }
    // The digit strips: ten cells each, at x + d * w.
    for (int d = 0; d < 10; ++d) {
        // Pairs of the strip's y and its cell width.
        for (const auto& strip : {std::make_pair(328, 28), std::make_pair(360, 28),
                                  std::make_pair(392, 20), std::make_pair(468, 16)}) {
            int y = strip.first;
            int w = strip.second;
            // Unlike the list above, containment along x is enough here, so one row may cover a
            // whole strip. For the strip at y 392 with cells 20 wide, digit 9 spans x 180 to 200,
            // and a frame at x 0 must be at least 200 wide to hold it. The frame's y must match
            // exactly; its height is not compared.
            bool inside = std::any_of(frames_->begin(), frames_->end(), [&](const FrameRow& f) {
                return f.file == "sea_otter.png" && f.kind == "frame" && f.y == y && f.x <= d * w &&
                       d * w + w <= f.x + f.w;
            });
            EXPECT_TRUE(inside) << "digit " << d << " of the strip at y " << y;
        }
    }
    // Every avatar of the 3 x (5 x 7) grid.
    for (int n = 0; n < 105; ++n) {
        // Blocks of 35 lie side by side, and cells run along a row of five before moving down.
        int block = n / 35, cell = n % 35;
        // Blocks are 90 apart (five cells of 18), and the cells start at x 1 and y 18. Avatar 36
        // is block 1, cell 1, so x = 90 + 18 + 1 = 109 and y = 18; the last, 104, is block 2, cell
        // 34, so x = 180 + 72 + 1 = 253 and y = 108 + 18 = 126.
        int x = block * 90 + (cell % 5) * 18 + 1, y = (cell / 5) * 18 + 18;
        bool found = std::any_of(frames_->begin(), frames_->end(), [&](const FrameRow& f) {
            return f.file == "avatar_000.png" && f.x == x && f.y == y && f.w == 16 && f.h == 16;
        });
        EXPECT_TRUE(found) << "avatar " << n;
    }
}

// Turns six hexadecimal digits into an opaque colour. Any other length returns false and leaves
// out untouched.
bool Hex(const std::string& s, Rgba* out) {
    if (s.size() != 6) {
        return false;
    }
    // "ff8000" becomes 0xff8000; shifting by 16, 8 and 0 and keeping the low byte each time gives
    // 255, 128 and 0.
    unsigned long v = std::strtoul(s.c_str(), nullptr, 16);
    *out = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
            255};
    return true;
}

// Picks the pixel rule from the row's check column, after the bounds and blankness tests that come
// first for every kind of rule. Rows of kind "picture" go through the same rules as frames, with
// their own rectangle.
TEST_F(AssetsPictures, FramesLieInsideTheirSheetAndShowWhatTheirUseNeeds) {
    for (const auto& f : *frames_) {
        // Puts the row into every failure message raised in this pass of the loop, so the messages
        // below need not name it.
        SCOPED_TRACE(Describe(f));
        const Picture* p = Pic(f.kind == "frame" ? f.file : f.file);
        ASSERT_NE(p, nullptr) << "no sheet row for " << f.file;
        // Must hold before any Picture::at call below. A frame may end flush with the sheet's
        // border, and a zero width or height passes here because "empty" rows need it.
        ASSERT_TRUE(f.x >= 0 && f.y >= 0 && f.w >= 0 && f.h >= 0 && f.x + f.w <= p->w &&
                    f.y + f.h <= p->h)
            << "outside its " << p->w << " x " << p->h << " sheet";
        if (f.kind == "sheet") {
            continue;  // decoded and checked whole by EveryFileDecodesAtItsCataloguedSize
        }
        // Handled before the area test below, which a frame without pixels could not pass.
        if (f.check == "empty") {
            EXPECT_TRUE(f.w == 0 || f.h == 0);
            continue;
        }
        ASSERT_GT(f.w * f.h, 0);
        // All counts are gathered in one pass, whichever rule applies; the rule's branch then
        // reads those it needs.
        int opaque = 0, visible = 0, bright = 0, dark_edge_faults = 0;
        for (int y = f.y; y < f.y + f.h; ++y) {
            for (int x = f.x; x < f.x + f.w; ++x) {
                Rgba c = p->at(x, y);
                opaque += c.a == 255;
                visible += c.a > 0;
                // The brightest channel stands for the pixel, so a pure blue glow counts as much
                // as a white one.
                int m = std::max({c.r, c.g, c.b});
                bright += c.a > 0 && m > 128;
                bool edge = x == f.x || y == f.y || x == f.x + f.w - 1 || y == f.y + f.h - 1;
                // Alpha is left out on purpose: one/one blending adds the colour whatever the
                // alpha is, so even a fully transparent rim pixel has to be nearly black.
                dark_edge_faults += edge && m > 24;
            }
        }
        EXPECT_GT(visible, 0) << "blank";
        const std::string& check = f.check;
        Rgba want{};
        // If the text after "rgb:" is not six characters long, Hex returns false and the row drops
        // through to the last branch, where it fails as an unknown check.
        if (check.rfind("rgb:", 0) == 0 && Hex(check.substr(4), &want)) {
            for (int y = f.y; y < f.y + f.h; ++y) {
                for (int x = f.x; x < f.x + f.w; ++x) {
                    Rgba c = p->at(x, y);
                    EXPECT_TRUE(c.r == want.r && c.g == want.g && c.b == want.b && c.a == 255)
                        << "pixel (" << x << ", " << y << ") is " << int(c.r) << "," << int(c.g)
                        << "," << int(c.b) << "," << int(c.a) << ", want " << check;
                }
            }
        } else if (check == "opaque") {
            EXPECT_EQ(opaque, f.w * f.h) << "has see-through pixels";
        } else if (check == "additive") {
            // Drawn with one/one blending: black adds nothing, so the rim must be dark and the
            // picture must hold something that glows.
            EXPECT_EQ(dark_edge_faults, 0) << "its rim would glow";
            EXPECT_GT(bright, 0) << "nothing glows";
        } else if (check == "hollow") {
            // For a 48 x 48 frame this is the pixel 24 right of and 24 below its corner. Only the
            // centre and the top left corner are sampled, not the whole ring.
            Rgba centre = p->at(f.x + f.w / 2, f.y + f.h / 2);
            EXPECT_EQ(centre.a, 0) << "a cursor drawn over a picture must not hide it";
            EXPECT_EQ(p->at(f.x, f.y).a, 255);
        } else if (check == "tile-x") {
            // The right edge must run on into the left edge as smoothly as neighbours do.
            auto column_diff = [&](int a, int b) {
                long sum = 0;
                for (int y = f.y; y < f.y + f.h; ++y) {
                    Rgba ca = p->at(a, y), cb = p->at(b, y);
                    sum += std::abs(ca.a - cb.a) + std::abs(ca.r - cb.r);
                }
                return sum;
            };
            // The frame sets its own limit: the largest step between two neighbouring columns. A
            // detailed picture therefore tolerates a larger step at the seam than a smooth one,
            // and a frame of identical columns tolerates none.
            long worst = 0;
            for (int x = f.x; x + 1 < f.x + f.w; ++x) {
                worst = std::max(worst, column_diff(x, x + 1));
            }
            EXPECT_LE(column_diff(f.x + f.w - 1, f.x), worst) << "seam where the copies meet";
        } else if (check.rfind("nine:", 0) == 0) {
            int l = 0, t = 0, r = 0, b = 0;
            // Skips the five characters of "nine:" and reads the left, top, right and bottom
            // margins; all four must be present.
            ASSERT_EQ(std::sscanf(check.c_str() + 5, "%d,%d,%d,%d", &l, &t, &r, &b), 4);
            // Strictly less, so that at least one column, and below it one row, is left to
            // stretch. It also keeps the reference pixels at l and t inside the frame.
            ASSERT_LT(l + r, f.w);
            ASSERT_LT(t + b, f.h);
            // The stretched middle bands must be uniform along their stretch.
            for (int y = 0; y < f.h; ++y) {
                // Every pixel between the margins must equal the first one of the band in its row.
                // With l = r = 10 and a width of 40, columns 10 to 29 are compared with column 10.
                // Rows may differ from each other, so a vertical gradient passes this half.
                for (int x = l; x < f.w - r; ++x) {
                    Rgba a = p->at(l, y), c = p->at(x, y);
                    ASSERT_TRUE(a.r == c.r && a.g == c.g && a.b == c.b && a.a == c.a)
                        << "row " << y << " varies inside the horizontal band";
                }
            }
            // The same rule turned by 90 degrees: down each column, the rows between the top and
            // bottom margins must equal row t.
            for (int x = 0; x < f.w; ++x) {
                for (int y = t; y < f.h - b; ++y) {
                    Rgba a = p->at(x, t), c = p->at(x, y);
                    ASSERT_TRUE(a.r == c.r && a.g == c.g && a.b == c.b && a.a == c.a)
                        << "column " << x << " varies inside the vertical band";
                }
            }
        } else {
            // "visible" asks for nothing beyond the blankness test already made. Any other word
            // ends up here and fails, so a misspelt check cannot pass unnoticed.
            EXPECT_EQ(check, "visible") << "unknown check";
        }
    }
}

// Splits at commas without trimming, so "a,b" gives a and b while "a, b" gives a second name that
// starts with a space. Empty text gives an empty set.
std::set<std::string> SplitNames(const std::string& s) {
    std::set<std::string> names;
    std::istringstream in(s);
    std::string name;
    while (std::getline(in, name, ',')) {
        names.insert(name);
    }
    return names;
}

TEST_F(AssetsPictures, OverlappingFramesAreDeclaredToShareTheirPixels) {
    // Points into the shared rows, which stay unchanged while the test runs.
    std::vector<const FrameRow*> frames;
    std::set<std::string> seen;
    for (const auto& f : *frames_) {
        if (f.kind == "frame") {
            // Names need to be unique only within one file, hence the file in the key. The shares
            // lists below refer to frames by name, so a repeated name would make a declaration
            // ambiguous.
            EXPECT_TRUE(seen.insert(f.file + ":" + f.name).second)
                << "frame name used twice: " << f.file << " " << f.name;
            // A frame without area covers no pixels and cannot overlap anything.
            if (f.w > 0 && f.h > 0) {
                frames.push_back(&f);
            }
        }
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        // Starting at i + 1 visits each pair once and never compares a frame with itself.
        for (size_t j = i + 1; j < frames.size(); ++j) {
            const FrameRow& a = *frames[i];
            const FrameRow& b = *frames[j];
            // Rectangles are half open, so frames that merely touch do not overlap: x 0 with width
            // 48 and x 48 are neighbours, because 48 >= 0 + 48.
            if (a.file != b.file || a.x >= b.x + b.w || b.x >= a.x + a.w || a.y >= b.y + b.h ||
                b.y >= a.y + a.h) {
                continue;
            }
            auto sa = SplitNames(a.shares), sb = SplitNames(b.shares);
            // A declaration on either side is enough, and "*" shares with every frame of the file.
            bool declared = sa.count(b.name) || sb.count(a.name) || sa.count("*") || sb.count("*");
            EXPECT_TRUE(declared) << Describe(a) << " overlaps " << Describe(b);
        }
    }
}

}  // namespace
}  // namespace assets_test
