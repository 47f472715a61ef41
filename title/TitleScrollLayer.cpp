/*
 * Keeps the title page and the page collection in a ring of two and turns between them by drag,
 * flick or arrow tap. The page on screen is offered a touch first; what it does not consume can
 * become a drag of the whole pages, which is armed at the press, recognised after some travel and
 * then moves them. A release picks currentPage and calls Scroll, and no new drag is armed until
 * ScrollEnd sets idle again. One touch is tracked at a time, while other fingers reach only the
 * arrows and the ad strip. The elapsed clock serves both the initial ad wait and the flick timing.
 */
#include "title/TitleScrollLayer.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "shell/AppBase.h"
#include "title/TitleHandOver.h"
#include "title/TitleNodeCollectionBase.h"
#include "title/TitleNodePageCollection.h"
#include "title/TitleNodeTitle.h"
#include "title/TitleShared.h"

namespace {

constexpr engine::Rect kBackFrame(704, 544, 320, 480);
constexpr engine::Rect kLeftArrowFrame(132, 52, 24, 32);
constexpr engine::Rect kRightArrowFrame(156, 52, 24, 32);
// The arrows' touch area reaches 10 points beyond them sideways and 20 points up and down.
constexpr engine::Rect kArrowMargin(-10, -20, 20, 20);
constexpr float kArrowFade = 0.25f;
constexpr float kTurnTime = 0.25f;
constexpr float kTintTime = 0.25f;
// A drag is recognized after more than this much horizontal travel.
constexpr int kDragSlop = 7;
// A release this far from the recognition point within kFlickTime (doubled clock) turns the page.
constexpr int kFlickDistance = 16;
constexpr float kFlickTime = 0.5f;
constexpr float kWaitAdTime = 0.5f;
// The banner strip at the bottom of the screen.
constexpr float kAdStripHeight = 50.0f;
// The arrow tap's simulated swipe: 32 one-point moves from (160, 0), the release one point on.
constexpr float kSwipeStartX = 160.0f;
// Has to be long enough for a flick: the eighth move passes kDragSlop and restarts the measuring
// at 8 points, so the release at 33 is 25 points away, more than kFlickDistance. Fewer than 24
// moves would no longer turn the page.
constexpr int kSwipeMoves = 32;

engine::Size WinSize() {
    return engine::Director::getInstance()->getWinSize();
}

}  // namespace

TitleScrollLayer::TitleScrollLayer() = default;

TitleScrollLayer::~TitleScrollLayer() {
    if (app != nullptr) {
        app->ShowAdView(false, 0.0f);
    }
    // The ring entries are allocated with new in Init and belong to this layer.
    for (PageNode* node : pages) {
        delete node;
    }
}

TitleScrollLayer* TitleScrollLayer::create() {
    auto* layer = new TitleScrollLayer;
    layer->Init();
    layer->init();
    layer->autorelease();
    return layer;
}

void TitleScrollLayer::Init() {
    app = title::SharedApp();

    TitleNodeTitle* titlePage = TitleNodeTitle::create();
    titlePage->setParentLayer(this);
    addChild(titlePage, 2);
    TitleNodePageCollection* collection = TitleNodePageCollection::create(this);
    addChild(collection, 3);
    // The collection waits one page width to the right of the title page.
    collection->setPosition(titlePage->getPosition() + engine::Vec2(320.0f, 0.0f));

    auto* titleEntry = new PageNode;
    auto* collectionEntry = new PageNode;
    titleEntry->page = titlePage;
    collectionEntry->page = collection;
    // With two pages, next and prev are the same entry, so a turn in either direction leads to the
    // other page.
    titleEntry->next = titleEntry->prev = collectionEntry;
    collectionEntry->next = collectionEntry->prev = titleEntry;
    // The title page must stay first: Scroll and ScrollEnd recognise it by pages.front().
    pages = {titleEntry, collectionEntry};
    currentPage = titleEntry;

    backBatch = engine::SpriteBatchNode::create("sea_otter.png", 10);
    if (backBatch != nullptr) {
        addChild(backBatch, 0);
    }
    arrowBatch = engine::SpriteBatchNode::create("sea_otter.png", 10);
    if (arrowBatch != nullptr) {
        addChild(arrowBatch, 10);
    }
    SetBackImage();

    const float width = WinSize().width;
    AddArrow(leftArrow, kLeftArrowFrame, 16.0f, 12.0f);
    AddArrow(rightArrow, kRightArrowFrame, width - 16.0f, width - 12.0f);

    adLayer = title::AddAdLayer(this, 10);
    // The ad stays hidden until tick has counted kWaitAdTime.
    state = StateWaitAd;
    schedule(&TitleScrollLayer::tick);
}

void TitleScrollLayer::SetBackImage() {
    backImage = title::AddFrame(backBatch, kBackFrame, engine::Vec2(160.0f, 240.0f));
}

void TitleScrollLayer::AddArrow(engine::Sprite*& arrow, const engine::Rect& frame, float screenX,
                                float outX) {
    const float y = WinSize().height / 2;
    arrow = title::AddFrame(arrowBatch, frame, engine::Vec2(screenX, y));
    if (arrow == nullptr) {
        return;
    }
    // Nudges outwards now and then, to show that the pages turn.
    const engine::Vec2 rest = title::ToLayer(engine::Vec2(screenX, y));
    // The arrow moves 4 points towards the screen edge, 16 to 12 on the left, and back again, in a
    // cycle of 1.2 seconds.
    const engine::Vec2 out = title::ToLayer(engine::Vec2(outX, y));
    arrow->runAction(engine::RepeatForever::create(engine::Sequence::create(
        {engine::DelayTime::create(0.5f), engine::MoveTo::create(0.2f, out),
         engine::MoveTo::create(0.5f, rest)})));
}

TitleNodeBase* TitleScrollLayer::GetCurrentPage() const {
    return currentPage != nullptr ? currentPage->page : nullptr;
}

TitleNodeBase* TitleScrollLayer::GetPage(size_t index) const {
    return index < pages.size() ? pages[index]->page : nullptr;
}

void TitleScrollLayer::SetEnableScroll(bool enable) {
    const uint8_t opacity = enable ? 255 : 0;
    for (engine::Sprite* arrow : {leftArrow, rightArrow}) {
        if (arrow != nullptr) {
            arrow->runAction(engine::FadeTo::create(kArrowFade, opacity));
        }
    }
    // Taps on the arrows stop counting at once, while the fade still runs. Drags do not look at
    // this flag.
    arrowsEnabled = enable;
}

void TitleScrollLayer::UpdateAdView() {
    TitleNodeBase* page = GetCurrentPage();
    // The ad layer is only called when its setting differs from what the page wants.
    if (adLayer != nullptr && page != nullptr &&
        page->IsEnableShowAd() != title::AdLayerIsShowAd(adLayer)) {
        title::AdLayerSetShowAd(adLayer, page->IsEnableShowAd());
    }
}

void TitleScrollLayer::UpdateAvatarInfo() {
    for (PageNode* node : pages) {
        if (auto* collection = dynamic_cast<TitleNodePageCollection*>(node->page)) {
            collection->UpdateAvatarInfo();
        }
    }
}

// --- frames ---------------------------------------------------------------------------------

void TitleScrollLayer::tick(float dt) {
    elapsed += dt;
    switch (state) {
        case StateWaitAd:
            tickStateWaitAd(dt);
            break;
        case StateIdle:
            break;
    }
}

void TitleScrollLayer::tickStateWaitAd(float) {
    if (elapsed < kWaitAdTime) {
        return;
    }
    if (adLayer != nullptr) {
        title::AdLayerSetShowAd(adLayer, true);
        if (app != nullptr) {
            app->ShowAdView(true, 1.0f);
        }
    }
    // The clock is handed on to the flick timing.
    elapsed = 0.0f;
    state = StateIdle;
}

// --- layout and page turns ------------------------------------------------------------------

void TitleScrollLayer::UpdatePos(bool toRight) {
    // The neighbour waits on the side it will be pulled in from: for a drag to the right at x -320
    // on a 320-point screen, for one to the left at 320.
    const float step = WinSize().width * (toRight ? -1.0f : 1.0f);
    PageNode* node = currentPage;
    // The ring has no end, so the count of pages stops the walk.
    for (size_t k = 0; k < pages.size() && node != nullptr; ++k, node = node->next) {
        node->page->setPositionX(static_cast<float>(k) * step);
        node->page->SetPage(toRight);
    }
}

// currentPage must already be the page to come to rest, since the positions and the background
// tint are both worked out from it. The same call serves a turn and a snap back.
void TitleScrollLayer::Scroll(bool toRight) {
    for (PageNode* node : pages) {
        node->page->ScrollStart();
    }
    // Blocks new drags until ScrollEnd, which runs when the animation is over.
    idle = false;

    // Full brightness on the title page, half on every other page.
    if (backImage != nullptr) {
        if (currentPage == pages.front()) {
            backImage->runAction(engine::TintTo::create(kTintTime, engine::Color3B{255, 255, 255}));
        } else if (backImage->getColor().r == 255) {
            backImage->runAction(engine::TintTo::create(kTintTime, engine::Color3B{128, 128, 128}));
        }
    }

    // The page on screen comes to rest at 0, the next one in the ring a screen further.
    const float step = WinSize().width * (toRight ? -1.0f : 1.0f);
    std::vector<title::PageMove> moves;
    PageNode* node = currentPage;
    for (size_t k = 0; k < pages.size() && node != nullptr; ++k, node = node->next) {
        moves.push_back({node->page, static_cast<float>(k) * step});
    }
    title::MovePages(moves, kTurnTime, [this] { ScrollEnd(); });
}

void TitleScrollLayer::ScrollEnd() {
    for (PageNode* node : pages) {
        node->page->ScrollEnd();
    }
    idle = true;
    dragArmed = false;
    dragging = 0;
    // During the initial wait the ad is left to tickStateWaitAd.
    if (state != StateWaitAd) {
        UpdateAdView();
    }
    // Back on the title page: every collection lays its sub-pages out afresh on the next entry.
    if (currentPage == pages.front()) {
        for (PageNode* node : pages) {
            if (auto* collection = dynamic_cast<TitleNodeCollectionBase*>(node->page)) {
                collection->ClearScrollPos();
            }
        }
    }
}

// --- touches --------------------------------------------------------------------------------

bool TitleScrollLayer::IsArrowHit(engine::Sprite* arrow, const engine::Vec2& layerPoint) const {
    // An arrow that is faded out, or just starting to fade in from opacity 0, takes no taps.
    if (!arrowsEnabled || arrow == nullptr || !arrow->isVisible() || arrow->getOpacity() == 0 ||
        app == nullptr) {
        return false;
    }
    return app->IsHit(arrow, layerPoint, kArrowMargin);
}

bool TitleScrollLayer::HoldsTracked(const engine::TouchSet& touches) const {
    if (!trackedTouch) {
        return false;
    }
    for (engine::Touch* touch : touches) {
        if (touch == trackedTouch.get()) {
            return true;
        }
    }
    return false;
}

// With several fingers down, the drag follows the tracked one; a set without it falls back to the
// general screen point.
engine::Vec2 TitleScrollLayer::TouchPoint(const engine::TouchSet& touches) const {
    if (HoldsTracked(touches)) {
        return trackedTouch->getLocationInView();
    }
    return title::ScreenPoint(touches);
}

bool TitleScrollLayer::AdStripTakes(const engine::TouchSet& touches) {
    TitleNodeBase* page = GetCurrentPage();
    if (adLayer == nullptr || touches.empty() || page == nullptr) {
        return false;
    }
    // The strip counts when the page shows the ad or its page marks. On a 480-point screen it
    // begins at y 430.
    if (!page->IsEnableShowAd() && !page->IsShowPageMark()) {
        return false;
    }
    return title::ScreenPoint(touches).y >= WinSize().height - kAdStripHeight;
}

void TitleScrollLayer::ToucheBegan(const engine::TouchSet& touches) {
    if (touches.empty()) {
        return;
    }
    const engine::Vec2 p = title::ScreenPoint(touches);
    const engine::Vec2 g = title::LayerPoint(touches);

    // The arrow press is only noted here and decided at the release. The same touch still goes on
    // to the page below.
    if (IsArrowHit(leftArrow, g)) {
        pressedArrow = ArrowLeft;
    } else if (IsArrowHit(rightArrow, g)) {
        pressedArrow = ArrowRight;
    }
    if (AdStripTakes(touches)) {
        title::AdLayerToucheBegan(adLayer, p);
    }

    // A second finger may press an arrow or the ad strip, but never starts a drag.
    if (trackedTouch) {
        return;
    }
    trackedTouch = touches.front();
    TitleNodeBase* page = GetCurrentPage();
    const bool consumed = page != nullptr && page->ToucheBegan(touches);
    if (consumed) {
        // What an earlier drag recognised must not keep this touch's release from the page.
        dragArmed = false;
        dragRecognized = false;
        dragging = 0;
        return;
    }
    // A touch that begins during a page turn stays tracked but is not armed, so it cannot drag
    // even if the turn ends before its release.
    if (!idle) {
        return;
    }
    touchStart = touchLast = p;
    // Starts the flick time at the press, not where the drag is recognised.
    elapsed = 0.0f;
    dragRight = false;
    dragArmed = true;
    dragRecognized = false;
}

void TitleScrollLayer::ToucheMoved(const engine::TouchSet& touches) {
    if (touches.empty()) {
        return;
    }
    const engine::Vec2 p = TouchPoint(touches);
    // The distance is cut to whole points, so 7.9 points still count as 7 and the drag begins at
    // 8.
    if (!dragRecognized && std::abs(static_cast<int>(touchStart.x - p.x)) <= kDragSlop) {
        return;
    }
    TitleNodeBase* page = GetCurrentPage();
    if (page != nullptr && page->IsEnableShowAd() && p.y >= WinSize().height - kAdStripHeight) {
        return;
    }
    if (!HoldsTracked(touches)) {
        return;
    }
    // The page may claim the move until the layer itself is dragging; from then on the moves stay
    // here, so the two never scroll at once.
    if (dragging != 1 && page != nullptr && page->ToucheMoved(touches)) {
        return;
    }
    if (!idle || !dragArmed) {
        return;
    }
    dragging = 1;
    const float dx = p.x - touchLast.x;
    if (!dragRecognized) {
        // The pages do not move on this event; from here on the drag is measured from this point.
        dragRecognized = true;
        touchLast = p;
        dragRight = p.x > touchStart.x;
        // Puts the neighbour on the side the finger pulls from before anything moves.
        UpdatePos(dragRight);
        touchStart = p;
        return;
    }
    if ((p.x > touchStart.x) != dragRight) {
        // Crossed back over the start: back to rest, and this touch no longer drags.
        dragRight = p.x > touchStart.x;
        UpdatePos(dragRight);
        dragging = 0;
        // dragRecognized stays set, so the release of this touch is not taken for a tap on the
        // page.
        dragArmed = false;
        return;
    }
    // Every page moves by the same step, which keeps the neighbour exactly one screen away.
    for (PageNode* node : pages) {
        node->page->setPositionX(node->page->getPositionX() + dx);
    }
    touchLast = p;
}

void TitleScrollLayer::ToucheEnded(const engine::TouchSet& touches) {
    if (touches.empty()) {
        return;
    }
    const engine::Vec2 p = TouchPoint(touches);
    const engine::Vec2 g = title::LayerPoint(touches);

    if ((pressedArrow == ArrowLeft && IsArrowHit(leftArrow, g)) ||
        (pressedArrow == ArrowRight && IsArrowHit(rightArrow, g))) {
        const int direction = pressedArrow == ArrowLeft ? 1 : -1;
        dragArmed = false;
        dragging = 0;
        pressedArrow = ArrowNone;
        // ArrowSwipe begins a touch of its own, and ToucheBegan would turn it away while another
        // is tracked.
        trackedTouch.reset();
        ArrowSwipe(direction);
        return;
    }
    pressedArrow = ArrowNone;
    if (AdStripTakes(touches)) {
        title::AdLayerToucheEnded(adLayer, title::ScreenPoint(touches));
    }

    if (!HoldsTracked(touches)) {
        return;
    }
    trackedTouch.reset();

    TitleNodeBase* page = GetCurrentPage();
    // A touch that never became a drag is a tap, and the page gets its release.
    if (!dragRecognized && page != nullptr && page->ToucheEnded(touches)) {
        return;
    }
    if (idle && dragArmed && dragRecognized && page != nullptr) {
        const float width = WinSize().width;
        const int d = std::abs(static_cast<int>(p.x - touchStart.x));
        // On a 320-point screen a slow drag turns the page from 160 points on, a quick one from
        // 17, both measured from where the drag was recognised.
        if (static_cast<float>(d) >= width * 0.5f || (d > kFlickDistance && elapsed < kFlickTime)) {
            // The old page drops its press before it gets the release, so that a turn does not
            // also work as a tap. page still points to it after currentPage changes.
            page->TouchCancel();
            page->ToucheEnded(touches);
            currentPage = p.x > touchStart.x ? currentPage->next : currentPage->prev;
            // Seen from the new page, the old one lies on the opposite side, hence the reversed
            // direction: after a drag to the right the new page rests at 0 and the old one at 320.
            Scroll(!dragRight);
        } else if (d != 0 && dragging == 1) {
            Scroll(dragRight);  // snap back
        }
    }
    dragArmed = false;
    dragging = 0;
}

void TitleScrollLayer::ToucheCancelled(const engine::TouchSet* touches) {
    // A cancelled touch never releases: its arrow press must not fire on a later release.
    pressedArrow = ArrowNone;
    // Null stands for every touch; a set without the tracked one leaves the drag going.
    if (touches != nullptr && !HoldsTracked(*touches)) {
        return;
    }
    const bool tracked = trackedTouch.get() != nullptr;
    trackedTouch.reset();
    TitleNodeBase* page = GetCurrentPage();
    if (!tracked || page == nullptr) {
        return;
    }
    // A cancelled touch has no release to decide on: the pages go to the nearest page, so none
    // is left half-turned until the next drag.
    page->DragCancel();
    if (idle && dragArmed && dragRecognized) {
        // There is no release point to measure, so the page's own offset decides: at 160 or more
        // of 320 points the turn is completed, below that it goes back, and at 0 nothing needs to
        // move.
        const float offset = page->getPositionX();
        if (std::abs(offset) >= WinSize().width * 0.5f) {
            currentPage = offset > 0.0f ? currentPage->next : currentPage->prev;
            Scroll(!dragRight);
        } else if (offset != 0.0f) {
            Scroll(dragRight);
        }
    }
    dragArmed = false;
    dragging = 0;
}

void TitleScrollLayer::ArrowSwipe(int direction) {
    // A swipe of 33 points that goes through every rule above, pages included; no frame passes
    // during it, so it turns the page unless a page consumes it.
    engine::RefPtr<engine::Touch> touch(engine::Touch::create());
    const engine::TouchSet set{touch.get()};
    // The touch runs along y 0, the top edge, well away from the ad strip, where moves would be
    // ignored.
    touch->setTouchInfo(0, kSwipeStartX, 0.0f);
    ToucheBegan(set);
    for (int k = 1; k <= kSwipeMoves; ++k) {
        // Direction 1 swipes right, for the left arrow, and -1 swipes left.
        touch->setTouchInfo(0, kSwipeStartX + static_cast<float>(k * direction), 0.0f);
        ToucheMoved(set);
    }
    touch->setTouchInfo(0, kSwipeStartX + static_cast<float>((kSwipeMoves + 1) * direction), 0.0f);
    ToucheEnded(set);
}
