// The game's real screens through the GL renderer on a headless EGL context: launch, title, a
// round and its result drawn by GL and by the software renderer from the same state and compared
// pixel by pixel; and a context lost and made again in the middle of a round, as an Android host
// does when its surface is re-created.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/NotificationCenter.h"
#include "engine/core/Scene.h"
#include "engine/graphics/GlRenderer.h"
#include "engine/platform/PlatformEntry.h"
#include "game/GameMainLayer.h"
#include "savedata/CSettings.h"
#include "shell/GameApp.h"
#include "shell/LaunchLayer.h"
#include "tests/support/GlContext.h"
#include "tests/title/TitleFixture.h"
#include "title/TitleLayer.h"

namespace {

// A pixel matches when no channel is more than 3 levels apart. The screens are mostly unscaled
// pictures and text, which match everywhere; otters are scaled, scallops scaled and turned, and
// there the two renderers may pick other texels at texel boundaries: at most 0.5 % of a screen
// (measured here: launch 0 pixels, title 9, a round 67, the result 102 of 153,600).
constexpr int kTolerance = 3;
constexpr double kAllowedShare = 0.005;

template <class T>
T* Running() {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (scene == nullptr || director->isInTransition() || scene->getChildren().empty()) {
        return nullptr;
    }
    return dynamic_cast<T*>(scene->getChildren().front());
}

std::vector<engine::Color4B> Pixels(const engine::Renderer& r) {
    std::vector<engine::Color4B> pixels;
    for (int y = 0; y < r.getOutputHeight(); ++y) {
        for (int x = 0; x < r.getOutputWidth(); ++x) {
            pixels.push_back(r.readPixel(x, y));
        }
    }
    return pixels;
}

}  // namespace

class GlScreens : public TitleTest {
protected:
    void SetUp() override {
        std::string why;
        context_ = testing_support::SharedGlContext(&why);
        if (context_ == nullptr) {
            GTEST_SKIP() << why;
        }
        std::filesystem::create_directories(ST_TITLE_SCREENSHOT_DIR);
    }
    void TearDown() override {
        engine::Director::getInstance()->setRenderer(nullptr);
        engine::platform::reset();
        gl_.reset();
    }

    // The running screen drawn by both renderers (no time passes), compared, and saved as
    // gl-<name>.png and sdl-<name>.png.
    void Compare(const std::string& name) {
        SCOPED_TRACE(name);
        engine::Director* director = engine::Director::getInstance();
        director->setRenderer(renderer_.get());
        director->redraw();
        director->setRenderer(gl_.get());
        director->redraw();
        director->setRenderer(nullptr);
        const std::string dir = std::string(ST_TITLE_SCREENSHOT_DIR) + "/";
        EXPECT_TRUE(gl_->saveFrame(dir + "gl-" + name + ".png"));
        EXPECT_TRUE(renderer_->saveFrame(dir + "sdl-" + name + ".png"));
        const auto d = testing_support::CompareFrames(*renderer_, *gl_, kTolerance);
        EXPECT_LE(d.fraction(), kAllowedShare)
            << d.differing << " pixels differ, up to " << d.largest;
        EXPECT_GT(gl_->getFrameStats().quads, 1);
    }

    // Plays the round by pulling every scallop straight back; `atThrow` runs after the throw
    // number given.
    void PlayRound(GameMainLayer* game, int stopAfterThrow, const std::function<void()>& atStop) {
        int throws = 0;
        ASSERT_TRUE(director_.stepUntil(
            [&] {
                const int state = game->GetState();
                if (state == GameMainLayer::StateSupportShown && game->GetOkButton() != nullptr &&
                    game->GetOkButton()->getOpacity() == 255) {
                    director_.tap(1, 160, 400);
                } else if (state == GameMainLayer::StatePlay &&
                           game->GetCurrentScallop() != nullptr) {
                    Throw();
                    if (++throws == stopAfterThrow) {
                        director_.stepFor(0.15f);  // scallops in flight
                        atStop();
                    }
                }
                return state >= GameMainLayer::StateInitFinish;
            },
            120.0f));
    }
    void Throw() {
        director_.touchBegin(7, 160, 366);
        director_.step();
        director_.touchMove(7, 160, 396);
        director_.step();
        director_.touchMove(7, 160, 426);
        director_.step();
        director_.touchEnd(7, 160, 426);
    }

    engine::HeadlessGlContext* context_ = nullptr;
    std::unique_ptr<engine::GlRenderer> gl_;
};

TEST_F(GlScreens, LaunchTitleRoundAndResultMatchTheSoftwareRenderer) {
    host_.online = false;
    MakeApp();
    UseOffscreenRenderer();
    ASSERT_NE(renderer_, nullptr);
    engine::Director::getInstance()->setRenderer(nullptr);
    gl_ = engine::GlRenderer::create(320, 480);
    ASSERT_NE(gl_, nullptr);

    director_.run(LaunchLayer::scene());
    director_.stepFor(0.2f);
    Compare("launch");

    ASSERT_TRUE(director_.stepUntil([] { return Running<TitleLayer>() != nullptr; }, 5.0f));
    layer_ = Running<TitleLayer>();
    Settle();
    Compare("title");

    Tap(160, 260);
    ASSERT_TRUE(director_.stepUntil([] { return Running<GameMainLayer>() != nullptr; }, 2.0f));
    PlayRound(Running<GameMainLayer>(), 10, [&] { Compare("round"); });

    ASSERT_TRUE(director_.stepUntil(
        [] {
            GameMainLayer* game = Running<GameMainLayer>();
            return game != nullptr && game->GetState() == GameMainLayer::StateFinishShown &&
                   game->GetOkButton() != nullptr && game->GetOkButton()->getOpacity() == 255;
        },
        20.0f));
    Compare("result");
}

// The Android path: the renderer start entry with a context current makes the GL renderer and
// launches the game; a later start on a new context (the old one destroyed between two frames)
// draws the same pixels, posts the foreground notification once, and the round goes on.
TEST_F(GlScreens, ContextLostBetweenTwoFramesOfARoundDrawsTheSameAndTheRoundGoesOn) {
    host_.online = false;
    engine::platform::reset();
    engine::platform::rendererStarted(320, 480, [this] { app_ = std::make_unique<GameApp>(); });
    ASSERT_NE(app_, nullptr);
    app_->GetSetting()->enableAvatarPrompt = false;  // straight to the start area
    engine::GlRenderer* gl = engine::platform::getRenderer();
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(engine::Director::getInstance()->getRenderer(), gl);

    ASSERT_TRUE(director_.stepUntil([] { return Running<TitleLayer>() != nullptr; }, 5.0f));
    layer_ = Running<TitleLayer>();
    Settle();
    Tap(160, 260);
    ASSERT_TRUE(director_.stepUntil([] { return Running<GameMainLayer>() != nullptr; }, 2.0f));
    GameMainLayer* game = Running<GameMainLayer>();
    int scallopsLeft = 0;
    PlayRound(game, 2, [&] {
        director_.step();
        const std::vector<engine::Color4B> before = Pixels(*gl);
        EXPECT_TRUE(gl->saveFrame(std::string(ST_TITLE_SCREENSHOT_DIR) + "/gl-before-loss.png"));
        scallopsLeft = game->GetScallopsLeft();
        const int state = game->GetState();

        int posted = 0;
        engine::NotificationCenter::getInstance().addObserver(
            this, engine::kEventComeToForeground, [&posted](engine::Ref*) { ++posted; });
        context_->destroy();
        ASSERT_TRUE(context_->recreate());
        engine::platform::rendererStarted(320, 480, nullptr);
        engine::NotificationCenter::getInstance().removeObserver(this,
                                                                 engine::kEventComeToForeground);
        EXPECT_EQ(posted, 1);
        EXPECT_EQ(engine::platform::getRenderer(), gl);

        // The same frame again on the new context: every texture uploaded anew, same pixels.
        engine::Director::getInstance()->redraw();
        EXPECT_GT(gl->getFrameStats().uploads, 0);
        EXPECT_TRUE(gl->saveFrame(std::string(ST_TITLE_SCREENSHOT_DIR) + "/gl-after-loss.png"));
        const std::vector<engine::Color4B> after = Pixels(*gl);
        ASSERT_EQ(after.size(), before.size());
        int differing = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            differing += before[i] != after[i];
        }
        EXPECT_EQ(differing, 0);
        // Nothing restarted: the round is where it was.
        EXPECT_EQ(Running<GameMainLayer>(), game);
        EXPECT_EQ(game->GetState(), state);
        EXPECT_EQ(game->GetScallopsLeft(), scallopsLeft);
    });
    // The round went on to its end through the new context.
    EXPECT_LT(game->GetScallopsLeft(), scallopsLeft);
    EXPECT_GE(game->GetState(), GameMainLayer::StateInitFinish);
    EXPECT_GT(gl->getFrameStats().quads, 3);
}
