/*
 * Shows a message with the friend's nickname over a dimmed area, with two buttons below it. A
 * touch that begins on a button stores it in pressedIndex and lights it; the release plays a
 * sound, locks the screen and passes the answer to the delegate. Nothing is deleted here, so
 * acting on the answer is up to the delegate.
 */
#include "title/TitleNodeAvatarDeleteRanking.h"

#include "engine/graphics/Sprite.h"
#include "shell/FormatText.h"
#include "title/TitleNodeAvatarDelegate.h"
#include "title/TitleShared.h"

TitleNodeAvatarDeleteRanking* TitleNodeAvatarDeleteRanking::create(
    TitleNodeAvatarDelegate* delegate, const char* nickName) {
    return Finish(new TitleNodeAvatarDeleteRanking(delegate, nickName));
}

void TitleNodeAvatarDeleteRanking::Init() {
    TitleNodeAvatarBase::Init();
    const float cx = winSize.width / 2;
    // One texel scaled by 320 becomes a black square of 320 x 320, about 70 % opaque (178 of 255).
    // It belongs to the batch at z 10 and so stays below the pictures at 100.
    if (engine::Sprite* dim = AddAvatarFrame(engine::Rect(1, 1, 1, 1),
                                             engine::Vec2(cx, winSize.height / 2), 0, false)) {
        dim->setScale(320.0f);
        dim->setColor(engine::Color3B::Black);
        dim->setOpacity(178);
    }
    AddPicture("avatar_001.png", engine::Vec2(cx, origin.y + 104), 100, false);
    AddPicture("avatar_003.png", engine::Vec2(cx, origin.y + 52), 100, false);
    doneButton = AddPicture("avatar_011.png", engine::Vec2(cx, origin.y + 216), 100, false);
    AddTextLabel("Done", title::ToLayer({cx, origin.y + 216}), 102);
    cancelButton = AddPicture("avatar_011.png", engine::Vec2(cx, origin.y + 280), 100, false);
    AddTextLabel("Cancel", title::ToLayer({cx, origin.y + 280}), 102);
    // One highlight serves both buttons and is moved onto the touched one. Its z of 101 lies
    // between the button pictures (100) and their texts (102), so the text stays readable while
    // lit.
    buttonHighlight = AddPicture("avatar_013.png", engine::Vec2(cx, origin.y + 216), 101, false);
    if (buttonHighlight != nullptr) {
        buttonHighlight->setVisible(false);
    }
    AddLabel(FormatText(title::LocalizedText("avatarMessage3"), {nickName}), 16.0f,
             engine::Size(256, 30), engine::TextAlignment::Center, engine::Color3B::Black,
             engine::Vec2(cx, origin.y + 106), 100, false);
}

bool TitleNodeAvatarDeleteRanking::ToucheBegan(const engine::TouchSet& touches) {
    if (closing) {
        return true;
    }
    const engine::Vec2 g = title::LayerPoint(touches);
    engine::Sprite* hit = nullptr;
    if (IsHitButton(doneButton, g)) {
        hit = doneButton;
        pressedIndex = PressedDone;
    } else if (IsHitButton(cancelButton, g)) {
        hit = cancelButton;
        pressedIndex = PressedCancel;
    }
    if (hit != nullptr && buttonHighlight != nullptr) {
        buttonHighlight->setPosition(hit->getPosition());
        buttonHighlight->setVisible(true);
    }
    return true;
}

bool TitleNodeAvatarDeleteRanking::ToucheMoved(const engine::TouchSet&) {
    return true;
}

bool TitleNodeAvatarDeleteRanking::ToucheEnded(const engine::TouchSet&) {
    if (closing) {
        return true;
    }
    // Copied first because TouchCancel resets pressedIndex; read afterwards it would be
    // PressedNone and no answer would go out.
    const int pressed = pressedIndex;
    TouchCancel();
    if (pressed == PressedNone) {
        return true;
    }
    PlayEffect("se00");
    // Closing comes before the callback, so a second release cannot send another answer.
    closing = true;
    if (delegate != nullptr) {
        delegate->CloseScreen(pressed == PressedDone ? 1 : 0);
    }
    return true;
}

// Drops a press without answering. ToucheEnded uses it too, to put out the highlight before it
// acts on its copy.
void TitleNodeAvatarDeleteRanking::TouchCancel() {
    pressedIndex = PressedNone;
    if (buttonHighlight != nullptr) {
        buttonHighlight->setVisible(false);
    }
}
