// Sniper mode driven by taps on the sniper icon and the fire button.
#include <algorithm>

#include "engine/core/Director.h"
#include "engine/services/AudioEngine.h"
#include "savedata/CSettings.h"
#include "tests/game/GameFixture.h"

using engine::Vec2;

class GameSniper : public GameSceneTest {
protected:
    // Play with a far otter marked as the sniper target and a scallop at the spot; then the
    // sniper icon.
    void EnterSniperMode(bool withTarget) {
        SkipToPlay();
        ASSERT_TRUE(StepUntil(
            [&] {
                return layer()->GetCurrentScallop() != nullptr &&
                       (layer()->GetSniperTarget() != nullptr) == withTarget;
            },
            60.0f));
        director_.tap(2, 292, 448);
        ASSERT_EQ(layer()->GetState(), GameMainLayer::StateInitSniper);
        director_.step(kFrame);
        ASSERT_EQ(layer()->GetState(), GameMainLayer::StateSniper);
    }
};

// The shot hits when the scope is at most 16 points off the centre line, whatever the depth.
TEST_F(GameSniper, ShotHitsWithinSixteenPointsOfCentre) {
    struct Case {
        float scopeX;
        bool hits;
    };
    const Case cases[] = {{176.0f, true}, {144.0f, true}, {176.1f, false}, {143.9f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scopeX);
        MakeApp(31);
        Record().gameStatusInfo.scallopCount = 3;
        layer_ = nullptr;
        EnterSniperMode(true);
        engine::RefPtr<SeaOtterInfo> target(layer()->GetSniperTarget());
        ASSERT_NE(layer()->GetScopeSprite(1), nullptr);  // the otter in the scope
        EXPECT_EQ(layer()->GetSniperFireButton()->getOpacity(), 255);
        EXPECT_EQ(audio_->loopingEffects().size(), 1u);
        const int left = layer()->GetScallopsLeft();

        director_.step(kFrame);
        layer()->GetScopeSprite(0)->setPositionX(c.scopeX);
        host_.clear();
        director_.tap(2, 160, 352);  // fire
        EXPECT_EQ(layer()->GetState(), GameMainLayer::StateInitSniperFire);
        EXPECT_EQ(layer()->GetSniperFireButton()->getOpacity(), 127);
        EXPECT_TRUE(audio_->loopingEffects().empty());
        EXPECT_TRUE(target->IsWaitDelete());
        director_.tap(2, 160, 352);  // no second shot
        ASSERT_TRUE(StepUntil(
            [&] {
                return layer()->GetState() == GameMainLayer::StateSniperFireHit ||
                       layer()->GetState() == GameMainLayer::StateSniperFireMiss;
            },
            1.0f));
        EXPECT_EQ(layer()->GetState() == GameMainLayer::StateSniperFireHit, c.hits);
        EXPECT_EQ(layer()->GetScore(), c.hits ? 100 : 0);
        EXPECT_EQ(layer()->GetHitCount(), c.hits ? 1 : 0);
        EXPECT_EQ(layer()->GetScallopsLeft(), left - 1);
        EXPECT_EQ(layer()->GetItemCount(ScallopTypeSniper), 0);

        // Play resumes without the target; the item is used up and deselected.
        ASSERT_TRUE(
            StepUntil([&] { return layer()->GetState() == GameMainLayer::StatePlay; }, 3.0f));
        EXPECT_EQ(layer()->GetScallopType(), ScallopTypeNormal);
        EXPECT_EQ(layer()->GetScopeSprite(0), nullptr);
        EXPECT_EQ(layer()->GetSniperFireButton(), nullptr);
        director_.step(kFrame);
        EXPECT_FALSE(layer()->GetObjects().contains(target.get()));
        const auto effects = EffectsPlayed();
        EXPECT_NE(std::find(effects.begin(), effects.end(), "se11.ogg"), effects.end());
        EXPECT_EQ(std::find(effects.begin(), effects.end(), "se12.ogg") != effects.end(), c.hits);
        EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 1.0f);
        engine::Director::reset();  // the next case starts a fresh scene and record
        app_.reset();
    }
}

TEST_F(GameSniper, EmptyScopeLeavesWithoutUsingAnything) {
    MakeApp(12);
    EnterSniperMode(false);
    EXPECT_EQ(layer()->GetScopeSprite(1), nullptr);
    EXPECT_EQ(layer()->GetSniperFireButton()->getOpacity(), 76);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 0.05f);
    const int left = layer()->GetScallopsLeft();
    director_.tap(2, 160, 352);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StateInitEndSniper);
    director_.step(kFrame);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StatePlay);
    EXPECT_EQ(layer()->GetScallopsLeft(), left);
    EXPECT_EQ(layer()->GetItemCount(ScallopTypeSniper), 1);
    EXPECT_EQ(layer()->GetScallopType(), ScallopTypeNormal);
}

TEST_F(GameSniper, SniperIconLeavesAndAnotherIconSwitchesItem) {
    MakeApp(13);
    EnterSniperMode(true);
    // The scope sways: in a figure-of-eight, 128 points wide and 48 high.
    float minX = 1000, maxX = -1000;
    for (int i = 0; i < 600; ++i) {
        director_.step(kFrame);
        minX = std::min(minX, layer()->GetScopeSprite(0)->getPositionX());
        maxX = std::max(maxX, layer()->GetScopeSprite(0)->getPositionX());
        ASSERT_EQ(
            layer()->GetScopeSprite(1)->getPositionY() - layer()->GetScopeSprite(0)->getPositionY(),
            -48.0f);
    }
    EXPECT_GE(minX, 96.0f - 0.01f);
    EXPECT_LE(maxX, 224.0f + 0.01f);
    EXPECT_GT(maxX - minX, 64.0f);

    host_.clear();
    director_.tap(2, 292, 448);  // the sniper icon again: leave
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StateInitEndSniper);
    EXPECT_EQ(EffectsPlayed(), std::vector<std::string>{"se10.ogg"});
    director_.step(kFrame);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StatePlay);
    EXPECT_EQ(layer()->GetScallopType(), ScallopTypeNormal);
    EXPECT_FALSE(layer()->GetItemCursor()->isVisible());

    director_.tap(2, 292, 448);  // in again, then the laser icon: leave and select the laser
    director_.step(kFrame);
    ASSERT_EQ(layer()->GetState(), GameMainLayer::StateSniper);
    director_.tap(2, 76, 448);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StateInitEndSniper);
    director_.step(kFrame);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StatePlay);
    EXPECT_EQ(layer()->GetScallopType(), ScallopTypeLaser);
    EXPECT_EQ(layer()->GetCurrentScallop()->GetType(), ScallopTypeLaser);
}

// The last scallop spent on a shot ends the round as soon as play resumes.
TEST_F(GameSniper, LastScallopShotEndsTheRound) {
    MakeApp(31);
    Record().gameStatusInfo.scallopCount = 1;
    EnterSniperMode(true);
    director_.tap(2, 160, 352);
    EXPECT_EQ(layer()->GetScallopsLeft(), 0);
    ASSERT_TRUE(StepUntil([&] { return layer()->GetState() == GameMainLayer::StatePlay; }, 4.0f));
    director_.step(kFrame);
    EXPECT_GE(layer()->GetState(), GameMainLayer::StateInitFinish);
}

// A shot that spends the last scallop leaves nothing at the spot, whether earlier scallops still
// fly or not: nothing more can be pulled, thrown or selected, and the round ends once they land.
class GameSniperLastShot : public GameSniper, public ::testing::WithParamInterface<bool> {};

TEST_P(GameSniperLastShot, LeavesNothingToPullThrowOrSelect) {
    const bool earlierFlying = GetParam();
    {
        MakeApp(31);
        Record().gameStatusInfo.scallopCount = earlierFlying ? 2 : 1;
        Record().gameStatusInfo.itemLaser = 1;
        SkipToPlay();
        ASSERT_TRUE(StepUntil(
            [&] {
                return layer()->GetCurrentScallop() != nullptr &&
                       layer()->GetSniperTarget() != nullptr;
            },
            60.0f));
        if (earlierFlying) {
            ThrowAt(ToLayer(Vec2(160, 100)));  // straight up: a long flight
            ASSERT_TRUE(StepUntil([&] { return layer()->GetCurrentScallop() != nullptr; }, 0.5f));
        }
        director_.tap(2, 292, 448);  // sniper
        director_.step(kFrame);
        ASSERT_EQ(layer()->GetState(), GameMainLayer::StateSniper);
        director_.tap(2, 160, 352);  // fire
        EXPECT_EQ(layer()->GetScallopsLeft(), 0);
        EXPECT_EQ(layer()->GetCurrentScallop(), nullptr);
        ASSERT_TRUE(
            StepUntil([&] { return layer()->GetState() == GameMainLayer::StatePlay; }, 4.0f));
        ASSERT_EQ(ScallopsInState(ScallopInfo::StateMove) > 0, earlierFlying);

        // In the frame before the round ends, or while the earlier scallop still flies: a pull at
        // the spot and a tap on an item icon do nothing.
        director_.touchBegin(7, 160, 366);
        director_.tap(3, 76, 448);  // laser
        EXPECT_NE(layer()->GetState(), GameMainLayer::StateMoveScallop);
        EXPECT_EQ(layer()->GetScallopType(), ScallopTypeNormal);
        director_.step(kFrame);
        director_.touchMove(7, 160, 426);
        director_.step(kFrame);
        director_.touchEnd(7, 160, 426);
        EXPECT_EQ(layer()->GetScallopsLeft(), 0);
        EXPECT_EQ(ScallopsInState(ScallopInfo::StateInitMove), 0);
        ASSERT_TRUE(StepUntil([&] { return layer()->IsRoundOver(); }, 4.0f));
        EXPECT_EQ(layer()->GetScallopsLeft(), 0);
        EXPECT_EQ(layer()->GetCurrentScallop(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(EarlierScallop, GameSniperLastShot, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Flying" : "None"; });
