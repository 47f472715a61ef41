/*
 * Builds a text panel from two pictures and a label, then takes all touches until a release ends
 * it. The first release marks the node as closing and reports 0 to the delegate. Nothing here
 * removes the node, so taking it off the screen is left to the delegate.
 */
#include "title/TitleNodeAvatarMessage.h"

#include "engine/graphics/Label.h"
#include "title/TitleNodeAvatarDelegate.h"

// A null text becomes an empty string, because a std::string must not be built from a null
// pointer.
TitleNodeAvatarMessage::TitleNodeAvatarMessage(TitleNodeAvatarDelegate* delegate, const char* text)
    : delegate(delegate), text(text != nullptr ? text : "") {}

TitleNodeAvatarMessage* TitleNodeAvatarMessage::create(TitleNodeAvatarDelegate* delegate,
                                                       const char* text) {
    return Finish(new TitleNodeAvatarMessage(delegate, text));
}

void TitleNodeAvatarMessage::Init() {
    TitleNodeAvatarBase::Init();
    AddPicture("avatar_001.png", engine::Vec2(winSize.width / 2, origin.y + 176), 100, false);
    AddPicture("avatar_003.png", engine::Vec2(winSize.width / 2, origin.y + 124), 100, false);
    messageLabel = AddLabel(text, 16.0f, engine::Size(256, 72), engine::TextAlignment::Center,
                            engine::Color3B::Black, engine::Vec2(winSize.width / 2, origin.y + 178),
                            100, false);
}

bool TitleNodeAvatarMessage::ToucheBegan(const engine::TouchSet&) {
    return true;
}

bool TitleNodeAvatarMessage::ToucheMoved(const engine::TouchSet&) {
    return true;
}

bool TitleNodeAvatarMessage::ToucheEnded(const engine::TouchSet&) {
    if (closing) {
        return true;
    }
    // Set before the delegate is called, so that another release returns early and cannot report
    // the close twice.
    closing = true;
    PlayEffect("se00");
    if (delegate != nullptr) {
        delegate->CloseScreen(0);
    }
    return true;
}
