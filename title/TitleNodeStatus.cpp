/*
 * Builds the status page by placing a status window on the base page, then passes each frame's
 * tick and each avatar change straight on to that window.
 */
#include "title/TitleNodeStatus.h"

#include "title/TitleHandOver.h"

TitleNodeStatus::TitleNodeStatus() {
    enableShowAd = true;
}

TitleNodeStatus* TitleNodeStatus::create() {
    return Finish(new TitleNodeStatus);
}

void TitleNodeStatus::Init() {
    TitleNodeBase::Init();
    AddFrame(engine::Rect(704, 504, 320, 32), engine::Vec2(160, 32));
    statusWindow = title::AddStatusWindow(this);
    schedule(&TitleNodeStatus::tick);
}

void TitleNodeStatus::UpdateAvatarInfo() {
    title::StatusWindowUpdateAvatarInfo(statusWindow);
}

void TitleNodeStatus::tick(float dt) {
    title::StatusWindowTick(statusWindow, dt);
}
