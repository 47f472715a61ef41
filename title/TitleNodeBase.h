#pragma once

#include "engine/core/Layer.h"
#include "engine/core/Touch.h"
#include "engine/core/Types.h"
#include "shell/TextureUpdateWrapper.h"

namespace engine {
class Sprite;
class SpriteBatchNode;
}  // namespace engine

// The contract of every title page: a full-screen layer that its container (the page scroller or a
// page collection) positions, asks about touches and tells about page turns. Pages never take
// touches from the engine themselves; the container passes them on.
//
// A page is made by its class's static create(): construct, Init() once, then the engine layer's
// initialisation; the page comes back autoreleased.
class TitleNodeBase : public engine::Layer, public TextureUpdateWrapper {
public:
    // A bare page (a blank sub-page, and the base every page starts from).
    static TitleNodeBase* create();

    virtual bool IsShowPageMark();
    // Whether the banner ad may show while this page is on screen.
    virtual bool IsEnableShowAd();
    // The container has just laid the page out for a drag; toRight: the finger moves right.
    virtual void SetPage(bool toRight);
    // Gives the page its number among the leaf pages; returns how many numbers it used.
    virtual int SetPageNo(int first);
    // The number of the leaf page on screen.
    virtual int GetPageNo();
    virtual void SetLightChar(int value);
    // Forget any pressed button: sent before a page turn and on every sub-page move.
    virtual void TouchCancel();
    // The touch the container follows was cancelled (the window lost focus, the host took the
    // screen): pressed buttons are forgotten and pages dragged by this page settle on the
    // nearest one. By default TouchCancel.
    virtual void DragCancel();
    // true: the touch is consumed and the pages stay still.
    virtual bool ToucheBegan(const engine::TouchSet& touches);
    virtual bool ToucheMoved(const engine::TouchSet& touches);
    virtual bool ToucheEnded(const engine::TouchSet& touches);
    virtual void ScrollStart();
    virtual void ScrollEnd();
    // Set-up; every subclass's Init calls its base's Init first.
    virtual void Init();

    engine::SpriteBatchNode* GetBatchNode() const { return batchNode; }

protected:
    TitleNodeBase();

    // Finishes a create(): Init, the engine layer's initialisation, autorelease.
    template <class T>
    static T* Finish(T* page) {
        page->Init();
        page->init();
        page->autorelease();
        return page;
    }

    // A frame of "sea_otter.png" in the page's batch node at a screen point; null without a
    // batch node.
    engine::Sprite* AddFrame(const engine::Rect& frame, const engine::Vec2& screenPoint);

    int pageNo = 0;
    bool enableShowAd = false;
    bool showPageMark = true;
    engine::SpriteBatchNode* batchNode = nullptr;  // child at z 0
};
