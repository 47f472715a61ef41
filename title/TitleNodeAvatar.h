#pragma once

#include "engine/core/Types.h"
#include "title/TitleNodeBase.h"

class TitleNodeAvatarIdle;
class TitleScrollLayer;

// The avatar page of the page collection: its title bar and the avatar home screen, to which it
// passes every touch.
class TitleNodeAvatar : public TitleNodeBase {
public:
    static TitleNodeAvatar* create(TitleScrollLayer* scrollLayer, const engine::Rect& titleFrame);

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void Init() override;

    // The home screen shows the avatar and nickname again.
    void UpdateAvatarInfo();

    TitleNodeAvatarIdle* GetIdleScreen() const { return idle; }

protected:
    TitleNodeAvatar(TitleScrollLayer* scrollLayer, const engine::Rect& titleFrame);

private:
    TitleScrollLayer* scrollLayer;
    engine::Rect titleFrame;
    TitleNodeAvatarIdle* idle = nullptr;
};
