// Play scene: set-up, the state dispatch and touch routing. The handlers live beside it by group
// of states: GameMainLayerPlay.cpp (12-15), GameMainLayerSniper.cpp (16-24),
// GameMainLayerSupport.cpp (2-11).
#include "game/GameMainLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/graphics/TextureCache.h"
#include "game/GameShared.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"

using engine::Rect;
using engine::Size;
using engine::Vec2;

using game::ToLayer;

engine::Scene* GameMainLayer::scene() {
    return engine::Scene::createWithLayer<GameMainLayer>();
}

GameMainLayer* GameMainLayer::create() {
    auto* layer = new GameMainLayer();
    return engine::autoreleased(layer, layer->init());
}

GameMainLayer::GameMainLayer() = default;

GameMainLayer::~GameMainLayer() {
    // The current generator may belong to another round by now, so it is cleared only when it is
    // this layer's own. Left set, it would point into a destroyed object.
    if (RoundRandom::Current() == &random) {
        RoundRandom::SetCurrent(nullptr);
    }
    CancelSupportRequest();
    // app is still null when init failed before fetching it, and the destructor runs for such a
    // layer too.
    if (sniperSoundId != 0 && app != nullptr) {
        app->StopEffect(sniperSoundId);
    }
    supportEntries.clear();
    objects.clear();  // the objects take their sprites off this layer while it still exists
}

// Returns null without adding anything when the batch cannot be made; init checks all its batches
// together afterwards.
engine::SpriteBatchNode* GameMainLayer::AddBatch(const char* file, size_t capacity, int zOrder) {
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create(file, capacity);
    if (batch != nullptr) {
        addChild(batch, zOrder);
    }
    return batch;
}

// The parent is passed apart from the batch and must not be null. The point is given in screen
// points and converted by ToLayer, so callers must not convert it first.
engine::Sprite* GameMainLayer::AddSprite(engine::SpriteBatchNode* batch, const Rect& frame,
                                         const Vec2& screenPoint, engine::Node* parent,
                                         int zOrder) {
    engine::Sprite* s = engine::Sprite::createWithBatchNode(batch, frame);
    if (s != nullptr) {
        s->setPosition(ToLayer(screenPoint));
        parent->addChild(s, zOrder);
    }
    return s;
}

// The sprite has its own picture file and hangs on the layer, not in hudBatch. Its z order
// therefore ranks it against whole batches, not against the icons inside one. Needs app to be set.
engine::Sprite* GameMainLayer::AddHudText(const Rect& frame, const Vec2& screenPoint, int zOrder) {
    engine::Sprite* s = engine::Sprite::create(app->LocalizedPicture(kHudTextFile), frame);
    if (s != nullptr) {
        s->setPosition(ToLayer(screenPoint));
        addChild(s, zOrder);
    }
    return s;
}

engine::Label* GameMainLayer::MakeLabel(const std::string& text, float fontSize, const Size& box,
                                        const Vec2& screenPoint) {
    engine::Label* label =
        engine::Label::create(text, "Arial", fontSize, box, engine::TextAlignment::Left,
                              engine::VerticalTextAlignment::Center);
    if (label == nullptr) {
        return nullptr;
    }
    label->setColor(engine::Color3B::White);
    // The anchor is the middle of the left edge, so screenPoint says where the text begins and the
    // height at which it is centred.
    label->setAnchorPoint(Vec2(0.0f, 0.5f));
    label->setPosition(ToLayer(screenPoint));
    addChild(label, 10);
    return label;
}

// Gives an empty string when there is no app.
std::string GameMainLayer::LocalizedText(const std::string& key) const {
    std::string text;
    if (app != nullptr) {
        app->GetString(key.c_str(), text);
    }
    return text;
}

// Any false return leaves state at StateNone with no update scheduled, so a half-built layer does
// not run a frame.
bool GameMainLayer::init() {
    if (!LayerBase::initWithColor(engine::Color4B(0, 0, 0, 255))) {
        return false;
    }
    setTouchEnabled(true);

    app = game::SharedApp();
    if (app == nullptr || app->GetSetting() == nullptr) {
        return false;
    }
    settings = app->GetSetting();
    bgmVolume = app->GetBackgroundMusicVolume();
    // Comes before the rest of the set-up, so that whatever draws from the round's generator finds
    // it seeded.
    StartReplay();
    const GameStatusInfo& status = settings->gameStatusInfo;
    scallopsLeft = status.scallopCount;
    // The order must match GameStatusIndex: level 0, experience 1, scallops 2, then the items.
    // Item 4, the sniper, is thus at kStatusItemBase + 4 = 6, where GetItemCount looks for it.
    gameStatus = {status.level,     status.exp,      status.scallopCount, status.itemMachineGun,
                  status.itemLaser, status.itemBomb, status.itemSniper};

    // A batch is one child with one z order, and all its sprites are drawn at that level. That is
    // why the same picture is loaded into several batches: the scope (500) must cover the field
    // (10), and the HUD (511) must cover the scope and its frame (510).
    backgroundBatch = AddBatch("sea_otter2.png", 5, 0);
    objectBatch = AddBatch("sea_otter.png", 60, 10);
    scopeBatch = AddBatch("sea_otter2.png", 5, 500);
    scopeFrameBatch = AddBatch("sea_otter2.png", 5, 510);
    hudBatch = AddBatch("sea_otter.png", 30, 511);
    digitBatch = AddBatch("sea_otter_dot.png", 20, 512);
    resultBatch = AddBatch("sea_otter.png", 30, 520);
    if (!backgroundBatch || !objectBatch || !scopeBatch || !scopeFrameBatch || !hudBatch ||
        !digitBatch || !resultBatch) {
        return false;
    }
    AddUpdateNeedTexture(digitBatch->getTexture());
    MatchReplayLook();

    const Size win = engine::Director::getInstance()->getWinSize();
    AddSprite(backgroundBatch.get(), Rect(704, 544, 320, 480), Vec2(win.width / 2, win.height / 2),
              backgroundBatch.get(), 0);
    // Two strips 480 wide, centred at 240 and 720, cover 0 to 960. Each moves 480 to the left in 8
    // seconds and then jumps back to its start. At the jump the second strip stands exactly where
    // the first one began, so the loop shows no seam. Changing the width means changing the starts
    // and the distance too.
    const Vec2 waveStarts[2] = {Vec2(240, 320), Vec2(720, 320)};
    for (int i = 0; i < 2; ++i) {
        waveSprites[i] = AddSprite(backgroundBatch.get(), Rect(208, 704, 480, 320), waveStarts[i],
                                   backgroundBatch.get(), 1);
        if (waveSprites[i]) {
            waveSprites[i]->runAction(engine::RepeatForever::create(
                engine::Sequence::create({engine::MoveBy::create(8.0f, Vec2(-480, 0)),
                                          engine::Place::create(waveSprites[i]->getPosition())})));
        }
    }

    // HUD (screen points).
    engine::SpriteBatchNode* hud = hudBatch.get();
    scoreDisplay.reset(ValueSprite::create(0, hud, Vec2(win.width / 2 - 52, 20), 1000, 5, 26, 99999,
                                           Rect(0, 328, 28, 32), 1.0f, false));
    // The places mirror each other about the middle of a 320 wide screen (28 and 292, 76 and 244),
    // leaving the centre to the scallops-left display. Index i belongs to item type i + 1, and its
    // picture starts at 48 * i, so the fourth is at 144.
    const float iconX[4] = {28, 76, 244, 292};
    for (int i = 0; i < 4; ++i) {
        itemIcons[i] = AddSprite(hud, Rect(48.0f * i, 232, 48, 48), Vec2(iconX[i], 448), hud, 200);
        itemCountDisplays[i].reset(ValueSprite::create(0, hud, Vec2(iconX[i] + 12, 460), 200, 1, 26,
                                                       9, Rect(0, 392, 20, 20), 1.0f, false));
    }
    itemCursor = AddSprite(hud, Rect(224, 392, 48, 44), Vec2(28, 422), hud, 200);
    itemNameBanner = AddHudText(ItemNameFrame(ScallopTypeMachineGun), Vec2(160, 48), kHudZ);
    // Both are used without a check just below, so a missing one has to end the set-up here.
    if (!itemCursor || !itemNameBanner) {
        return false;
    }
    itemCursor->setVisible(false);
    itemNameBanner->setVisible(false);
    AddSprite(hud, Rect(192, 232, 56, 48), Vec2(160, 453), hud, 200);
    scallopsLeftDisplay.reset(ValueSprite::create(0, hud, Vec2(147, 453), 200, 2, 25, 99,
                                                  Rect(0, 360, 28, 32), 1.0f, false));
    if (!scoreDisplay || !scallopsLeftDisplay) {
        return false;
    }

    // The displays were made with 0, so the real counts are put in only now that displays and
    // icons exist. Updates are scheduled last, after the first state has been set.
    UpdateItemCount();
    state = StateWaitFadeIn;
    scheduleUpdate();
    return true;
}

// An index outside the current sprites gives null, so callers may ask while no scope is built.
engine::Sprite* GameMainLayer::GetScopeSprite(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= scopeSprites.size()) {
        return nullptr;
    }
    return scopeSprites[static_cast<size_t>(i)];
}

// ---- frame step -----------------------------------------------------------------------------

void GameMainLayer::update(float dt) {
    // After the round's end the scene still animates, but frames are no longer counted, recorded
    // or digested, so the frame count stays as the round left it.
    if (replayFinished) {
        LayerBase::tick(dt);
        tickState(dt);
        return;
    }
    if (frameStart) {
        // Runs before the state's step, so input played back for this frame acts within the same
        // frame.
        frameStart();
    }
    lastUpdateStep = engine::Director::getInstance()->getTotalFrames();
    if (recording) {
        // Noted before the step, so the time of a frame in which the round ends is already in the
        // recording.
        recording->dts.push_back(dt);
    }
    LayerBase::tick(dt);
    tickState(dt);
    ++frame;
    // replayFinished is tested again because the step above may just have ended the round. The
    // digest is filed under the frame's index from 0, one less than the count: with an interval of
    // 60, the 60th update would be stored as frame 59.
    if (!replayFinished && frame % Replay::kDigestInterval == 0) {
        frameDigests.push_back({frame - 1, Digest()});
        if (recording) {
            recording->digests.push_back(frameDigests.back());
        }
    }
    NotifyFrame(frame);
}

void GameMainLayer::tickState(float dt) {
    // The state is read once per call, so a handler that changes it hands over on the next frame,
    // not in this one. A new state needs a case here, even if it only waits.
    switch (static_cast<State>(state)) {
        case StateWaitFadeIn:
            tickStateWaitFadeIn(dt);
            break;
        case StateInitSetSupport:
            tickStateInitSetSupport(dt);
            break;
        case StateInitWaitSupportInfo:
            tickStateInitWaitSupportInfo(dt);
            break;
        case StateWaitSupportInfo:
            tickStateWaitSupportInfo(dt);
            break;
        case StateInitSupport:
            tickStateInitSupport(dt);
            break;
        case StateWaitEndSupportInfo:
            tickStateWaitEndSupportInfo(dt);
            break;
        case StateInitCountupSupport:
            tickStateInitCountupSupport(dt);
            break;
        case StateCountupSupport:
            tickStateCountupSupport(dt);
            break;
        case StateInitCloseSupport:
            tickStateInitCloseSupport(dt);
            break;
        case StateInitReady:
            tickStateInitReady(dt);
            break;
        case StatePlay:
            tickGameObject(dt);
            tickPutScallopInfo(dt);
            break;
        case StateMoveScallop:
            // The field goes on moving while a scallop is dragged; only tickPutScallopInfo is left
            // to StatePlay.
            tickStateMoveScallop(dt);
            tickGameObject(dt);
            break;
        case StateInitSniper:
            tickStateInitSniper(dt);
            break;
        case StateSniper:
            tickStateSniper(dt);
            break;
        case StateInitSniperFire:
            tickStateInitSniperFire(dt);
            break;
        case StateInitSniperFireHit:
            tickStateInitSniperFireHit(dt);
            break;
        case StateInitSniperFireMiss:
            // The sniper step follows in the same frame, whatever state the miss handler has moved
            // to.
            tickStateInitSniperFireMiss(dt);
            tickStateSniper(dt);
            break;
        case StateSniperFireMiss:
            tickStateSniperFireMiss(dt);
            break;
        case StateInitEndSniper:
            tickStateInitEndSniper(dt);
            break;
        case StateInitFinish:
            tickStateInitFinish(dt);
            break;
        case StateInitExp:
            tickStateInitExp(dt);
            break;
        case StateExp:
            tickStateExp(dt);
            break;
        case StateInitGetCountBonus:
            tickStateInitGetCountBonus(dt);
            break;
        case StateInitFadeToTitle:
            tickStateInitFadeToTitle(dt);
            break;
        case StateNone:
        case StateSupportShown:
        case StateCloseSupport:
        case StateReady:
        case StateSniperFire:
        case StateSniperFireHit:
        case StateFinishShown:
        case StateGetCountBonus:
        case StateFadeToTitle:
            break;  // waiting for an animation's end, a touch or a reply
    }
}

void GameMainLayer::tickStateWaitFadeIn(float dt) {
    timer += dt;
    // Reaching the limit exactly is enough: two frames of 0.25 seconds move on at the second. The
    // timer is set back to 0 so that its next use does not start from this wait.
    if (timer >= 0.5f) {
        timer = 0.0f;
        state = StateInitSetSupport;
    }
}

// ---- touches --------------------------------------------------------------------------------

void GameMainLayer::onTouchesBegan(const engine::TouchSet& touches) {
    // Touches are recorded before they are handled, so the recording also holds those the current
    // state ignores.
    RecordTouches(Replay::EventKind::Began, touches);
    for (engine::Touch* touch : touches) {
        TouchBegan(touch);
    }
}

void GameMainLayer::onTouchesMoved(const engine::TouchSet& touches) {
    RecordTouches(Replay::EventKind::Moved, touches);
    for (engine::Touch* touch : touches) {
        TouchMoved(touch);
    }
}

void GameMainLayer::onTouchesEnded(const engine::TouchSet& touches) {
    RecordTouches(Replay::EventKind::Ended, touches);
    for (engine::Touch* touch : touches) {
        TouchEnded(touch);
    }
}

void GameMainLayer::onTouchesCancelled(const engine::TouchSet& touches) {
    RecordTouches(Replay::EventKind::Cancelled, touches);
    for (engine::Touch* touch : touches) {
        // A cancelled drag ends as if the finger had been lifted, so the scallop is not left
        // hanging in StateMoveScallop. Other cancelled touches are dropped.
        if (touch == dragTouch) {
            TouchEnded(touch);
        }
    }
}

void GameMainLayer::TouchBegan(engine::Touch* touch) {
    // An open message box takes the touch, and the state below it sees nothing.
    if (messageBox != nullptr) {
        messageBox->TouchesBegan(touch);
        return;
    }
    // The state is looked up anew for each touch. When two fingers land in one event and the first
    // changes the state, the second is handled by the new one, or dropped if that has no case
    // here.
    switch (state) {
        case StateSupportShown:
        case StateFinishShown:
        case StateGetCountBonus:
            PressOkButton(touch);
            break;
        case StatePlay:
            TouchBeganPlay(touch);
            break;
        case StateSniper:
            TouchBeganSniper(touch);
            break;
        case StateExp:
            TouchBeganExp(touch);
            break;
        default:
            break;
    }
}

void GameMainLayer::TouchMoved(engine::Touch* touch) {
    if (messageBox != nullptr) {
        return;
    }
    // Only the finger that began the drag moves the scallop; a second finger is told apart by
    // comparing pointers.
    if (state == StateMoveScallop && touch == dragTouch && currentScallop) {
        currentScallop->SetPos(touch->getLocation());
    }
}

void GameMainLayer::TouchEnded(engine::Touch* touch) {
    if (messageBox != nullptr) {
        messageBox->TouchesEnded(touch);
        return;
    }
    // StatePlay and StateSniper have no case here, because they act when a touch begins; lifting
    // the finger does nothing in them.
    switch (state) {
        case StateSupportShown:
            TouchEndedSupport(touch);
            break;
        case StateMoveScallop:
            TouchEndedMoveScallop(touch);
            break;
        case StateFinishShown:
            TouchEndedFinish(touch);
            break;
        case StateExp:
            TouchEndedExp(touch);
            break;
        case StateGetCountBonus:
            TouchEndedCountBonus(touch);
            break;
        default:
            break;
    }
}

void GameMainLayer::PressOkButton(engine::Touch* touch) {
    // Only a fully opaque button can be pressed, so one that is still fading takes no touch. The
    // press is only marked here; ReleaseOkButton decides whether it counts.
    if (okButton && okButton->getOpacity() == 255 &&
        app->IsHit(okButton.get(), touch->getLocation())) {
        pressedButton = 1;
        okButton->setTextureRect(Rect(104, 192, 104, 40));
    }
}

bool GameMainLayer::ReleaseOkButton(engine::Touch* touch, const Rect& upFrame) {
    // Worked out before the mark is cleared below. A touch that began elsewhere and slid onto the
    // button does not count, as pressedButton is then 0.
    const bool onButton =
        pressedButton == 1 && okButton && app->IsHit(okButton.get(), touch->getLocation());
    pressedButton = 0;
    // On a hit the pressed picture stays, and what happens to the button next is left to the
    // caller.
    if (!onButton && okButton) {
        okButton->setTextureRect(upFrame);
    }
    return onButton;
}
