/*
 * Lays sub-pages side by side, one window width apart, and lets the player drag between them.
 * Touches go to the current sub-page first; those it leaves become a drag here, and returning
 * false passes the movement on to the outer scroller, as happens at either end of the row. A
 * release or a cancel picks the target page, then Scroll animates towards it with touches disabled
 * until ScrollEnd restores them. Here pageNo is an index into pages, while firstPageNo keeps the
 * leaf number given from outside.
 */
#include "title/TitleNodeCollectionBase.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "title/TitleShared.h"

namespace {

// Sub-page turns take this long; a release within kFlickTime of touch-down after more than
// kFlickDistance points turns the page (the collection's timer advances once per frame).
constexpr float kScrollTime = 0.25f;
constexpr float kFlickTime = 0.25f;
constexpr int kFlickDistance = 16;

float WinWidth() {
    return engine::Director::getInstance()->getWinSize().width;
}

}  // namespace

TitleNodeCollectionBase::TitleNodeCollectionBase() {
    enableShowAd = true;
}

// Frees the records allocated in AddSubPage; the page layers themselves are held as children.
TitleNodeCollectionBase::~TitleNodeCollectionBase() {
    for (PageNode* node : pages) {
        delete node;
    }
}

void TitleNodeCollectionBase::Init() {
    TitleNodeBase::Init();
    schedule(&TitleNodeCollectionBase::tick);
}

// Rejecting null here lets the loops below use node->page untested. The page is not positioned
// yet; SetPage does that.
void TitleNodeCollectionBase::AddSubPage(TitleNodeBase* page) {
    if (page == nullptr) {
        return;
    }
    page->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
    addChild(page);
    PageNode* node = new PageNode;
    node->page = page;
    pages.push_back(node);
}

TitleNodeBase* TitleNodeCollectionBase::GetSubPage(size_t index) const {
    return index < pages.size() ? pages[index]->page : nullptr;
}

TitleNodeBase* TitleNodeCollectionBase::GetCurrentSubPage() const {
    return pageNo >= 0 ? GetSubPage(static_cast<size_t>(pageNo)) : nullptr;
}

void TitleNodeCollectionBase::SetPage(bool toRight) {
    // A sub-page drag in progress (or one not yet cleared) keeps the layout where the finger put
    // it.
    if (touchStart.x != touchLast.x || pages.empty()) {
        return;
    }
    // A finger moving right enters from the following page, so the last sub-page comes up first.
    // With three pages and a width of 320, pageNo becomes 2 and the x positions are -640, -320 and
    // 0.
    pageNo = toRight ? static_cast<int>(pages.size()) - 1 : 0;
    const float width = WinWidth();
    for (size_t i = 0; i < pages.size(); ++i) {
        TitleNodeBase* page = pages[i]->page;
        page->setPositionX((static_cast<float>(i) - static_cast<float>(pageNo)) * width);
        page->SetPage(toRight);
    }
}

// Numbers run on through nested collections. Starting at 4, three plain sub-pages get 4, 5 and 6
// and the result is 3. The index pageNo is not touched.
int TitleNodeCollectionBase::SetPageNo(int first) {
    firstPageNo = first;
    int n = first;
    for (PageNode* node : pages) {
        n += node->page->SetPageNo(n);
    }
    return n - first;
}

int TitleNodeCollectionBase::GetPageNo() {
    TitleNodeBase* page = GetCurrentSubPage();
    return page != nullptr ? page->GetPageNo() : firstPageNo;
}

// Counts leaf pages: one plain page beside a nested collection of three gives 4.
int TitleNodeCollectionBase::GetNodeCount() const {
    int count = 0;
    for (PageNode* node : pages) {
        auto* sub = dynamic_cast<TitleNodeCollectionBase*>(node->page);
        count += sub != nullptr ? sub->GetNodeCount() : 1;
    }
    return count;
}

// The end depends on the drag direction: the first page when dragging right, the last when
// dragging left. A single sub-page is therefore an end both ways.
bool TitleNodeCollectionBase::IsPageEnd() const {
    if (dragRight) {
        return pageNo == 0;
    }
    return pageNo == static_cast<int>(pages.size()) - 1;
}

void TitleNodeCollectionBase::ClearScrollPos() {
    // Equal x values mean no drag is pending, which is what SetPage checks before it lays the
    // pages out again.
    touchStart.x = touchLast.x;
    for (PageNode* node : pages) {
        if (auto* sub = dynamic_cast<TitleNodeCollectionBase*>(node->page)) {
            sub->ClearScrollPos();
        }
    }
}

void TitleNodeCollectionBase::UpdatePos(bool toRight) {
    TitleNodeBase* page = GetCurrentSubPage();
    if (page == nullptr) {
        return;
    }
    page->setPositionX(0.0f);
    // A nested collection is skipped because its SetPage would jump to its first or last page.
    if (dynamic_cast<TitleNodeCollectionBase*>(page) == nullptr) {
        page->SetPage(toRight);
    }
}

bool TitleNodeCollectionBase::ToucheBegan(const engine::TouchSet& touches) {
    if (enableTouch) {
        dragRecognized = false;
        TitleNodeBase* page = GetCurrentSubPage();
        const bool consumed = page != nullptr && page->ToucheBegan(touches);
        if (!consumed) {
            // Starts a drag only when the sub-page left the touch alone; elapsed restarts here for
            // the flick test.
            touchStart = touchLast = title::ScreenPoint(touches);
            elapsed = 0.0f;
            dragRight = false;
            tracking = true;
        }
    }
    // The scroller arms its own drag as well.
    return false;
}

bool TitleNodeCollectionBase::ToucheMoved(const engine::TouchSet& touches) {
    TitleNodeBase* page = GetCurrentSubPage();
    const bool consumed = page != nullptr && page->ToucheMoved(touches);
    // A touch the sub-page took (tracking false) keeps everything still until it is lifted.
    if (consumed || !enableTouch || !tracking) {
        return true;
    }
    const engine::Vec2 p = title::ScreenPoint(touches);
    const float dx = p.x - touchLast.x;
    // The first move fixes the direction and shifts nothing. From 200 to 190 it records a left
    // drag; a second move to 170 then shifts the pages by -20.
    if (!dragRecognized) {
        dragRecognized = true;
        touchLast = p;
        dragRight = p.x > touchStart.x;
        UpdatePos(dragRight);
        // At an end the move is the scroller's: it drags the whole collection.
        return !IsPageEnd();
    }
    if ((p.x > touchStart.x) != dragRight) {
        // Reversed: the sub-pages stay still for this move. At an end the old direction is kept,
        // so a drag that doubles back there is not handed to the scroller half way.
        const int last = static_cast<int>(pages.size()) - 1;
        if (pageNo != 0 && pageNo != last) {
            dragRight = p.x > touchStart.x;
        }
        // touchLast is left unchanged, so the next move that is followed includes this distance.
        return true;
    }
    if (IsPageEnd()) {
        return false;
    }
    for (PageNode* node : pages) {
        TitleNodeBase* sub = node->page;
        sub->setPositionX(sub->getPositionX() + dx);
        if (dynamic_cast<TitleNodeCollectionBase*>(sub) == nullptr) {
            sub->SetPage(dragRight);
        }
        // Forgets pressed buttons, so that a drag cannot end as a tap.
        sub->TouchCancel();
    }
    touchLast = p;
    return true;
}

bool TitleNodeCollectionBase::ToucheEnded(const engine::TouchSet& touches) {
    // Without a recognised move this is a tap, and the sub-page gets the release.
    if (!dragRecognized) {
        TitleNodeBase* page = GetCurrentSubPage();
        if (page != nullptr && page->ToucheEnded(touches)) {
            return true;
        }
    }
    if (!enableTouch || !tracking || !dragRecognized) {
        return true;
    }
    const engine::Vec2 p = title::ScreenPoint(touches);
    if (IsPageEnd()) {
        // The scroller decides about a drag past the end.
        tracking = false;
        // Equal points mark the drag as finished, so SetPage may lay the pages out again.
        touchStart = touchLast = p;
        return false;
    }
    const float width = WinWidth();
    const int d = std::abs(static_cast<int>(p.x - touchStart.x));
    // At a width of 320, 160 points turn the page at any speed. A 40-point drag turns it after 0.1
    // s but snaps back after 0.5 s.
    if (static_cast<float>(d) >= width * 0.5f || (d > kFlickDistance && elapsed < kFlickTime)) {
        // Dragging right reveals the previous page. The end check above keeps the index in range,
        // and Scroll needs the new value to compute its targets.
        pageNo += dragRight ? -1 : 1;
        Scroll(dragRight);
        BeginScrollToNextPage();
    } else if (d != 0) {
        Scroll(dragRight);  // snap back
    }
    tracking = false;
    touchStart = touchLast = p;
    return true;
}

void TitleNodeCollectionBase::DragCancel() {
    TitleNodeBase* current = GetCurrentSubPage();
    if (current != nullptr) {
        current->DragCancel();
    }
    // Evaluated before tracking is cleared, since it depends on it.
    const bool dragged = tracking && dragRecognized && enableTouch && !IsPageEnd();
    tracking = false;
    const float offset = current != nullptr ? current->getPositionX() : 0.0f;
    if (!dragged || offset == 0.0f) {
        // Nothing moved here (at an end the scroller drags the whole collection).
        dragRecognized = false;
        touchStart.x = touchLast.x;
        return;
    }
    const int last = static_cast<int>(pages.size()) - 1;
    // With no release point, the page's own offset decides, and speed does not count. At a width
    // of 320, an offset of -170 on page 1 of 0 to 2 moves to page 2, while -100 returns to page 1.
    const int next = pageNo + (offset > 0.0f ? -1 : 1);
    if (std::abs(offset) >= WinWidth() * 0.5f && next >= 0 && next <= last) {
        pageNo = next;
        Scroll(dragRight);
        BeginScrollToNextPage();
    } else {
        Scroll(dragRight);
    }
}

// Moves every page to its place relative to pageNo; the direction argument is unused. Touches stay
// disabled until ScrollEnd, so a new drag cannot start during the animation.
void TitleNodeCollectionBase::Scroll(bool) {
    enableTouch = false;
    ScrollStart();
    if (pages.empty()) {
        ScrollEnd();
        return;
    }
    const float width = WinWidth();
    std::vector<title::PageMove> moves;
    for (size_t i = 0; i < pages.size(); ++i) {
        moves.push_back(
            {pages[i]->page, (static_cast<float>(i) - static_cast<float>(pageNo)) * width});
    }
    title::MovePages(moves, kScrollTime, [this] { ScrollEnd(); });
}

void TitleNodeCollectionBase::ScrollStart() {
    for (PageNode* node : pages) {
        node->page->ScrollStart();
    }
}

void TitleNodeCollectionBase::ScrollEnd() {
    for (PageNode* node : pages) {
        node->page->ScrollEnd();
    }
    dragRecognized = false;
    tracking = false;
    enableTouch = true;
    // Clears the pending-drag mark, so that the next SetPage takes effect.
    touchStart.x = touchLast.x;
    UpdatePageMark();
}

void TitleNodeCollectionBase::SetEnableTouch(bool enable) {
    enableTouch = enable;
}

void TitleNodeCollectionBase::UpdatePageMark() {}

// Called once a turn has started and pageNo holds the new index; a snap back does not call it.
void TitleNodeCollectionBase::BeginScrollToNextPage() {}

// Runs all the time; the value matters only relative to the reset in ToucheBegan.
void TitleNodeCollectionBase::tick(float dt) {
    elapsed += dt;
}
