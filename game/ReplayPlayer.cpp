#include "game/ReplayPlayer.h"

#include <cinttypes>
#include <cstdio>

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
    record->supportInfo.clear();
    for (const Replay::Support& s : start.support) {
        SupportInfo entry;
        entry.avatarType = s.avatarType;
        entry.score = s.score;
        entry.item = s.item;
        entry.nickName = s.nickName;
        record->supportInfo.push_back(entry);
    }
}

}  // namespace

bool ReplayPlayer::Start(const Replay& replay, CSettings* record, std::string* error) {
    if (!replay.IsFromThisBuild()) {
        *error = "the replay is from build " + replay.build + ", this is build " +
                 Replay::BuildVersion() +
                 ": a round plays alike only in the build that recorded it";
        return false;
    }
    if (record == nullptr) {
        *error = "no record to play the round on";
        return false;
    }
    replay_ = replay;
    WriteStart(replay_.start, record);
    engine::Scene* scene = GameMainLayer::sceneForReplay(&replay_);
    if (scene == nullptr) {
        *error = "the play scene cannot be made (pictures missing?)";
        return false;
    }
    scene_ = scene;
    layer_ = static_cast<GameMainLayer*>(scene->getChildren().front());
    layer_->SetFrameStartHandler([this] { DeliverEventsDue(true); });
    engine::Director* director = engine::Director::getInstance();
    if (director->getRunningScene() == nullptr) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
        // The replacement happens at the end of a frame; the play layer runs no frame before.
        for (int i = 0; i < 4 && !layer_->isRunning(); ++i) {
            director->step(0.0f);
        }
    }
    if (!layer_->isRunning()) {
        *error = "the play scene did not start";
        return false;
    }
    return true;
}

float ReplayPlayer::NextFrameTime() const {
    return frame_ < replay_.dts.size() ? replay_.dts[frame_] : 0.0f;
}

void ReplayPlayer::DeliverTouches(const Replay::Event& event) {
    engine::TouchSet set;
    std::vector<engine::RefPtr<engine::Touch>> held;
    for (const Replay::TouchPoint& p : event.touches) {
        engine::RefPtr<engine::Touch>& touch = touches_[p.id];
        if (!touch || event.kind == Replay::EventKind::Began) {
            touch = engine::Touch::create();
        }
        touch->setTouchInfo(p.id, p.x, p.y);
        set.push_back(touch.get());
        held.push_back(touch);
    }
    switch (event.kind) {
        case Replay::EventKind::Began:
            layer_->onTouchesBegan(set);
            break;
        case Replay::EventKind::Moved:
            layer_->onTouchesMoved(set);
            break;
        case Replay::EventKind::Ended:
            layer_->onTouchesEnded(set);
            break;
        case Replay::EventKind::Cancelled:
            layer_->onTouchesCancelled(set);
            break;
        default:
            break;
    }
    if (event.kind == Replay::EventKind::Ended || event.kind == Replay::EventKind::Cancelled) {
        for (const Replay::TouchPoint& p : event.touches) {
            touches_.erase(p.id);
        }
    }
}

void ReplayPlayer::DeliverEventsDue(bool duringFrame) {
    while (nextEvent_ < replay_.events.size() && replay_.events[nextEvent_].frame <= frame_ &&
           (duringFrame || !replay_.events[nextEvent_].duringFrame)) {
        const Replay::Event& event = replay_.events[nextEvent_++];
        switch (event.kind) {
            case Replay::EventKind::Answer:
                layer_->DeliverReplayAnswer(event);
                break;
            case Replay::EventKind::BackKey:
                layer_->onBackKey();  // recorded only: the quit question paused the round
                break;
            default:
                DeliverTouches(event);
                break;
        }
    }
}

bool ReplayPlayer::StepFrame() {
    if (atEnd_) {
        return false;
    }
    DeliverEventsDue(false);
    if (frame_ >= replay_.dts.size()) {
        DeliverEventsDue(true);  // a file cut short: what came in the frame that did not run
        atEnd_ = true;
        return false;
    }
    engine::Director::getInstance()->step(replay_.dts[frame_]);
    ++frame_;
    return true;
}

ReplayPlayer::Verdict ReplayPlayer::Check() const {
    Verdict verdict;
    const std::vector<Replay::FrameDigest>& played = layer_->GetFrameDigests();
    for (size_t i = 0; i < replay_.digests.size(); ++i) {
        const Replay::FrameDigest& want = replay_.digests[i];
        if (i >= played.size() || played[i].frame != want.frame ||
            played[i].digest != want.digest) {
            verdict.firstDifferentFrame = want.frame;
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
    if (replay_.finished) {
        if (!layer_->IsReplayFinished()) {
            verdict.message = "the round did not reach its end in the replay's frames";
            verdict.firstDifferentFrame = static_cast<int64_t>(replay_.dts.size());
            return verdict;
        }
        if (layer_->GetScore() != replay_.score ||
            layer_->GetFinalDigest() != replay_.finalDigest) {
            std::snprintf(text, sizeof text,
                          "the round ended with score %d, digest %016" PRIx64
                          "; the replay says score %d, digest %016" PRIx64,
                          layer_->GetScore(), layer_->GetFinalDigest(), replay_.score,
                          replay_.finalDigest);
            verdict.message = text;
            verdict.firstDifferentFrame = static_cast<int64_t>(replay_.dts.size());
            return verdict;
        }
        std::snprintf(text, sizeof text, "score %d and digest %016" PRIx64 " match (%zu frames)",
                      replay_.score, replay_.finalDigest, replay_.dts.size());
    } else {
        std::snprintf(text, sizeof text,
                      "an unfinished round: its %zu digests match (%zu frames, score now %d)",
                      replay_.digests.size(), replay_.dts.size(), layer_->GetScore());
    }
    verdict.same = true;
    verdict.message = text;
    return verdict;
}

ReplayPlayer::Verdict ReplayPlayer::Run(const Replay& replay, CSettings* record) {
    ReplayPlayer player;
    std::string error;
    if (!player.Start(replay, record, &error)) {
        Verdict verdict;
        verdict.message = error;
        return verdict;
    }
    while (player.StepFrame()) {
    }
    return player.Check();
}
