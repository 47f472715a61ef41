/*
 * Draws the player's picture and nickname and turns taps into three actions: confirm, open the
 * picture picker or edit the nickname. ToucheBegan records the pressed item and ToucheEnded acts
 * on it. Results come back through CloseScreen for the picture and EditBoxEnd for the text; both
 * write into the settings, raise the changed flag when the value differs and call UpdateAvatar to
 * redraw. Sending and saving wait for OK. While the picker is open it receives the touches, and
 * while an edit box exists this screen ignores them.
 */
#include "title/TitleNodeAvatarSetting.h"

#include "engine/core/Actions.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/graphics/Sprite.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleNodeAvatarChangeAvatar.h"
#include "title/TitleShared.h"

namespace {

// Tells the prompt text apart from a real nickname, which is drawn in black at the same place.
const engine::Color3B kPlaceholderGrey{166, 166, 166};
// OK while it cannot be pressed (no nickname yet, or the nickname is being typed).
const engine::Color3B kInactiveGrey{110, 110, 110};

}  // namespace

TitleNodeAvatarSetting* TitleNodeAvatarSetting::create(TitleNodeAvatarDelegate* delegate) {
    return Finish(new TitleNodeAvatarSetting(delegate));
}

void TitleNodeAvatarSetting::Init() {
    TitleNodeAvatarBase::Init();
    const float cx = winSize.width / 2;
    AddPicture("avatar_004.png", engine::Vec2(cx, origin.y + 160), 0, true);
    AddPicture("avatar_010.png", At(147, 47), 0, true);
    avatarSprite = AddAvatarFrame(engine::Rect(1, 18, 16, 16), At(48, 46), 0, true);
    if (avatarSprite != nullptr) {
        avatarSprite->setScale(4.0f);
    }
    okButton = AddPicture("avatar_009.png", At(296, 24), 0, true);
    okHighlight = AddPicture("avatar_012.png", At(296, 24), 1, true);
    changeButton = AddPicture("avatar_011.png", engine::Vec2(cx, origin.y + 120), 0, true);
    AddTextLabel(title::LocalizedText("avatarText4"), title::ToLayer({cx, origin.y + 120}), 2);
    editButton = AddPicture("avatar_011.png", engine::Vec2(cx, origin.y + 184), 0, true);
    AddTextLabel(title::LocalizedText("avatarText5"), title::ToLayer({cx, origin.y + 184}), 2);
    // One highlight serves both the change and edit buttons; ToucheBegan moves it onto the pressed
    // one.
    buttonHighlight = AddPicture("avatar_013.png", engine::Vec2(cx, origin.y + 120), 1, true);
    engine::Sprite* note = AddPicture("avatar_008.png", At(160, 264), 0, true);
    // The note text wraps 32 points inside its picture. Without the picture the fallback size
    // applies, giving a text area of 256 x 80.
    const engine::Size noteSize = note != nullptr ? note->getContentSize() : engine::Size(288, 80);
    AddLabel(title::LocalizedText("avatarText6"), 16.0f,
             engine::Size(noteSize.width - 32, noteSize.height), engine::TextAlignment::Left,
             engine::Color3B::White, At(160, 264), 2, true);
    const std::string nickname = settings != nullptr ? settings->avatarInfo.nickName : "";
    // This label and the placeholder share one position and size, so at most one may be visible;
    // UpdateAvatar decides which.
    nicknameLabel = AddLabel(nickname, 20.0f, engine::Size(164, 30), engine::TextAlignment::Left,
                             engine::Color3B::Black, engine::Vec2(cx + 22, origin.y + 47), 2, true);
    placeholderLabel = AddLabel(title::LocalizedText("initAvatarNickname"), 20.0f,
                                engine::Size(164, 30), engine::TextAlignment::Left,
                                kPlaceholderGrey, engine::Vec2(cx + 22, origin.y + 47), 2, true);
    HideHighlights();
    UpdateAvatar();
    Fadein(0);
}

void TitleNodeAvatarSetting::HideHighlights() {
    if (okHighlight != nullptr) {
        okHighlight->setVisible(false);
    }
    if (buttonHighlight != nullptr) {
        buttonHighlight->setVisible(false);
    }
}

// Brings the whole screen in line with the settings and the edit state. A nickname shows its label
// and an empty one shows the placeholder, but both stay hidden while editBox is set. Call it after
// every change to the picture number, the nickname or editBox, or the labels and the OK colour go
// stale.
void TitleNodeAvatarSetting::UpdateAvatar() {
    if (settings == nullptr) {
        return;
    }
    AppBase* app = title::SharedApp();
    if (avatarSprite != nullptr && app != nullptr) {
        engine::Rect frame;
        app->GetAvatarRect(settings->avatarInfo.type, frame);
        avatarSprite->setTextureRect(frame);
    }
    const bool empty = settings->avatarInfo.nickName.empty();
    if (nicknameLabel != nullptr) {
        nicknameLabel->setString(settings->avatarInfo.nickName);
        nicknameLabel->setVisible(!empty && editBox == nullptr);
    }
    if (placeholderLabel != nullptr) {
        placeholderLabel->setVisible(empty && editBox == nullptr);
    }
    if (okButton != nullptr) {
        okButton->setColor(IsOkActive() ? engine::Color3B::White : kInactiveGrey);
    }
}

// UpdateAvatar colours OK by this test and ToucheBegan accepts a press by it, so the look and the
// behaviour of the button agree.
bool TitleNodeAvatarSetting::IsOkActive() const {
    return editBox == nullptr && settings != nullptr && !settings->avatarInfo.nickName.empty();
}

bool TitleNodeAvatarSetting::ToucheBegan(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        // The picker can report back through CloseScreen, which clears subScreen and fades the
        // picker out. The extra reference keeps the object alive until its own touch handler has
        // returned.
        engine::RefPtr<TitleNodeAvatarBase> hold(subScreen);
        return hold->ToucheBegan(touches);
    }
    if (closing || editBox != nullptr) {
        return true;
    }
    const engine::Vec2 g = title::LayerPoint(touches);
    const engine::Vec2 p = title::ScreenPoint(touches);
    // The hit tests below are not exclusive: where areas overlap, the last match sets
    // pressedIndex.
    if (IsHitButton(okButton, g) && IsOkActive()) {
        okHighlight->setVisible(true);
        pressedIndex = PressedOk;
    }
    if (IsHitButton(changeButton, g)) {
        buttonHighlight->setPosition(changeButton->getPosition());
        buttonHighlight->setVisible(true);
        pressedIndex = PressedChange;
    }
    // The nickname field itself also opens the editor. It covers x 94 to 270 and y 26 to 58 from
    // the origin, and is tested with the screen point, while the buttons use the layer point.
    if (engine::Rect(origin.x + 94, origin.y + 26, 176, 32).containsPoint(p)) {
        pressedIndex = PressedEdit;
    }
    if (IsHitButton(editButton, g)) {
        buttonHighlight->setPosition(editButton->getPosition());
        buttonHighlight->setVisible(true);
        pressedIndex = PressedEdit;
    }
    return true;
}

bool TitleNodeAvatarSetting::ToucheMoved(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        engine::RefPtr<TitleNodeAvatarBase> hold(subScreen);
        return hold->ToucheMoved(touches);
    }
    return true;
}

bool TitleNodeAvatarSetting::ToucheEnded(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        engine::RefPtr<TitleNodeAvatarBase> hold(subScreen);
        return hold->ToucheEnded(touches);
    }
    if (closing || editBox != nullptr) {
        return true;
    }
    // Take the press and clear it before acting, so that one press triggers one action. The
    // release position is not examined: what was pressed at touch-down decides.
    const int pressed = pressedIndex;
    pressedIndex = PressedNone;
    HideHighlights();
    if (pressed == PressedNone) {
        return true;
    }
    PlayEffect("se00");
    switch (pressed) {
        case PressedOk:
            // Skips both the network send and the save when nothing differs. SetSendAvatarInfo
            // raises the same flag, which is how an unedited screen still sends.
            if (changed && settings != nullptr) {
                if (AppBase* app = AppBase::GetInstance()) {
                    if (SocketManager* manager = app->GetSocketManager()) {
                        manager->SendAvatarInfo();
                    }
                }
                settings->Save();
                changed = false;
            }
            // From here on both touch handlers return early, so a second tap during closing cannot
            // report to the delegate again.
            closing = true;
            if (delegate != nullptr) {
                delegate->CloseScreen(0);
            }
            break;
        case PressedChange:
            // With this screen as its delegate, the picker returns the chosen number through
            // CloseScreen below.
            subScreen = TitleNodeAvatarChangeAvatar::create(this);
            addChild(subScreen, 100);
            break;
        case PressedEdit:
            OpenEditor();
            break;
        default:
            break;
    }
    return true;
}

void TitleNodeAvatarSetting::OpenEditor() {
    engine::Scale9Sprite* background = engine::Scale9Sprite::create("edit_box.png");
    // As wide as the plate's white field, so that the box being typed into leaves OK uncovered.
    editBox = engine::EditBox::create(engine::Size(180, 32), background);
    // Leaving before the labels are hidden keeps the screen usable: editBox is still null, so
    // touches continue to work.
    if (editBox == nullptr) {
        return;
    }
    if (nicknameLabel != nullptr) {
        nicknameLabel->setVisible(false);
    }
    if (placeholderLabel != nullptr) {
        placeholderLabel->setVisible(false);
    }
    editBox->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    editBox->setPosition(title::ToLayer(engine::Vec2(182, 100)));
    editBox->setFontColor(engine::Color3B::Black);
    // Eight wide (Japanese) characters and the count fit the field without scrolling.
    editBox->setFontSize(16.0f);
    editBox->setPlaceHolder(title::LocalizedText("initAvatarNickname"));
    editBox->setMaxLength(kMaxNicknameLength);
    editBox->setReturnType(engine::EditBox::KeyboardReturnType::Done);
    // Any text, typed as the player likes: the host must not force capitals on a nickname.
    editBox->setInputMode(engine::EditBox::InputMode::SingleLine);
    editBox->setInputFlag(engine::EditBox::InputFlag::InitialCapsWord);
    editBox->setDelegate(this);
    addChild(editBox, 500);
    editBox->setText(settings != nullptr ? settings->avatarInfo.nickName : "");
    editBox->setVisible(false);
    UpdateAvatar();  // OK goes grey while the box is open
    editBox->openKeyboard();
}

void TitleNodeAvatarSetting::editBoxEditingDidEnd(engine::EditBox*) {
    // Handled on the next frame: the edit box is still reporting.
    runAction(engine::CallFunc::create([this] { EditBoxEnd(); }));
}

// Takes the typed text over and returns the screen to its normal state. If the end of editing is
// reported twice, the second queued call finds editBox null and does nothing.
void TitleNodeAvatarSetting::EditBoxEnd() {
    if (editBox == nullptr) {
        return;
    }
    // Copied first, because the box may be destroyed by its removal below.
    const std::string text = editBox->getText();
    // Detached before removal, so that taking the box down cannot call back into this screen.
    editBox->setDelegate(nullptr);
    editBox->removeFromParentAndCleanup(true);
    editBox = nullptr;
    // Empty input is discarded: the previous nickname stays and changed is left as it was.
    if (!text.empty() && settings != nullptr) {
        if (text != settings->avatarInfo.nickName) {
            changed = true;
        }
        settings->avatarInfo.nickName = text;
    }
    if (nicknameLabel != nullptr) {
        nicknameLabel->setVisible(true);
    }
    // Must follow the reset of editBox, since label visibility and the OK colour both depend on
    // it. It also hides the nickname label again if there is still no nickname.
    UpdateAvatar();
}

// Stores the picked number. With type 3 stored, picking 5 raises changed, while picking 3 again
// leaves the flag alone, so an earlier nickname edit is still remembered.
void TitleNodeAvatarSetting::CloseScreen(int value) {
    if (settings != nullptr) {
        if (value != settings->avatarInfo.type) {
            changed = true;
        }
        settings->avatarInfo.type = value;
    }
    UpdateAvatar();
    if (subScreen != nullptr) {
        subScreen->Fadeout(true);
        // Clearing the pointer hands touches back to this screen at once, while the picker is
        // still fading.
        subScreen = nullptr;
    }
}
