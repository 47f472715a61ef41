// Sniper mode (states 16-24): a scope view of one far otter that sways in a figure-of-eight; a
// shot near the centre line takes the otter for 100 points. Otters and scallops stand still.
#include <cmath>
#include <cstdlib>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "game/GameMainLayer.h"
#include "game/GameRandom.h"
#include "game/GameShared.h"
#include "shell/AppBase.h"

using engine::Rect;
using engine::Vec2;

namespace {

// Scaled frame time is cut into steps of this many seconds; each whole step moves the sway phase
// on by 0.02 radians.
constexpr float kSwayStep = 1.0f / 60.0f;
// Largest distance in points between the scope and x 160 that still counts as a hit. The sway
// swings 64 points each way, so this is met while the cosine of sniperPhase lies between -0.25 and
// 0.25.
constexpr float kHitTolerance = 16.0f;

using game::ToLayer;

}  // namespace

// Walks the objects in list order and returns the first otter flagged as the sniper target, or
// nullptr if there is none. The cast skips objects of other kinds.
SeaOtterInfo* GameMainLayer::GetSniperTarget() const {
    for (GameObjectBase* object : objects) {
        auto* otter = dynamic_cast<SeaOtterInfo*>(object);
        if (otter != nullptr && otter->IsSniperTarget()) {
            return otter;
        }
    }
    return nullptr;
}

void GameMainLayer::tickStateInitSniper(float dt) {
    // A strip one point high is stretched to a 320 by 320 block. It is kept out of scopeSprites,
    // so it stays put while the scope sways and recoils.
    if (engine::Sprite* mask = AddSprite(scopeBatch.get(), Rect(368, 369, 320, 1), Vec2(160, -16),
                                         scopeBatch.get(), 0)) {
        mask->setScaleY(320.0f);
        overlaySprites.pushBack(mask);
    }
    if (engine::Sprite* scope = AddSprite(scopeBatch.get(), Rect(368, 368, 320, 320),
                                          Vec2(160, 144), scopeBatch.get(), 0)) {
        overlaySprites.pushBack(scope);
        // Order matters in scopeSprites: the scope goes in first and the otter picture second,
        // because the later states look them up by index 0 and 1.
        scopeSprites.pushBack(scope);
    }
    sniperTarget = GetSniperTarget();
    // With no target on the field the scope opens empty, and the missing picture is what later
    // turns a shot into a miss.
    if (sniperTarget) {
        if (engine::Sprite* picture =
                AddSprite(objectBatch.get(), Rect(800, 80, 128, 128), Vec2(160, 192), this, 500)) {
            overlaySprites.pushBack(picture);
            scopeSprites.pushBack(picture);
        }
    }
    if (engine::Sprite* frame = AddSprite(scopeFrameBatch.get(), Rect(704, 48, 320, 480),
                                          Vec2(160, 240), scopeFrameBatch.get(), 1)) {
        overlaySprites.pushBack(frame);
    }
    // The scope frame has no words; its caption is in the player's language.
    if (engine::Sprite* caption = AddHudText(kSniperCaptionFrame, Vec2(160, 296), kHudZ - 1)) {
        overlaySprites.pushBack(caption);
    }
    sniperFireButton = AddHudText(kSniperFireFrame, Vec2(160, 352), kHudZ);
    if (sniperFireButton) {
        // Opacity doubles as the button's state: TouchBeganSniper fires only at exactly 255, and
        // treats a dimmed button as the way out.
        sniperFireButton->setOpacity(sniperTarget ? 255 : 76);
        overlaySprites.pushBack(sniperFireButton.get());
    }
    app->SetBackgroundMusicVolume(bgmVolume * 0.05f);
    // The id is kept because the sound has to be stopped by hand, either when the shot is fired or
    // when the mode ends.
    sniperSoundId = app->PlayEffect("se13", true);

    sniperPhase = static_cast<float>(game::RandomInt(1000));
    sniperSpeedPhase = 1.0f;
    sniperClockRemainder = 0.0f;
    state = StateSniper;
    // A tick of zero length puts the scope at its random starting point at once. As the remainder
    // is also zero, no step is taken and the phase does not move.
    tickStateSniper(0.0f);
}

void GameMainLayer::tickStateSniper(float dt) {
    // The vertical part runs at twice the horizontal frequency, which draws the figure-of-eight:
    // 64 points to each side and 24 up and down.
    const Vec2 sway(std::cos(sniperPhase) * 64.0f, std::sin(2.0f * sniperPhase) * 24.0f);
    for (size_t i = 0; i < scopeSprites.size() && i < 2; ++i) {
        // Index 0 rests at y 144 and index 1 at 192, the heights they were created at. Both get
        // the same sway, so the otter stays fixed within the scope.
        scopeSprites[i]->setPosition(ToLayer(Vec2(160, 144.0f + 48.0f * static_cast<float>(i))) +
                                     sway);
    }
    // The speed factor swings between 0.7 and 2.1. At the starting speed phase of 1.0 it is about
    // 2.04, so a frame of 1/60 s yields two steps and leaves a small remainder.
    const float s = std::max(std::sin(2.0f * sniperSpeedPhase) * 0.7f + 1.4f, 0.0f);
    const float t = dt * s + sniperClockRemainder;
    const int n = static_cast<int>(t / kSwayStep);
    sniperPhase += static_cast<float>(n) * 0.02f;
    // The speed phase moves on in only about half of the ticks, so the changes of pace do not keep
    // a fixed rhythm against the sway.
    if (game::RandomInt(100) <= 49) {
        sniperSpeedPhase += static_cast<float>(n) * 0.02f;
    }
    // The time short of a whole step is carried into the next tick; dropping it would slow the
    // sway, and frames shorter than a step might never move it.
    sniperClockRemainder = t - static_cast<float>(n) * kSwayStep;
}

void GameMainLayer::TouchBeganSniper(engine::Touch* touch) {
    const Vec2 point = touch->getLocation();
    // The item icons get the touch first, whether or not it also lands on the fire button.
    TouchItemIcons(point);
    if (!sniperFireButton || !app->IsHit(sniperFireButton.get(), point)) {
        return;
    }
    if (sniperFireButton->getOpacity() == 255) {
        if (sniperTarget) {
            // The otter leaves the field as soon as the shot is fired. Hit or miss is settled
            // later from the scope's position and decides the score and the animation.
            sniperTarget->Destroy();
        }
        sniperTargetTimer = static_cast<float>(game::RandomInt(4) + 2);
        scallopsLeft -= 1;
        if (scallopsLeft <= 0 && currentScallop) {
            // The shot spent the last scallop: the one waiting at the spot goes with it.
            currentScallop->Destroy();
            currentScallop = nullptr;
        }
        UpdateItemCount();
        sniperFireButton->setOpacity(127);
        // Zero means no sound is playing. Clearing the id here keeps tickStateInitEndSniper from
        // stopping it a second time.
        if (sniperSoundId != 0) {
            app->StopEffect(sniperSoundId);
            sniperSoundId = 0;
        }
        app->PlayEffectAsync("se11", false);
        timer = 0.0f;
        state = StateInitSniperFire;
    } else {
        ChangeScallopType(ScallopTypeSniper, true);  // nothing to aim at: leave
    }
}

void GameMainLayer::tickStateInitSniperFire(float dt) {
    // The sniper item is spent here, one state after the touch handler took the scallop.
    gameStatus[kStatusItemBase + ScallopTypeSniper] -= 1;
    UpdateItemCount();
    if (engine::Sprite* flash =
            AddSprite(objectBatch.get(), Rect(196, 76, 1, 1), Vec2(160, 184), this, 500)) {
        flash->setScale(208.0f);
        flash->runAction(engine::Sequence::create(
            {engine::FadeTo::create(0.25f, 0), engine::RemoveSelf::create()}));
    }
    // The recoil takes 0.5 s and moves only vertically, so the horizontal aim from the moment of
    // firing is still there to be judged. Only the first sprite carries the callback, which makes
    // SniperFireEnd run once, 0.6 s after the shot.
    for (size_t i = 0; i < scopeSprites.size(); ++i) {
        std::vector<engine::FiniteTimeAction*> recoil = {
            engine::EaseOut::create(engine::MoveBy::create(0.15f, Vec2(0, -80)), 2.0f),
            engine::MoveBy::create(0.35f, Vec2(0, 80))};
        if (i == 0) {
            recoil.push_back(engine::DelayTime::create(0.1f));
            recoil.push_back(engine::CallFunc::create([this] { SniperFireEnd(); }));
        }
        scopeSprites[i]->runAction(engine::Sequence::create(recoil));
    }
    state = StateSniperFire;
    // With no sprite to carry the callback the shot is settled at once. This has to follow the
    // state change above, since SniperFireEnd sets the next state itself.
    if (scopeSprites.empty()) {
        SniperFireEnd();
    }
}

void GameMainLayer::SniperFireEnd() {
    timer = 0.0f;
    engine::Sprite* scope = GetScopeSprite(0);
    // Only the horizontal offset counts: a scope at x 172 is 12 points off and hits, one at 180 is
    // 20 off and misses.
    const bool centred =
        scope != nullptr && std::fabs(scope->getPositionX() - 160.0f) <= kHitTolerance;
    // A hit also requires the otter picture, which is why tickStateInitSniperFireHit can use index
    // 1 without checking it.
    state =
        centred && GetScopeSprite(1) != nullptr ? StateInitSniperFireHit : StateInitSniperFireMiss;
}

void GameMainLayer::tickStateInitSniperFireHit(float dt) {
    engine::Sprite* picture = GetScopeSprite(1);
    const Vec2 p = picture->getPosition();
    score += 100;
    hitCount += 1;
    scoreDisplay->SetValue(score);
    app->PlayEffectAsync("se12", false);
    AddScoreEffect(p, 100, 0.6f, 550);

    if (engine::Sprite* flash =
            engine::Sprite::createWithBatchNode(objectBatch.get(), Rect(801, 209, 190, 190))) {
        flash->setPosition(p);
        flash->setBlendFunc(engine::BlendFunc::Additive);
        addChild(flash, 500);
        flash->runAction(engine::Sequence::create(
            {engine::EaseOut::create(
                 engine::Spawn::create({engine::FadeTo::create(0.2f, 0),
                                        engine::ScaleTo::create(0.2f, flash->getScale() * 1.2f)}),
                 2.0f),
             engine::RemoveSelf::create()}));
    }
    if (engine::Sprite* caught =
            engine::Sprite::createWithBatchNode(objectBatch.get(), Rect(0, 412, 52, 52))) {
        caught->setPosition(p);
        caught->setBlendFunc(engine::BlendFunc::Additive);
        addChild(caught, 500);
        caught->runAction(engine::Sequence::create({engine::FadeTo::create(0.45f, 0),
                                                    engine::DelayTime::create(0.45f),
                                                    engine::DelayTime::create(0.5f)}));
        overlaySprites.pushBack(caught);  // removed with the scope
    }
    picture->setBlendFunc(engine::BlendFunc::Additive);
    // The fade and the two waits add up to 1.4 s, which leaves the score effect time on screen
    // before the callback leaves sniper mode.
    picture->runAction(
        engine::Sequence::create({engine::FadeTo::create(0.45f, 0),
                                  engine::DelayTime::create(0.45f), engine::DelayTime::create(0.5f),
                                  engine::CallFunc::create([this] { SniperFireHitEnd(); })}));
    state = StateSniperFireHit;
}

void GameMainLayer::SniperFireHitEnd() {
    ChangeScallopType(ScallopTypeSniper, true);
}

void GameMainLayer::tickStateInitSniperFireMiss(float dt) {
    // Zero keeps tickStateSniperFireMiss idle until the dive animation ends and
    // SniperFireMissAnimeEnd sets the timer to 1. It must be cleared before the branch below,
    // which may set it directly.
    timer = 0.0f;
    state = StateSniperFireMiss;
    if (engine::Sprite* picture = GetScopeSprite(1)) {
        const std::vector<Rect> frames = {Rect(416, 208, 128, 128), Rect(544, 208, 128, 128),
                                          Rect(672, 208, 128, 128)};
        picture->runAction(engine::Sequence::create(
            {engine::Animate::create(frames, 0.1f), engine::FadeTo::create(0.2f, 0),
             engine::CallFunc::create([this] { SniperFireMissAnimeEnd(); })}));
    } else {
        SniperFireMissAnimeEnd();  // an empty scope has nothing to show diving
    }
}

void GameMainLayer::SniperFireMissAnimeEnd() {
    timer = 1.0f;
}

// Waits one second after the dive, then leaves the mode. With 0.3 s of frames and a 0.2 s fade, a
// miss lasts about 1.5 s in all.
void GameMainLayer::tickStateSniperFireMiss(float dt) {
    if (timer <= 0.0f) {
        return;
    }
    timer -= dt;
    if (timer <= 0.0f) {
        ChangeScallopType(ScallopTypeSniper, true);
    }
}

void GameMainLayer::tickStateInitEndSniper(float dt) {
    // overlaySprites holds everything the mode put on screen, including the scope and picture, so
    // scopeSprites needs only to be emptied.
    for (engine::Node* node : overlaySprites) {
        node->removeFromParentAndCleanup(true);
    }
    overlaySprites.clear();
    scopeSprites.clear();
    sniperFireButton = nullptr;
    sniperTarget = nullptr;
    app->SetBackgroundMusicVolume(bgmVolume);
    // The sound is still running here if the player left without firing.
    if (sniperSoundId != 0) {
        app->StopEffect(sniperSoundId);
        sniperSoundId = 0;
    }
    state = StatePlay;
}
