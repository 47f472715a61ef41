// The title scene with the promotion pieces in place, drawn with the off-screen renderer and saved
// as PNG (for looking at), with checks of what the frames show.

#include <filesystem>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/SdlRenderer.h"
#include "savedata/CSettings.h"
#include "tests/promo/PromoFixture.h"
#include "title/PromoHooks.h"
#include "title/TitleLayer.h"
#include "title/TitleNodePageCollection.h"
#include "title/TitleScrollLayer.h"

namespace {
// Nine of the fourteen sample apps.
const char* const kInstalled[] = {"crabdash",  "puffinpost",   "kelpgarden",
                                  "tidetiles", "seagullsort",  "crabclimb",
                                  "tiletides", "beaconkeeper", "gullglide"};
}  // namespace

class PromoScreenshot : public PromoTest {
protected:
    void SetUp() override {
        UseOffscreenRenderer();
        ASSERT_NE(renderer_, nullptr);
        std::filesystem::create_directories(ST_PROMO_SCREENSHOT_DIR);
    }

    TitleLayer* StartTitle() {
        MakeApp();
        app_->InstallTitlePromotion();
        // Pages looked at without the first-run nickname prompt over the title page.
        app_->GetSetting()->enableAvatarPrompt = false;
        engine::Scene* scene = TitleLayer::scene();
        director_.run(scene);
        return static_cast<TitleLayer*>(scene->getChildByTag(TitleLayer::kTag));
    }
    void NextPage() {
        director_.tap(0, 304, 240);  // the right arrow
        director_.stepFor(0.6f);
    }
    void Save(const std::string& name) {
        director_.step(kFrame);
        const std::string path = std::string(ST_PROMO_SCREENSHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(renderer_->saveFrame(path));
    }
    // The colour of a screen pixel.
    engine::Color4B Pixel(int x, int y) const { return renderer_->readPixel(x, y); }
    static bool Same(const engine::Color4B& a, const engine::Color4B& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    }
    // Share of pixels in a screen rectangle in the banner's orange to yellow.
    double WarmShare(int x0, int y0, int x1, int y1) const {
        int warm = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const engine::Color4B c = Pixel(x, y);
                warm += c.r > 200 && c.g > 60 && c.b < 140;
            }
        }
        return static_cast<double>(warm) / ((x1 - x0) * (y1 - y0));
    }
};

TEST_F(PromoScreenshot, TitlePageRecommendsAnApp) {
    CacheSampleApps();
    srand48(3);
    StartTitle();
    director_.stepFor(1.0f);
    Save("title_recommend");
    // The icon of the recommended app: the sample icons have a dark outline and bright fill,
    // unlike the sky behind them.
    int differing = 0;
    const engine::Color4B sky = Pixel(150, 8);
    for (int y = 14; y < 42; y += 2) {
        for (int x = 14; x < 42; x += 2) {
            differing += Same(Pixel(x, y), sky) ? 0 : 1;
        }
    }
    EXPECT_GT(differing, 150);
}

TEST_F(PromoScreenshot, AppsPageOnline) {
    CacheSampleApps();
    srand48(5);
    TitleLayer* title = StartTitle();
    director_.stepFor(0.6f);
    for (int i = 0; i < 8; ++i) {
        NextPage();
    }
    TitleNodePageCollection* collection =
        static_cast<TitleNodePageCollection*>(title->GetScrollLayer()->GetPage(1));
    ASSERT_EQ(collection->GetPageNo(), 7);
    director_.stepFor(0.5f);
    Save("apps_page");
    // Twelve icons: no slot shows the placeholder's colour (pixel (32, 40) of the frame).
    const engine::Color4B placeholder(176, 196, 222, 255);
    int filled = 0;
    for (int i = 0; i < 12; ++i) {
        const int x = 54 + 76 * (i % 3) + 31;
        const int y = 212 - 126 + 76 * (i / 3) + 31;
        filled += Same(Pixel(x, y), placeholder) ? 0 : 1;
    }
    EXPECT_EQ(filled, 12);
}

TEST_F(PromoScreenshot, AppsPageWithFewAppsShowsPlaceholders) {
    // Five offerable apps: the other seven slots keep their placeholders.
    CacheSampleApps();
    for (int i = 0; i < 9; ++i) {
        host_.installedApps.insert("com.tallgrass.com.example." + std::string(kInstalled[i]));
    }
    StartTitle();
    director_.stepFor(0.6f);
    for (int i = 0; i < 8; ++i) {
        NextPage();
    }
    director_.stepFor(0.5f);
    Save("apps_page_few");
    const engine::Color4B placeholder(176, 196, 222, 255);
    int empty = 0;
    for (int i = 0; i < 12; ++i) {
        empty += Same(Pixel(54 + 76 * (i % 3) + 31, 86 + 76 * (i / 3) + 31), placeholder) ? 1 : 0;
    }
    EXPECT_EQ(empty, 7);
}

TEST_F(PromoScreenshot, OfflineAStandInBannerFillsTheBottomStrip) {
    host_.online = false;
    CacheSampleApps();
    StartTitle();
    director_.stepFor(0.6f);
    NextPage();
    director_.stepFor(1.0f);
    Save("ad_strip_offline");
    // The stand-in banner's warm strip covers the bottom 50 points and stops there; without it
    // the page's sea shows.
    EXPECT_GT(WarmShare(0, 430, 320, 480), 0.5);
    EXPECT_LT(WarmShare(0, 380, 320, 430), 0.05);
}
