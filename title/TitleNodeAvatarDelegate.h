#pragma once

// How an avatar sub-screen reports that it closed.
class TitleNodeAvatarDelegate {
public:
    virtual ~TitleNodeAvatarDelegate() = default;
    // The argument is the screen's own code; the title page does not use it.
    virtual void CloseScreen(int result) {}
};
