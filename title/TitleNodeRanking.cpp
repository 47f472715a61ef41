/*
 * Draws the score table held in the settings and keeps it fresh through a small state machine
 * stepped by tick. Init draws what is already stored and, when a fetch is due, starts a countdown,
 * after which the request goes out through the page's own socket manager. The callback for the
 * answer only records that a redraw is wanted; a later tick rebuilds the rows and asks the app's
 * socket manager for the player's avatar record, whose nickname is compared with the local one.
 * UpdateRanking removes the nodes listed in rowNodes before it draws, so whatever is drawn per row
 * must be registered there.
 */
#include "title/TitleNodeRanking.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleShared.h"

namespace {

constexpr int kTopRows = 3;
constexpr float kTopY = 80.0f;
// The top rows sit at y 80, 104 and 128. The lower block starts at 164, which leaves a gap, and
// its tenth row ends up at 164 + 9 * 24 = 380.
constexpr float kLowerY = 164.0f;
constexpr float kRowStep = 24.0f;

SocketManager* AppSocketManager() {
    AppBase* app = AppBase::GetInstance();
    return app != nullptr ? app->GetSocketManager() : nullptr;
}

// Divides by ten until one digit is left: 7 gives 1, 120 gives 3. Zero and negative numbers give
// 1.
int DecimalDigits(int n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

TitleNodeRanking::TitleNodeRanking() {
    enableShowAd = true;
    settings = title::SharedSettings();
    // Without settings there is no private manager, and Init starts no countdown either.
    if (settings != nullptr) {
        rankingManager = SocketManager::create(settings);
    }
}

TitleNodeRanking* TitleNodeRanking::create() {
    return Finish(new TitleNodeRanking);
}

TitleNodeRanking::~TitleNodeRanking() {
    // The page hands itself to both managers as the receiver of answers, so both are told to
    // cancel before it goes away.
    if (SocketManager* manager = AppSocketManager()) {
        manager->Cancel(this);
    }
    if (rankingManager != nullptr) {
        rankingManager->Cancel(this);
        rankingManager->release();
    }
    rowNodes.clear();
}

void TitleNodeRanking::Init() {
    TitleNodeBase::Init();
    dotBatch = engine::SpriteBatchNode::create("sea_otter_dot.png", 20);
    if (dotBatch != nullptr) {
        addChild(dotBatch, 1);
        AddUpdateNeedTexture(dotBatch->getTexture());
    }
    titleBatch = engine::SpriteBatchNode::create("sea_otter2.png", 20);
    if (titleBatch != nullptr) {
        addChild(titleBatch, 10);
        AddUpdateNeedTexture(titleBatch->getTexture());
    }
    title::AddFrame(titleBatch, engine::Rect(0, 340, 320, 32), engine::Vec2(160, 32));
    if (engine::Sprite* back = engine::Sprite::create("screen_ranking_back.png")) {
        back->setPosition(title::ToLayer(engine::Vec2(160, 230)));
        addChild(back, 1);
        AddUpdateNeedTexture(back->getTexture());
    }
    const long now = static_cast<long>(std::time(nullptr));
    // With the last fetch 1799 seconds ago the stored rows are kept as they are; from 1800 on a
    // new request is due.
    if (settings != nullptr && now - settings->lastRankingTime >= kFetchInterval) {
        state = StateWaitGetRanking;
        // The first attempt also waits the retry time, so the request goes out about two seconds
        // after the page is built.
        waitTimer = kRetry;
    }
    // Always scheduled: a rebuild asked for after an avatar change must also happen when no
    // fetch was due.
    schedule(&TitleNodeRanking::tick);
    // Draws the stored rows at once, so the table is not blank while the request is still to come.
    UpdateRanking();
}

void TitleNodeRanking::OnRecvScoreResRanking() {
    // A fetch still to come stays due: the first launch's nickname prompt changes the avatar
    // before the ranking is asked for.
    if (state == StateWaitGetRanking) {
        rebuildPending = true;
        return;
    }
    // The rows are rebuilt in tick, not here, so several calls before the next frame lead to one
    // rebuild.
    state = StateUpdateRanking;
}

void TitleNodeRanking::OnRecvAvatarResInfo(const std::vector<AvatarResInfo>* records) {
    if (records == nullptr || records->empty() || settings == nullptr) {
        return;
    }
    // The request names a single friend ID, so the first record is the player's. A differing
    // nickname means the local one is sent to the server again.
    if (settings->avatarInfo.nickName != records->front().nickName) {
        if (SocketManager* manager = AppSocketManager()) {
            manager->SendAvatarInfo();
        }
    }
}

void TitleNodeRanking::tick(float dt) {
    switch (state) {
        case StateWaitGetRanking:
            // Must come before the countdown below: that may leave this state, and rebuildPending
            // is looked at in no other. UpdateRanking is called directly so that the state, and
            // with it the due fetch, stays.
            if (rebuildPending) {
                rebuildPending = false;
                UpdateRanking();
            }
            tickWaitGetRanking(dt);
            break;
        case StateUpdateRanking:
            tickUpdateRanking(dt);
            break;
        default:
            break;
    }
}

void TitleNodeRanking::tickWaitGetRanking(float dt) {
    // A timer at zero means that no countdown is running.
    if (waitTimer <= 0.0f) {
        return;
    }
    waitTimer -= dt;
    if (waitTimer > 0.0f) {
        return;
    }
    // A request needs the player's friend ID. Until there is one, the check is repeated every two
    // seconds and the state stays the same.
    if (settings == nullptr || settings->avatarInfo.friendID.empty()) {
        waitTimer = kRetry;  // no account yet
        return;
    }
    // The time is taken when the request goes out, not when the answer arrives.
    settings->lastRankingTime = static_cast<int>(std::time(nullptr));
    waitTimer = 0.0f;
    // Has to be set before the request: an answer delivered inside the call would otherwise find
    // StateWaitGetRanking and only set rebuildPending, or have its StateUpdateRanking overwritten
    // here.
    state = StateIdle;
    if (rankingManager != nullptr) {
        rankingManager->ReqRanking(this);
    }
}

void TitleNodeRanking::tickUpdateRanking(float) {
    UpdateRanking();
    state = StateIdle;
    // Without a local nickname there is nothing to compare, so the server is not asked.
    if (settings == nullptr || settings->avatarInfo.nickName.empty()) {
        return;
    }
    if (SocketManager* manager = AppSocketManager()) {
        manager->AvatarReqInfo({settings->avatarInfo.friendID}, this);
    }
}

void TitleNodeRanking::UpdateRanking() {
    if (settings == nullptr) {
        return;
    }
    const std::vector<ScoreRankingInfo>& list = settings->scoreRankingInfo;
    const int n = static_cast<int>(list.size());
    // An answer without rows leaves the rows drawn before.
    if (n == 0) {
        return;
    }
    // rowNodes holds a reference to each node, which keeps it valid while it is taken off the
    // page; the clear afterwards lets go of it.
    for (engine::Node* node : rowNodes) {
        node->removeFromParentAndCleanup(true);
    }
    rowNodes.clear();
    // Pointed at one of the nodes just dropped.
    ownLine = nullptr;
    AppBase* app = title::SharedApp();

    auto addLabel = [this](const std::string& text, const engine::Size& box,
                           engine::TextAlignment alignment, const engine::Vec2& anchor,
                           const engine::Vec2& at) {
        engine::Label* label = engine::Label::create(text, "Arial", 13.0f, box, alignment,
                                                     engine::VerticalTextAlignment::Center);
        if (label == nullptr) {
            return;
        }
        label->setColor(engine::Color3B::Black);
        label->setAnchorPoint(anchor);
        label->setPosition(title::ToLayer(at));
        addChild(label, 10);
        rowNodes.pushBack(label);
    };
    // A null frame means the whole picture. The sprite is returned so that the caller can keep
    // hold of it, as ownLine does.
    auto addPicture = [this](const std::string& file, const engine::Rect* frame,
                             const engine::Vec2& at, int z) -> engine::Sprite* {
        engine::Sprite* sprite =
            frame != nullptr ? engine::Sprite::create(file, *frame) : engine::Sprite::create(file);
        if (sprite == nullptr) {
            return nullptr;
        }
        sprite->setPosition(title::ToLayer(at));
        addChild(sprite, z);
        AddUpdateNeedTexture(sprite->getTexture());
        rowNodes.pushBack(sprite);
        return sprite;
    };
    // x moves the avatar and the nickname only. The score stays at 222, so the scores of both
    // blocks line up in one column.
    auto addRow = [&](const std::string& nickName, int avatarType, int score, float x, float y) {
        const engine::Rect cell(0, 0, 18, 18);
        engine::Rect avatar;
        if (app != nullptr) {
            app->GetAvatarRect(avatarType, avatar);
        }
        addPicture("avatar_000.png", &cell, engine::Vec2(80 + x, y), 10);
        addPicture("avatar_000.png", &avatar, engine::Vec2(80 + x, y), 10);
        addLabel(nickName, engine::Size(256, 18), engine::TextAlignment::Left,
                 engine::Vec2(0, 0.5f), engine::Vec2(94 + x, y));
        addLabel(std::to_string(score), engine::Size(48, 18), engine::TextAlignment::Right,
                 engine::Vec2(0, 0.5f), engine::Vec2(222, y));
    };
    // The player's own row, wherever it is, shows the avatar as set here and is highlighted.
    const std::string& own = settings->avatarInfo.friendID;
    auto addEntry = [&](const ScoreRankingInfo& e, float x, float y) {
        // The empty check keeps a player without an ID from matching entries that have none. The
        // bar goes in at z 1, beneath the labels and pictures at z 10.
        if (!own.empty() && e.friendID == own) {
            ownLine = addPicture("screen_ranking_myline.png", nullptr, engine::Vec2(160, y), 1);
            addRow(settings->avatarInfo.nickName, settings->avatarInfo.type, e.score, x, y);
        } else {
            addRow(e.nickName, e.avatarType, e.score, x, y);
        }
    };

    // The top block: the first rows up to three (fewer on a server with fewer players); ties
    // share the rank of the row above.
    const int top = std::min(n, kTopRows);
    int rank = 0;
    for (int i = 0; i < top; ++i) {
        const ScoreRankingInfo& e = list[static_cast<size_t>(i)];
        const float y = kTopY + kRowStep * static_cast<float>(i);
        // Only the first row of a tie gets a number, and the next score takes the next number:
        // scores 500, 500, 300 show 1, nothing, 2.
        if (i == 0 || e.score != list[static_cast<size_t>(i - 1)].score) {
            ++rank;
            addLabel(std::to_string(rank), engine::Size(24, 24), engine::TextAlignment::Center,
                     engine::Vec2(0.5f, 0.5f), engine::Vec2(60, y));
        }
        addEntry(e, 0, y);
    }

    // The rows around the player, which start below the top block, counted on from the server's
    // rank of their first row and shifted right when the ranks are long.
    const int m = std::min(n - top, kLowerRows);
    if (m < 1) {
        return;
    }
    // Finds the lowest rank in the block, passing over rows whose rank is 0.
    int smallest = 99999;
    for (int i = 0; i < m; ++i) {
        const int r = list[static_cast<size_t>(top + i)].rank;
        if (r != 0) {
            smallest = std::min(smallest, r);
        }
    }
    // Two digits fit without a shift and each further one adds 8 points: rank 1234 has four
    // digits, so the rows move 16 to the right and the centre of the rank label moves 8, from 60
    // to 68.
    const float shift = 8.0f * static_cast<float>(std::max(0, DecimalDigits(smallest) - 2));
    // One below the first rank, because the first row always counts up before its label is made.
    rank = smallest - 1;
    for (int i = 0; i < m; ++i) {
        const ScoreRankingInfo& e = list[static_cast<size_t>(top + i)];
        const float y = kLowerY + kRowStep * static_cast<float>(i);
        // The first row is never compared with the last row of the top block, so it always gets a
        // number. From rank 120, scores 90, 90, 80 show 120, nothing, 121.
        if (i == 0 || e.score != list[static_cast<size_t>(top + i - 1)].score) {
            ++rank;
            addLabel(std::to_string(rank), engine::Size(96, 24), engine::TextAlignment::Center,
                     engine::Vec2(0.5f, 0.5f), engine::Vec2(60 + shift / 2, y));
        }
        addEntry(e, shift, y);
    }
}
