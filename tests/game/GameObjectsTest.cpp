// Scallops and otters on their own: a plain layer with the sheet's batch node as their parent.
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "tests/game/GameFixture.h"

using engine::Vec2;

// Works without a GameMainLayer, so the tests tick each object themselves and decide how its ticks
// interleave with the director's frames.
class GameObjects : public GameSceneTest {
protected:
    void SetUp() override {
        MakeApp(7);
        engine::Scene* scene = engine::Scene::create();
        field_ = engine::Layer::create();
        scene->addChild(field_);
        batch_ = engine::SpriteBatchNode::create("sea_otter.png", 60);
        ASSERT_NE(batch_, nullptr);
        field_->addChild(batch_, 10);
        director_.run(scene);
    }
    // Ticks one object for `seconds` in frames (with the director's actions).
    void Run(GameObjectBase* object, float seconds) {
        // Rounds to the nearest whole frame: at 60 frames a second 0.09 s is 5.4 and runs 5
        // frames, 0.1 s runs 6.
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) {
            // The director goes first, so the object's tick sees actions already advanced to this
            // frame.
            director_.step(kFrame);
            object->tick(kFrame);
        }
    }
    // Counts from the whole recording, so the tests compare running totals rather than sounds per
    // step.
    int DragSounds() const {
        int n = 0;
        for (const std::string& e : EffectsPlayed()) {
            n += e == "se17.ogg";
        }
        return n;
    }

    engine::Layer* field_ = nullptr;
    engine::SpriteBatchNode* batch_ = nullptr;
};

TEST_F(GameObjects, PerspectiveScaleByScreenHeight) {
    struct Case {
        float screenY;
        float scale;
    };
    // Up to screen y 244 the expected values follow (y / 244) to the fourth power: 122 gives 0.5^4
    // = 0.0625. Below that line on the screen the growth is slower, and 366 gives 1.5 squared =
    // 2.25.
    const Case cases[] = {{244, 1.0f},    {122, 0.0625f}, {366, 2.25f},
                          {116, 0.0511f}, {212, 0.5699f}, {0, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(GameObjectBase::GetScale(ToLayer(Vec2(160, c.screenY))), c.scale, 1e-4f)
            << c.screenY;
    }
}

TEST_F(GameObjects, FirstSetPosOnlyRecordsTheStart) {
    engine::RefPtr<ScallopInfo> scallop(ScallopInfo::create(batch_));
    scallop->InitSettingPos();
    EXPECT_EQ(scallop->GetGuideDotCount(), ScallopInfo::kGuideDotCount);
    const Vec2 rest = scallop->GetRestPos();
    scallop->SetPos(rest + Vec2(10, -30));
    // The first call moves nothing, even though it lies 30 points off the spot; it only fixes the
    // point from which later moves are measured.
    EXPECT_EQ(scallop->GetDragSprite()->getPosition(), rest);
    EXPECT_EQ(scallop->GetDragStart(), rest + Vec2(10, -30));
    EXPECT_EQ(DragSounds(), 0);
    // Then the dragged copy follows the finger and the dots spread between it and the spot.
    scallop->SetPos(rest + Vec2(10, -60));
    // Only the difference from the recorded start counts: (10, -60) less (10, -30) is (0, -30), so
    // the finger's sideways offset drops out.
    EXPECT_EQ(scallop->GetDragSprite()->getPosition(), rest + Vec2(0, -30));
    EXPECT_EQ(scallop->GetGuideDot(0)->getPosition(), rest);
    // Dot 0 stays at the spot and dot 3 is half way to the copy, half of -30 being -15.
    EXPECT_EQ(scallop->GetGuideDot(3)->getPosition(), rest + Vec2(0, -15));
    EXPECT_EQ(DragSounds(), 1);
}

TEST_F(GameObjects, DragSoundNeedsTwoPointsAndWaitsFiftyMilliseconds) {
    engine::RefPtr<ScallopInfo> scallop(ScallopInfo::create(batch_));
    scallop->InitSettingPos();
    Vec2 p = scallop->GetRestPos();
    // Records the start, so the distances below are measured from the spot.
    scallop->SetPos(p);
    p.y -= 1.5f;
    scallop->SetPos(p);
    EXPECT_EQ(DragSounds(), 0);  // 1.5 points so far
    // The distance adds up over calls: 1.5 + 1.0 = 2.5 points passes the threshold of two, though
    // neither move does so alone.
    p.y -= 1.0f;
    scallop->SetPos(p);
    EXPECT_EQ(DragSounds(), 1);
    // A fast finger: 5 points every 1/120 s for 0.2 s gives one sound per 0.05 s at most.
    for (int i = 0; i < 24; ++i) {
        p.y -= 5.0f;
        scallop->SetPos(p);
        scallop->tick(1.0f / 120.0f);
    }
    // Each move is over two points, so only the wait limits the sounds. The 24 ticks make 0.2 s,
    // room for four waits of six ticks. Three is accepted as well, because the previous sound's
    // wait has not run down when the loop begins.
    EXPECT_LE(DragSounds(), 1 + 4);
    EXPECT_GE(DragSounds(), 1 + 3);
}

TEST_F(GameObjects, FlightGoesAwayFromThePull) {
    struct Case {
        Vec2 pull;  // release point minus start, layer points
        Vec2 direction;
    };
    const Case cases[] = {
        {Vec2(0, -50), Vec2(0, 1)},  // pulled straight down: straight up the screen
        {Vec2(-50, 0), Vec2(1, 0)},  // pulled to the left: to the right
        {Vec2(30, -30), Vec2(-0.7071f, 0.7071f)},
    };
    for (const Case& c : cases) {
        engine::RefPtr<ScallopInfo> scallop(ScallopInfo::create(batch_));
        scallop->InitSettingPos();
        const Vec2 start = scallop->GetRestPos();
        // Two calls are needed: the first sets the start and the second makes the pull.
        scallop->SetPos(start);
        scallop->SetPos(start + c.pull);
        scallop->SettingPosEnd(start + c.pull, 1.3f, true, 0.0f, 1.0f, 1.0f, nullptr);
        const Vec2 reach = scallop->GetEndPos() - scallop->GetRestPos();
        // Only the direction of the pull matters here, not its length: 50 points and the
        // diagonal's 42.4 both reach 372. The diagonal case ends about 263 points left and 263 up,
        // 372 * 0.7071 each.
        EXPECT_NEAR(reach.x, c.direction.x * 372.0f, 0.01f);
        EXPECT_NEAR(reach.y, c.direction.y * 372.0f, 0.01f);
        EXPECT_EQ(scallop->GetState(), ScallopInfo::StateInitMove);
        // Release hands over from the dragged copy and its dots to the scallop's own sprite, so
        // the two are not shown together.
        EXPECT_EQ(scallop->GetDragSprite(), nullptr);
        EXPECT_EQ(scallop->GetGuideDotCount(), 0);
        EXPECT_TRUE(scallop->GetSprite()->isVisible());
        // With a delay of 0 a single tick is enough to start the flight.
        scallop->tick(kFrame);
        EXPECT_TRUE(scallop->IsStateMove());
    }
    // With a start point it reaches 5 x 248 points from there.
    engine::RefPtr<ScallopInfo> fragment(ScallopInfo::create(batch_));
    const Vec2 p(100, 300);
    fragment->InitSettingPos();
    fragment->SetPos(p);
    fragment->SettingPosEnd(p + Vec2(0, -32), 2.0f, false, 0.0f, 1.0f, 1.0f, &p);
    EXPECT_NEAR((fragment->GetEndPos() - p).length(), 1240.0f, 0.05f);
}

TEST_F(GameObjects, ScallopFramesByTypeAndTheEndOfTheFlight) {
    engine::RefPtr<ScallopInfo> scallop(ScallopInfo::create(batch_));
    // Indexed by type. The last entry repeats the first, so type 4 looks the same as type 0 and
    // only GetType tells them apart.
    const engine::Rect frames[] = {{0, 412, 56, 56},
                                   {56, 412, 56, 56},
                                   {112, 412, 56, 56},
                                   {168, 412, 56, 56},
                                   {0, 412, 56, 56}};
    for (int type = 0; type <= 4; ++type) {
        scallop->SetType(type, type != 2);
        EXPECT_EQ(scallop->GetSprite()->getTextureRect(), frames[type]);
    }
    EXPECT_EQ(scallop->GetType(), ScallopTypeSniper);
    // Delay first, then flight until it leaves the field above screen y 96.
    scallop->SetType(ScallopTypeNormal, true);
    scallop->InitSettingPos();
    const Vec2 start = scallop->GetRestPos();
    scallop->SetPos(start);
    scallop->SetPos(start + Vec2(0, -40));
    scallop->SettingPosEnd(start + Vec2(0, -40), 1.3f, false, 0.1f, 1.0f, 0.5f, nullptr);
    // Half of 255 is 127.5, and the fraction is cut off.
    EXPECT_EQ(scallop->GetSprite()->getOpacity(), 127);
    // Five frames, about 0.083 s, stay inside the 0.1 s delay; the three frames of the next run
    // bring the total to about 0.133 s and past it.
    Run(scallop.get(), 0.09f);
    EXPECT_EQ(scallop->GetState(), ScallopInfo::StateInitMove);
    Run(scallop.get(), 0.05f);
    EXPECT_EQ(scallop->GetState(), ScallopInfo::StateMove);
    float lastY = scallop->GetSprite()->getPositionY();
    while (scallop->IsStateMove()) {
        Run(scallop.get(), kFrame);
        // The state is asked again after the frame because the end of the flight puts the sprite
        // back at its start. Without this check that jump would fail the comparison and overwrite
        // lastY, which has to keep the last position in flight.
        if (scallop->IsStateMove()) {
            EXPECT_GT(scallop->GetSprite()->getPositionY(), lastY);
            lastY = scallop->GetSprite()->getPositionY();
        }
    }
    EXPECT_TRUE(scallop->IsWaitDelete());
    EXPECT_GE(ToScreen(Vec2(160, lastY)).y, 96.0f);
    EXPECT_FALSE(scallop->GetSprite()->isVisible());
    EXPECT_EQ(scallop->GetSprite()->getPosition(), start);
}

TEST_F(GameObjects, OtterHitRadiusGrowsWithItsScale) {
    struct Case {
        float screenY;
        float radius;
    };
    // The radius is 56 times the perspective scale: 1.0 at screen y 244, and 0.0625 at 122, which
    // gives 3.5.
    const Case cases[] = {{244, 56.0f}, {122, 3.5f}};
    for (const Case& c : cases) {
        const Vec2 at = ToLayer(Vec2(160, c.screenY));
        engine::RefPtr<SeaOtterInfo> otter(SeaOtterInfo::create(batch_, at, 0, 0, 40));
        EXPECT_EQ(otter->GetHitRate(at), -1);  // hidden: not yet afloat
        ASSERT_TRUE(StepUntil(
            [&] {
                // Nothing else ticks this otter, so the condition does it whenever it is checked.
                otter->tick(kFrame);
                return otter->GetState() == SeaOtterInfo::StateIdle;
            },
            6.0f));
        EXPECT_EQ(otter->GetHitRate(at), 0);
        EXPECT_EQ(otter->GetHitRate(at + Vec2(0, c.radius * 0.99f)), 0);
        EXPECT_EQ(otter->GetHitRate(at + Vec2(0, c.radius * 1.01f)), -1);
        // The rate grows with the sideways distance alone, as the vertical offset above still gave
        // 0. Near, 50.4 / 64 * 10 = 7.875 becomes 7; far, 3.15 / 64 * 10 is below 1 and becomes 0.
        EXPECT_EQ(otter->GetHitRate(at + Vec2(c.radius * 0.9f, 0)),
                  static_cast<int>(c.radius * 0.9f / 64.0f * 10.0f));
        // Far ones carry the marker.
        EXPECT_EQ(otter->IsSniperTarget(), c.screenY < 130);
    }
}

TEST_F(GameObjects, OtterLifeCycleAndMachineGunHits) {
    const Vec2 at = ToLayer(Vec2(100, 200));
    engine::RefPtr<SeaOtterInfo> otter(SeaOtterInfo::create(batch_, at, 0, 0, 40));
    ASSERT_TRUE(StepUntil(
        [&] {
            otter->tick(kFrame);
            return otter->GetState() == SeaOtterInfo::StateStartAnime;
        },
        5.0f));
    EXPECT_EQ(otter->GetHitRate(at), -1);  // still appearing
    ASSERT_TRUE(StepUntil(
        [&] {
            otter->tick(kFrame);
            return otter->GetState() == SeaOtterInfo::StateIdle;
        },
        0.5f));
    EXPECT_GE(otter->GetTimer(), 2.0f);
    // The 40 passed to create bounds the idle time: 2 s plus 0 to 39 quarter seconds, so 11.75 s
    // at most.
    EXPECT_LE(otter->GetTimer(), 2.0f + 39 * 0.25f);
    // A kind-0 otter never moves.
    Run(otter.get(), 0.5f);
    EXPECT_EQ(otter->GetSprite()->getPosition(), at);

    // Machine-gun hits: five in all, later ones during the caught animation.
    for (int hit = 1; hit <= 5; ++hit) {
        // The otter has to stay hittable while its caught animation runs, or the rest of a burst
        // would pass through it.
        ASSERT_GE(otter->GetHitRate(at), 0) << hit;
        otter->Hit(ScallopTypeMachineGun);
        Run(otter.get(), 0.1f);
        EXPECT_EQ(otter->GetState(), SeaOtterInfo::StateHitAnime);
    }
    EXPECT_EQ(otter->GetHitRate(at), -1);  // the sixth passes through
    // The last hit's 0.9 s animation started in the frame after the hit (5 of its 54 frames
    // above): it ends in frame 54, then the 0.05 s wait for a next hit holds for three frames.
    Run(otter.get(), 49 * kFrame);
    EXPECT_EQ(otter->GetState(), SeaOtterInfo::StateWaitNextHit);
    // Six frames outlast the three of the wait.
    Run(otter.get(), 0.1f);
    EXPECT_TRUE(otter->IsWaitDelete());
}

TEST_F(GameObjects, OtterMovementStaysInBounds) {
    struct Case {
        Vec2 screen;
        int kind;
        int amplitude;
    };
    // The starts lie near the edges or have wide amplitudes, so that the limits come into play.
    const Case cases[] = {{Vec2(300, 212), 2, 128},
                          {Vec2(20, 140), 3, 128},
                          {Vec2(160, 132), 1, 128},
                          {Vec2(160, 280), 3, 96}};
    for (const Case& c : cases) {
        engine::RefPtr<SeaOtterInfo> otter(
            SeaOtterInfo::create(batch_, ToLayer(c.screen), c.kind, c.amplitude, 59));
        ASSERT_TRUE(StepUntil(
            [&] {
                otter->tick(kFrame);
                return otter->GetState() == SeaOtterInfo::StateIdle;
            },
            6.0f));
        float minX = 1000, maxX = -1000;
        // Covers the whole idle time, including the frame in which the otter leaves that state.
        while (otter->GetState() == SeaOtterInfo::StateIdle) {
            // The side margin is 64 x the scale where the otter was before the step.
            const float s = GameObjectBase::GetScale(otter->GetSprite()->getPosition());
            Run(otter.get(), kFrame);
            const Vec2 p = otter->GetSprite()->getPosition();
            ASSERT_GE(p.x, 64.0f * s - 0.01f);
            // For the first case the scale of 0.5699 makes the margin about 36.5, so x may be
            // 283.5 at most although the otter was created at 300.
            ASSERT_LE(p.x, 320.0f - 64.0f * s + 0.01f);
            ASSERT_GE(p.y, 198.0f);
            if (c.kind == 1) {
                ASSERT_LE(p.y, 352.0f);
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            // Markers have to stay on the 320-point width but do not get the otter's side margin.
            for (int i = 0; i < otter->GetOptionSpriteCount(); ++i) {
                const Vec2 m = otter->GetOptionSprite(i)->getPosition();
                ASSERT_GE(m.x, 0.0f);
                ASSERT_LE(m.x, 320.0f);
            }
        }
        // Kind 1 is left out because its movement is vertical and its x need not change.
        if (c.kind != 1) {
            EXPECT_GT(maxX - minX, 0.5f);  // it does sway
        }
    }
}

TEST_F(GameObjects, MarkerFollowsAFarOtterAndGoesWhenItDives) {
    const Vec2 at = ToLayer(Vec2(160, 118));
    engine::RefPtr<SeaOtterInfo> otter(SeaOtterInfo::create(batch_, at, 2, 64, 40));
    ASSERT_TRUE(otter->IsSniperTarget());
    // Holds its own reference so the marker can still be asked for its parent after the otter has
    // dropped it.
    engine::RefPtr<engine::Node> marker(otter->GetOptionSprite(0));
    EXPECT_EQ(marker->getPosition(), at + Vec2(0, 32));
    EXPECT_EQ(marker->getOpacity(), 0);
    ASSERT_TRUE(StepUntil(
        [&] {
            otter->tick(kFrame);
            return otter->GetState() == SeaOtterInfo::StateIdle;
        },
        6.0f));
    EXPECT_EQ(marker->getOpacity(), 255);  // shown together with the otter
    Run(otter.get(), 1.0f);
    EXPECT_NEAR(marker->getPositionX() - otter->GetSprite()->getPositionX(), 0.0f, 0.01f);
    // The 20 s limit is well above the longest idle time of 11.75 s for a bound of 40.
    ASSERT_TRUE(StepUntil(
        [&] {
            otter->tick(kFrame);
            return otter->GetState() != SeaOtterInfo::StateIdle;
        },
        20.0f));
    // One more tick after the state change is what lets the otter give up being a target.
    otter->tick(kFrame);
    EXPECT_FALSE(otter->IsSniperTarget());
    // Nine frames are enough for the marker to be detached, while the otter itself gets another
    // 0.5 s to finish.
    Run(otter.get(), 0.15f);
    EXPECT_EQ(marker->getParent(), nullptr);
    Run(otter.get(), 0.5f);
    EXPECT_TRUE(otter->IsWaitDelete());
}
