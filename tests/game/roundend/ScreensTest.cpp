// The round-end and options screens drawn by the off-screen renderer. Each frame is checked at a
// few pixels and saved as PNG into $ST_SCREENSHOT_DIR when that is set (to look at by eye).
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/graphics/SdlRenderer.h"
#include "game/GameMainLayer.h"
#include "game/OptionLayer.h"
#include "game/StatusWindow.h"
#include "tests/game/roundend/RoundEndFixture.h"

namespace {

using engine::Color4B;
using roundend_test::RoundEndTest;

class RoundEndScreens : public RoundEndTest {
protected:
    RoundEndScreens() { UseOffscreenRenderer(); }

    // The frame just drawn, kept when a folder for screenshots is given.
    void Save(const std::string& name) {
        if (const char* dir = std::getenv("ST_SCREENSHOT_DIR")) {
            EXPECT_TRUE(renderer_->saveFrame(std::string(dir) + "/" + name + ".png"));
        }
    }
    // Pixel at a screen point (the design screen fills the 320 x 480 target).
    Color4B At(int x, int y) const { return renderer_->readPixel(x, y); }

    GameMainLayer* EndRound(int score) {
        engine::Scene* scene = GameMainLayer::scene();
        layer_ = dynamic_cast<GameMainLayer*>(scene->getChildren().front());
        director_.run(scene);
        layer_->StartRoundEnd(score, 12);
        director_.step();
        return layer_;
    }

    GameMainLayer* layer_ = nullptr;
};

bool Near(Color4B a, Color4B b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

int Brightness(Color4B c) {
    return c.r + c.g + c.b;
}

TEST_F(RoundEndScreens, ResultPanelExperienceBarLevelUpChoiceAndBonus) {
    ASSERT_NE(renderer_, nullptr);
    record().playCount = 0;  // this round is the first: the bonus screen follows
    record().gameStatusInfo = {0, 0, 15, 1, 1, 1, 1};
    record().avatarInfo.nickName = "Otter Fan";
    record().scoreTop3[0] = 8800;
    record().scoreTop3[1] = 4200;
    const Color4B seaBefore = [&] {
        EndRound(3600);  // rank 3, 36 experience: a level-up and 26 of 30 after it
        return At(20, 250);
    }();
    director_.stepFor(3.0f);
    Save("result_panel");
    EXPECT_LT(Brightness(At(20, 250)), Brightness(seaBefore));  // dimmed
    EXPECT_FALSE(Near(At(160, 400), At(20, 250)));              // the OK button shows

    director_.tap(1, 160, 400);
    director_.stepFor(0.5f + 0.2f + 0.5f);  // half of the first bar segment
    StatusWindow* window = layer_->GetStatusWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetState(), StatusWindow::StateAddExp);
    Save("status_window_mid_bar");
    const Color4B bar{0x78, 0xE6, 0x46, 255};
    // The bar runs from window x 122 at window y 136; the window sits 50 points up.
    EXPECT_TRUE(Near(At(126, 86), bar));
    EXPECT_FALSE(Near(At(270, 86), bar));

    for (int i = 0; i < 600 && !window->IsLevelUpShown(); ++i) {
        director_.step();
    }
    director_.stepFor(0.3f);
    Save("level_up_banner");
    EXPECT_EQ(window->GetState(), StatusWindow::StateLevelUp);
    for (int i = 0; i < 600 && window->GetState() != StatusWindow::StateUpgrade; ++i) {
        director_.step();
    }
    ASSERT_EQ(window->GetState(), StatusWindow::StateUpgrade);
    director_.step();
    Save("level_up_choice");
    // Five raise buttons at window (212, 188 + 48 i): screen y 138 + 48 i.
    for (int row = 0; row < 5; ++row) {
        EXPECT_TRUE(window->HasUpgradeButton(row));
        EXPECT_GT(At(212, 138 + 48 * row).a, 0);
    }

    director_.tap(1, 160, 126 + 48 * 3);  // the bomb
    for (int i = 0; i < 600 && !window->IsWaitQuitTap(); ++i) {
        director_.step();
    }
    ASSERT_TRUE(window->IsWaitQuitTap());
    director_.step();
    Save("status_window_done");
    EXPECT_EQ(record().gameStatusInfo.itemBomb, 2);
    // Below the window the lower third is the sea floor, not the bare black backdrop.
    EXPECT_GT(Brightness(At(160, 470)), 60);

    director_.tap(1, 160, 240);
    director_.stepFor(3.0f);
    ASSERT_EQ(layer_->GetState(), GameMainLayer::StateGetCountBonus);
    Save("bonus_screen");
    // The panel is drawn light blue, behind the badge and its rays.
    const Color4B panel = At(40, 216);
    EXPECT_GT(panel.b, panel.r);
    EXPECT_FALSE(Near(At(160, 400), At(160, 470)));  // the OK button shows on the black
}

TEST_F(RoundEndScreens, OptionsScreen) {
    ASSERT_NE(renderer_, nullptr);
    record().settingSound = false;
    engine::Scene* base = engine::Scene::create();
    director_.run(base);
    director_.director().pushScene(OptionLayer::scene());
    director_.step();
    director_.step();
    Save("options_screen");
    // Music on and sound off: the two switches show different frames.
    EXPECT_FALSE(Near(At(88, 124), At(232, 124), 4));
    EXPECT_GT(Brightness(At(160, 470)), 0);  // the white layer or its picture, not the clear colour
}

TEST_F(RoundEndScreens, StatusWindowWithItemTexts) {
    ASSERT_NE(renderer_, nullptr);
    record().gameStatusInfo = {11, 75, 17, 3, 2, 6, 1};
    record().avatarInfo.nickName = "Kelp Keeper";
    engine::Scene* scene = engine::Scene::create();
    StatusWindow* window = StatusWindow::create(true);
    ASSERT_NE(window, nullptr);
    scene->addChild(window);
    director_.run(scene);
    director_.step();
    Save("status_window_item_texts");
    // 75 of 150: the bar ends half-way along its 156 points from window x 122 (screen y 136).
    const Color4B bar{0x78, 0xE6, 0x46, 255};
    EXPECT_TRUE(Near(At(122 + 70, 136), bar));
    EXPECT_FALSE(Near(At(122 + 86, 136), bar));
}

}  // namespace
