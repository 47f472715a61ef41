// Scripted rounds: touches at screen points and steps of dt, the generator seeded.
#include <algorithm>
#include <cmath>

#include "savedata/CSettings.h"
#include "tests/game/GameFixture.h"

using engine::Vec2;

namespace {

bool IsNear(SeaOtterInfo* otter) {
    return otter->GetMoveKind() == 0 && otter->GetSprite()->getScale() > 0.15f &&
           otter->GetTimer() > 1.5f;
}

}  // namespace

class GamePlay : public GameSceneTest {};

// A normal throw at a near, still otter catches it for the points of its depth. Otters between
// may catch the scallop first: the player throws again, and every catch scores its catcher's
// points.
TEST_F(GamePlay, NormalThrowCatchesNearOtterForItsDepth) {
    MakeApp(11);
    SkipToPlay();
    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
        std::vector<SeaOtterInfo*> near;
        ASSERT_TRUE(StepUntil(
            [&] {
                near = AfloatOtters(IsNear);
                return !near.empty() && layer()->GetCurrentScallop() != nullptr;
            },
            30.0f));
        // The nearest one.
        SeaOtterInfo* nearest =
            *std::max_element(near.begin(), near.end(), [](SeaOtterInfo* a, SeaOtterInfo* b) {
                return a->GetSprite()->getScale() < b->GetSprite()->getScale();
            });
        engine::RefPtr<SeaOtterInfo> target(nearest);
        const int before = layer()->GetScore();
        const int left = layer()->GetScallopsLeft();
        host_.clear();
        ThrowAt(target->GetSprite()->getPosition());
        EXPECT_EQ(layer()->GetScallopsLeft(), left - 1);
        const HitWatch watch = WatchHits(
            [&] {
                return ScallopsInState(ScallopInfo::StateMove) == 0 &&
                       ScallopsInState(ScallopInfo::StateInitMove) == 0;
            },
            3.0f);
        ASSERT_LE(watch.catches.size(), 1u);
        if (watch.catches.empty()) {
            continue;
        }
        EXPECT_EQ(layer()->GetScore() - before, PointsForScale(watch.catches[0].scale));
        const auto effects = EffectsPlayed();
        EXPECT_NE(std::find(effects.begin(), effects.end(), "se01.ogg"), effects.end());
        EXPECT_NE(std::find(effects.begin(), effects.end(), "se12.ogg"), effects.end());
        if (watch.catches[0].otter == target.get()) {
            caught = true;
            EXPECT_EQ(layer()->GetScoreDisplay()->GetDigit(4), layer()->GetScore() % 10);
            // Caught: the otter shows the catch and is dropped after the 0.9 s animation.
            EXPECT_TRUE(
                StepUntil([&] { return !layer()->GetObjects().contains(target.get()); }, 1.5f));
        }
    }
    EXPECT_TRUE(caught);
}

// A far otter is worth far more. The way to the far otters crosses the near ones, so the player
// throws at far otters until one catches the scallop; every catch scores its catcher's points.
TEST_F(GamePlay, ThrowCatchesFarOtterForFarMorePoints) {
    MakeApp(5);
    SkipToPlay();
    auto far = [](SeaOtterInfo* otter) {
        return otter->GetSprite()->getScale() <= 0.075f && otter->GetTimer() > 3.0f;
    };
    bool caughtFar = false;
    for (int attempt = 0; attempt < 12 && !caughtFar; ++attempt) {
        std::vector<SeaOtterInfo*> targets;
        ASSERT_TRUE(StepUntil(
            [&] {
                targets = AfloatOtters(far);
                return !targets.empty() && layer()->GetCurrentScallop() != nullptr;
            },
            30.0f));
        engine::RefPtr<SeaOtterInfo> target(targets.front());
        const Vec2 aim = target->GetHomePos();  // the middle of its sway; its y never changes
        const int before = layer()->GetScore();
        ThrowAt(aim);
        const HitWatch watch = WatchHits(
            [&] {
                return ScallopsInState(ScallopInfo::StateMove) == 0 &&
                       ScallopsInState(ScallopInfo::StateInitMove) == 0;
            },
            4.0f);
        ASSERT_LE(watch.catches.size(), 1u);
        if (watch.catches.empty()) {
            continue;
        }
        EXPECT_EQ(layer()->GetScore() - before, PointsForScale(watch.catches[0].scale));
        if (watch.catches[0].otter == target.get()) {
            caughtFar = true;
            EXPECT_EQ(layer()->GetScore() - before, PointsForScale(GameObjectBase::GetScale(aim)));
            EXPECT_GE(layer()->GetScore() - before, 90);
        }
    }
    EXPECT_TRUE(caughtFar);
}

TEST_F(GamePlay, PullShorterThan24PointsCostsNothing) {
    MakeApp(3);
    SkipToPlay();
    const int left = layer()->GetScallopsLeft();
    engine::RefPtr<ScallopInfo> first(layer()->GetCurrentScallop());
    PullAndRelease(23.0f);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StatePlay);
    EXPECT_EQ(layer()->GetScallopsLeft(), left);
    EXPECT_EQ(layer()->GetCurrentScallop(), nullptr);
    EXPECT_EQ(first->GetState(), ScallopInfo::StateIdle);  // fading
    StepFor(0.2f);
    EXPECT_TRUE(first->IsWaitDelete());
    EXPECT_FALSE(layer()->GetObjects().contains(first.get()));
    // A fresh scallop 0.25 s after the cancelled one left the spot.
    EXPECT_EQ(layer()->GetCurrentScallop(), nullptr);
    StepFor(0.1f);
    EXPECT_NE(layer()->GetCurrentScallop(), nullptr);
    EXPECT_EQ(layer()->GetScallopsLeft(), left);
}

TEST_F(GamePlay, MachineGunBurstHitsOneOtterFiveTimesAndNoMore) {
    MakeApp(21);
    SkipToPlay();
    SeaOtterInfo* target = nullptr;
    auto still = [](SeaOtterInfo* otter) { return IsNear(otter) && otter->GetTimer() > 3.0f; };
    ASSERT_TRUE(StepUntil([&] { return (target = ClearTarget(still)) != nullptr; }, 30.0f));
    engine::RefPtr<SeaOtterInfo> keep(target);
    const float k = target->GetSprite()->getScale();
    director_.tap(2, 28, 448);  // machine gun
    ASSERT_EQ(layer()->GetScallopType(), ScallopTypeMachineGun);
    const Vec2 aim = target->GetSprite()->getPosition();
    ThrowAt(aim);
    EXPECT_EQ(layer()->GetItemCount(ScallopTypeMachineGun), 0);
    EXPECT_EQ(ScallopsInState(ScallopInfo::StateInitMove), 5);
    ASSERT_TRUE(StepUntil([&] { return target->GetHitCount() == 5; }, 2.0f));
    EXPECT_EQ(layer()->GetScore(), 5 * PointsForScale(k));

    // The next (normal) scallop passes through the same otter while it is still on the field.
    ASSERT_TRUE(StepUntil([&] { return layer()->GetCurrentScallop() != nullptr; }, 1.0f));
    ThrowAt(aim);
    // Passed: a flying scallop is as far up the field as the otter while the otter is there.
    bool passed = false;
    StepUntil(
        [&] {
            if (!layer()->GetObjects().contains(target)) {
                return true;
            }
            for (GameObjectBase* object : layer()->GetObjects()) {
                auto* scallop = dynamic_cast<ScallopInfo*>(object);
                passed =
                    passed ||
                    (scallop != nullptr && scallop->GetState() == ScallopInfo::StateMove &&
                     scallop->GetSprite()->getPositionY() >= target->GetSprite()->getPositionY());
            }
            return passed;
        },
        2.0f);
    EXPECT_TRUE(passed) << "the scallop never reached the otter while it was on the field";
    StepUntil([&] { return ScallopsInState(ScallopInfo::StateMove) == 0; }, 2.0f);
    EXPECT_EQ(target->GetHitCount(), 5);
    EXPECT_EQ(layer()->GetScore(), 5 * PointsForScale(k));
}

TEST_F(GamePlay, LaserThrowPutsTwentyOneScallopsInTheAir) {
    MakeApp(4);
    SkipToPlay();
    director_.tap(2, 76, 448);  // laser
    ASSERT_EQ(layer()->GetScallopType(), ScallopTypeLaser);
    const int left = layer()->GetScallopsLeft();
    ThrowAt(ToLayer(Vec2(160, 100)));  // straight up, over the otters' heads at first
    EXPECT_EQ(layer()->GetScallopsLeft(), left - 1);
    EXPECT_EQ(layer()->GetItemCount(ScallopTypeLaser), 0);
    EXPECT_EQ(ScallopsInState(ScallopInfo::StateInitMove), 21);
    int most = 0;
    StepUntil(
        [&] {
            most = std::max(most, ScallopsInState(ScallopInfo::StateMove) + layer()->GetHitCount());
            return false;
        },
        0.35f);
    EXPECT_EQ(most, 21);
    // Followers are smaller and fainter, and all glow (additive).
    for (GameObjectBase* object : layer()->GetObjects()) {
        if (auto* scallop = dynamic_cast<ScallopInfo*>(object)) {
            if (scallop->GetState() == ScallopInfo::StateMove) {
                EXPECT_EQ(scallop->GetSprite()->getBlendFunc(), engine::BlendFunc::Additive);
            }
        }
    }
    const auto effects = EffectsPlayed();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "se07.ogg"), 1);
}

// The bomb explodes into 8 fragments that keep type 0: one that catches another otter scores
// and makes no second explosion. Bombs are thrown at near otters until a fragment scores.
TEST_F(GamePlay, BombFragmentsScoreWithoutExplodingAgain) {
    MakeApp(8);
    Record().gameStatusInfo.itemBomb = 9;
    SkipToPlay();
    bool fragmentScored = false;
    int explosions = 0;
    for (int attempt = 0; attempt < 9 && !fragmentScored; ++attempt) {
        SeaOtterInfo* found = nullptr;
        ASSERT_TRUE(StepUntil(
            [&] {
                return layer()->GetCurrentScallop() != nullptr &&
                       (found = ClearTarget(IsNear)) != nullptr;
            },
            30.0f));
        engine::RefPtr<SeaOtterInfo> target(found);
        director_.tap(2, 244, 448);  // bomb
        ASSERT_EQ(layer()->GetScallopType(), ScallopTypeBomb);
        ThrowAt(target->GetSprite()->getPosition());
        ASSERT_TRUE(StepUntil([&] { return target->GetHitCount() > 0; }, 2.0f));
        ++explosions;
        // Eight fragments, stored as normal scallops.
        int fragments = 0;
        for (GameObjectBase* object : layer()->GetObjects()) {
            auto* scallop = dynamic_cast<ScallopInfo*>(object);
            if (scallop != nullptr && scallop->GetState() == ScallopInfo::StateInitMove) {
                EXPECT_EQ(scallop->GetType(), ScallopTypeNormal);
                EXPECT_EQ(scallop->GetSprite()->getTextureRect(), engine::Rect(168, 412, 56, 56));
                // Before it is first drawn it stands at the explosion, at the size it has there.
                const Vec2 blast = scallop->GetRestPos();
                EXPECT_GT(blast.distance(ToLayer(Vec2(160, 366))), 32.0f);
                EXPECT_EQ(scallop->GetSprite()->getPosition(), blast);
                EXPECT_FLOAT_EQ(scallop->GetSprite()->getScale(),
                                GameObjectBase::GetScale(blast) * 0.5f);
                ++fragments;
            }
        }
        EXPECT_EQ(fragments, 8);
        const int before = layer()->GetScore();
        const HitWatch watch = WatchHits(
            [&] {
                return ScallopsInState(ScallopInfo::StateMove) == 0 &&
                       ScallopsInState(ScallopInfo::StateInitMove) == 0;
            },
            6.0f);
        int points = 0;
        for (const HitWatch::Catch& c : watch.catches) {
            points += PointsForScale(c.scale);
        }
        EXPECT_EQ(layer()->GetScore() - before, points);
        fragmentScored = !watch.catches.empty();
        // Deselect the bomb if it is still chosen, so the next attempt selects it again.
        ASSERT_TRUE(StepUntil([&] { return layer()->GetCurrentScallop() != nullptr; }, 1.0f));
        if (layer()->GetScallopType() == ScallopTypeBomb) {
            director_.tap(2, 244, 448);
        }
    }
    EXPECT_TRUE(fragmentScored);
    const auto effects = EffectsPlayed();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "se08.ogg"), explosions);
}

TEST_F(GamePlay, ItemStaysSelectedUntilTheNextScallopIsPut) {
    MakeApp(2);
    SkipToPlay();
    director_.tap(2, 244, 448);  // bomb, the only one
    ASSERT_EQ(layer()->GetScallopType(), ScallopTypeBomb);
    EXPECT_TRUE(layer()->GetItemCursor()->isVisible());
    EXPECT_EQ(layer()->GetItemNameBanner()->getTextureRect(), GameMainLayer::ItemNameFrame(3));
    ThrowAt(ToLayer(Vec2(40, 150)));
    EXPECT_EQ(layer()->GetItemCount(ScallopTypeBomb), 0);
    EXPECT_EQ(layer()->GetItemIcon(ScallopTypeBomb)->getTextureRect().origin.y, 280.0f);
    EXPECT_EQ(layer()->GetScallopType(), ScallopTypeBomb);
    EXPECT_TRUE(layer()->GetItemCursor()->isVisible());
    host_.clear();
    ASSERT_TRUE(StepUntil([&] { return layer()->GetCurrentScallop() != nullptr; }, 1.0f));
    EXPECT_EQ(layer()->GetScallopType(), ScallopTypeNormal);
    EXPECT_FALSE(layer()->GetItemCursor()->isVisible());
    EXPECT_EQ(layer()->GetCurrentScallop()->GetType(), ScallopTypeNormal);
    const auto effects = EffectsPlayed();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "se09.ogg"), 0);
    // An icon with count 0 does nothing.
    director_.tap(2, 244, 448);
    EXPECT_EQ(layer()->GetScallopType(), ScallopTypeNormal);
    // Tapping a selected item again deselects it.
    director_.tap(2, 28, 448);
    EXPECT_EQ(layer()->GetScallopType(), ScallopTypeMachineGun);
    director_.tap(2, 28, 448);
    EXPECT_EQ(layer()->GetScallopType(), ScallopTypeNormal);
}

TEST_F(GamePlay, RoundEndsOnlyWhenNothingFliesAndNoneIsLeft) {
    MakeApp(6);
    Record().gameStatusInfo.scallopCount = 2;
    SkipToPlay();
    ASSERT_EQ(layer()->GetScallopsLeft(), 2);
    ThrowAt(ToLayer(Vec2(300, 300)));
    ASSERT_TRUE(StepUntil([&] { return layer()->GetCurrentScallop() != nullptr; }, 1.0f));
    ThrowAt(ToLayer(Vec2(20, 300)));
    EXPECT_EQ(layer()->GetScallopsLeft(), 0);
    // The last scallop still flies: play goes on.
    director_.step(kFrame);
    director_.step(kFrame);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StatePlay);
    ASSERT_GT(ScallopsInState(ScallopInfo::StateMove), 0);
    bool endedWhileFlying = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            const bool over = layer()->GetState() >= GameMainLayer::StateInitFinish;
            endedWhileFlying =
                endedWhileFlying || (over && ScallopsInState(ScallopInfo::StateMove) > 0);
            return over;
        },
        5.0f));
    EXPECT_FALSE(endedWhileFlying);
    director_.step(kFrame);
    EXPECT_TRUE(layer()->IsRoundOver());
    EXPECT_EQ(ScallopsInState(ScallopInfo::StateMove), 0);
    EXPECT_EQ(layer()->GetCurrentScallop(), nullptr);
}

TEST_F(GamePlay, OnlyThePullingTouchThrowsAndItsCancelThrowsLikeALift) {
    MakeApp(9);
    SkipToPlay();
    // A cancelled touch that is not the pulling one changes nothing; the pulling one releases.
    director_.touchBegin(7, 160, 366);
    director_.step(kFrame);
    ASSERT_EQ(layer()->GetState(), GameMainLayer::StateMoveScallop);
    director_.touchBegin(8, 100, 300);  // a second finger cannot become the pulling touch
    director_.touchMove(7, 160, 420);
    director_.touchMove(8, 100, 350);
    director_.touchCancel(8, 100, 350);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StateMoveScallop);
    const int left = layer()->GetScallopsLeft();
    director_.touchCancel(7, 160, 420);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StatePlay);
    EXPECT_EQ(layer()->GetScallopsLeft(), left - 1);  // thrown like a lifted finger
}

// Ten otters at most; object sprites drawn in depth order (lower on the screen in front).
TEST_F(GamePlay, TenOttersAtMostInDepthOrder) {
    MakeApp(14);
    SkipToPlay();
    for (int frame = 0; frame < 20 * 60; ++frame) {
        director_.step(kFrame);
        int otters = 0;
        std::vector<engine::Node*> sprites;
        for (GameObjectBase* object : layer()->GetObjects()) {
            otters += dynamic_cast<SeaOtterInfo*>(object) != nullptr;
            sprites.push_back(object->GetSprite());
            for (int i = 0; i < object->GetOptionSpriteCount(); ++i) {
                sprites.push_back(object->GetOptionSprite(i));
            }
        }
        ASSERT_LE(otters, 10);
        std::stable_sort(sprites.begin(), sprites.end(), [](engine::Node* a, engine::Node* b) {
            return a->getPositionY() > b->getPositionY();  // screen y ascending
        });
        for (size_t i = 1; i < sprites.size(); ++i) {
            if (sprites[i - 1]->getPositionY() != sprites[i]->getPositionY()) {
                ASSERT_LT(sprites[i - 1]->getZOrder(), sprites[i]->getZOrder()) << frame;
            }
        }
    }
    EXPECT_EQ(static_cast<int>(AfloatOtters([](SeaOtterInfo*) { return true; }).size()) > 0, true);
}

// Score digits: one sprite per digit, 12 points apart and centred; a height of 0 does not rise.
TEST_F(GamePlay, ScoreDigitsRiseByHeight) {
    MakeApp(15);
    SkipToPlay();
    struct Case {
        int points;
        float height;
        std::vector<int> digits;  // ones first
    };
    const Case cases[] = {{100, 0.0f, {0, 0, 1}}, {7, 0.4f, {7}}, {43, 2.0f, {3, 4}}};
    for (const Case& c : cases) {
        const Vec2 at(150, 300);
        layer()->AddScoreEffect(at, c.points, c.height, 300);
        auto atZ300 = [&] {
            std::vector<engine::Sprite*> out;
            for (engine::Node* child : layer()->getChildren()) {
                if (child->getZOrder() == 300) {
                    out.push_back(static_cast<engine::Sprite*>(child));
                }
            }
            return out;
        };
        const std::vector<engine::Sprite*> digits = atZ300();
        ASSERT_EQ(digits.size(), c.digits.size());
        const float first = at.x + (c.digits.size() - 1) * 6.0f;
        for (size_t i = 0; i < digits.size(); ++i) {
            EXPECT_EQ(digits[i]->getPositionX(), first - 12.0f * i);
            EXPECT_EQ(digits[i]->getTextureRect().origin.x, 16.0f * (c.digits[i] + 12));
        }
        StepFor(0.05f);
        EXPECT_NEAR(digits[0]->getPositionY(), at.y + 132.0f * std::min(c.height, 0.75f), 0.01f);
        StepFor(1.0f);
        EXPECT_TRUE(atZ300().empty());
    }
}
