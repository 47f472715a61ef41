#pragma once

#include <vector>

#include "engine/core/Types.h"
#include "title/PageNode.h"
#include "title/TitleNodeBase.h"

// A page that holds further pages side by side and scrolls them horizontally with the feel of the
// page scroller. A drag with no further sub-page in its direction is left to the container above
// (returned as not consumed), which then drags the whole collection.
//
// pageNo holds currentIndex, the index of the sub-page on screen; the collection's own number is
// firstPageNo.
class TitleNodeCollectionBase : public TitleNodeBase {
public:
    ~TitleNodeCollectionBase() override;

    void SetPage(bool toRight) override;
    int SetPageNo(int first) override;
    int GetPageNo() override;
    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    // A sub-page drag settles: on the neighbour when it is at least half in, else back.
    void DragCancel() override;
    void ScrollStart() override;
    void ScrollEnd() override;
    void Init() override;

    virtual void SetEnableTouch(bool enable);
    virtual void UpdatePageMark();
    // A release has started a sub-page turn.
    virtual void BeginScrollToNextPage();
    // Scheduled every frame by Init.
    virtual void tick(float dt);

    // Puts the current sub-page at x 0 (and lays it out, unless it is a collection).
    void UpdatePos(bool toRight);
    // Animates every sub-page to its place around currentIndex; ScrollEnd at the end.
    void Scroll(bool toRight);
    // No further sub-page in the drag direction.
    bool IsPageEnd() const;
    // Leaf pages, a sub-collection counted by its own leaves.
    int GetNodeCount() const;
    // Forgets any sub-page drag here and in every sub-collection, so the next entry lays the
    // sub-pages out afresh.
    void ClearScrollPos();

    int GetCurrentIndex() const { return pageNo; }
    size_t GetSubPageCount() const { return pages.size(); }
    TitleNodeBase* GetSubPage(size_t index) const;
    TitleNodeBase* GetCurrentSubPage() const;

protected:
    TitleNodeCollectionBase();

    // Anchors the page at (0, 1), adds it as a child and appends it to the list.
    void AddSubPage(TitleNodeBase* page);

    std::vector<PageNode*> pages;
    engine::Vec2 touchStart;
    engine::Vec2 touchLast;  // x equal to touchStart.x: no sub-page drag in progress
    float elapsed = 0.0f;
    bool dragRight = false;
    bool enableTouch = true;
    bool tracking = false;
    bool dragRecognized = false;
    int firstPageNo = 0;
};
