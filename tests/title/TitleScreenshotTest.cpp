// Every title page drawn with the off-screen renderer and saved as PNG (for looking at), with a
// few checks of what the frames show.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/graphics/SdlRenderer.h"
#include "savedata/CSettings.h"
#include "tests/title/TitleFixture.h"
#include "title/TitleNodePageCollection.h"

using engine::Color4B;

class TitleScreenshot : public TitleTest {
protected:
    void SetUp() override {
        UseOffscreenRenderer();
        ASSERT_NE(renderer_, nullptr);
        std::filesystem::create_directories(ST_TITLE_SCREENSHOT_DIR);
    }
    // Draws one more frame and saves it as <name>.png.
    void Save(const std::string& name) {
        director_.step(kFrame);
        const std::string path = std::string(ST_TITLE_SCREENSHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(renderer_->saveFrame(path));
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    // A record with something on every page.
    void FillRecord() {
        CSettings& r = Record();
        r.playCount = 23;
        r.highScore = 3456;
        r.scallopCount = 8123;
        r.getRank[0] = 4;
        r.getRank[1] = 2;
        r.getRank[3] = 1;
        r.avatarInfo.nickName = "Kelp";
        const char* names[] = {"Marina", "Kelp", "", "Shelly", "Otto"};
        for (int i = 0; i < 5; ++i) {
            HistoryInfo entry;
            entry.avatarType = 7 * i + 2;
            entry.supportItem = i;
            entry.score = 800 + 650 * i;
            entry.nickName = names[i];
            r.historyInfo.push_back(entry);
        }
    }
    using Frame = std::vector<Color4B>;
    Frame Grab() const {
        Frame frame;
        frame.reserve(320 * 480);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 320; ++x) {
                frame.push_back(renderer_->readPixel(x, y));
            }
        }
        return frame;
    }
    // The horizontal shift in [lo, hi] by which `shown` in the rectangle best matches `from`:
    // shown(x, y) == from(x + shift, y) for the most pixels.
    static int BestShift(const Frame& shown, const Frame& from, int x0, int y0, int x1, int y1,
                         int lo, int hi) {
        int best = lo - 1;
        int bestSame = -1;
        for (int shift = lo; shift <= hi; ++shift) {
            int same = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const int fx = x + shift;
                    if (fx < 0 || fx >= 320) {
                        continue;
                    }
                    const Color4B a = shown[y * 320 + x];
                    const Color4B b = from[y * 320 + fx];
                    same += a.r == b.r && a.g == b.g && a.b == b.b;
                }
            }
            if (same > bestSame) {
                bestSame = same;
                best = shift;
            }
        }
        return best;
    }
    // Mean brightness of a screen rectangle.
    double Brightness(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Color4B c = renderer_->readPixel(x, y);
                sum += (c.r + c.g + c.b) / 3.0;
            }
        }
        return sum / ((x1 - x0) * (y1 - y0));
    }
};

TEST_F(TitleScreenshot, EveryPage) {
    FillRecord();
    StartTitle();
    Settle();
    Save("title_page");
    const double titleBackground = Brightness(0, 440, 40, 480);

    const char* pages[] = {"status_page", "support_page",     "log_page",   "ranking_page",
                           "rank_page",   "achievement_page", "avatar_page"};
    for (int i = 0; i < 7; ++i) {
        Tap(304, 240);  // right arrow
        Settle();
        ASSERT_EQ(CurrentLeaf(), i);
        Save(pages[i]);
        // Off the title page the background is drawn at half brightness.
        EXPECT_LT(Brightness(0, 440, 40, 480), titleBackground * 0.7) << pages[i];
        // The lit page mark is brighter than its neighbour.
        const int lit = 112 + 16 * i;
        const int dim = i == 0 ? 128 : 112;
        EXPECT_GT(Brightness(lit - 3, 415, lit + 3, 421), Brightness(dim - 3, 415, dim + 3, 421));
    }
}

TEST_F(TitleScreenshot, MidSwipeShowsBothPagesMovedWithTheFinger) {
    FillRecord();
    StartTitle();
    Settle();
    director_.step(kFrame);
    const Frame title = Grab();
    director_.touchBegin(0, 250, 240);
    for (int x = 249; x >= 130; --x) {
        director_.touchMove(0, static_cast<float>(x), 240);
    }
    Save("mid_swipe");
    const Frame mid = Grab();
    director_.touchEnd(0, 130, 240);
    Settle();
    ASSERT_EQ(CurrentLeaf(), 0);
    director_.step(kFrame);
    const Frame status = Grab();

    // The finger went 120 points left, the pages the 112 after the drag was told from a tap
    // (it moves past 7 points): the title page's bubble, otter and logo are drawn 112 points left
    // of where they stood, and the status page's panel 208 points right of where it comes to
    // rest (the arrows stay put, so the band between them is compared).
    EXPECT_EQ(BestShift(mid, title, 0, 110, 160, 370, 0, 200), 112);
    EXPECT_EQ(BestShift(mid, status, 205, 70, 285, 380, -250, -150), -208);
}
