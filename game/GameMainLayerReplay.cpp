// Replays: the round records what it reads and what reaches it, or plays a recording back.
#include <utility>

#include "engine/core/Director.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"
#include "game/GameMainLayer.h"
#include "game/ReplayPlayer.h"
#include "game/ReplayStore.h"
#include "game/StateDigest.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"

namespace {

// Captures what a round depends on, or feeds a captured round back in place of the live sources. A
// layer with playback set reads the seed, texture look and online answers from it; otherwise
// StartReplay may create recording, which the later calls fill. StartReplay therefore has to run
// before MatchReplayLook, IsOnline and RecordTouches for their data to be kept. FinishReplay
// closes either mode with a digest of the state, and the switches and handlers here are shared by
// all layers.
bool recordingEnabled = true;
// When set, it receives finished recordings in place of ReplayStore.
std::function<void(const Replay&)> finishedRoundHandler;
std::function<void(uint32_t)> frameHandler;

// Adds whether the node exists before its values, so a missing node and a present one give
// different input. The order of the additions is part of the digest.
void AddNode(StateDigest& d, const engine::Node* node) {
    d.Add(node != nullptr);
    if (node == nullptr) {
        return;
    }
    d.Add(node->getPosition().x);
    d.Add(node->getPosition().y);
    d.Add(node->getScaleX());
    d.Add(node->getScaleY());
    d.Add(node->getRotation());
    d.Add(static_cast<int>(node->getOpacity()));
    d.Add(node->isVisible());
}

}  // namespace

// Builds a scene that plays the given recording, or returns null when there is none or the layer
// fails to initialise. The layer keeps the pointer and makes no copy, so the recording must
// outlive it.
engine::Scene* GameMainLayer::sceneForReplay(const Replay* replay) {
    engine::Scene* scene = engine::Scene::create();
    if (scene == nullptr || replay == nullptr) {
        return nullptr;
    }
    auto* layer = new GameMainLayer();
    // Set before init, so whatever init calls already sees a playback and does not begin a
    // recording.
    layer->playback = replay;
    if (engine::autoreleased(layer, layer->init()) == nullptr) {
        return nullptr;
    }
    scene->addChild(layer);
    return scene;
}

void GameMainLayer::MatchReplayLook() {
    // The pictures the round draws from; the title marks some of them for nearest sampling.
    static const char* const kPictures[] = {"sea_otter.png", "sea_otter2.png", "sea_otter_dot.png",
                                            "avatar_000.png"};
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    if (playback != nullptr) {
        // One letter per picture in the order of kPictures: '-' not loaded, 'l' smooth, 'n'
        // nearest. With "lnl-" the second picture gets nearest sampling and the fourth is not
        // loaded. Changing the order of kPictures would misread existing recordings.
        const std::string& look = playback->start.look;
        // Bounded by both lengths; pictures beyond a shorter string keep their sampling.
        for (size_t i = 0; i < look.size() && i < std::size(kPictures); ++i) {
            engine::Texture2D* texture =
                look[i] == '-' ? cache->textureForKey(kPictures[i]) : cache->addImage(kPictures[i]);
            if (texture == nullptr) {
                continue;
            }
            if (look[i] == 'n') {
                texture->setAliasTexParameters();
            } else {
                texture->setAntiAliasTexParameters();
            }
        }
        return;
    }
    if (!recording) {
        return;
    }
    // Appends to look, so a second call in one round would make the string too long.
    for (const char* name : kPictures) {
        const engine::Texture2D* texture = cache->textureForKey(name);
        recording->start.look.push_back(texture == nullptr       ? '-'
                                        : texture->isAntiAlias() ? 'l'
                                                                 : 'n');
    }
}

// Read in StartReplay, so a change takes effect with the next round and does not stop a recording
// already running.
void GameMainLayer::SetRecordingEnabled(bool on) {
    recordingEnabled = on;
}

void GameMainLayer::SetFinishedRoundHandler(std::function<void(const Replay&)> handler) {
    finishedRoundHandler = std::move(handler);
}

void GameMainLayer::SetFrameHandler(std::function<void(uint32_t frames)> handler) {
    frameHandler = std::move(handler);
}

void GameMainLayer::NotifyFrame(uint32_t frames) {
    if (frameHandler) {
        frameHandler(frames);
    }
}

// Seeds the round's random numbers and, when recording, copies the settings the round starts from.
// This must happen before the round ends, because tickStateInitFinish changes the high score,
// counts and best three.
void GameMainLayer::StartReplay() {
    if (playback != nullptr) {
        random.Reset(playback->seed);
    } else {
        random.Reset(RoundRandom::SeedFromProcess());
    }
    // Hands out the address of a member, which is valid only as long as this layer.
    RoundRandom::SetCurrent(&random);
    if (playback != nullptr || !recordingEnabled) {
        return;
    }
    recording = std::make_unique<Replay>();
    recording->seed = random.GetSeed();
    Replay::Start& start = recording->start;
    const GameStatusInfo& status = settings->gameStatusInfo;
    // The position in this array is the meaning of each number in the recording, so the order has
    // to stay as it is.
    const int values[7] = {status.level,          status.exp,       status.scallopCount,
                           status.itemMachineGun, status.itemLaser, status.itemBomb,
                           status.itemSniper};
    std::copy(std::begin(values), std::end(values), std::begin(start.status));
    start.highScore = settings->highScore;
    start.playCount = settings->playCount;
    start.scallopCount = settings->scallopCount;
    std::copy(std::begin(settings->scoreTop3), std::end(settings->scoreTop3),
              std::begin(start.scoreTop3));
    std::copy(std::begin(settings->getRank), std::end(settings->getRank),
              std::begin(start.getRank));
    start.avatarType = settings->avatarInfo.type;
    start.nickName = settings->avatarInfo.nickName;
    // Friends by what the round can see of them, never by their IDs.
    for (const std::string& id : settings->avatarInfo.rankingFriendIDs) {
        Replay::Friend f;
        if (const AvatarInfoCache* cached = settings->GetAvatarInfoCache(id)) {
            f.cached = true;
            f.avatarType = cached->type;
            f.nickName = cached->nickName;
        }
        // Added with or without cached data, so the number and order of friends match the
        // settings.
        start.friends.push_back(std::move(f));
    }
    for (const SupportInfo& entry : settings->supportInfo) {
        start.support.push_back({entry.avatarType, entry.score, entry.item, entry.nickName});
    }
}

// Gives one answer per call, and recording and playback pair them purely by order. Answers "10"
// mean online at the first call and offline at the second. An added or dropped call anywhere in
// the round shifts all later answers.
bool GameMainLayer::IsOnline() {
    if (playback != nullptr) {
        const std::string& answers = playback->start.online;
        // A replay that has run out of answers has parted from its round already; the digests
        // say where.
        return onlineAnswer < answers.size() && answers[onlineAnswer++] == '1';
    }
    const bool online = app->IsInternetConnection();
    if (recording && !replayFinished) {
        recording->start.online.push_back(online ? '1' : '0');
    }
    return online;
}

// Stamps an event with the frame counter and with whether it arrived in the director's update
// phase while lastUpdateStep was not yet this frame's number.
Replay::Event GameMainLayer::NewEvent(Replay::EventKind kind) const {
    const engine::Director* director = engine::Director::getInstance();
    Replay::Event event;
    event.frame = frame;
    event.kind = kind;
    event.duringFrame = director->getFramePhase() == engine::Director::FramePhase::Updates &&
                        director->getTotalFrames() != lastUpdateStep;
    return event;
}

void GameMainLayer::RecordTouches(Replay::EventKind kind, const engine::TouchSet& touches) {
    if (!recording || replayFinished || touches.empty()) {
        return;
    }
    Replay::Event event = NewEvent(kind);
    for (const engine::Touch* touch : touches) {
        // Stored in view coordinates together with the touch id, so several fingers stay
        // distinguishable.
        const engine::Vec2 p = touch->getLocationInView();
        event.touches.push_back({touch->getId(), p.x, p.y});
    }
    recording->events.push_back(std::move(event));
}

void GameMainLayer::onBackKey() {
    // Recorded for the bug report; the quit question it opens pauses the whole scene, so no
    // frame of the round runs meanwhile and playing it back leaves it out.
    if (recording && !replayFinished) {
        Replay::Event event = NewEvent(Replay::EventKind::BackKey);
        recording->events.push_back(std::move(event));
    }
    // A playback ignores the key, so the quit question cannot interrupt it.
    if (playback == nullptr) {
        LayerBase::onBackKey();
    }
}

void GameMainLayer::DeliverReplayAnswer(const Replay::Event& answer) {
    // The support list is put back first, so the handler called next finds the settings as
    // recorded. An unanswered request passes null, which stays distinct from an empty name.
    ReplayPlayer::RestoreSupport(answer.support, settings);
    OnRecvGameResSupport(answer.answered ? answer.nickName.c_str() : nullptr, answer.avatarType);
}

// Condenses the round into one number by adding game values and sprite placement in a fixed order.
// Adding, removing or moving a field changes the result, and digests stored earlier would no
// longer match.
uint64_t GameMainLayer::Digest() const {
    StateDigest d;
    d.Add(state);
    d.Add(score);
    d.Add(hitCount);
    d.Add(scallopsLeft);
    d.Add(scallopType);
    for (int v : gameStatus) {
        d.Add(v);
    }
    d.Add(timer);
    d.Add(putTimer);
    d.Add(sniperTargetTimer);
    d.Add(sniperPhase);
    d.Add(sniperSpeedPhase);
    d.Add(supportNickName);
    d.Add(supportAvatarType);
    d.Add(static_cast<int>(objects.size()));
    for (const GameObjectBase* object : objects) {
        if (const auto* scallop = dynamic_cast<const ScallopInfo*>(object)) {
            // The leading 1, 2 or 3 marks the kind of object, so equal numbers from different
            // kinds do not read the same.
            d.Add(1);
            d.Add(scallop->GetState());
            d.Add(scallop->GetType());
            d.Add(scallop->GetDelay());
            d.Add(scallop->GetScaleFactor());
            d.Add(scallop->GetOpacityFactor());
            d.Add(scallop->GetEndPos().x);
            d.Add(scallop->GetEndPos().y);
            AddNode(d, scallop->GetDragSprite());
        } else if (const auto* otter = dynamic_cast<const SeaOtterInfo*>(object)) {
            d.Add(2);
            d.Add(otter->GetState());
            d.Add(otter->GetHitCount());
            d.Add(otter->GetMoveKind());
            d.Add(otter->GetTimer());
            d.Add(otter->IsSniperTarget());
        } else {
            d.Add(3);
        }
        AddNode(d, object->GetSprite());
    }
    return d.Value();
}

// Closes the round once; later calls return at the first check. A playback stops after computing
// its digest, while a recording also gets the results and is passed on.
void GameMainLayer::FinishReplay() {
    if (replayFinished) {
        return;
    }
    // From here on RecordTouches, onBackKey and IsOnline add nothing more to the recording.
    replayFinished = true;
    finalDigest = Digest();
    if (!recording) {
        return;
    }
    recording->finished = true;
    recording->score = score;
    recording->hitCount = hitCount;
    recording->finalDigest = finalDigest;
    if (finishedRoundHandler) {
        finishedRoundHandler(*recording);
    } else {
        ReplayStore::Keep(*recording);
    }
}
