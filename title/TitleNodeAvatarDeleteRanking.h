/*
 * Declares a confirmation screen that remembers one press between the start and the end of a touch
 * and reports the answer through its delegate.
 */
#pragma once

#include <string>

#include "title/TitleNodeAvatarBase.h"

class TitleNodeAvatarDelegate;

namespace engine {
class Sprite;
}

// Asks whether to remove a friend from the ranking-friend list: done tells the delegate
// CloseScreen(1), cancel CloseScreen(0).
class TitleNodeAvatarDeleteRanking : public TitleNodeAvatarBase {
public:
    enum Pressed : int { PressedNone = 0, PressedDone = 1, PressedCancel = 2 };

    static TitleNodeAvatarDeleteRanking* create(TitleNodeAvatarDelegate* delegate,
                                                const char* nickName);

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void TouchCancel() override;
    void Init() override;

    engine::Sprite* GetDoneButton() const { return doneButton; }
    engine::Sprite* GetCancelButton() const { return cancelButton; }

protected:
    // A null nickname becomes an empty string, as a std::string must not be built from a null
    // pointer. The text is copied, so the caller's buffer need not outlive this call.
    TitleNodeAvatarDeleteRanking(TitleNodeAvatarDelegate* delegate, const char* nickName)
        : delegate(delegate), nickName(nickName != nullptr ? nickName : "") {}

private:
    // Not owned: it has to stay valid for as long as the screen can receive touches. With null the
    // answer is dropped, though the screen still locks.
    TitleNodeAvatarDelegate* delegate;
    engine::Sprite* doneButton = nullptr;
    engine::Sprite* cancelButton = nullptr;
    engine::Sprite* buttonHighlight = nullptr;
    std::string nickName;
    int pressedIndex = PressedNone;
};
