// Start-of-game support (states 2-11): who supports the player, fetched from the game server when
// the friend's name is not cached, and the extra scallops and items counted up on the HUD.
#include <set>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "game/GameMainLayer.h"
#include "game/GameRandom.h"
#include "game/GameShared.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "shell/FormatText.h"

using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// Seconds to wait for the server's answer before going on without it.
constexpr float kSupportTimeout = 2.0f;
constexpr float kCountUpStep = 0.15f;
// A failure on the status line (offline, no answer in time) would otherwise be replaced by the
// list within a frame or two, before anyone could read it.
constexpr float kFailureMessageHold = 1.5f;
// Upper limit on the stored support entries shown and used up in one round; the rest stay in the
// settings for later.
constexpr size_t kSupportsPerRound = 3;
// Horizontal marker positions indexed by scallop type, so a new type needs an entry here as well.
constexpr float kMarkerX[5] = {160, 28, 76, 244, 292};

using game::ToLayer;

// Gives nullptr when there is no app object, so callers can treat that case like a missing
// connection.
SocketManager* SharedSocketManager() {
    AppBase* gameApp = game::SharedApp();
    return gameApp != nullptr ? gameApp->GetSocketManager() : nullptr;
}

// Slides a node in: fades to 255 while moving 32 points up.
engine::FiniteTimeAction* SlideIn() {
    return engine::EaseOut::create(
        engine::Spawn::create(
            {engine::FadeTo::create(0.2f, 255), engine::MoveBy::create(0.2f, Vec2(0, 32))}),
        2.0f);
}

}  // namespace

// Does nothing unless a request is pending. The flag is cleared even when there is no manager, so
// repeated calls are harmless.
void GameMainLayer::CancelSupportRequest() {
    if (supportRequested) {
        if (SocketManager* manager = SharedSocketManager()) {
            manager->Cancel(this);
        }
        supportRequested = false;
    }
}

// Maps an item type to the counter it adds to. Types from machine gun to sniper have their own
// slot in gameStatus; any other value, the normal scallop included, falls back to scallopsLeft, so
// the result is never null.
int* GameMainLayer::CounterOfItem(int itemType) {
    if (itemType >= ScallopTypeMachineGun && itemType <= ScallopTypeSniper) {
        return &gameStatus[kStatusItemBase + itemType];
    }
    return &scallopsLeft;
}

void GameMainLayer::OnRecvGameResSupport(const char* nickName, int avatarType) {
    // The answer is recorded together with the support list as it stands now, because a replay
    // sends no request and has to get both from the recording.
    if (recording && !replayFinished) {
        Replay::Event answer = NewEvent(Replay::EventKind::Answer);
        answer.answered = nickName != nullptr;
        answer.avatarType = avatarType;
        answer.nickName = nickName != nullptr ? nickName : "";
        for (const SupportInfo& entry : settings->supportInfo) {
            answer.support.push_back({entry.avatarType, entry.score, entry.item, entry.nickName});
        }
        recording->events.push_back(std::move(answer));
    }
    supportRequested = false;
    // A null name means no friend data came back; the name and avatar already held are then left
    // as they were.
    if (nickName != nullptr) {
        supportNickName = nickName;
        supportAvatarType = avatarType;
    }
    // Only a round that is still waiting is moved on. If the timeout came first, a late answer
    // just updates the stored name and avatar and does not disturb the later state.
    if (state == StateWaitSupportInfo) {
        state = StateWaitEndSupportInfo;
    }
}

bool GameMainLayer::HasSupportChannel() {
    // A replay uses the recorded value instead of looking for a connection, so it takes the same
    // branch as the original round even on a device that is offline.
    const bool channel =
        playback != nullptr ? playback->start.supportChannel : SharedSocketManager() != nullptr;
    if (recording) {
        recording->start.supportChannel = channel;
    }
    return channel;
}

void GameMainLayer::tickStateInitSetSupport(float dt) {
    // Offline play skips the request and goes straight to the panel, which then shows the offline
    // message.
    state = IsOnline() ? StateInitWaitSupportInfo : StateInitSupport;
}

void GameMainLayer::tickStateInitWaitSupportInfo(float dt) {
    // Zero tells tickStateWaitSupportInfo that no request was made, so it moves on at once. Only
    // the request branch below sets a real wait.
    timer = 0.0f;
    const std::vector<std::string>& friendIDs = settings->avatarInfo.rankingFriendIDs;
    const std::string* friendID = nullptr;
    if (!friendIDs.empty()) {
        // One friend is drawn at random to be named as the supporter. The emptiness check above is
        // needed because the draw must be an index below the list size.
        friendID =
            &friendIDs[static_cast<size_t>(game::RandomInt(static_cast<int>(friendIDs.size())))];
        // A cached friend supplies the name and avatar right away, which may make the request
        // unnecessary.
        if (const AvatarInfoCache* cached = settings->GetAvatarInfoCache(*friendID)) {
            supportNickName = cached->nickName;
            supportAvatarType = cached->type;
        }
    }
    state = StateInitSupport;
    // The server is asked for either of two reasons: no support entries are left, or the chosen
    // friend's name is unknown. With three entries stored and a cached name, no request goes out.
    if (settings->supportInfo.empty() || (friendID != nullptr && supportNickName.empty())) {
        if (HasSupportChannel()) {
            timer = kSupportTimeout;
            supportRequested = true;
            if (playback == nullptr) {  // a replay carries the answer
                // Without friends the ID is null, and the request is made only to refill the
                // support list.
                SharedSocketManager()->ReqSupport(
                    this, friendID != nullptr ? friendID->c_str() : nullptr);
            }
        }
    }
}

void GameMainLayer::tickStateInitSupport(float dt) {
    app->PlayEffectAsync("se14", false);
    const bool online = IsOnline();
    if (engine::Sprite* panel = AddSprite(objectBatch.get(), Rect(376, 488, 320, 192),
                                          Vec2(160, 208), objectBatch.get(), 100)) {
        panel->setOpacity(0);
        panel->runAction(engine::Sequence::create(
            {SlideIn(), engine::CallFunc::create([this] { ShowInitSupportEnd(); })}));
        overlaySprites.pushBack(panel);
    } else {
        ShowInitSupportEnd();
    }
    messageLabel = MakeLabel(LocalizedText(online ? "avatarText8" : "avatarMessage1"), 13,
                             Size(320, 18), online ? Vec2(48, 240) : Vec2(8, 240));
    if (messageLabel) {
        messageLabel->setOpacity(0);
        messageLabel->runAction(SlideIn());
    }
    supportShowing = true;
    // Offline there is no answer to wait for, so the message gets its reading time here and the
    // waiting state is skipped.
    if (!online) {
        messageHold = kFailureMessageHold;
    }
    state = online ? StateWaitSupportInfo : StateWaitEndSupportInfo;
}

void GameMainLayer::ShowInitSupportEnd() {
    supportShowing = false;
}

// Counts down the time left for an answer. An answer in time changes the state from
// OnRecvGameResSupport; otherwise the label switches to the failure text, which is then held for
// 1.5 s.
void GameMainLayer::tickStateWaitSupportInfo(float dt) {
    if (timer <= 0.0f) {
        state = StateWaitEndSupportInfo;
        return;
    }
    timer -= dt;
    if (timer <= 0.0f) {
        if (messageLabel) {
            messageLabel->setString(LocalizedText("avatarMessage8"));
        }
        messageHold = kFailureMessageHold;
        state = StateWaitEndSupportInfo;
    }
}

void GameMainLayer::tickStateWaitEndSupportInfo(float dt) {
    // The list must not replace the message while the panel is still sliding in, so the hold below
    // starts counting only once the panel has arrived.
    if (supportShowing) {
        return;
    }
    if (messageHold > 0.0f) {
        messageHold -= dt;
        return;
    }
    // Up to three entries are copied from the front of the stored list and then erased from it, so
    // they are not given out twice. With five stored, three are used now and two remain.
    const size_t n = std::min(settings->supportInfo.size(), kSupportsPerRound);
    supportEntries.assign(settings->supportInfo.begin(),
                          settings->supportInfo.begin() + static_cast<std::ptrdiff_t>(n));
    settings->supportInfo.erase(settings->supportInfo.begin(),
                                settings->supportInfo.begin() + static_cast<std::ptrdiff_t>(n));
    if (messageLabel) {
        messageLabel->removeFromParentAndCleanup(true);
        messageLabel = nullptr;
    }

    // A set, so several supporters sending the same item still produce a single marker over that
    // counter.
    std::set<int> receiving;
    // Places a plain backing and then the avatar at the same spot. Both go into
    // supportEntrySprites, so they fade out with the text rows.
    auto addAvatar = [this](int avatarType, float screenY) {
        if (engine::Sprite* backing =
                engine::Sprite::create("avatar_000.png", Rect(1, 1, 16, 16))) {
            backing->setPosition(ToLayer(Vec2(36, screenY)));
            addChild(backing, 100);
            supportEntrySprites.pushBack(backing);
        }
        Rect avatarRect;
        app->GetAvatarRect(avatarType, avatarRect);
        if (engine::Sprite* avatar = engine::Sprite::create("avatar_000.png", avatarRect)) {
            avatar->setPosition(ToLayer(Vec2(36, screenY)));
            addChild(avatar, 100);
            supportEntrySprites.pushBack(avatar);
        }
    };
    auto addLine = [this](const std::string& text, float screenY) {
        if (engine::Label* label = MakeLabel(text, 13, Size(320, 18), Vec2(48, screenY))) {
            supportEntrySprites.pushBack(label);
        }
    };

    // A negative avatar type means no supporter's avatar is known, and the first row is then shown
    // without icon or picture.
    if (supportAvatarType >= 0) {
        if (engine::Sprite* icon = AddSprite(objectBatch.get(), Rect(4, 492, 16, 16), Vec2(16, 152),
                                             objectBatch.get(), 100)) {
            supportEntrySprites.pushBack(icon);
        }
        addAvatar(supportAvatarType, 152);
        receiving.insert(ScallopTypeNormal);
    }

    // The first row grants one normal scallop per friend: four friends queue a count-up of four on
    // scallopsLeft. With no friends a fixed text is shown and nothing is queued.
    const int friends = static_cast<int>(settings->avatarInfo.rankingFriendIDs.size());
    if (friends == 0) {
        addLine(LocalizedText("GameTextSupport1"), 152);
    } else {
        // If the name never arrived, a general text stands in for it, and the scallops are granted
        // all the same.
        const std::string name =
            supportNickName.empty() ? LocalizedText("GameTextSupport4") : supportNickName;
        // One friend reads in the singular ("+1 scallop"), which a count alone cannot say.
        if (friends == 1) {
            addLine(FormatText(LocalizedText("GameTextSupportOne"), {name}), 152);
        } else {
            addLine(FormatText(LocalizedText("GameTextSupport0"), {name, friends}), 152);
        }
        countUps.pushBack(SupportInfoCountUp::create(friends, &scallopsLeft));
    }

    for (size_t j = 0; j < supportEntries.size(); ++j) {
        const SupportInfo& entry = supportEntries[j];
        // Rows sit 24 points apart below the friend row, at 208, 232 and 256 for the three
        // possible entries.
        const float y = 208.0f + 24.0f * static_cast<float>(j);
        // An item outside the known range is treated as 0, which keeps the icon, the text key, the
        // counter and the marker position valid whatever the entry holds.
        const int item =
            entry.item >= ScallopTypeNormal && entry.item <= ScallopTypeSniper ? entry.item : 0;
        if (engine::Sprite* icon = AddSprite(
                objectBatch.get(), Rect(16.0f * static_cast<float>(item) + 4, 492, 16, 16),
                Vec2(16, y), objectBatch.get(), 100)) {
            supportEntrySprites.pushBack(icon);
        }
        addAvatar(entry.avatarType, y);
        const std::string itemName = LocalizedText("ItemName" + std::to_string(item));
        addLine(FormatText(LocalizedText("GameTextSupport2"), {entry.nickName, itemName}), y);

        receiving.insert(item);
        countUps.pushBack(SupportInfoCountUp::create(1, CounterOfItem(item)));
        if (item != ScallopTypeNormal) {
            *CounterOfItem(item) += 1;
        }
        HistoryInfo history;
        history.avatarType = entry.avatarType;
        // The history keeps the entry's item as received, not the value limited to the known range
        // above.
        history.supportItem = entry.item;
        history.score = entry.score;
        history.nickName = entry.nickName;
        settings->AppendHistory(history);
    }

    for (int item : receiving) {
        if (engine::Sprite* marker = AddSprite(resultBatch.get(), Rect(252, 436, 36, 44),
                                               Vec2(kMarkerX[item], 436), resultBatch.get(), 100)) {
            marker->setOpacity(0);
            marker->runAction(engine::EaseOut::create(
                engine::Spawn::create({engine::MoveBy::create(0.25f, Vec2(0, 16)),
                                       engine::FadeTo::create(0.25f, 255)}),
                2.0f));
            supportEntrySprites.pushBack(marker);
        }
    }

    UpdateItemCount();
    // Saved once, after the used entries are gone from the list and the history has been extended,
    // so both changes are stored together.
    settings->Save();
    state = StateInitCountupSupport;
}

void GameMainLayer::tickStateInitCountupSupport(float dt) {
    timer = 0.0f;
    state = StateCountupSupport;
}

// Adds one unit every 0.15 s. Each step scans from the front and returns after the first
// unfinished count-up, so the rows finish in order: a row of two followed by a row of one takes
// three steps. Only a step that finds nothing left to add goes on to the closing part.
void GameMainLayer::tickStateCountupSupport(float dt) {
    timer += dt;
    if (timer < kCountUpStep) {
        return;
    }
    timer = 0.0f;
    for (SupportInfoCountUp* countUp : countUps) {
        if (countUp->current < countUp->target) {
            *countUp->value += 1;
            countUp->current += 1;
            UpdateItemCount();
            app->PlayEffectAsync("se17", false);
            return;
        }
    }
    // Each node waits 1 s, fades for 0.2 s and removes itself, so the list can be emptied right
    // after the actions start.
    for (engine::Node* node : supportEntrySprites) {
        node->runAction(engine::Sequence::create({engine::DelayTime::create(1.0f),
                                                  engine::FadeTo::create(0.2f, 0),
                                                  engine::RemoveSelf::create()}));
    }
    supportEntrySprites.clear();
    okButton =
        AddSprite(objectBatch.get(), Rect(0, 192, 104, 40), Vec2(160, 400), objectBatch.get(), 100);
    if (okButton) {
        okButton->setOpacity(0);
        // The button begins to appear after 1.5 s, when the rows have already gone at 1.2 s.
        okButton->runAction(engine::Sequence::create(
            {engine::DelayTime::create(1.5f), engine::FadeTo::create(0.2f, 255)}));
    }
    state = StateSupportShown;
}

void GameMainLayer::TouchEndedSupport(engine::Touch* touch) {
    // This rect matches the one the button is created with in tickStateCountupSupport; change the
    // two together.
    if (ReleaseOkButton(touch, Rect(0, 192, 104, 40))) {
        app->PlayEffectAsync("se00", false);
        state = StateInitCloseSupport;
    }
}

// Slides the overlay out and moves on after 0.45 s. Only the first node gets the callback, so
// CloseSupportEnd runs once however many nodes there are, and it runs before that node removes
// itself.
void GameMainLayer::tickStateInitCloseSupport(float dt) {
    bool first = true;
    for (engine::Node* node : overlaySprites) {
        std::vector<engine::FiniteTimeAction*> steps = {
            engine::Spawn::create(
                {engine::FadeTo::create(0.2f, 0), engine::MoveBy::create(0.2f, Vec2(0, 32))}),
            engine::DelayTime::create(0.25f)};
        if (first) {
            steps.push_back(engine::CallFunc::create([this] { CloseSupportEnd(); }));
            first = false;
        }
        steps.push_back(engine::RemoveSelf::create());
        node->runAction(engine::Sequence::create(steps));
    }
    overlaySprites.clear();
    if (okButton) {
        okButton->runAction(engine::Sequence::create(
            {engine::FadeTo::create(0.2f, 0), engine::RemoveSelf::create()}));
        okButton = nullptr;
    }
    state = StateCloseSupport;
    // The flag is still set only if there was no overlay node. The direct call comes after the
    // state change so that StateInitReady is not overwritten.
    if (first) {
        CloseSupportEnd();  // no panel to wait for
    }
}

void GameMainLayer::CloseSupportEnd() {
    state = StateInitReady;
}
