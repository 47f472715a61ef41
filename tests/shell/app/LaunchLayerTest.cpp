// The launch screen's states, their frames, and what it preloads before the hand-over.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"
#include "engine/platform/DesktopRunner.h"
#include "engine/services/FileUtils.h"
#include "savedata/CSettings.h"
#include "shell/LaunchLayer.h"
#include "tests/shell/app/ShellAppFixture.h"

using engine::Vec2;

namespace shell_app_test {
namespace {

using ShellAppLaunch = ShellAppTest;

// Frames of 1/8 s: the 0.5 s splash delay ends exactly with the fourth.
constexpr float kStep = 0.125f;

// Gives null when no scene runs, when the scene is empty, or when its first child is another kind
// of node. The caller does not own the result and must hold a reference to use it after the scene
// changes.
LaunchLayer* RunningLaunchLayer() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr || scene->getChildrenCount() == 0) {
        return nullptr;
    }
    return dynamic_cast<LaunchLayer*>(scene->getChildren().at(0));
}

// The 19 preloaded effects, se00 to se17 and then se50. The tests compare this as a list, so the
// order counts as well as the names.
std::vector<std::string> ExpectedEffects() {
    std::vector<std::string> paths;
    for (int i = 0; i <= 17; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "se%02d.ogg", i);
        paths.push_back(AssetPath(name));
    }
    paths.push_back(AssetPath("se50.ogg"));
    return paths;
}

TEST_F(ShellAppLaunch, SplashThenLoadingMarkThenPreloadThenFadeOneFrameLater) {
    Launch();
    engine::Director& director = director_.director();
    LaunchLayer* layer = RunningLaunchLayer();
    ASSERT_NE(layer, nullptr);
    // The layer is still examined after the hand-over, when its scene has let go of it; without
    // this reference it could be gone by then.
    engine::RefPtr<LaunchLayer> keep(layer);
    EXPECT_EQ(layer->getColor(), engine::Color3B::White);
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_TRUE(layer->isKeypadEnabled());
    ASSERT_EQ(layer->getChildrenCount(), 1u);  // the splash
    EXPECT_EQ(layer->getChildren().at(0)->getPosition(), Vec2(160, 240));
    audio_->clearCalls();

    // Three frames make 0.375 s, still short of the 0.5 s delay.
    for (int frame = 1; frame <= 3; ++frame) {
        director_.step(kStep);
        EXPECT_EQ(layer->GetState(), LaunchLayer::StateWaitSplash) << frame;
    }
    // Frame 4: the delay ends (actions run first) and the same frame's update shows the mark.
    director_.step(kStep);
    EXPECT_EQ(layer->GetState(), LaunchLayer::StateCacheFile);
    ASSERT_EQ(layer->getChildrenCount(), 2u);
    auto* loading = dynamic_cast<engine::Sprite*>(layer->getChildren().at(1));
    ASSERT_NE(loading, nullptr);
    // With the anchor at the top-left corner, position (238, 20) puts the mark's upper edge 20
    // above the bottom of the screen, and it grows down and to the right.
    EXPECT_EQ(loading->getAnchorPoint(), Vec2(0, 1));
    EXPECT_FLOAT_EQ(loading->getScale(), 2.0f);
    EXPECT_EQ(loading->getPosition(), Vec2(238, 20));
    // Smoothing is off, so at scale 2 each picture pixel becomes a plain 2 by 2 block; the
    // off-screen test below relies on that.
    EXPECT_FALSE(loading->getTexture()->isAntiAlias());
    // Loading waits for the next frame, so the mark can be drawn before the slow work holds up the
    // screen.
    EXPECT_EQ(audio_->count("preloadEffect"), 0u);
    EXPECT_EQ(engine::TextureCache::getInstance()->textureForKey("sea_otter.png"), nullptr);

    // Frame 5: everything is preloaded, and no fade has started yet.
    director_.step(kStep);
    EXPECT_EQ(layer->GetState(), LaunchLayer::StateReplaceScene);
    EXPECT_EQ(audio_->pathsOf("preloadEffect"), ExpectedEffects());
    EXPECT_EQ(audio_->pathsOf("preloadMusic"), std::vector<std::string>{AssetPath("bgm1.ogg")});
    EXPECT_NE(engine::TextureCache::getInstance()->textureForKey("sea_otter.png"), nullptr);
    EXPECT_NE(engine::TextureCache::getInstance()->textureForKey("sea_otter2.png"), nullptr);
    EXPECT_FALSE(director.isInTransition());

    // Frame 6: the hand-over, a 0.5 s fade through white; the layer waits in state 0.
    director_.step(kStep);
    EXPECT_EQ(layer->GetState(), LaunchLayer::StateWaitSplash);
    ASSERT_TRUE(director.isInTransition());
    EXPECT_FLOAT_EQ(director.getTransition()->getDuration(), 0.5f);
    EXPECT_EQ(director.getTransition()->getOverlayColor().rgb(), engine::Color3B::White);
    EXPECT_NE(director.getRunningScene(), layer->getParent());
    // The layer is back in its first state but must not run through the sequence again, so the
    // count stays at 19.
    EXPECT_EQ(audio_->count("preloadEffect"), ExpectedEffects().size());  // once only

    // One second is well past the 0.5 s fade, so the old scene has been released and the layer has
    // no parent.
    director_.stepFor(1.0f, kStep);
    EXPECT_FALSE(director.isInTransition());
    EXPECT_EQ(layer->getParent(), nullptr);
}

// A picture loaded outside the texture cache.
engine::RefPtr<engine::Texture2D> LoadPicture(const std::string& path) {
    // A file that can't be found gives a null picture, which the callers check before reading
    // pixels.
    bool found = false;
    const std::string bytes = engine::FileUtils::getInstance()->getFileData(path, &found);
    return found ? engine::Texture2D::createWithData(bytes) : nullptr;
}

// Allows a difference of 2 in each colour channel, so 200 matches 202 but not 203. Alpha is not
// compared.
bool Near(engine::Color4B a, engine::Color4B b) {
    auto close = [](int x, int y) { return x - y <= 2 && y - x <= 2; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

TEST_F(ShellAppLaunch, DrawsTheSplashThenTheLoadingMarkOffScreen) {
    auto splash = LoadPicture(AssetPath("Default.png"));
    auto mark = LoadPicture(AssetPath("loading.png"));
    ASSERT_TRUE(splash && mark);
    // The mark is drawn at scale 2 with its top-left corner at screen (238, 460).
    auto markCovers = [&](int x, int y) {
        // The bounds come first, so getPixel is asked only about pixels inside the picture. Screen
        // pixel (240, 463) maps to mark pixel (1, 1). Only fully opaque pixels count as covered;
        // elsewhere the splash must show through.
        return x >= 238 && x < 238 + 2 * mark->getPixelsWide() && y >= 460 &&
               y < 460 + 2 * mark->getPixelsHigh() &&
               mark->getPixel((x - 238) / 2, (y - 460) / 2).a == 255;
    };

    // Frame 10: the splash alone. Frame 31: the delay is over and the mark is on, no fade yet.
    for (int frames : {10, 31}) {
        // Each picture needs a launch from the beginning, so both the director and the app are
        // made new.
        engine::Director::reset();
        app_ = std::make_unique<GameApp>();
        app_->SetRandomSeed(1);
        engine::DesktopOptions options;
        options.offscreen = true;
        options.frames = frames;
        options.screenshotPath = folders_.writable() + "launch.png";
        ASSERT_EQ(engine::DesktopRunner(*app_, options).run(), 0);
        auto shot = LoadPicture(options.screenshotPath);
        ASSERT_TRUE(shot);
        // At this width one pixel of the screenshot stands for one of the splash, so both can be
        // read at the same x and y.
        ASSERT_EQ(shot->getPixelsWide(), 320);

        int splashWrong = 0;
        int markWrong = 0;
        int markPixels = 0;
        // Every third pixel in both directions is enough: 160 rows of 107 samples.
        for (int y = 0; y < 480; y += 3) {
            for (int x = 0; x < 320; x += 3) {
                const engine::Color4B got = shot->getPixel(x, y);
                // In the frame 10 picture the mark's area is compared with the splash too, so a
                // mark shown too early fails.
                if (frames == 31 && markCovers(x, y)) {
                    ++markPixels;
                    markWrong += Near(got, mark->getPixel((x - 238) / 2, (y - 460) / 2)) ? 0 : 1;
                } else {
                    splashWrong += Near(got, splash->getPixel(x, y)) ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(splashWrong, 0) << "frame " << frames;
        EXPECT_EQ(markWrong, 0) << "frame " << frames;
        if (frames == 31) {
            // Without a sampled mark pixel, the zero count of wrong ones would prove nothing.
            EXPECT_GT(markPixels, 0);
        }
    }
    engine::Director::reset();
    app_.reset();
}

// The settings gate playing, not loading, so turning the sound on later finds the files ready.
TEST_F(ShellAppLaunch, WithSoundOffThePreloadsStillHappen) {
    GameApp& app = Launch();
    app.GetSetting()->settingSound = false;
    app.GetSetting()->settingMusic = false;
    // Four frames use up the splash delay and the fifth does the preloading.
    director_.stepFrames(5, kStep);
    EXPECT_EQ(audio_->pathsOf("preloadEffect"), ExpectedEffects());
    EXPECT_EQ(audio_->count("preloadMusic"), 1u);
}

TEST_F(ShellAppLaunch, BackKeyAsksTheHostToQuit) {
    Launch();
    // Clears the calls made during the launch, so the single question counted below comes from the
    // key.
    host_.clear();
    director_.backKey();
    EXPECT_EQ(host_.callsOf("ShowQuitMessageBox").size(), 1u);
}

}  // namespace
}  // namespace shell_app_test
