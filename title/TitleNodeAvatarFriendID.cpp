/*
 * Takes a typed friend ID through three steps: the edit box, a request to the socket manager, and
 * a message with the outcome. EditBoxEnd validates the text and sends it, the network callback
 * stores the answer, and tick turns that answer into a saved friend and a message. While a message
 * is up it receives the touches, and its closing ends this screen too. The edit box and the socket
 * manager both hold a pointer to this object, so each has to be released before it dies.
 */
#include "title/TitleNodeAvatarFriendID.h"

#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/graphics/Sprite.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "shell/FormatText.h"
#include "title/TitleNodeAvatarMessage.h"
#include "title/TitleShared.h"

namespace {

// ASCII letters only: other characters (none are in an ID) pass as typed.
std::string UpperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

TitleNodeAvatarFriendID* TitleNodeAvatarFriendID::create(TitleNodeAvatarDelegate* delegate) {
    return Finish(new TitleNodeAvatarFriendID(delegate));
}

// An answer or an edit event arriving after this point would call into a destroyed object, so the
// open request is cancelled and the edit box loses its delegate.
TitleNodeAvatarFriendID::~TitleNodeAvatarFriendID() {
    if (pendingManager != nullptr) {
        pendingManager->Cancel(this);
    }
    if (editBox != nullptr) {
        editBox->setDelegate(nullptr);
    }
}

void TitleNodeAvatarFriendID::Init() {
    TitleNodeAvatarBase::Init();
    const float cx = winSize.width / 2;
    // A single texel stretched to 320 x 320 darkens what lies behind; opacity 178 of 255 is about
    // 70 percent.
    if (engine::Sprite* dim = AddAvatarFrame(engine::Rect(1, 1, 1, 1), At(160, 160), 0, false)) {
        dim->setScale(320.0f);
        dim->setColor(engine::Color3B::Black);
        dim->setOpacity(178);
    }
    AddPicture("avatar_002.png", engine::Vec2(cx, origin.y + 52), 100, false);
    idLabel = AddLabel("", 16.0f, engine::Size(256, 30), engine::TextAlignment::Left,
                       engine::Color3B::Black, engine::Vec2(cx, origin.y + 52), 100, false);
    // With 7 friends saved there is no room for another, so no edit box is made and the message is
    // all the player gets.
    const bool full =
        settings != nullptr && settings->avatarInfo.rankingFriendIDs.size() >= kMaxFriends;
    if (full) {
        ShowMessage(title::LocalizedText("avatarMessage9"));
    } else {
        editBox = engine::EditBox::create(engine::Size(212, 32),
                                          engine::Scale9Sprite::create("edit_box.png"));
        if (editBox != nullptr) {
            editBox->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            editBox->setPosition(title::ToLayer(engine::Vec2(cx, origin.y + 52)));
            editBox->setFontColor(engine::Color3B::Black);
            editBox->setPlaceHolder(title::LocalizedText("avatarText2"));
            editBox->setMaxLength(kMaxIDLength);
            editBox->setReturnType(engine::EditBox::KeyboardReturnType::Done);
            editBox->setInputMode(engine::EditBox::InputMode::Url);
            editBox->setInputFlag(engine::EditBox::InputFlag::InitialCapsAllCharacters);
            editBox->setDelegate(this);
            addChild(editBox, 500);
            editBox->setVisible(false);
            editBox->openKeyboard();
        } else {
            // Nothing to type into: leave as a cancelled entry would.
            runAction(engine::CallFunc::create([this] { EditBoxEnd(); }));
        }
    }
    schedule(&TitleNodeAvatarFriendID::tick);
}

// The message reports back to this object through CloseScreen, and the pointer stays set until
// then, which is what routes touches to it.
void TitleNodeAvatarFriendID::ShowMessage(const std::string& text) {
    message = TitleNodeAvatarMessage::create(this, text.c_str());
    addChild(message, 120);
}

bool TitleNodeAvatarFriendID::ToucheBegan(const engine::TouchSet& touches) {
    if (message != nullptr) {
        engine::RefPtr<TitleNodeAvatarMessage> hold(message);
        return hold->ToucheBegan(touches);
    }
    return true;
}

bool TitleNodeAvatarFriendID::ToucheMoved(const engine::TouchSet& touches) {
    if (message != nullptr) {
        engine::RefPtr<TitleNodeAvatarMessage> hold(message);
        return hold->ToucheMoved(touches);
    }
    return true;
}

bool TitleNodeAvatarFriendID::ToucheEnded(const engine::TouchSet& touches) {
    if (message != nullptr) {
        // The release makes the message call CloseScreen, which removes it from its parent. The
        // extra reference keeps it alive until its own method has returned.
        engine::RefPtr<TitleNodeAvatarMessage> hold(message);
        return hold->ToucheEnded(touches);
    }
    return true;
}

void TitleNodeAvatarFriendID::editBoxEditingDidEnd(engine::EditBox*) {
    // EditBoxEnd removes the edit box, which is still running this callback, so the work is put
    // off to an action.
    runAction(engine::CallFunc::create([this] { EditBoxEnd(); }));
}

void TitleNodeAvatarFriendID::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
    const std::string upper = UpperCased(text);
    // Setting the text just when it differs also ends any repeat: should setText report a change,
    // the second pass finds nothing to convert.
    if (upper != text) {
        box->setText(upper);
    }
}

void TitleNodeAvatarFriendID::EditBoxEnd() {
    std::string text;
    if (editBox != nullptr) {
        text = UpperCased(editBox->getText());
        // Detached first, so that removing the box cannot report another end of editing.
        editBox->setDelegate(nullptr);
        editBox->removeFromParentAndCleanup(true);
        editBox = nullptr;
    }
    if (idLabel != nullptr) {
        idLabel->setString(text);
    }
    AppBase* app = AppBase::GetInstance();
    SocketManager* manager = app != nullptr ? app->GetSocketManager() : nullptr;
    // Nothing entered, the player's own ID, or no way to ask: the screen closes without a message.
    if (text.empty() || settings == nullptr || text == settings->avatarInfo.friendID ||
        manager == nullptr) {
        closing = true;
        if (delegate != nullptr) {
            delegate->CloseScreen(255);
        }
        return;
    }
    // A check that cannot be sent would never be answered: say why instead.
    if (!app->IsInternetConnection()) {
        ShowMessage(title::LocalizedText("avatarMessage1"));
        return;
    }
    if (!manager->IsStateIdle()) {
        ShowMessage(title::LocalizedText("avatarMessage6"));
        return;
    }
    // Stored before the call: an answer delivered inside it clears the pointer, and a later
    // assignment would leave a finished request marked as open.
    pendingManager = manager;
    manager->ReqCheckFriendID(text.c_str(), this);
}

// Keeps a copy of the answer and leaves the rest to tick, so no nodes are created inside the
// network callback. A null name becomes an empty one.
void TitleNodeAvatarFriendID::OnRecvSystemResCheckFriendID(int result, const char* nickName) {
    answerResult = result;
    answerNickName = nickName != nullptr ? nickName : "";
    answerReceived = true;
    pendingManager = nullptr;
}

void TitleNodeAvatarFriendID::tick(float) {
    if (!answerReceived) {
        return;
    }
    // Cleared first, so one answer gives one message and one saved friend.
    answerReceived = false;
    std::string text;
    // Negative is a failed check, positive a found player and 0 an unknown ID. The ID saved is the
    // label's text, which EditBoxEnd set to the same upper-cased string it sent.
    if (answerResult < 0) {
        text = title::LocalizedText("avatarMessage6");
    } else if (answerResult > 0) {
        text = FormatText(title::LocalizedText("avatarMessage4"), {answerNickName});
        if (settings != nullptr && idLabel != nullptr) {
            settings->avatarInfo.rankingFriendIDs.push_back(idLabel->getString());
            settings->Save();
        }
    } else {
        text = title::LocalizedText("avatarMessage5");
    }
    ShowMessage(text);
}

// Called by the message, whose argument is ignored. The message goes first, then the parent screen
// is told with 255, a value TitleNodeAvatarIdle passes on to Fadein.
void TitleNodeAvatarFriendID::CloseScreen(int) {
    if (message != nullptr) {
        message->removeFromParentAndCleanup(true);
        message = nullptr;
    }
    closing = true;
    if (delegate != nullptr) {
        delegate->CloseScreen(255);
    }
}
