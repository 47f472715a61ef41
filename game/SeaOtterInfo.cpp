/*
 * Runs one otter through a state machine driven by tick. Init places a sprite with an empty frame
 * and fixes the path; when timer runs out the otter surfaces, moves while idle, then dives or
 * fades out after a hit. A tickStateInit method starts an animation and switches to a waiting
 * state, and the call at the animation's end sets the next one. timer serves in turn as surfacing
 * delay, time afloat and pause after a machine gun hit. Hit just records the catch; its effects
 * start on the next tick.
 */
#include "game/SeaOtterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/Actions.h"
#include "game/GameRandom.h"
#include "game/ScallopInfo.h"
#include "shell/AppBase.h"

using engine::Rect;
using engine::Vec2;

namespace {

constexpr float kPhaseStep = 1.0f / 60.0f;
const Rect kEmptyFrame(800, 80, 0, 0);
const Rect kMarkerFrame(224, 436, 28, 28);
const Rect kFlashFrame(801, 209, 190, 190);
const Rect kCaughtFrame(0, 412, 52, 52);

}  // namespace

SeaOtterInfo* SeaOtterInfo::create(engine::SpriteBatchNode* batch, const Vec2& position, int kind,
                                   int size, int units) {
    auto* otter = new SeaOtterInfo();
    return engine::autoreleased(otter, otter->Init(batch, position, kind, size, units));
}

// The catch effect fades to opacity 0 but has no RemoveSelf, so it stays in the scene until it is
// taken off here.
SeaOtterInfo::~SeaOtterInfo() {
    if (caughtSprite) {
        caughtSprite->removeFromParentAndCleanup(true);
    }
}

// The frame comes from the batch's texture, but the sprite is added to the batch's parent, which
// is why Init refuses a batch without one. Null when no sprite was made.
engine::Sprite* SeaOtterInfo::MakeSprite(const Rect& frame, const Vec2& position) {
    engine::Sprite* s = engine::Sprite::createWithBatchNode(batchNode, frame);
    if (s != nullptr) {
        s->setPosition(position);
        batchNode->getParent()->addChild(s, 100);
    }
    return s;
}

bool SeaOtterInfo::Init(engine::SpriteBatchNode* batch, const Vec2& position, int kind, int size,
                        int units) {
    if (batch == nullptr || batch->getParent() == nullptr) {
        return false;
    }
    batchNode = batch;
    moveKind = kind;
    amplitude = size;
    durationUnits = units;
    homePos = position;
    timer = static_cast<float>(game::RandomInt(5)) + 0.5f;
    direction = game::RandomInt(100) < 50 ? 1 : -1;

    sprite = MakeSprite(kEmptyFrame, position);
    if (!sprite) {
        return false;
    }
    const float scale = GetScale(position);
    sprite->setScale(scale);
    // Decided once, at the starting position; a later change of scale neither adds nor removes the
    // marker. It fades in after the same delay as the otter surfaces, but IsSniperTarget is true
    // from here on.
    if (scale <= kSniperTargetScale) {
        if (engine::Sprite* marker = MakeSprite(kMarkerFrame, position + Vec2(0, 32))) {
            marker->setOpacity(0);
            marker->runAction(engine::Sequence::create(
                {engine::DelayTime::create(timer), engine::FadeTo::create(0.15f, 255)}));
            optionSprites.pushBack(marker);
        }
    }

    awayPos = homePos;
    const float a = static_cast<float>(amplitude);
    // awayPos is the far end of a leg. Bobbing takes a quarter of the amplitude: 80 puts it 20
    // units from homePos.
    switch (moveKind) {
        case 2:
            awayPos.x += a * (game::RandomInt(100) < 50 ? 1.0f : -1.0f);
            break;
        case 3:
            awayPos.y += a * (game::RandomInt(100) > 49 ? -1.0f : 1.0f);
            break;
        case 1:
            awayPos.y += a * 0.25f * (game::RandomInt(100) > 49 ? -1.0f : 1.0f);
            break;
        default:
            break;
    }
    moveFrom = &homePos;
    moveTo = &awayPos;
    // 40 units make a leg of 2 seconds at scale 1. tickMove advances it by dt times the scale, so
    // at scale 0.5 it takes 4 seconds.
    legDuration = static_cast<float>(durationUnits) * 0.05f;
    state = StateInitStart;
    return true;
}

void SeaOtterInfo::tick(float dt) {
    switch (state) {
        case StateIdle:
            tickStateIdle(dt);
            break;
        case StateInitStart:
            tickStateInitStart(dt);
            break;
        case StateInitHit:
            tickStateInitHit(dt);
            break;
        case StateInitEnd:
            tickStateInitEnd(dt);
            break;
        case StateWaitNextHit:
            tickStateWaitNextHit(dt);
            break;
        case StateStartAnime:
        case StateHitAnime:
        case StateEndAnime:
        case StateWaitDelete:
            break;  // an animation's end call moves on
    }
}

void SeaOtterInfo::tickStateInitStart(float dt) {
    timer -= dt;
    if (timer > 0.0f) {
        return;
    }
    const std::vector<Rect> frames = {Rect(416, 80, 128, 128), Rect(544, 80, 128, 128),
                                      Rect(672, 80, 128, 128), Rect(800, 80, 128, 128)};
    sprite->runAction(
        engine::Sequence::create({engine::Animate::create(frames, 0.1f),
                                  engine::CallFunc::create([this] { StartAnimeEnd(); })}));
    char name[16];
    std::snprintf(name, sizeof name, "se%02d", game::RandomInt(4) + 2);
    if (app != nullptr) {
        app->PlayEffectAsync(name, false);
    }
    state = StateStartAnime;
}

void SeaOtterInfo::StartAnimeEnd() {
    // Time afloat: a draw of 20 gives 20 * 0.25 + 2 = 7 seconds.
    timer = static_cast<float>(game::RandomInt(durationUnits)) * 0.25f + 2.0f;
    state = StateIdle;
}

void SeaOtterInfo::tickStateIdle(float dt) {
    timer -= dt;
    if (timer > 0.0f) {
        tickMove(dt);
    } else {
        state = StateInitEnd;
    }
}

// Legs run back and forth between homePos and awayPos. Kind 3 takes its height from the leg and
// sways sideways around it; kinds 1 and 2 replace the moving coordinate with a sine around
// homePos, so the leg gives them just the distance. A leg of zero length in time is skipped, as it
// would divide by zero.
void SeaOtterInfo::tickMove(float dt) {
    if (legDuration <= 0.0f) {
        return;
    }
    const Vec2 current = sprite->getPosition();
    const float s = GetScale(current);
    legProgress = std::min(dt * s + legProgress, legDuration);
    const float f = legProgress / legDuration;
    const Vec2 d = *moveTo - *moveFrom;
    Vec2 p = *moveFrom + d * f;
    switch (moveKind) {
        case 2:
            p.x = homePos.x + std::sin(phase) * std::fabs(d.x) * s;
            break;
        case 3:
            p.x = p.x + std::sin(phase) * 64.0f * static_cast<float>(direction) * s;
            break;
        case 1:
            p.y = std::min(homePos.y + std::sin(phase) * std::fabs(d.y) * s, 352.0f);
            break;
        default:
            break;
    }
    // The animation frames are 128 wide, so 64 * s is half the otter's width: at s = 0.5, x runs
    // from 32 to 288. std::clamp needs ordered bounds, so s must not exceed 2.5.
    p.x = std::clamp(p.x, 64.0f * s, 320.0f - 64.0f * s);
    p.y = std::max(p.y, 198.0f);

    const Vec2 displacement = p - current;
    sprite->setPosition(p);
    sprite->setScale(GetScale(p));
    for (engine::Node* option : optionSprites) {
        Vec2 q = option->getPosition() + displacement;
        q.x = std::clamp(q.x, 0.0f, 320.0f);
        option->setPosition(q);
    }

    const float t = dt + phaseRemainder;
    // The phase grows by 0.02 per whole 1/60 second and the rest is carried over, which keeps the
    // sway independent of the frame rate. With t = 0.04, n is 2, phase gains 0.04 and about 0.0067
    // remains.
    const int n = static_cast<int>(t / kPhaseStep);
    phase += static_cast<float>(n) * 0.02f;
    phaseRemainder = t - static_cast<float>(n) * kPhaseStep;

    if (f >= 1.0f) {
        legProgress = 0.0f;
        std::swap(moveFrom, moveTo);
    }
}

// After a machine gun hit the state is no longer checked, so more hits can land during the catch
// animation until hitCount reaches 5. Otherwise the otter can be hit in StateIdle alone.
int SeaOtterInfo::GetHitRate(const Vec2& point) {
    if (lastHitType == ScallopTypeMachineGun) {
        if (hitCount > 4) {
            return -1;
        }
    } else if (state != StateIdle) {
        return -1;
    }
    const Vec2 q = sprite->getPosition();
    const Vec2 v = point - q;
    if (v.length() >= GetScale(q) * 56.0f) {
        return -1;
    }
    // The offset is not divided by the scale: 20 units sideways give 20 / 64 * 10 = 3.125,
    // returned as 3.
    return static_cast<int>(std::fabs(v.x) / 64.0f * 10.0f);
}

void SeaOtterInfo::Hit(int scallopType) {
    hitCount += 1;
    lastHitType = scallopType;
    state = StateInitHit;
}

void SeaOtterInfo::tickStateInitHit(float dt) {
    const Vec2 position = sprite->getPosition();
    const float scale = GetScale(position);
    if (engine::Sprite* flash = MakeSprite(kFlashFrame, position)) {
        flash->setScale(scale);
        flash->setBlendFunc(engine::BlendFunc::Additive);
        flash->runAction(engine::Sequence::create(
            {engine::EaseOut::create(
                 engine::Spawn::create({engine::FadeTo::create(0.2f, 0),
                                        engine::ScaleTo::create(0.2f, scale * 1.2f)}),
                 2.0f),
             engine::RemoveSelf::create()}));
    }

    // Also cancels the end call of an earlier hit's fade, which would move the state on in the
    // middle of this one.
    sprite->stopAllActions();
    if (caughtSprite) {
        caughtSprite->removeFromParentAndCleanup(true);
    }
    caughtSprite = MakeSprite(kCaughtFrame, position);
    if (caughtSprite) {
        caughtSprite->setScale(scale);
        caughtSprite->setBlendFunc(engine::BlendFunc::Additive);
        caughtSprite->runAction(engine::Sequence::create(
            {engine::FadeTo::create(0.45f, 0), engine::DelayTime::create(0.45f)}));
    }
    sprite->setBlendFunc(engine::BlendFunc::Additive);
    sprite->runAction(engine::Sequence::create(
        {engine::FadeTo::create(0.45f, 0), engine::DelayTime::create(0.45f),
         engine::CallFunc::create([this] { HitAnimeEnd(); })}));
    FadeoutOptionSprite();
    state = StateHitAnime;
}

void SeaOtterInfo::HitAnimeEnd() {
    sprite->setVisible(false);
    if (lastHitType == ScallopTypeMachineGun) {
        // Leaves a short gap for another machine gun scallop; a new Hit replaces this state and
        // the gap starts afresh after its animation.
        timer = 0.05f;
        state = StateWaitNextHit;
    } else {
        state = StateWaitDelete;
    }
}

void SeaOtterInfo::tickStateWaitNextHit(float dt) {
    timer -= dt;
    if (timer <= 0.0f) {
        state = StateWaitDelete;
    }
}

void SeaOtterInfo::tickStateInitEnd(float dt) {
    const std::vector<Rect> frames = {Rect(416, 208, 128, 128), Rect(544, 208, 128, 128),
                                      Rect(672, 208, 128, 128)};
    sprite->runAction(engine::Sequence::create(
        {engine::Animate::create(frames, 0.1f), engine::FadeTo::create(0.2f, 0),
         engine::CallFunc::create([this] { EndAnimeEnd(); })}));
    FadeoutOptionSprite();
    state = StateEndAnime;
}

void SeaOtterInfo::EndAnimeEnd() {
    sprite->setVisible(false);
    state = StateWaitDelete;
}

// Stopping the actions cancels a fade-in still waiting. The sprites remove themselves after
// fading, while the cleared list makes IsSniperTarget false at once.
void SeaOtterInfo::FadeoutOptionSprite() {
    for (engine::Node* option : optionSprites) {
        option->stopAllActions();
        option->runAction(engine::Sequence::create(
            {engine::FadeTo::create(0.1f, 0), engine::RemoveSelf::create()}));
    }
    optionSprites.clear();
}
