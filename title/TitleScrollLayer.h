#pragma once

#include <vector>

#include "engine/core/LayerColor.h"
#include "engine/core/Ref.h"
#include "engine/core/Touch.h"
#include "engine/core/Types.h"
#include "title/PageNode.h"

namespace engine {
class Sprite;
class SpriteBatchNode;
}  // namespace engine

class AdLayer;
class AppBase;
class TitleNodeBase;

// The title scene's page scroller: the background, the two page-turn arrows and the two top-level
// pages (the title page and the page collection) in a ring. It decides when a finger drags the
// pages, moves them with it and on release turns to the neighbouring page or snaps back. The page
// on screen is asked first: a page that consumes a touch keeps the pages still.
//
// Its tick runs twice a frame (its own schedule and the title layer's), so `elapsed` advances by
// twice the frame time; every time limit here is on that doubled clock.
class TitleScrollLayer : public engine::LayerColor {
public:
    enum State : int {
        StateIdle = 0,
        StateWaitAd = 1,
    };
    enum Arrow : int {
        ArrowNone = 0,
        ArrowLeft = 1,
        ArrowRight = 2,
    };

    static TitleScrollLayer* create();
    ~TitleScrollLayer() override;

    void Init();
    void SetBackImage();
    // Fades the arrows in or out; used by pages that open a full-screen sub-screen. Swiping is
    // stopped by that page consuming the touches, not here.
    void SetEnableScroll(bool enable);
    // Brings the banner ad in line with the page on screen.
    void UpdateAdView();
    void UpdateAvatarInfo();

    void ToucheBegan(const engine::TouchSet& touches);
    void ToucheMoved(const engine::TouchSet& touches);
    void ToucheEnded(const engine::TouchSet& touches);
    // Forgets the tracked touch (a null set: whichever it is) and settles what it dragged on the
    // nearest page, the pages' own sub-pages included.
    void ToucheCancelled(const engine::TouchSet* touches);

    void tick(float dt);
    void tickStateWaitAd(float dt);

    // Lays the ring out around the page on screen; toRight: the finger moves right, so the other
    // page sits on the left.
    void UpdatePos(bool toRight);
    void Scroll(bool toRight);
    void ScrollEnd();

    AdLayer* GetAdLayer() const { return adLayer; }
    TitleNodeBase* GetCurrentPage() const;
    TitleNodeBase* GetPage(size_t index) const;
    size_t GetPageCount() const { return pages.size(); }
    State GetState() const { return state; }
    bool IsIdle() const { return idle; }
    bool IsArrowsEnabled() const { return arrowsEnabled; }
    engine::Sprite* GetBackImage() const { return backImage; }
    engine::Sprite* GetLeftArrow() const { return leftArrow; }
    engine::Sprite* GetRightArrow() const { return rightArrow; }

protected:
    TitleScrollLayer();

private:
    bool IsArrowHit(engine::Sprite* arrow, const engine::Vec2& layerPoint) const;
    bool HoldsTracked(const engine::TouchSet& touches) const;
    // The tracked touch's screen point when the set holds it, else the first touch's.
    engine::Vec2 TouchPoint(const engine::TouchSet& touches) const;
    bool AdStripTakes(const engine::TouchSet& touches);
    void AddArrow(engine::Sprite*& arrow, const engine::Rect& frame, float screenX, float outX);
    void ArrowSwipe(int direction);

    AppBase* app = nullptr;
    AdLayer* adLayer = nullptr;  // child at z 10
    PageNode* currentPage = nullptr;
    std::vector<PageNode*> pages;  // [title entry, collection entry]
    engine::Vec2 touchStart;
    engine::Vec2 touchLast;
    float elapsed = 0.0f;
    bool dragRight = false;
    bool idle = true;
    bool arrowsEnabled = true;
    bool dragArmed = false;
    bool dragRecognized = false;
    int dragging = 0;
    State state = StateIdle;
    int pressedArrow = ArrowNone;
    engine::SpriteBatchNode* backBatch = nullptr;   // child at z 0
    engine::SpriteBatchNode* arrowBatch = nullptr;  // child at z 10
    engine::Sprite* backImage = nullptr;
    engine::Sprite* leftArrow = nullptr;
    engine::Sprite* rightArrow = nullptr;
    engine::RefPtr<engine::Touch> trackedTouch;
};
