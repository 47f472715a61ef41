#pragma once

#include <string>

#include "title/TitleNodeAvatarBase.h"

class TitleNodeAvatarDelegate;

namespace engine {
class Label;
}

// A small modal message over an avatar screen: it keeps every touch, and a release closes it
// through its delegate (CloseScreen(0)).
class TitleNodeAvatarMessage : public TitleNodeAvatarBase {
public:
    static TitleNodeAvatarMessage* create(TitleNodeAvatarDelegate* delegate, const char* text);

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void Init() override;

    const std::string& GetText() const { return text; }

protected:
    TitleNodeAvatarMessage(TitleNodeAvatarDelegate* delegate, const char* text);

private:
    TitleNodeAvatarDelegate* delegate;
    engine::Label* messageLabel = nullptr;
    std::string text;
};
