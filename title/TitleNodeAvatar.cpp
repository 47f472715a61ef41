/*
 * Draws a title bar and puts an avatar home screen under it, which handles the touches and avatar
 * updates this page receives. Init creates that screen, so it must run before any of them.
 */
#include "title/TitleNodeAvatar.h"

#include "engine/core/Ref.h"
#include "title/TitleNodeAvatarIdle.h"

TitleNodeAvatar::TitleNodeAvatar(TitleScrollLayer* scrollLayer, const engine::Rect& titleFrame)
    : scrollLayer(scrollLayer), titleFrame(titleFrame) {
    enableShowAd = true;
}

TitleNodeAvatar* TitleNodeAvatar::create(TitleScrollLayer* scrollLayer,
                                         const engine::Rect& titleFrame) {
    return Finish(new TitleNodeAvatar(scrollLayer, titleFrame));
}

void TitleNodeAvatar::Init() {
    TitleNodeBase::Init();
    AddFrame(titleFrame, engine::Vec2(160, 32));
    idle = TitleNodeAvatarIdle::create(scrollLayer);
    addChild(idle);
}

bool TitleNodeAvatar::ToucheBegan(const engine::TouchSet& touches) {
    // Holds a reference for the length of the call, so the home screen outlives its own handler
    // even if the touch gets this page removed.
    engine::RefPtr<TitleNodeAvatarIdle> hold(idle);
    return hold->ToucheBegan(touches);
}

bool TitleNodeAvatar::ToucheMoved(const engine::TouchSet& touches) {
    engine::RefPtr<TitleNodeAvatarIdle> hold(idle);
    return hold->ToucheMoved(touches);
}

bool TitleNodeAvatar::ToucheEnded(const engine::TouchSet& touches) {
    engine::RefPtr<TitleNodeAvatarIdle> hold(idle);
    return hold->ToucheEnded(touches);
}

void TitleNodeAvatar::UpdateAvatarInfo() {
    idle->UpdateAvatarInfo();
}
