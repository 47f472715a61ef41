#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/core/RefVector.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Types.h"

namespace engine {

class Action;
class Renderer;
class Touch;

// Tag of a node that has none.
constexpr int kNodeTagInvalid = -1;

// An element of the scene graph. Positions are in the parent's points (origin bottom left, y up);
// rotation is in degrees, clockwise. Children are kept sorted by local z-order, ties in the order
// they were added (or last reordered).
//
// Running: a node is running while it is in the running scene's tree (onEnter .. onExit). The
// actions and schedules of a node that is not running are paused; cleanup() stops them for good.
class Node : public Ref {
public:
    static Node* create();
    ~Node() override;

    virtual bool init();

    // --- geometry -------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    // In fractions of the content size; (0.5, 0.5) by default.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const;

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    // Virtual so that a sprite may present a scale other than the one it is drawn with.
    virtual void setScale(float scale);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual float getScale() const;  // the x scale
    virtual float getScaleX() const;
    virtual float getScaleY() const;

    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    // Changing the z-order of a child re-sorts it among its siblings (as the last of its z).
    void setZOrder(int zOrder);
    int getZOrder() const { return zOrder_; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // Opacity (0-255) and colour (multiplies what the node draws). Only the node itself; not
    // cascaded to children.
    virtual void setOpacity(uint8_t opacity);
    virtual uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(const Color3B& color);
    virtual const Color3B& getColor() const { return color_; }

    // Frame-animation hook: the Animate action shows each frame through it. Nodes that draw a
    // texture (sprites) override it; the default ignores the rectangle.
    virtual void setTextureRect(const Rect& rect);

    // --- tree -----------------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int zOrder);
    // Retains the child. A child that already has a parent is refused (left where it is).
    virtual void addChild(Node* child, int zOrder, int tag);

    // With cleanup the child's actions and schedules (and its children's) stop for good.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);

    // First child with the tag, in z order; null when none.
    Node* getChildByTag(int tag) const;
    const RefVector<Node>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }

    // Gives `child` a new z-order and moves it behind the siblings of equal z.
    virtual void reorderChild(Node* child, int zOrder);

    // --- running state --------------------------------------------------------------------
    bool isRunning() const { return running_; }
    // Overrides must call the base: it resumes (onEnter) or pauses (onExit) this node's actions
    // and schedules and passes the call to the children.
    virtual void onEnter();
    virtual void onExit();
    // Stops this node's and its children's actions and schedules.
    virtual void cleanup();

    // Pause or resume this node's own actions and schedules (not its children's).
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();
    // Pause or resume the whole subtree. A node added under a paused tree starts paused; a node
    // taken out of it leaves the pauses of the trees above it and keeps its own. Pauses nest: a
    // tree paused inside a paused tree stays paused when the outer one resumes. Pausing the same
    // node twice is one pause (one resume undoes it).
    void pauseTree() { setTreePaused(true); }
    void resumeTree() { setTreePaused(false); }
    bool isTreePaused() const { return treePaused_; }

    // --- actions --------------------------------------------------------------------------
    // Starts `action` on this node (the action manager retains it); returns it, or null when
    // refused (the action already runs somewhere).
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- scheduling -----------------------------------------------------------------------
    // Called every frame once scheduleUpdate() was called, while the node runs.
    virtual void update(float dt);
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();

    // Calls `method(dt)` of this node on the scheduler (see Scheduler::schedule), e.g.
    // `schedule(&TitleLayer::tick);` for every frame.
    template <class T>
    void schedule(void (T::*method)(float), float interval = 0.0f, unsigned repeat = kRepeatForever,
                  float delay = 0.0f) {
        schedule(static_cast<SEL_SCHEDULE>(method), interval, repeat, delay);
    }
    void schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay);
    template <class T>
    void unschedule(void (T::*method)(float)) {
        unschedule(static_cast<SEL_SCHEDULE>(method));
    }
    void unschedule(SEL_SCHEDULE selector);
    // Drops every selector and the per-frame update of this node.
    void unscheduleAllSelectors();

    // --- spaces ---------------------------------------------------------------------------
    // The node's rectangle (0, 0, content size) in its parent's space.
    Rect getBoundingBox() const;
    AffineTransform nodeToParentTransform() const;
    AffineTransform parentToNodeTransform() const;
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const;
    // World space is the design screen in layer points (origin bottom left).
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;

    // --- drawing --------------------------------------------------------------------------
    // Draws the visible subtree: children with z < 0, then this node, then the other children.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld);
    // Draws this node alone; nodeToWorld maps its local points to the design screen.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld);

protected:
    Node();

    // Layers and scenes: the position is the bottom-left corner whatever the anchor point; the
    // anchor stays the centre of scale and rotation.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

private:
    friend class Director;        // the modal overlay's freeze
    friend class TransitionFade;  // the outgoing scene's pause

    void insertChild(Node* child);
    void detachChild(Node* child, bool cleanup);
    bool pausedByPlacement() const;
    void setTreePaused(bool paused);
    // The engine's own tree pauses, apart from the game's pauseTree: they count.
    void holdTreePause();
    void releaseTreePause();
    int treePausesHere() const { return (treePaused_ ? 1 : 0) + treeHolds_; }
    // Adds `delta` to the count of tree pauses above this node, through the subtree.
    void shiftPausesAbove(int delta);
    // Pauses or resumes this node's entries in the scheduler and action manager as its state says.
    void applyPause();

    Vec2 position_;
    Vec2 anchorPoint_{0.5f, 0.5f};
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    int zOrder_ = 0;
    int tag_ = kNodeTagInvalid;
    uint8_t opacity_ = 255;
    Color3B color_ = Color3B::White;
    bool visible_ = true;
    bool running_ = false;
    bool selfPaused_ = false;
    bool treePaused_ = false;  // pauseTree on this node
    int treeHolds_ = 0;        // the engine's tree pauses on this node
    int pausesAbove_ = 0;      // tree pauses on the ancestors, all counted
    bool ignoreAnchorPointForPosition_ = false;

    mutable AffineTransform transform_;
    mutable bool transformDirty_ = true;

    Node* parent_ = nullptr;
    RefVector<Node> children_;
};

}  // namespace engine
