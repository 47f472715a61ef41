/*
 * Drives the options and how-to screens with simulated touches on a headless director, then checks
 * the settings, the stored record, the effects sent to the host and the scene stack. Push comes
 * first in each test, as it lays the screen over a plain base scene that Layer and Popped rely on.
 * Closing shows up as the base scene running again after a further frame.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/graphics/Texture2D.h"
#include "game/HowtoLayer.h"
#include "game/OptionLayer.h"
#include "tests/game/roundend/RoundEndFixture.h"

namespace {

using roundend_test::RoundEndTest;

// Touch points on the controls. The corner point (20, 20) lies well inside the close area (8, 8,
// 32, 32), which spans 8 to 40 on both axes.
constexpr float kMusicX = 88, kSoundX = 232, kButtonY = 124;
constexpr float kCornerX = 20, kCornerY = 20;

// A screen pushed over a plain scene standing in for the title.
class RoundEndPushedScreen : public RoundEndTest {
protected:
    // A failed ASSERT returns from Push alone, so the calling test still runs on. The step gives
    // the director a frame to make the pushed screen the running scene.
    void Push(engine::Scene* screen) {
        ASSERT_NE(screen, nullptr);
        base_ = engine::Scene::create();
        director_.run(base_.get());
        director_.director().pushScene(screen);
        director_.step();
        ASSERT_EQ(director_.director().getRunningScene(), screen);
    }
    // Runs a frame before it looks, so that a requested pop can take effect; calling it also
    // advances the scene.
    bool Popped() {
        director_.step();
        return director_.director().getRunningScene() == base_.get();
    }
    template <class T>
    T* Layer() {
        return dynamic_cast<T*>(director_.director().getRunningScene()->getChildren().front());
    }

    engine::RefPtr<engine::Scene> base_;
};

using RoundEndOptions = RoundEndPushedScreen;
using RoundEndHowto = RoundEndPushedScreen;

TEST_F(RoundEndOptions, TheSoundClickIsHeardOnlyWhenSoundComesOn) {
    Push(OptionLayer::scene());
    OptionLayer* layer = Layer<OptionLayer>();
    // Sound starts on, so this tap turns it off, and the click follows the new value: silence
    // here, se00 on the way back.
    director_.tap(1, kSoundX, kButtonY);
    EXPECT_FALSE(record().settingSound);
    EXPECT_TRUE(HostEffects().empty());
    EXPECT_EQ(layer->GetSoundButton()->getTextureRect().origin.x, 200);

    director_.tap(1, kSoundX, kButtonY);
    EXPECT_TRUE(record().settingSound);
    EXPECT_EQ(HostEffects(), std::vector<std::string>{"se00"});
    EXPECT_EQ(layer->GetSoundButton()->getTextureRect().origin.x, 144);
}

TEST_F(RoundEndOptions, ClosingSavesOnlyASettingThatDiffersFromItsOpeningValue) {
    const struct {
        int musicTaps;
        bool saved;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        record().settingMusic = true;
        record().Save();
        record().playCount = 77;  // in memory only: shows whether the record was saved again
        Push(OptionLayer::scene());
        for (int i = 0; i < c.musicTaps; ++i) {
            director_.tap(1, kMusicX, kButtonY);
        }
        EXPECT_EQ(record().settingMusic, c.musicTaps % 2 == 0);
        director_.tap(1, kCornerX, kCornerY);
        EXPECT_TRUE(Popped()) << c.musicTaps;
        const auto saved = Reloaded();
        // 77 in the store proves a write on closing. One tap leaves the music off and saves; two
        // taps restore the opening value and skip the save.
        EXPECT_EQ(saved->playCount == 77, c.saved) << c.musicTaps;
        EXPECT_EQ(saved->settingMusic, c.saved ? false : true) << c.musicTaps;
        // Without this the third case would store the 77 left in memory with its own Save, and
        // would look saved when it was not.
        record().playCount = 0;
        engine::Director::reset();
    }
}

TEST_F(RoundEndOptions, TheMusicClickComesBeforeTheSwitchAndTheMusicIsLeftAlone) {
    Push(OptionLayer::scene());
    director_.tap(1, kMusicX, kButtonY);
    EXPECT_FALSE(record().settingMusic);
    EXPECT_EQ(HostEffects(), std::vector<std::string>{"se00"});
    EXPECT_EQ(audio_->count("playMusic") + audio_->count("stopMusic") + audio_->count("pauseMusic"),
              0u);
}

TEST_F(RoundEndOptions, TheRememberedTargetSurvivesATouchOnNothing) {
    Push(OptionLayer::scene());
    director_.tap(1, kMusicX, kButtonY);
    ASSERT_FALSE(record().settingMusic);
    // The earlier tap left the music button remembered, and a touch on empty space does not clear
    // it, so the release over the button switches the music back on.
    director_.touchBegin(1, 160, 300);  // empty space
    director_.touchEnd(1, kMusicX, kButtonY);
    EXPECT_TRUE(record().settingMusic);
    // A release away from the remembered button does nothing.
    director_.touchBegin(1, kMusicX, kButtonY);
    director_.touchEnd(1, 160, 300);
    EXPECT_TRUE(record().settingMusic);
}

TEST_F(RoundEndOptions, TouchesAfterClosingDoNothing) {
    Push(OptionLayer::scene());
    // The reference keeps the layer alive after its scene is popped, so that its touch handlers
    // can be called directly below, without the director.
    engine::RefPtr<OptionLayer> layer = Layer<OptionLayer>();
    director_.tap(1, kCornerX, kCornerY);
    EXPECT_FALSE(layer->IsEnabled());
    ASSERT_TRUE(Popped());
    host_.clear();
    engine::Touch* touch = engine::Touch::create();
    touch->setTouchInfo(1, kSoundX, kButtonY);
    layer->onTouchesBegan({touch});
    layer->onTouchesEnded({touch});
    EXPECT_TRUE(record().settingSound);
    EXPECT_TRUE(HostEffects().empty());
}

TEST_F(RoundEndHowto, OnlyATouchThatBeganInTheCornerCloses) {
    const struct {
        float beginX, beginY, endX, endY;
        bool closes;
    } cases[] = {
        {kCornerX, kCornerY, kCornerX, kCornerY, true},
        {kCornerX, kCornerY, 200, 300, true},  // lifted anywhere
        {200, 300, kCornerX, kCornerY, false},
        {41, 41, 41, 41, false},  // just outside (8, 8, 32, 32)
    };
    for (const auto& c : cases) {
        host_.clear();
        Push(HowtoLayer::scene());
        director_.touchBegin(1, c.beginX, c.beginY);
        director_.touchEnd(1, c.endX, c.endY);
        EXPECT_EQ(Popped(), c.closes) << c.beginX << "," << c.beginY;
        EXPECT_EQ(HostEffects().size(), c.closes ? 1u : 0u);
        engine::Director::reset();
    }
}

TEST_F(RoundEndHowto, TwoFingersLiftedInOneFramePopOnlyTheHowtoScreen) {
    Push(HowtoLayer::scene());
    director_.touchBegin(1, kCornerX, kCornerY);
    director_.touchBegin(2, kCornerX + 5, kCornerY + 5);
    director_.touchEnd(1, kCornerX, kCornerY);
    director_.touchEnd(2, kCornerX + 5, kCornerY + 5);
    EXPECT_TRUE(Popped());
    // A second pop would take the base scene off as well, leaving the stack empty instead of
    // holding one scene.
    EXPECT_FALSE(director_.director().isEnded());
    EXPECT_EQ(director_.director().getSceneStackSize(), 1u);
}

TEST_F(RoundEndHowto, ShowsThePictureTheTextTableNames) {
    Push(HowtoLayer::scene());
    const auto sprites = SpriteChildren(Layer<HowtoLayer>());
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_NE(sprites[0]->getTexture()->getPath().find(host_.strings.at("screenHowto")),
              std::string::npos);
}

}  // namespace
