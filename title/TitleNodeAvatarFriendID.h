#pragma once

#include <string>

#include "engine/platform/EditBox.h"
#include "net/SocketManagerDelegate.h"
#include "title/TitleNodeAvatarBase.h"
#include "title/TitleNodeAvatarDelegate.h"

class SocketManagerBase;
class TitleNodeAvatarMessage;

namespace engine {
class Label;
}

// Asks for another player's friend ID, checks it with the game server and adds it to the
// ranking-friend list (at most 7). The outcome is shown in a message; closing the message closes
// the screen (CloseScreen(255) to its delegate). When the check cannot be sent (offline, or the
// socket manager busy with another connection) the message says so, so the screen can always be
// left.
class TitleNodeAvatarFriendID : public TitleNodeAvatarBase,
                                public TitleNodeAvatarDelegate,
                                public SocketManagerDelegate,
                                public engine::EditBoxDelegate {
public:
    static constexpr size_t kMaxFriends = 7;
    static constexpr int kMaxIDLength = 10;

    static TitleNodeAvatarFriendID* create(TitleNodeAvatarDelegate* delegate);
    ~TitleNodeAvatarFriendID() override;

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void Init() override;

    void CloseScreen(int value) override;
    void OnRecvSystemResCheckFriendID(int result, const char* nickName) override;
    void editBoxEditingDidEnd(engine::EditBox* editBox) override;
    // Friend IDs are handed out in capitals: lower case typed shows (and is sent) upper-cased.
    void editBoxTextChanged(engine::EditBox* editBox, const std::string& text) override;
    void tick(float dt);

    engine::EditBox* GetEditBox() const { return editBox; }
    TitleNodeAvatarMessage* GetMessage() const { return message; }
    bool IsChecking() const { return pendingManager != nullptr; }

protected:
    explicit TitleNodeAvatarFriendID(TitleNodeAvatarDelegate* delegate) : delegate(delegate) {}

private:
    void EditBoxEnd();
    void ShowMessage(const std::string& text);

    TitleNodeAvatarDelegate* delegate;
    TitleNodeAvatarMessage* message = nullptr;
    engine::Label* idLabel = nullptr;
    std::string answerNickName;
    bool answerReceived = false;
    int answerResult = 0;
    SocketManagerBase* pendingManager = nullptr;
    engine::EditBox* editBox = nullptr;
};
