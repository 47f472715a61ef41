/*
 * Plays a recorded round again on the real play scene and tells whether it came out the same.
 * Start writes the recorded start values into the record and brings up the scene; StepFrame then
 * delivers the events due and steps the director by the recorded time; Check compares the layer's
 * digests and result with the replay's. Run does all three in a row. StepFrame and Check use the
 * layer that Start sets, so Start must have succeeded first. The frame and event positions only
 * move forward.
 */
#include "game/ReplayPlayer.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "engine/core/Director.h"
#include "game/GameMainLayer.h"
#include "savedata/CSettings.h"

namespace {

// The record as the round found it. Friends get stand-in IDs: a replay names none.
void WriteStart(const Replay::Start& start, CSettings* record) {
    GameStatusInfo& status = record->gameStatusInfo;
    status.level = start.status[0];
    status.exp = start.status[1];
    status.scallopCount = start.status[2];
    status.itemMachineGun = start.status[3];
    status.itemLaser = start.status[4];
    status.itemBomb = start.status[5];
    status.itemSniper = start.status[6];
    record->highScore = start.highScore;
    record->playCount = start.playCount;
    record->scallopCount = start.scallopCount;
    std::copy(std::begin(start.scoreTop3), std::end(start.scoreTop3),
              std::begin(record->scoreTop3));
    std::copy(std::begin(start.getRank), std::end(start.getRank), std::begin(record->getRank));
    record->avatarInfo.type = start.avatarType;
    record->avatarInfo.nickName = start.nickName;
    record->avatarInfo.rankingFriendIDs.clear();
    record->avatarInfoCache.clear();
    for (size_t i = 0; i < start.friends.size(); ++i) {
        // The ID is made from the position, so it is unique within the list. With three friends
        // and the second not cached, the list holds replay0 to replay2 and the cache only replay0
        // and replay2.
        const std::string id = "replay" + std::to_string(i);
        record->avatarInfo.rankingFriendIDs.push_back(id);
        if (start.friends[i].cached) {
            AvatarInfoCache cache;
            cache.type = start.friends[i].avatarType;
            cache.friendID = id;
            cache.nickName = start.friends[i].nickName;
            record->avatarInfoCache.push_back(cache);
        }
    }
    ReplayPlayer::RestoreSupport(start.support, record);
}

}  // namespace

// Replaces the whole list rather than adding to it, and keeps the recorded order.
void ReplayPlayer::RestoreSupport(const std::vector<Replay::Support>& support, CSettings* record) {
    record->supportInfo.clear();
    for (const Replay::Support& s : support) {
        SupportInfo entry;
        entry.avatarType = s.avatarType;
        entry.score = s.score;
        entry.item = s.item;
        entry.nickName = s.nickName;
        record->supportInfo.push_back(std::move(entry));
    }
}

// error must not be null here. The record is overwritten with the replay's start values, and a
// failure after that point does not bring the old ones back.
bool ReplayPlayer::Start(const Replay& recorded, CSettings* record, std::string* error) {
    if (!recorded.IsFromThisBuild()) {
        *error = "the replay is from build " + recorded.build + ", this is build " +
                 Replay::BuildVersion() +
                 ": a round plays alike only in the build that recorded it";
        return false;
    }
    if (record == nullptr) {
        *error = "no record to play the round on";
        return false;
    }
    // The scene below gets the address of this copy, so it does not depend on how long the caller
    // keeps its own.
    replay = recorded;
    // Done before the scene is made, so the layer finds the recorded values from the start.
    WriteStart(replay.start, record);
    engine::Scene* made = GameMainLayer::sceneForReplay(&replay);
    if (made == nullptr) {
        *error = "the play scene cannot be made (pictures missing?)";
        return false;
    }
    scene = made;
    // Relies on the play layer being the scene's first child; the cast does not check it.
    layer = static_cast<GameMainLayer*>(made->getChildren().front());
    // Delivers the events marked duringFrame from inside the director's step. The handler holds
    // this, so the player must stay in place while the layer can still run frames.
    layer->SetFrameStartHandler([this] { DeliverEventsDue(true); });
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene() == nullptr) {
        director->runWithScene(made);
    } else {
        director->replaceScene(made);
        // The replacement happens at the end of a frame; the play layer runs no frame before.
        for (int i = 0; i < 4 && !layer->isRunning(); ++i) {
            // A step of zero seconds lets the director switch scenes without passing game time;
            // the loop ends once the layer runs, after four tries at most.
            director->step(0.0f);
        }
    }
    if (!layer->isRunning()) {
        *error = "the play scene did not start";
        return false;
    }
    return true;
}

// The time the next StepFrame will use; 0 once the recorded frames are used up.
float ReplayPlayer::NextFrameTime() const {
    return frame < replay.dts.size() ? replay.dts[frame] : 0.0f;
}

void ReplayPlayer::DeliverTouches(const Replay::Event& event) {
    engine::TouchSet set;
    // The set is filled with plain pointers, so these references keep the touches alive until the
    // layer's handler returns, whatever happens to the map meanwhile.
    std::vector<engine::RefPtr<engine::Touch>> held;
    for (const Replay::TouchPoint& p : event.touches) {
        engine::RefPtr<engine::Touch>& touch = touches[p.id];
        // Began starts a fresh Touch even if the ID is still known; later events for that finger
        // reuse it. An ID without a Began gets one here as well.
        if (!touch || event.kind == Replay::EventKind::Began) {
            touch = engine::Touch::create();
        }
        touch->setTouchInfo(p.id, p.x, p.y);
        set.push_back(touch.get());
        held.push_back(touch);
    }
    switch (event.kind) {
        case Replay::EventKind::Began:
            layer->onTouchesBegan(set);
            break;
        case Replay::EventKind::Moved:
            layer->onTouchesMoved(set);
            break;
        case Replay::EventKind::Ended:
            layer->onTouchesEnded(set);
            break;
        case Replay::EventKind::Cancelled:
            layer->onTouchesCancelled(set);
            break;
        // Answer and BackKey never get this far, as DeliverEventsDue handles them itself.
        default:
            break;
    }
    // The finger is up, so its ID is forgotten and the map keeps only those still down.
    if (event.kind == Replay::EventKind::Ended || event.kind == Replay::EventKind::Cancelled) {
        for (const Replay::TouchPoint& p : event.touches) {
            touches.erase(p.id);
        }
    }
}

// Delivers in recorded order and stops at the first event not yet due. With "b 10" and "M 10" at
// frame 10, the call between frames delivers the first and stops at the second, which the handler
// then delivers within the step.
void ReplayPlayer::DeliverEventsDue(bool duringFrame) {
    while (nextEvent < replay.events.size() && replay.events[nextEvent].frame <= frame &&
           (duringFrame || !replay.events[nextEvent].duringFrame)) {
        // The index moves on before the delivery, so a nested call would not hand out the same
        // event again.
        const Replay::Event& event = replay.events[nextEvent++];
        switch (event.kind) {
            case Replay::EventKind::Answer:
                layer->DeliverReplayAnswer(event);
                break;
            case Replay::EventKind::BackKey:
                layer->onBackKey();  // recorded only: the quit question paused the round
                break;
            default:
                DeliverTouches(event);
                break;
        }
    }
}

bool ReplayPlayer::StepFrame() {
    if (atEnd) {
        return false;
    }
    DeliverEventsDue(false);
    // Every frame has run. Events with a frame number equal to the count are still delivered, and
    // atEnd makes later calls return false at once.
    if (frame >= replay.dts.size()) {
        DeliverEventsDue(true);  // a file cut short: what came in the frame that did not run
        atEnd = true;
        return false;
    }
    engine::Director::getInstance()->step(replay.dts[frame]);
    // Counted up only after the step, so the handler running inside it still sees the number of
    // the current frame.
    ++frame;
    return true;
}

// Looks at the digests first, since they narrow a difference down to one interval, and at the end
// result only when all of them agree. Digests the layer has beyond the recorded ones are not
// looked at.
ReplayPlayer::Verdict ReplayPlayer::Check() const {
    Verdict verdict;
    const std::vector<Replay::FrameDigest>& played = layer->GetFrameDigests();
    for (size_t i = 0; i < replay.digests.size(); ++i) {
        const Replay::FrameDigest& want = replay.digests[i];
        if (i >= played.size() || played[i].frame != want.frame ||
            played[i].digest != want.digest) {
            verdict.firstDifferentFrame = want.frame;
            // The first frame that may differ. A mismatch at frame 119 gives 119 - 60 + 1 = 60, so
            // the message names 59 as the last match; at frame 59 it gives 0, as no digest came
            // before.
            const int64_t from = want.frame >= Replay::kDigestInterval
                                     ? want.frame - Replay::kDigestInterval + 1
                                     : 0;
            verdict.message =
                "the round parted from the replay by frame " + std::to_string(want.frame) +
                " (its digest differs" +
                (from > 0 ? "; the one after frame " + std::to_string(from - 1) + " matched)"
                          : ")");
            return verdict;
        }
    }
    char text[160];
    if (replay.finished) {
        if (!layer->IsReplayFinished()) {
            verdict.message = "the round did not reach its end in the replay's frames";
            // The digests all agreed, so the difference is reported at the frame count, just past
            // the last frame.
            verdict.firstDifferentFrame = static_cast<int64_t>(replay.dts.size());
            return verdict;
        }
        if (layer->GetScore() != replay.score || layer->GetFinalDigest() != replay.finalDigest) {
            std::snprintf(text, sizeof text,
                          "the round ended with score %d, digest %016" PRIx64
                          "; the replay says score %d, digest %016" PRIx64,
                          layer->GetScore(), layer->GetFinalDigest(), replay.score,
                          replay.finalDigest);
            verdict.message = text;
            verdict.firstDifferentFrame = static_cast<int64_t>(replay.dts.size());
            return verdict;
        }
        std::snprintf(text, sizeof text, "score %d and digest %016" PRIx64 " match (%zu frames)",
                      replay.score, replay.finalDigest, replay.dts.size());
    } else {
        std::snprintf(text, sizeof text,
                      "an unfinished round: its %zu digests match (%zu frames, score now %d)",
                      replay.digests.size(), replay.dts.size(), layer->GetScore());
    }
    // Set only here, after every comparison has passed.
    verdict.same = true;
    verdict.message = text;
    return verdict;
}

ReplayPlayer::Verdict ReplayPlayer::Run(const Replay& replay, CSettings* record) {
    ReplayPlayer player;
    std::string error;
    // When the round cannot start, the reason becomes the verdict's message and same is not set.
    if (!player.Start(replay, record, &error)) {
        Verdict verdict;
        verdict.message = error;
        return verdict;
    }
    while (player.StepFrame()) {
    }
    return player.Check();
}
