/*
 * Runs the avatar home page: a slow tick settles the account, and touches open the sub-screens.
 * The tick moves from checking the account to waiting for one and then rests in StateIdle. A
 * sub-screen is a child node that also takes over the touches for as long as subScreen points to
 * it. It reports back through CloseScreen, which hands touches and scrolling back and refreshes
 * the avatar. Names and IDs are read from the shared settings, so what a sub-screen stores there
 * appears on the next update.
 */
#include "title/TitleNodeAvatarIdle.h"

#include "engine/core/Ref.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "shell/FormatText.h"
#include "title/TitleNodeAvatarFriendID.h"
#include "title/TitleNodeAvatarRanking.h"
#include "title/TitleNodeAvatarSetting.h"
#include "title/TitleScrollLayer.h"
#include "title/TitleShared.h"

namespace {

// Seconds between ticks; the 3-second kAccountWait is therefore about six of them.
constexpr float kTickInterval = 0.5f;
// Both tables share the button's index, and index i is reported as pressedIndex i + 1, so their
// order has to match the Pressed values.
constexpr float kButtonY[3] = {152, 216, 280};
const char* const kButtonText[3] = {"avatarText1", "avatarText2", "avatarText3"};

}  // namespace

TitleNodeAvatarIdle* TitleNodeAvatarIdle::create(TitleScrollLayer* scrollLayer) {
    return Finish(new TitleNodeAvatarIdle(scrollLayer));
}

// Builds the nodes first and fills them last: UpdateUserID and UpdateAvatar write into the label
// and sprite made here, and skip those that are null.
void TitleNodeAvatarIdle::Init() {
    TitleNodeAvatarBase::Init();
    if (AppBase* app = AppBase::GetInstance()) {
        socketManager = app->GetSocketManager();
    }
    const float cx = winSize.width / 2;
    AddPicture("avatar_004.png", engine::Vec2(cx, origin.y + 160), 0, true);
    AddPicture("avatar_010.png", At(147, 47), 0, true);
    messagePanel = AddPicture("avatar_007.png", At(160, 104), 0, true);
    for (int i = 0; i < 3; ++i) {
        const engine::Vec2 at(cx, origin.y + kButtonY[i]);
        buttons[i] = AddPicture("avatar_011.png", at, 0, true);
        AddTextLabel(title::LocalizedText(kButtonText[i]), title::ToLayer(at), 2);
    }
    // One highlight serves all three buttons; ToucheBegan moves it onto the one pressed.
    buttonHighlight =
        AddPicture("avatar_013.png", engine::Vec2(cx, origin.y + kButtonY[0]), 1, true);
    if (buttonHighlight != nullptr) {
        buttonHighlight->setVisible(false);
    }
    // This frame is a starting value; UpdateAvatar below sets the player's own picture.
    avatarSprite = AddAvatarFrame(engine::Rect(1, 18, 16, 16), At(48, 46), 0, true);
    if (avatarSprite != nullptr) {
        avatarSprite->setScale(4.0f);
    }
    nicknameLabel = AddLabel(settings != nullptr ? settings->avatarInfo.nickName : "", 20.0f,
                             engine::Size(164, 30), engine::TextAlignment::Left,
                             engine::Color3B::Black, engine::Vec2(cx + 22, origin.y + 47), 2, true);
    messageLabel = AddLabel(title::LocalizedText("avatarMessage2"), 16.0f, engine::Size(280, 72),
                            engine::TextAlignment::Center, engine::Color3B::White,
                            engine::Vec2(cx, origin.y + 104), 2, true);
    // The member starts as StateIdle, in which tick does nothing, so without this line no account
    // would be checked or created.
    state = StateCheckAccount;
    UpdateUserID(nullptr);
    UpdateAvatar(settings != nullptr ? settings->avatarInfo.type : 0);
    schedule(&TitleNodeAvatarIdle::tick, kTickInterval);
}

// Shows the given avatar number, but takes the nickname from the settings, so a name changed on a
// sub-screen is picked up here as well. Without the app object the old picture stays.
void TitleNodeAvatarIdle::UpdateAvatar(int avatar) {
    AppBase* app = title::SharedApp();
    if (avatarSprite != nullptr && app != nullptr) {
        engine::Rect frame;
        app->GetAvatarRect(avatar, frame);
        avatarSprite->setTextureRect(frame);
    }
    if (nicknameLabel != nullptr && settings != nullptr) {
        nicknameLabel->setString(settings->avatarInfo.nickName);
    }
}

void TitleNodeAvatarIdle::UpdateAvatarInfo() {
    UpdateAvatar(settings != nullptr ? settings->avatarInfo.type : 0);
}

void TitleNodeAvatarIdle::UpdateUserID(const char* key) {
    if (messageLabel == nullptr) {
        return;
    }
    if (key != nullptr) {
        messageLabel->setString(title::LocalizedText(key));
        return;
    }
    // A missing ID comes before the toggle: until the account has arrived, tapping the panel flips
    // showFriendID but the text stays the same.
    if (settings == nullptr || settings->avatarInfo.friendID.empty()) {
        messageLabel->setString(title::LocalizedText("avatarMessage8"));
    } else if (showFriendID) {
        messageLabel->setString(
            FormatText(title::LocalizedText("avatarMessage7"), {settings->avatarInfo.friendID}));
    } else {
        messageLabel->setString(title::LocalizedText("avatarMessage2"));
    }
}

void TitleNodeAvatarIdle::tick(float dt) {
    if (settings == nullptr) {
        return;
    }
    switch (state) {
        case StateCheckAccount:
            // With an account present nothing needs creating; the stored support item is handed
            // over unless it is marked as sent.
            if (!settings->avatarInfo.accountID.empty()) {
                if (socketManager != nullptr && !settings->supportItemSent) {
                    socketManager->SetSupportItem(settings->avatarInfo.supportItem);
                }
                state = StateIdle;
                break;
            }
            if (socketManager != nullptr) {
                socketManager->MakeNewAccount();
            }
            // The wait is counted from the request, not from the opening of the page.
            elapsed = 0.0f;
            state = StateWaitAccount;
            break;
        case StateWaitAccount:
            elapsed += dt;
            // The account is tested before the time, so one that arrives by the final tick still
            // counts and its avatar info is sent.
            if (!settings->avatarInfo.accountID.empty()) {
                if (socketManager != nullptr) {
                    socketManager->SendAvatarInfo();
                }
                UpdateUserID(nullptr);
                state = StateIdle;
            } else if (elapsed >= kAccountWait) {
                UpdateUserID("avatarMessage8");
                state = StateIdle;
            }
            break;
        case StateIdle:
            break;
    }
}

bool TitleNodeAvatarIdle::ToucheBegan(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        // The sub-screen may close itself during the call, which clears subScreen; the reference
        // keeps the object alive until the call returns.
        engine::RefPtr<TitleNodeAvatarBase> hold(subScreen);
        return hold->ToucheBegan(touches);
    }
    const engine::Vec2 g = title::LayerPoint(touches);
    const engine::Vec2 p = title::ScreenPoint(touches);
    for (int i = 0; i < 3; ++i) {
        if (IsHitButton(buttons[i], g)) {
            pressedIndex = i + 1;
            if (buttonHighlight != nullptr) {
                buttonHighlight->setPosition(buttons[i]->getPosition());
                buttonHighlight->setVisible(true);
            }
        }
    }
    // Tested in screen points, while the buttons above use layer points; a hit here replaces a
    // button chosen by the loop.
    if (engine::Rect(origin.x + 20, origin.y + 94, 280, 36).containsPoint(p)) {
        pressedIndex = PressedMessage;
    }
    return false;
}

// Any move before the release cancels the press, so a drag that begins on a button does not open
// its screen.
bool TitleNodeAvatarIdle::ToucheMoved(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        engine::RefPtr<TitleNodeAvatarBase> hold(subScreen);
        return hold->ToucheMoved(touches);
    }
    if (pressedIndex != PressedNone) {
        pressedIndex = PressedNone;
        if (buttonHighlight != nullptr) {
            buttonHighlight->setVisible(false);
        }
    }
    return false;
}

bool TitleNodeAvatarIdle::ToucheEnded(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        engine::RefPtr<TitleNodeAvatarBase> hold(subScreen);
        return hold->ToucheEnded(touches);
    }
    // Copied and cleared before acting, so the next touch starts without an old press, whichever
    // branch is taken.
    const int pressed = pressedIndex;
    pressedIndex = PressedNone;
    if (buttonHighlight != nullptr) {
        buttonHighlight->setVisible(false);
    }
    if (pressed == PressedNone) {
        return false;
    }
    PlayEffect("se00");
    switch (pressed) {
        case PressedRanking:
            OpenSubScreen(TitleNodeAvatarRanking::create(this), true);
            break;
        case PressedFriendID:
            // This screen draws a dimming layer of its own, so the page stays visible behind it
            // and is not faded out as for the other two.
            OpenSubScreen(TitleNodeAvatarFriendID::create(this), false);
            break;
        case PressedSetting:
            OpenSubScreen(TitleNodeAvatarSetting::create(this), true);
            break;
        case PressedMessage:
            showFriendID = !showFriendID;
            UpdateUserID(nullptr);
            break;
        default:
            break;
    }
    return false;
}

// Scrolling stays off until CloseScreen turns it on again, so a sub-screen that never reports back
// would leave the title page locked.
void TitleNodeAvatarIdle::OpenSubScreen(TitleNodeAvatarBase* screen, bool fadeOut) {
    if (scrollLayer != nullptr) {
        scrollLayer->SetEnableScroll(false);
    }
    subScreen = screen;
    addChild(screen, 100);
    if (fadeOut) {
        Fadeout(false);
    }
}

// Called by the sub-screen that is closing. The scroll layer refreshes the avatar first, so new
// settings are in place before the page fades in. value goes straight to Fadein: the ranking sends
// 0 and the friend ID screen 255.
void TitleNodeAvatarIdle::CloseScreen(int value) {
    if (scrollLayer != nullptr) {
        scrollLayer->UpdateAvatarInfo();
        scrollLayer->SetEnableScroll(true);
    }
    if (subScreen != nullptr) {
        // The pointer is dropped while the child is still fading, so touches come back to this
        // page at once.
        subScreen->Fadeout(true);
        subScreen = nullptr;
    }
    Fadein(value);
}
