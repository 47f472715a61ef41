/*
 * Keeps a tree of nodes with children sorted by z, builds their transforms on demand and walks
 * them for drawing. Timers and actions live in the Director's scheduler and action manager, keyed
 * by node, and this code tells them when a node is paused. That depends on whether the node is
 * running, its own pause flag, and the tree pauses on it and its ancestors, the latter pushed down
 * as the count pausesAbove_. Adding a child sets links and counts before onEnter; detaching runs
 * onExit, then optional cleanup, then undoes both.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Action.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"

namespace engine {

namespace {

Scheduler& scheduler() {
    return *Director::getInstance()->getScheduler();
}
ActionManager& actions() {
    return *Director::getInstance()->getActionManager();
}

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

Node::Node() = default;

Node::~Node() {
    // A node may go while it still has actions (they do not retain it) or, if it was never
    // scheduled, nothing at all; either way nothing must point at it afterwards.
    actions().removeAllActionsFromTarget(this);
    scheduler().unscheduleAllForTarget(this);
    // children_ is destroyed only after this body, so the children are still valid here. Clearing
    // parent_ keeps a child retained elsewhere from pointing at a dead node.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        if (child->pausesAbove_ > 0) {  // one kept alive elsewhere leaves the pauses above it
            child->shiftPausesAbove(-child->pausesAbove_);
        }
    }
}

Node* Node::create() {
    Node* node = new Node;
    return autoreleased(node, node->init());
}

bool Node::init() {
    return true;
}

void Node::setPosition(const Vec2& position) {
    position_ = position;
    transformDirty_ = true;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
    transformDirty_ = true;
}

Vec2 Node::getAnchorPointInPoints() const {
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    transformDirty_ = true;
}

void Node::setScale(float scale) {
    scaleX_ = scaleY_ = scale;
    transformDirty_ = true;
}

void Node::setScaleX(float scaleX) {
    scaleX_ = scaleX;
    transformDirty_ = true;
}

void Node::setScaleY(float scaleY) {
    scaleY_ = scaleY;
    transformDirty_ = true;
}

float Node::getScale() const {
    // Reports the horizontal factor alone: after setScaleX(2) on an unscaled node this gives 2
    // while getScaleY still gives 1.
    return scaleX_;
}
float Node::getScaleX() const {
    return scaleX_;
}
float Node::getScaleY() const {
    return scaleY_;
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    transformDirty_ = true;
}

void Node::setVisible(bool visible) {
    visible_ = visible;
}

void Node::setZOrder(int zOrder) {
    // With a parent the change must go through reorderChild, since writing zOrder_ directly would
    // leave the sibling list unsorted, and both insertion and drawing rely on that order.
    if (parent_) {
        parent_->reorderChild(this, zOrder);
    } else {
        zOrder_ = zOrder;
    }
}

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
}
void Node::setColor(const Color3B& color) {
    color_ = color;
}
void Node::setTextureRect(const Rect&) {}

// --- tree ---------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // The null checks only protect these reads; a null child is passed on so that the
    // three-argument version logs and refuses it.
    addChild(child, child ? child->zOrder_ : 0, child ? child->tag_ : kNodeTagInvalid);
}

void Node::addChild(Node* child, int zOrder) {
    addChild(child, zOrder, child ? child->tag_ : kNodeTagInvalid);
}

void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child || child == this || child->parent_) {
        writeLog(LogLevel::Warning,
                 "engine: addChild of a null node, the node itself or a node with a parent");
        return;
    }
    child->zOrder_ = zOrder;
    child->tag_ = tag;
    child->parent_ = this;
    insertChild(child);
    // Gives the newcomer the count that its siblings already got from setTreePaused and
    // holdTreePause, so that a later release subtracts the same amount from all of them.
    if (const int above = pausesAbove_ + treePausesHere(); above > 0) {
        child->shiftPausesAbove(above);  // before it enters: its first schedules start paused
    }
    if (running_) {
        child->onEnter();
    }
}

void Node::insertChild(Node* child) {
    // After every sibling of lower or equal z: ties keep the order of insertion.
    auto it = std::upper_bound(children_.begin(), children_.end(), child->zOrder_,
                               [](int z, const Node* n) { return z < n->zOrder_; });
    // For example, with siblings at z 0, 0, 1 a new child of z 0 goes in at index 2, in front of
    // its equals and behind the 1.
    children_.insert(static_cast<size_t>(it - children_.begin()), child);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) {
        return;
    }
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    RefPtr<Node> keep(child);  // alive through onExit and cleanup
    if (child->running_) {
        // onExit and cleanup run while parent_ is still set, so overrides can still reach the
        // parent.
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    // Takes off what the ancestors contributed, so the child can join another tree starting from
    // zero.
    if (child->pausesAbove_ > 0) {
        child->shiftPausesAbove(-child->pausesAbove_);
    }
    child->parent_ = nullptr;
    children_.eraseObject(child);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    // Looks at direct children only and takes the first match in z order; others with the same tag
    // stay.
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // The list is taken whole (linear, however many children); `old` keeps them alive through
    // their onExit. Children added by those calls stay.
    RefVector<Node> old = std::move(children_);
    for (Node* child : old) {
        // An earlier sibling's onExit or cleanup may already have detached this child or moved it
        // to another parent, and then it is no longer this node's to take down.
        if (child->parent_ != this) {
            continue;
        }
        if (child->running_) {
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        if (child->pausesAbove_ > 0) {
            child->shiftPausesAbove(-child->pausesAbove_);
        }
        child->parent_ = nullptr;
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) {
        parent_->removeChild(this, cleanup);
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child->tag_ == tag) {
            return child;
        }
    }
    return nullptr;
}

void Node::reorderChild(Node* child, int zOrder) {
    if (!child || child->parent_ != this) {
        return;
    }
    // The list may hold the last reference, so the child is kept alive between erasing and
    // reinserting. Even with an unchanged z it ends up last among its equals.
    RefPtr<Node> keep(child);
    children_.eraseObject(child);
    child->zOrder_ = zOrder;
    insertChild(child);
}

// --- running state ------------------------------------------------------------------------

void Node::onEnter() {
    // Must come before applyPause, which reads it. It also means that a child added during the
    // loop below enters at once through addChild, and the running_ check there stops a second
    // onEnter.
    running_ = true;
    applyPause();
    RefVector<Node> snapshot = children_;  // a child's onEnter may change the list
    for (Node* child : snapshot) {
        if (child->parent_ == this && !child->running_) {
            child->onEnter();
        }
    }
}

void Node::onExit() {
    running_ = false;
    // No need to weigh the other reasons for pausing: a node that is not running is paused in any
    // case. Actions and timers are kept, and onEnter can resume them.
    scheduler().pauseTarget(this);
    actions().pauseTarget(this);
    RefVector<Node> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this && child->running_) {
            child->onExit();
        }
    }
}

void Node::cleanup() {
    // Drops actions and timers for good, unlike onExit, which only pauses them. The node and its
    // descendants stay linked in the tree.
    stopAllActions();
    unscheduleAllSelectors();
    RefVector<Node> snapshot = children_;
    for (Node* child : snapshot) {
        child->cleanup();
    }
}

bool Node::pausedByPlacement() const {
    // One reason is enough to pause, so lifting one resumes nothing while another holds: a node
    // resumed by hand still waits if an ancestor is tree-paused.
    return !running_ || selfPaused_ || pausesAbove_ > 0 || treePausesHere() > 0;
}

void Node::applyPause() {
    if (pausedByPlacement()) {
        scheduler().pauseTarget(this);
        actions().pauseTarget(this);
    } else {
        scheduler().resumeTarget(this);
        actions().resumeTarget(this);
    }
}

void Node::pauseSchedulerAndActions() {
    // A flag, not a count: two pauses are undone by one resume.
    selfPaused_ = true;
    applyPause();
}

void Node::resumeSchedulerAndActions() {
    selfPaused_ = false;
    applyPause();
}

void Node::setTreePaused(bool paused) {
    // Returning on an unchanged flag keeps the counts balanced; a repeated true would otherwise
    // add 1 below twice, and a single false would take off only one.
    if (treePaused_ == paused) {
        return;
    }
    treePaused_ = paused;
    applyPause();
    for (Node* child : children_) {
        child->shiftPausesAbove(paused ? 1 : -1);
    }
}

void Node::holdTreePause() {
    // Holds are counted, independently of treePaused_. Two holds raise each descendant's
    // pausesAbove_ by 2; after one release it is still 1 above its former value, so the subtree
    // stays paused until the second.
    ++treeHolds_;
    applyPause();
    for (Node* child : children_) {
        child->shiftPausesAbove(1);
    }
}

void Node::releaseTreePause() {
    // A release without a hold is ignored, which keeps treeHolds_ and the descendants' counts from
    // going below what was added.
    if (treeHolds_ == 0) {
        return;
    }
    --treeHolds_;
    applyPause();
    for (Node* child : children_) {
        child->shiftPausesAbove(-1);
    }
}

void Node::shiftPausesAbove(int delta) {
    pausesAbove_ += delta;
    applyPause();
    for (Node* child : children_) {  // no call-backs run here: the list cannot change
        child->shiftPausesAbove(delta);
    }
}

// --- actions ------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    // An action given to a node outside a running scene is added paused and starts moving once
    // onEnter resumes the target. Null comes back if the manager does not take the action.
    if (!action || !actions().addAction(action, this, pausedByPlacement())) {
        return nullptr;
    }
    return action;
}

void Node::stopAllActions() {
    actions().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    actions().removeAction(action);
}
void Node::stopActionByTag(int tag) {
    actions().removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return actions().getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return actions().getNumberOfRunningActionsInTarget(this);
}

// --- scheduling ---------------------------------------------------------------------------

void Node::update(float) {}

void Node::scheduleUpdateWithPriority(int priority) {
    // The pause state is passed along at registration, so an update scheduled before the node
    // enters does not fire early; onEnter resumes it.
    scheduler().scheduleUpdate(this, priority, pausedByPlacement());
}

void Node::unscheduleUpdate() {
    scheduler().unscheduleUpdate(this);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay) {
    scheduler().schedule(selector, this, interval, repeat, delay, pausedByPlacement());
}

void Node::unschedule(SEL_SCHEDULE selector) {
    scheduler().unschedule(selector, this);
}

void Node::unscheduleAllSelectors() {
    scheduler().unscheduleAllForTarget(this);
}

// --- spaces -------------------------------------------------------------------------------

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchorPointForPosition_ = ignore;
    transformDirty_ = true;
}

AffineTransform Node::nodeToParentTransform() const {
    // The matrix is cached until a setter for position, anchor, size, scale, rotation or the
    // anchor switch marks it dirty. A new setter that affects placement has to do the same, or the
    // old matrix stays in use.
    if (transformDirty_) {
        const float radians = rotation_ * kPi / 180.0f;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        const Vec2 anchor = getAnchorPointInPoints();
        // Scale, then turn clockwise, about the anchor; then place the anchor (or, for layers and
        // scenes, the bottom-left corner) at the position.
        AffineTransform t{c * scaleX_, -s * scaleX_, s * scaleY_, c * scaleY_, 0.0f, 0.0f};
        Vec2 placed = position_;
        if (ignoreAnchorPointForPosition_) {
            placed += anchor;
        }
        // Example: size 100x50, anchor (0.5, 0.5), position (200, 100), scale 2, no rotation. The
        // anchor (50, 25) scales to (100, 50), so the translation is (100, 50) and the anchor
        // lands on (200, 100). With the anchor ignored, placed is (250, 125) and the translation
        // (150, 75).
        const Vec2 turnedAnchor = t.applyToVector(anchor);
        t.tx = placed.x - turnedAnchor.x;
        t.ty = placed.y - turnedAnchor.y;
        transform_ = t;
        transformDirty_ = false;
    }
    return transform_;
}

AffineTransform Node::parentToNodeTransform() const {
    return nodeToParentTransform().invert();
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Goes from the node outwards, own transform first and the root's last. The product is not
    // cached, so each call costs one step per ancestor.
    for (const Node* p = parent_; p; p = p->parent_) {
        t = t.concat(p->nodeToParentTransform());
    }
    return t;
}

AffineTransform Node::worldToNodeTransform() const {
    return nodeToWorldTransform().invert();
}

Rect Node::getBoundingBox() const {
    // The box is in the parent's coordinates and covers this node's content size only, not
    // children that reach beyond it.
    return nodeToParentTransform().applyToRect(
        Rect(0.0f, 0.0f, contentSize_.width, contentSize_.height));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Measured from the anchor instead of the bottom-left corner: in a 100x50 node anchored at its
    // centre, node point (60, 30) becomes (10, 5).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

// --- drawing ------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Hides the whole subtree, since the children are visited only from here.
    if (!visible_) {
        return;
    }
    const AffineTransform toWorld = nodeToParentTransform().concat(parentToWorld);
    // Drawing never changes the tree, so the children can be walked in place.
    size_t i = 0;
    const size_t n = children_.size();
    // Relies on the z sorting: children at -2 and -1 are drawn first, then the node itself, then
    // those at 0 and above on top of it.
    for (; i < n && children_[i]->zOrder_ < 0; ++i) {
        children_[i]->visit(renderer, toWorld);
    }
    draw(renderer, toWorld);
    for (; i < n; ++i) {
        children_[i]->visit(renderer, toWorld);
    }
}

void Node::draw(Renderer&, const AffineTransform&) {}

}  // namespace engine
