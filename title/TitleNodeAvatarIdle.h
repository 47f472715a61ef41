#pragma once

#include <string>

#include "title/TitleNodeAvatarBase.h"
#include "title/TitleNodeAvatarDelegate.h"

class SocketManager;
class TitleScrollLayer;

namespace engine {
class Label;
class Sprite;
}  // namespace engine

// The avatar home screen: the picture, the nickname, the friend ID line and three buttons (friend
// ranking, friend ID entry, avatar setting). It creates the player's account on the game server
// when there is none, and sends the avatar info once the account has arrived.
class TitleNodeAvatarIdle : public TitleNodeAvatarBase, public TitleNodeAvatarDelegate {
public:
    enum Pressed : int {
        PressedNone = 0,
        PressedRanking = 1,
        PressedFriendID = 2,
        PressedSetting = 3,
        PressedMessage = 4,
    };
    enum State : int { StateIdle = 0, StateCheckAccount = 1, StateWaitAccount = 2 };
    static constexpr float kAccountWait = 3.0f;

    static TitleNodeAvatarIdle* create(TitleScrollLayer* scrollLayer);

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void Init() override;
    void UpdateAvatarInfo() override;

    void CloseScreen(int value) override;
    void UpdateAvatar(int avatar);
    // A text key, or null for the friend ID line (or "avatarMessage2" when it is toggled off).
    void UpdateUserID(const char* key);
    void tick(float dt);

    State GetState() const { return state; }
    TitleNodeAvatarBase* GetSubScreen() const { return subScreen; }
    engine::Sprite* GetButton(int index) const { return buttons[index]; }
    engine::Sprite* GetMessagePanel() const { return messagePanel; }
    engine::Label* GetMessageLabel() const { return messageLabel; }
    engine::Label* GetNicknameLabel() const { return nicknameLabel; }

protected:
    explicit TitleNodeAvatarIdle(TitleScrollLayer* scrollLayer) : scrollLayer(scrollLayer) {}

private:
    void OpenSubScreen(TitleNodeAvatarBase* screen, bool fadeOut);

    SocketManager* socketManager = nullptr;
    TitleScrollLayer* scrollLayer;
    engine::Sprite* buttons[3] = {nullptr, nullptr, nullptr};
    engine::Sprite* messagePanel = nullptr;  // "avatar_007.png", behind messageLabel
    engine::Sprite* buttonHighlight = nullptr;
    engine::Sprite* avatarSprite = nullptr;
    int pressedIndex = PressedNone;
    State state = StateIdle;
    float elapsed = 0.0f;
    bool showFriendID = true;
    TitleNodeAvatarBase* subScreen = nullptr;
    engine::Label* nicknameLabel = nullptr;
    engine::Label* messageLabel = nullptr;
};
