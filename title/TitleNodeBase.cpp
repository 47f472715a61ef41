/*
 * Supplies the default behaviour of a title page: it leaves touches to the container, ignores
 * page-turn notices and counts as a single page. Init creates the batch node that AddFrame later
 * fills, so a subclass must run it before adding frames.
 */
#include "title/TitleNodeBase.h"

#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "title/TitleShared.h"

TitleNodeBase::TitleNodeBase() = default;

TitleNodeBase* TitleNodeBase::create() {
    return Finish(new TitleNodeBase);
}

bool TitleNodeBase::IsShowPageMark() {
    return showPageMark;
}

bool TitleNodeBase::IsEnableShowAd() {
    return enableShowAd;
}

void TitleNodeBase::SetPage(bool) {}

// Returning 1 makes the container number the next page first + 1.
int TitleNodeBase::SetPageNo(int first) {
    pageNo = first;
    return 1;
}

int TitleNodeBase::GetPageNo() {
    return pageNo;
}

void TitleNodeBase::SetLightChar(int) {}

void TitleNodeBase::TouchCancel() {}

void TitleNodeBase::DragCancel() {
    TouchCancel();
}

bool TitleNodeBase::ToucheBegan(const engine::TouchSet&) {
    return false;
}

bool TitleNodeBase::ToucheMoved(const engine::TouchSet&) {
    return false;
}

bool TitleNodeBase::ToucheEnded(const engine::TouchSet&) {
    return false;
}

void TitleNodeBase::ScrollStart() {}

void TitleNodeBase::ScrollEnd() {}

// Registers the batch texture with the update wrapper, and carries on without a batch node if
// creation fails.
void TitleNodeBase::Init() {
    batchNode = engine::SpriteBatchNode::create("sea_otter.png", 20);
    if (batchNode != nullptr) {
        addChild(batchNode, 0);
        AddUpdateNeedTexture(batchNode->getTexture());
    }
}

engine::Sprite* TitleNodeBase::AddFrame(const engine::Rect& frame,
                                        const engine::Vec2& screenPoint) {
    return title::AddFrame(batchNode, frame, screenPoint);
}
