/*
 * Shows the player and their friends as a list ordered by score and lets a friend be removed from
 * it. Init asks the socket manager for the records, the callback sorts them into rows, and tick
 * builds the nodes after a short delay. rows holds the data, while rowNodes and rowSprites hold
 * what is drawn from it; row indices are shared between them, so a change to rows has to be
 * followed by UpdateAvatarRankingInfo. The delete dialog is a child that takes over the touches
 * and answers through CloseScreen.
 */
#include "title/TitleNodeAvatarRanking.h"

#include <algorithm>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleNodeAvatarDeleteRanking.h"
#include "title/TitleShared.h"

namespace {

// Seconds between the arrival of the records and the building of the rows.
constexpr float kRowsDelay = 0.15f;
constexpr float kRowStep = 32.0f;

}  // namespace

TitleNodeAvatarRanking* TitleNodeAvatarRanking::create(TitleNodeAvatarDelegate* delegate) {
    return Finish(new TitleNodeAvatarRanking(delegate));
}

// pendingManager is set while a request is open; cancelling it keeps the answer from reaching a
// destroyed object.
TitleNodeAvatarRanking::~TitleNodeAvatarRanking() {
    if (pendingManager != nullptr) {
        pendingManager->Cancel(this);
    }
}

void TitleNodeAvatarRanking::Init() {
    TitleNodeAvatarBase::Init();
    const float cx = winSize.width / 2;
    AddPicture("avatar_004.png", engine::Vec2(cx, origin.y + 160), 0, true);
    if (engine::Sprite* heading =
            AddPicture(title::LocalizedText("avatar_014"), At(16, 28), 1, true)) {
        heading->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    }
    okButton = AddPicture("avatar_009.png", At(296, 24), 1, true);
    okHighlight = AddPicture("avatar_012.png", At(296, 24), 2, true);
    if (okHighlight != nullptr) {
        okHighlight->setVisible(false);
    }
    statusLabel = AddLabel("", 16.0f, engine::Size(320, 150), engine::TextAlignment::Center,
                           engine::Color3B::Black, engine::Vec2(cx, origin.y + 144), 100, true);

    AppBase* app = title::SharedApp();
    std::string status;
    if (app != nullptr && app->IsInternetConnection() && settings != nullptr) {
        // A copy, because the player's own ID is added for the request and must not end up in the
        // saved friend list.
        std::vector<std::string> ids = settings->avatarInfo.rankingFriendIDs;
        const std::string& own = settings->avatarInfo.friendID;
        if (std::find(ids.begin(), ids.end(), own) == ids.end()) {
            ids.push_back(own);
        }
        AppBase* game = AppBase::GetInstance();
        SocketManager* manager = game != nullptr ? game->GetSocketManager() : nullptr;
        // Two IDs mean the player and at least one friend. With no friends saved the list holds
        // just the player's own ID, so no request is made and a text is shown instead.
        if (ids.size() >= 2 && manager != nullptr) {
            // Set before the call, so an answer delivered inside it can clear the pointer for
            // good.
            pendingManager = manager;
            manager->AvatarReqInfo(ids, this);
            status = title::LocalizedText("avatarText8");
        } else {
            status = title::LocalizedText("avatarText7");
        }
    } else {
        status = title::LocalizedText("avatarMessage1");
    }
    if (statusLabel != nullptr) {
        statusLabel->setString(status);
    }
    // Counted down by tick once the records are in, so time spent waiting for the server does not
    // use it up.
    waitTimer = kRowsDelay;
    Fadein(0);
    schedule(&TitleNodeAvatarRanking::tick);
}

void TitleNodeAvatarRanking::OnRecvAvatarResInfo(const std::vector<AvatarResInfo>* records) {
    pendingManager = nullptr;
    if (records == nullptr) {
        // The connection ended without an answer: say so rather than wait on "Connecting...".
        if (statusLabel != nullptr) {
            statusLabel->setString(title::LocalizedText("avatarMessage6"));
        }
        return;
    }
    // Highest score first; among equal scores the record received later comes first.
    std::vector<const AvatarResInfo*> order;
    for (auto it = records->rbegin(); it != records->rend(); ++it) {
        order.push_back(&*it);
    }
    // Being stable, the sort keeps the reversed order among equals: A 50, B 80, C 50 is turned
    // into C, B, A and then sorted to B, C, A.
    std::stable_sort(
        order.begin(), order.end(),
        [](const AvatarResInfo* a, const AvatarResInfo* b) { return a->score > b->score; });
    for (const AvatarResInfo* r : order) {
        rows.pushBack(AvatarRankingInfo::create(r->avatarType, r->score, r->friendID, r->nickName));
        // Each name and picture also goes into the settings' cache, the player's own included.
        if (settings != nullptr) {
            settings->UpdateAvatarInfoCache(r->avatarType, r->friendID, r->nickName);
        }
    }
    state = StateReceived;
}

// Waits for the callback to set StateReceived, lets the delay run out, builds the rows once and
// returns to StateIdle. On a failed request the state is never set, so the error text stays.
void TitleNodeAvatarRanking::tick(float dt) {
    if (state != StateReceived) {
        return;
    }
    waitTimer -= dt;
    if (waitTimer > 0.0f) {
        return;
    }
    if (statusLabel != nullptr) {
        statusLabel->setVisible(false);
    }
    UpdateAvatarRankingInfo();
    state = StateIdle;
}

// Rebuilds the list from rows, both for the first display and after a deletion. Old nodes leave
// the parent and fadeSprites before the lists are cleared.
void TitleNodeAvatarRanking::UpdateAvatarRankingInfo() {
    for (engine::Node* node : rowNodes) {
        node->removeFromParentAndCleanup(true);
        fadeSprites.eraseObject(node);
    }
    rowNodes.clear();
    // The sprites these pointed to are gone, and touch handling reads the array; slots beyond the
    // new count have to stay null.
    std::fill(std::begin(rowSprites), std::end(rowSprites), nullptr);
    AppBase* app = title::SharedApp();
    const std::string own = settings != nullptr ? settings->avatarInfo.friendID : "";
    const int count = std::min(static_cast<int>(rows.size()), kMaxRows);
    for (int i = 0; i < count; ++i) {
        const AvatarRankingInfo* row = rows[static_cast<size_t>(i)];
        // Rows are 32 points apart: row 0 is at 64 and row 2 at 128. y includes origin.y, which is
        // why the calls to At below subtract it again.
        const float y = origin.y + 64 + kRowStep * static_cast<float>(i);
        std::vector<engine::Node*> made;
        // The x of a one-texel colour in the texture: 42 marks the player's own row, while 32 and
        // 22 alternate for the others.
        const float shade = row->friendID == own ? 42.0f : (i % 2 == 1 ? 32.0f : 22.0f);
        if (engine::Sprite* back = AddAvatarFrame(engine::Rect(shade, 8, 1, 1),
                                                  engine::Vec2(winSize.width / 2, y), 0, false)) {
            back->setScaleX(288.0f);
            back->setScaleY(32.0f);
            rowSprites[i] = back;
            made.push_back(back);
        }
        made.push_back(AddLabel(std::to_string(i + 1), 18.0f, engine::Size(32, 32),
                                engine::TextAlignment::Center, engine::Color3B::Black,
                                At(32, y - origin.y), 20, false));
        // The frame used when there is no app object to look up the real one.
        engine::Rect frame(73, 1, 16, 16);
        if (app != nullptr) {
            app->GetAvatarRect(row->avatarType, frame);
        }
        if (engine::Sprite* avatar = AddAvatarFrame(frame, At(64, y - origin.y), 1, false)) {
            avatar->setScale(2.0f);
            made.push_back(avatar);
        }
        engine::Label* name =
            AddLabel(row->nickName, 16.0f, engine::Size(128, 32), engine::TextAlignment::Left,
                     engine::Color3B::Black, At(84, y - origin.y + 2), 20, false);
        engine::Label* score = AddLabel(std::to_string(row->score), 18.0f, engine::Size(128, 32),
                                        engine::TextAlignment::Left, engine::Color3B::Black,
                                        At(238, y - origin.y + 2), 20, false);
        for (engine::Label* label : {name, score}) {
            if (label != nullptr) {
                // Anchored at the left middle, so names and scores line up on their left edges
                // whatever their length.
                label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
                made.push_back(label);
            }
        }
        for (engine::Node* node : made) {
            // The rank label is added above without a check, so a null one is skipped here.
            if (node == nullptr) {
                continue;
            }
            // Rows fade in one after another: row 3 waits 0.15 seconds and is fully visible at
            // 0.30.
            node->setOpacity(0);
            node->runAction(
                engine::Sequence::create({engine::DelayTime::create(static_cast<float>(i) * 0.05f),
                                          engine::FadeTo::create(0.15f, 255)}));
            rowNodes.pushBack(node);
            fadeSprites.pushBack(node);
        }
    }
}

bool TitleNodeAvatarRanking::ToucheBegan(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        engine::RefPtr<TitleNodeAvatarBase> hold(subScreen);
        return hold->ToucheBegan(touches);
    }
    if (closing) {
        return true;
    }
    const engine::Vec2 g = title::LayerPoint(touches);
    if (IsHitButton(okButton, g)) {
        if (okHighlight != nullptr) {
            okHighlight->setVisible(true);
        }
        // pressedIndex is 0 for nothing, 1 for OK and i + 2 for row i, so a press on row 0 is
        // stored as 2.
        pressedIndex = 1;
    }
    AppBase* app = title::SharedApp();
    for (int i = 0; i < kMaxRows && app != nullptr; ++i) {
        if (rowSprites[i] != nullptr && app->IsHit(rowSprites[i], g)) {
            pressedIndex = i + 2;
            break;
        }
    }
    return true;
}

bool TitleNodeAvatarRanking::ToucheMoved(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        engine::RefPtr<TitleNodeAvatarBase> hold(subScreen);
        return hold->ToucheMoved(touches);
    }
    return true;
}

// OK acts wherever the finger is lifted, but a row needs the release on the same row as the press,
// so sliding off it cancels the choice.
bool TitleNodeAvatarRanking::ToucheEnded(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        engine::RefPtr<TitleNodeAvatarBase> hold(subScreen);
        return hold->ToucheEnded(touches);
    }
    if (closing) {
        return true;
    }
    const int pressed = pressedIndex;
    pressedIndex = 0;
    if (okHighlight != nullptr) {
        okHighlight->setVisible(false);
    }
    if (pressed == 1) {
        PlayEffect("se00");
        closing = true;
        if (delegate != nullptr) {
            delegate->CloseScreen(0);
        }
        return true;
    }
    const int i = pressed - 2;
    AppBase* app = title::SharedApp();
    // rows is checked as well as rowSprites, since the row's data is read right after.
    if (i >= 0 && i < kMaxRows && i < static_cast<int>(rows.size()) && app != nullptr &&
        rowSprites[i] != nullptr && app->IsHit(rowSprites[i], title::LayerPoint(touches))) {
        selectedRow = i;
        const AvatarRankingInfo* row = rows[static_cast<size_t>(i)];
        // The player's own row cannot be removed, so it opens no dialog.
        if (settings != nullptr && row->friendID != settings->avatarInfo.friendID) {
            PlayEffect("se00");
            subScreen = TitleNodeAvatarDeleteRanking::create(this, row->nickName.c_str());
            addChild(subScreen, 100);
        }
    }
    return true;
}

// Answer from the delete dialog: 1 confirms, and any other value just closes it.
void TitleNodeAvatarRanking::CloseScreen(int value) {
    if (value == 1 && selectedRow >= 0 && selectedRow < static_cast<int>(rows.size()) &&
        settings != nullptr) {
        const std::string id = rows[static_cast<size_t>(selectedRow)]->friendID;
        auto& ids = settings->avatarInfo.rankingFriendIDs;
        // Found by ID, because rows is sorted by score and its index says nothing about the place
        // in the saved list.
        auto it = std::find(ids.begin(), ids.end(), id);
        if (it != ids.end()) {
            ids.erase(it);
        }
        rows.erase(static_cast<size_t>(selectedRow));
        // Reset because the index would now point at the row that moved up. The rebuild renumbers
        // the list: with row 1 gone, the former third place shows rank 2.
        selectedRow = -1;
        UpdateAvatarRankingInfo();
        settings->Save();
    }
    // Runs for both answers. Clearing the pointer gives the touches back to this screen, and the
    // reference held in ToucheEnded keeps the dialog alive until its method returns.
    if (subScreen != nullptr) {
        subScreen->removeFromParentAndCleanup(true);
        subScreen = nullptr;
    }
}
