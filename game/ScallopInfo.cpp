/*
 * Carries one scallop from its resting sprite to a finished object through a small state machine.
 * For a pull, InitSettingPos comes first, then SetPos for each finger position, and SettingPosEnd
 * turns the pull's direction into a straight path from restPos to endPos. After that tick drives
 * the flight: it runs down the delay, then moves the sprite along the path. Every ending leads to
 * StateWaitDelete, which is what IsWaitDelete reports.
 */
#include "game/ScallopInfo.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "shell/AppBase.h"

using engine::Rect;
using engine::Vec2;

namespace {

constexpr float kRadToDeg = 57.29578f;
const Rect kNormalFrame(0, 412, 56, 56);
const Rect kGuideDotFrame(216, 280, 16, 16);

Rect FrameOfType(int type) {
    if (type < ScallopTypeNormal || type > ScallopTypeBomb) {
        return kNormalFrame;  // the sniper (and anything unknown) shows the normal scallop
    }
    // The frames sit side by side, 56 wide, so type 2 starts at x 112.
    return Rect(56.0f * static_cast<float>(type), 412, 56, 56);
}

uint8_t OpacityByte(float factor) {
    // Clamped before the cast, since a float outside the byte's range has no defined conversion;
    // 0.5 becomes 127.
    return static_cast<uint8_t>(std::clamp(factor, 0.0f, 1.0f) * 255.0f);
}

}  // namespace

ScallopInfo* ScallopInfo::create(engine::SpriteBatchNode* batchNode) {
    auto* scallop = new ScallopInfo();
    return engine::autoreleased(scallop, scallop->Init(batchNode));
}

// Covers only the sprites this class adds; the base destructor then detaches the main one.
ScallopInfo::~ScallopInfo() {
    if (dragSprite) {
        dragSprite->removeFromParentAndCleanup(true);
    }
    for (engine::Sprite* dot : guideDots) {
        dot->removeFromParentAndCleanup(true);
    }
}

engine::Sprite* ScallopInfo::MakeSprite(const Rect& frame, int zOrder) {
    engine::Sprite* s = engine::Sprite::createWithBatchNode(batchNode, frame);
    if (s != nullptr && batchNode->getParent() != nullptr) {
        // Added beside the batch node, not inside it, so zOrder ranks the sprite among the
        // parent's children.
        batchNode->getParent()->addChild(s, zOrder);
    }
    return s;
}

bool ScallopInfo::Init(engine::SpriteBatchNode* batch) {
    if (batch == nullptr || batch->getParent() == nullptr) {
        return false;
    }
    batchNode = batch;
    restPos = engine::Director::getInstance()->convertToGL(Vec2(160, 366));
    progressMax = 1.5f;
    sprite = MakeSprite(kNormalFrame, 100);
    if (!sprite) {
        return false;
    }
    sprite->setPosition(restPos);
    // The throwing spot is at screen y 366, where GetScale gives 2.25, so the scallop rests at
    // scale 1.125.
    sprite->setScale(GetScale(restPos) * 0.5f);
    sprite->setOpacity(0);
    sprite->runAction(engine::FadeTo::create(0.15f, 255));
    return true;
}

void ScallopInfo::SetType(int newType, bool store) {
    const Rect frame = FrameOfType(newType);
    if (sprite) {
        sprite->setTextureRect(frame);
    }
    if (dragSprite) {
        dragSprite->setTextureRect(frame);
    }
    if (store) {
        type = newType;
    }
}

void ScallopInfo::InitSettingPos() {
    // The zero vector means that no finger position is known yet; SetPos tests for it to recognise
    // the first call.
    lastDragPos = Vec2();
    for (int i = 0; i < kGuideDotCount; ++i) {
        if (engine::Sprite* dot = MakeSprite(kGuideDotFrame, 1000)) {
            dot->setPosition(restPos);
            guideDots.pushBack(dot);
        }
    }
    if (dragSprite) {
        dragSprite->removeFromParentAndCleanup(true);
    }
    dragSprite = MakeSprite(kNormalFrame, 1000);
    if (dragSprite) {
        dragSprite->setPosition(restPos);
        dragSprite->setScale(GetScale(restPos) * 0.5f);
    }
    sprite->setVisible(false);
    // The dragged copy was just made with the normal frame, so the stored type is applied again to
    // show the right one.
    SetType(type, true);
    state = StateInitPosSetting;
}

void ScallopInfo::SetPos(const Vec2& p) {
    if (lastDragPos == Vec2()) {
        dragStart = p;
        lastDragPos = p;
        return;
    }
    const Vec2 delta = p - lastDragPos;
    // Short moves add up until they reach 2 points, so a slow drag is heard too.
    dragDistance += delta.length();
    if (dragDistance >= 2.0f) {
        PlayMoveSound();
        dragDistance = 0.0f;
    }
    lastDragPos = p;
    // With x passed first, the angle is measured from straight up. A pull straight down gives 180,
    // plus 180 makes 360: the scallop stands upright, facing away from the pull.
    const float rotation = std::atan2(p.x - dragStart.x, p.y - dragStart.y) * kRadToDeg + 180.0f;
    sprite->setRotation(rotation);
    if (dragSprite) {
        // Moved by the finger's step instead of set to p, so the copy keeps its offset from the
        // finger.
        dragSprite->setPosition(dragSprite->getPosition() + delta);
        dragSprite->setRotation(rotation);
        const Vec2 v = dragSprite->getPosition() - restPos;
        const float n = static_cast<float>(guideDots.size());
        for (size_t i = 0; i < guideDots.size(); ++i) {
            // Six dots stand at 0, 1/6 and so on to 5/6 of the way from the resting spot to the
            // dragged copy.
            guideDots[i]->setPosition(restPos + v * (static_cast<float>(i) / n));
        }
    }
}

void ScallopInfo::PlayMoveSound() {
    if (moveSoundTimer > 0.0f) {
        return;
    }
    if (app != nullptr) {
        app->PlayEffectAsync("se17", false);
    }
    // Counted down in tick, so the next sound has to wait for frames to pass.
    moveSoundTimer = 0.05f;
}

void ScallopInfo::SettingPosEnd(const Vec2& target, float newSpeed, bool playSound, float newDelay,
                                float newScaleFactor, float newOpacityFactor, const Vec2* start) {
    speed = newSpeed;
    delay = newDelay;
    scaleFactor = newScaleFactor;
    opacityFactor = newOpacityFactor;
    if (dragSprite) {
        dragSprite->removeFromParentAndCleanup(true);
        dragSprite = nullptr;
    }
    float reach = 1.5f;
    if (start != nullptr) {
        restPos = *start;
        reach = 5.0f;
        // Launched from elsewhere (a bomb's fragments): drawn there from its first frame, not at
        // the throwing spot where it was made.
        sprite->setPosition(restPos);
        sprite->setScale(GetScale(restPos) * scaleFactor * 0.5f);
    }
    // Only the pull's direction matters, not its length. A target straight below dragStart gives
    // direction (0, -1), so endPos lies 1.5 * 248 = 372 points above restPos.
    const float a = std::atan2(target.x - dragStart.x, target.y - dragStart.y);
    const Vec2 direction(std::sin(a), std::cos(a));
    endPos = restPos - direction * (reach * kUnitLength);
    unitPos = restPos - direction * kUnitLength;
    sprite->setRotation(a * kRadToDeg + 180.0f);
    progress = 0.0f;
    state = StateInitMove;
    if (playSound && app != nullptr) {
        const char* sound = type == ScallopTypeMachineGun ? "se06"
                            : type == ScallopTypeLaser    ? "se07"
                                                          : "se01";
        app->PlayEffectAsync(sound, false);
    }
    sprite->setOpacity(OpacityByte(opacityFactor));
    // InitSettingPos hid this sprite while the dragged copy stood in for it.
    sprite->setVisible(true);
    if (type == ScallopTypeLaser) {
        sprite->setBlendFunc(engine::BlendFunc::Additive);
    }
    for (engine::Sprite* dot : guideDots) {
        dot->removeFromParentAndCleanup(true);
    }
    guideDots.clear();
}

void ScallopInfo::tick(float dt) {
    if (moveSoundTimer > 0.0f) {
        moveSoundTimer -= dt;
    }
    switch (state) {
        case StateIdle:
        case StateInitPosSetting:
        case StateWaitDelete:
            break;
        case StateInitMove:
            tickStateInitMove(dt);
            break;
        case StateMove:
            tickStateMove(dt);
            break;
    }
}

void ScallopInfo::tickStateInitMove(float dt) {
    delay -= dt;
    // Even a zero delay uses up one tick here; the flight's first step comes on the next.
    if (delay <= 0.0f) {
        state = StateMove;
    }
}

void ScallopInfo::tickStateMove(float dt) {
    // Far scallops cross the screen more slowly, in step with their size; the floor of 0.1 keeps
    // them from stalling near the top.
    const float s = std::max(GetScale(sprite->getPosition()), 0.1f);
    progress = std::min(progress + dt * speed * s, progressMax);
    const float f = progress / progressMax;
    // The larger component of the direction scales the progress. Straight up, q equals f and can
    // reach 1; at 45 degrees it stops near 0.71, so such a flight ends by leaving the field.
    const float q =
        std::max(std::fabs(unitPos.x - restPos.x) * f, std::fabs(unitPos.y - restPos.y) * f) /
        kUnitLength;
    const Vec2 position = restPos + (endPos - restPos) * q;
    sprite->setPosition(position);
    sprite->setScale(GetScale(position) * scaleFactor * 0.5f);
    sprite->setOpacity(OpacityByte(opacityFactor));

    const Vec2 screen = engine::Director::getInstance()->convertToUI(position);
    const bool onField =
        screen.x >= 0.0f && screen.x <= 320.0f && screen.y >= 96.0f && screen.y <= 480.0f;
    if (!onField || q >= 1.0f) {
        sprite->setPosition(restPos);
        sprite->setScale(GetScale(restPos) * 0.5f);
        sprite->setVisible(false);
        state = StateWaitDelete;
    }
}

void ScallopInfo::Destroy() {
    sprite->setVisible(false);
    state = StateWaitDelete;
}

void ScallopInfo::DestroyFadeOut() {
    for (engine::Sprite* dot : guideDots) {
        // The list is cleared right below, so each dot has to detach itself when its fade ends.
        dot->runAction(engine::Sequence::create(
            {engine::FadeTo::create(0.1f, 0), engine::RemoveSelf::create()}));
    }
    guideDots.clear();
    sprite->setVisible(false);
    if (dragSprite) {
        dragSprite->runAction(
            engine::Sequence::create({engine::FadeTo::create(0.15f, 0),
                                      engine::CallFunc::create([this] { FadeoutEnd(); })}));
        // Idle keeps tick away and holds back IsWaitDelete until the fade's callback, which uses
        // this object, has run.
        state = StateIdle;
    } else {
        state = StateWaitDelete;  // nothing to fade: finish at once instead of waiting for ever
    }
}

void ScallopInfo::FadeoutEnd() {
    state = StateWaitDelete;
}
