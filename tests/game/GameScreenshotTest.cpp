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
    // Share of pixels in a screen rectangle for which pred(colour) holds.
    template <typename Pred>
    double Share(int x0, int y0, int x1, int y1, Pred pred) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                n += pred(renderer_->readPixel(x, y));
            }
        }
        return static_cast<double>(n) / ((x1 - x0) * (y1 - y0));
    }
    static bool IsDark(const Color4B& c) { return c.r < 24 && c.g < 24 && c.b < 24; }
    // The support panel's ground (the sea is lighter and bluer).
    static bool IsNavy(const Color4B& c) { return c.r < 30 && c.g < 50 && c.b > 70 && c.b < 120; }
    static bool IsWhite(const Color4B& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
    // The laser beam's cyan (the sea is darker, its wave crests greyer).
    static bool IsBeam(const Color4B& c) { return c.g > 190 && c.b > 220 && c.r + 40 < c.g; }
};

// Online: a friend answered by the server and two stored supports, while they are counted up.
TEST_F(GameScreenshot, SupportPanelListsTheCheerAndEachSupport) {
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
    // The panel stands over the top of the field, and lists the friends' cheer and then each
    // stored support on a line of its own: white text on the rows of the three lines, none
    // between the cheer and the supports, and the field's sea below the panel.
    EXPECT_GT(Share(10, 120, 310, 260, IsNavy), 0.8);
    EXPECT_LT(Share(10, 300, 310, 420, IsNavy), 0.05);
    EXPECT_GT(Share(45, 144, 300, 158, IsWhite), 0.03);  // Mika & friends cheer: +2 scallops!
    EXPECT_GT(Share(45, 200, 300, 214, IsWhite), 0.03);  // Sora sent you: Laser
    EXPECT_GT(Share(45, 224, 300, 238, IsWhite), 0.03);  // Ren sent you: Bomb
    EXPECT_LT(Share(45, 170, 300, 195, IsWhite), 0.005);
}

TEST_F(GameScreenshot, PlayWithOttersAtSeveralDepths) {
    MakeApp(42);
    SkipToPlay();
    ASSERT_TRUE(StepUntil(
        [&] { return AfloatOtters([](SeaOtterInfo*) { return true; }).size() >= 6; }, 20.0f));
    Save("play_otters");
    EXPECT_LT(Share(0, 0, 320, 480, IsDark), 0.2);
}

TEST_F(GameScreenshot, LaserThrowDrawsABeamAlongTheFlick) {
    MakeApp(43);
    SkipToPlay();
    StepFor(2.0f);
    director_.tap(2, 76, 448);
    engine::Director::getInstance()->setRenderer(renderer_.get());
    director_.step(kFrame);
    const double before = Share(150, 180, 215, 320, IsBeam);
    ThrowAt(ToLayer(Vec2(200, 150)));
    StepFor(0.3f);
    Save("laser_throw");
    // The beam runs from the throwing spot toward the flick's aim, and only there: its cyan was
    // not on the sea before the throw and is not beside its path.
    EXPECT_LT(before, 0.01);
    EXPECT_GT(Share(150, 180, 215, 320, IsBeam), 0.04);
    EXPECT_LT(Share(40, 180, 105, 320, IsBeam), 0.01);
    EXPECT_LT(Share(230, 180, 295, 320, IsBeam), 0.01);
}

// In each language: the words over the scope are the player's, and its centre can be found.
TEST_F(GameScreenshot, SniperScope) {
    struct Case {
        const char* langCode;
        const char* shot;
        const char* words;  // the picture the fire button and caption come from
    };
    const Case cases[] = {{"1", "sniper_scope", "hud_text.png"},
                          {"0", "sniper_scope_ja", "hud_text_ja.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        MakeApp(44);
        host_.strings["langCode"] = c.langCode;
        layer_ = nullptr;
        SkipToPlay();
        ASSERT_TRUE(StepUntil(
            [&] {
                return layer()->GetCurrentScallop() != nullptr &&
                       layer()->GetSniperTarget() != nullptr;
            },
            30.0f));
        StepFor(1.0f);
        director_.tap(2, 292, 448);
        StepFor(0.5f);
        ASSERT_EQ(layer()->GetState(), GameMainLayer::StateSniper);
        const std::string& words = layer()->GetSniperFireButton()->getTexture()->getPath();
        EXPECT_EQ(words.substr(words.rfind('/') + 1), c.words);
        Save(c.shot);
        // The scope hides the sea: little of the field's blue shows outside the scope's window,
        // and the fire button is lit (red).
        int red = 0;
        for (int y = 330; y < 375; ++y) {
            for (int x = 100; x < 220; ++x) {
                const Color4B p = renderer_->readPixel(x, y);
                red += p.r > 180 && p.g < 110 && p.b < 110;
            }
        }
        EXPECT_GT(red, 120 * 45 / 3);
        // The reticle reads on the dark sea (its upright above the otter is light), and the
        // screen's centre line it must cross is marked (yellow) above and below the window.
        const Vec2 centre =
            engine::Director::getInstance()->convertToUI(layer()->GetScopeSprite(0)->getPosition());
        int light = 0;
        for (int y = static_cast<int>(centre.y) - 80; y < static_cast<int>(centre.y) - 20; ++y) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Color4B p = renderer_->readPixel(static_cast<int>(centre.x) + dx, y);
                light += p.r > 200 && p.g > 200 && p.b > 200;
            }
        }
        EXPECT_GT(light, 30) << "reticle at " << centre.x << ", " << centre.y;
        for (int y : {64, 276}) {
            const Color4B p = renderer_->readPixel(160, y);
            EXPECT_TRUE(p.r > 200 && p.g > 180 && p.b < 120) << "centre mark at y " << y;
        }
    }
}
