// Frames of scripted rounds drawn with the off-screen renderer and saved as PNG (for looking at),
// with a few checks of what they show.
#include <SDL.h>

#include <filesystem>
#include <memory>

#include "engine/core/Director.h"
#include "engine/graphics/SdlRenderer.h"
#include "savedata/CSettings.h"
#include "tests/game/GameFixture.h"
#include "tests/support/ReferenceServer.h"

using engine::Color4B;
using engine::Vec2;

class GameScreenshot : public GameSceneTest {
protected:
    void SetUp() override {
        UseOffscreenRenderer();
        ASSERT_NE(renderer_, nullptr);
        std::filesystem::create_directories(ST_GAME_SCREENSHOT_DIR);
    }
    // Draws one more frame and saves it as <name>.png.
    void Save(const std::string& name) {
        engine::Director::getInstance()->setRenderer(renderer_.get());
        director_.step(kFrame);
        const std::string path = std::string(ST_GAME_SCREENSHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(renderer_->saveFrame(path));
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    // Share of pixels in a screen rectangle that are nearly black.
    double DarkShare(int x0, int y0, int x1, int y1) const {
        int dark = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Color4B c = renderer_->readPixel(x, y);
                dark += c.r < 24 && c.g < 24 && c.b < 24;
            }
        }
        return static_cast<double>(dark) / ((x1 - x0) * (y1 - y0));
    }
};

// Online: a friend answered by the server and two stored supports, while they are counted up.
TEST_F(GameScreenshot, SupportPanel) {
    ReferenceServer server;
    ASSERT_TRUE(server.Started());
    Launch(server.Port(), 41);
    CSettings& record = Record();
    record.avatarInfo.rankingFriendIDs = {"F1", "F2"};
    record.UpdateAvatarInfoCache(12, "F1", "Mika");
    record.UpdateAvatarInfoCache(40, "F2", "Noa");
    SupportInfo laser;
    laser.avatarType = 22;
    laser.item = 2;
    laser.nickName = "Sora";
    SupportInfo bomb;
    bomb.avatarType = 75;
    bomb.item = 3;
    bomb.nickName = "Ren";
    record.supportInfo = {laser, bomb};
    OpenScene();
    ASSERT_TRUE(StepUntil(
        [&] {
            return layer()->GetState() == GameMainLayer::StateCountupSupport &&
                   layer()->GetScallopsLeft() > 16;
        },
        10.0f));
    Save("support_panel");
    // The sea fills the screen behind the panel.
    EXPECT_LT(DarkShare(0, 0, 320, 480), 0.2);
}

TEST_F(GameScreenshot, PlayWithOttersAtSeveralDepths) {
    MakeApp(42);
    SkipToPlay();
    ASSERT_TRUE(StepUntil(
        [&] { return AfloatOtters([](SeaOtterInfo*) { return true; }).size() >= 6; }, 20.0f));
    Save("play_otters");
    EXPECT_LT(DarkShare(0, 0, 320, 480), 0.2);
}

TEST_F(GameScreenshot, LaserThrow) {
    MakeApp(43);
    SkipToPlay();
    StepFor(2.0f);
    director_.tap(2, 76, 448);
    ThrowAt(ToLayer(Vec2(200, 150)));
    StepFor(0.3f);
    Save("laser_throw");
}

TEST_F(GameScreenshot, SniperScope) {
    MakeApp(44);
    SkipToPlay();
    ASSERT_TRUE(StepUntil(
        [&] {
            return layer()->GetCurrentScallop() != nullptr && layer()->GetSniperTarget() != nullptr;
        },
        30.0f));
    StepFor(1.0f);
    director_.tap(2, 292, 448);
    StepFor(0.5f);
    ASSERT_EQ(layer()->GetState(), GameMainLayer::StateSniper);
    Save("sniper_scope");
    // The scope hides the sea: little of the field's blue shows outside the scope's window, and
    // the fire button is lit (red).
    int red = 0;
    for (int y = 330; y < 375; ++y) {
        for (int x = 100; x < 220; ++x) {
            const Color4B c = renderer_->readPixel(x, y);
            red += c.r > 180 && c.g < 110 && c.b < 110;
        }
    }
    EXPECT_GT(red, 120 * 45 / 3);
}
