/*
 * Exercises the node tree: child order, parent links, enter and exit, pausing, and the conversion
 * between node and world space. Tests of tree structure and geometry work on loose nodes, while
 * those about running nodes put a scene on the headless director and step it. A logging node
 * writes its enter, exit and update calls into a list owned by the fixture. Tests clear that list
 * between phases, so that each comparison sees just the calls of its own phase.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Layer.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "tests/support/HeadlessDirector.h"

using namespace engine;

namespace {

// Lists the tags in the order the parent holds its children, so one vector comparison checks the
// whole order.
std::vector<int> tagsOf(const Node* parent) {
    std::vector<int> tags;
    for (const Node* child : parent->getChildren()) {
        tags.push_back(child->getTag());
    }
    return tags;
}

Node* tagged(int tag) {
    Node* n = Node::create();
    n->setTag(tag);
    return n;
}

// Records enter and exit calls in a shared log.
class LoggingNode : public Node {
public:
    LoggingNode(std::vector<std::string>* log, std::string name)
        : log_(log), name_(std::move(name)) {}
    // The pool takes over the creator's reference. A test that takes such a node out of its parent
    // and uses it again over later frames has to hold a RefPtr to it.
    static LoggingNode* create(std::vector<std::string>* log, const std::string& name) {
        auto* n = new LoggingNode(log, name);
        n->autorelease();
        return n;
    }
    // The base call comes first and enters the children, so a child's line stands before its
    // parent's in the log.
    void onEnter() override {
        Node::onEnter();
        log_->push_back(name_ + ".enter");
    }
    void onExit() override {
        Node::onExit();
        log_->push_back(name_ + ".exit");
    }
    void update(float) override { log_->push_back(name_ + ".update"); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

class EngineNode : public ::testing::Test {
protected:
    std::vector<std::string> log;  // outlives the director, which may still call onExit
    testing_support::HeadlessDirector headless;
};

TEST_F(EngineNode, ChildrenSortByZWithTiesInInsertionOrder) {
    Node* parent = Node::create();
    parent->addChild(tagged(1), 5);
    parent->addChild(tagged(2), -1);
    parent->addChild(tagged(3), 5);
    parent->addChild(tagged(4), 0);
    parent->addChild(tagged(5), 5);
    parent->addChild(tagged(6), -1);
    // Read by z: 2 and 6 at -1, 4 at 0, then 1, 3 and 5 at 5, each group in the order of adding.
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 6, 4, 1, 3, 5}));

    // Reordering counts as a new insertion: the child goes behind the others of its new z.
    parent->reorderChild(parent->getChildByTag(1), 5);
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 6, 4, 3, 5, 1}));
    // A z change through the child itself follows the same rule: 5 lands behind 6, which was
    // already at -1.
    parent->getChildByTag(5)->setZOrder(-1);
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 6, 5, 4, 3, 1}));

    // The depth sort the play scene does: everything to one z, then 10, 11, ... in the new order.
    for (int tag : {3, 1, 2}) {
        parent->getChildByTag(tag)->setZOrder(100);
    }
    // 6, 5 and 4 keep their lower z, and the three at 100 stand in the order in which they were
    // set, not in their former one.
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{6, 5, 4, 3, 1, 2}));
}

TEST_F(EngineNode, GetChildByTagFindsTheFirstInZOrderAndRemoveByTag) {
    Node* parent = Node::create();
    Node* back = tagged(7);
    Node* front = tagged(7);
    // The node with the higher z goes in first, so a search by insertion order would find the
    // wrong one.
    parent->addChild(front, 2);
    parent->addChild(back, 1);
    EXPECT_EQ(parent->getChildByTag(7), back);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), front);
    EXPECT_EQ(back->getParent(), nullptr);
}

TEST_F(EngineNode, AddChildRefusesANodeThatAlreadyHasAParent) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    // This call and the next two must change nothing: a child that has a parent, a null pointer,
    // and a node added to itself.
    b->addChild(child);
    b->addChild(nullptr);
    a->addChild(a);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    EXPECT_EQ(a->getChildrenCount(), 1u);
}

TEST_F(EngineNode, EnterAndExitFollowTheRunningTree) {
    Scene* scene = Scene::create();
    LoggingNode* parent = LoggingNode::create(&log, "parent");
    LoggingNode* child = LoggingNode::create(&log, "child");
    parent->addChild(child);
    scene->addChild(parent);
    EXPECT_TRUE(log.empty()) << "nothing enters before the scene runs";

    headless.run(scene);
    EXPECT_EQ(log, (std::vector<std::string>{"child.enter", "parent.enter"}));
    EXPECT_TRUE(child->isRunning());

    log.clear();
    LoggingNode* late = LoggingNode::create(&log, "late");
    parent->addChild(late);
    EXPECT_EQ(log, (std::vector<std::string>{"late.enter"})) << "added to a running tree: enters";

    log.clear();
    parent->removeFromParentAndCleanup(false);
    EXPECT_FALSE(child->isRunning());
    // One exit each for parent, child and late. Leaving without clean-up still exits the whole
    // subtree; the order is not checked here.
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(EngineNode, RemovalWithoutCleanupPausesAndReAddingResumes) {
    Scene* scene = Scene::create();
    headless.run(scene);
    // Held by a RefPtr because the node spends several frames outside the tree before it is added
    // again.
    RefPtr<LoggingNode> node = LoggingNode::create(&log, "n");
    scene->addChild(node.get());
    node->scheduleUpdate();
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    headless.step(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);

    node->removeFromParentAndCleanup(false);
    // Cleared after the removal, so that the exit line does not count as activity.
    log.clear();
    // At 60 units a second, an action that still ran would bring x to 48 in these 0.3 s.
    headless.stepFrames(3, 0.1f);
    EXPECT_TRUE(log.empty()) << "a node that is not running gets no update";
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f) << "its actions are paused";

    scene->addChild(node.get());
    // The paused move carries on where it stopped: 30 + 0.25 x 60 = 45.
    headless.step(0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 45.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"n.enter", "n.update"}));

    node->removeFromParent();  // with clean-up: stops for good
    scene->addChild(node.get());
    // Drops the enter line of the second adding, so an empty log below means that no update came.
    // The move, had it survived, would reach 60.
    log.clear();
    headless.step(0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 45.0f);
    EXPECT_EQ(log, std::vector<std::string>{});
}

TEST_F(EngineNode, TreePausesNestAndAPausedRootTakenOutKeepsItsPause) {
    Scene* scene = Scene::create();
    headless.run(scene);
    Node* outer = Node::create();
    RefPtr<Node> inner(Node::create());  // taken out and put back
    LoggingNode* leaf = LoggingNode::create(&log, "leaf");
    scene->addChild(outer);
    outer->addChild(inner.get());
    inner->addChild(leaf);
    leaf->scheduleUpdate();
    // Frames in which the leaf updated, after `steps` more frames.
    auto updatesAfter = [&](int steps) {
        // Starts from an empty log, so the count covers these steps alone.
        log.clear();
        headless.stepFrames(steps);
        return std::count(log.begin(), log.end(), "leaf.update");
    };
    ASSERT_EQ(updatesAfter(1), 1);

    // Both pauses now cover the leaf, and it may update again only when both are lifted.
    outer->pauseTree();
    inner->pauseTree();
    EXPECT_EQ(updatesAfter(2), 0);
    outer->resumeTree();
    EXPECT_EQ(updatesAfter(2), 0) << "the inner pause outlives the outer resume";
    inner->resumeTree();
    EXPECT_EQ(updatesAfter(2), 2);

    inner->pauseTree();
    inner->pauseTree();  // the same pause twice is one
    inner->removeFromParentAndCleanup(false);
    scene->addChild(inner.get());
    EXPECT_EQ(updatesAfter(2), 0) << "a paused root taken out keeps its pause";
    // Inner is a child of the scene at this point, so this pause does not reach it until it is
    // added under outer below.
    outer->pauseTree();
    inner->removeFromParentAndCleanup(false);
    outer->addChild(inner.get());
    // A single resume lifts inner's own pause although pauseTree was called twice, which leaves
    // outer's as the one still holding the leaf.
    inner->resumeTree();
    EXPECT_EQ(updatesAfter(2), 0) << "still under the paused outer tree";
    inner->removeFromParentAndCleanup(false);
    scene->addChild(inner.get());
    EXPECT_EQ(updatesAfter(2), 2) << "taken out of the outer tree: runs";

    inner->removeFromParentAndCleanup(false);
    outer->addChild(inner.get());
    // No RefPtr holds outer, but inner has one. Since addChild refuses a node that still has a
    // parent, inner can join the scene below only because outer's end has released it.
    outer->removeFromParentAndCleanup(false);  // the paused parent goes; inner lives on
    scene->addChild(inner.get());
    EXPECT_EQ(updatesAfter(2), 2) << "a paused parent that goes leaves no pause behind";
}

// One placement of a 40 x 20 node with the results expected from it. The anchor is a fraction of
// the content size, and rotation is in degrees, clockwise with y pointing up.
struct SpaceCase {
    const char* name;
    bool layer;  // layers place their bottom-left corner at their position
    Vec2 position;
    Vec2 anchor;
    float scale;
    float rotation;
    Vec2 local;     // a point in node space
    Vec2 world;     // where it lands on the screen
    Rect bounding;  // bounding box in the parent
};

TEST_F(EngineNode, NodeAndWorldSpacesAndBoundingBox) {
    // Worked by hand. Centre anchor: (100, 200) less half the size gives the corner (80, 190).
    // Quarter turn: (40, 0) swings down to (100, 160), and the box becomes 20 wide and 40 high.
    // Last layer: the anchor point (20, 10) stays fixed under scale 2, so the corner moves to 20 -
    // 40 = -20 and 10 - 20 = -10.
    const SpaceCase cases[] = {
        {"anchor centre",
         false,
         {100, 200},
         {0.5f, 0.5f},
         1,
         0,
         {0, 0},
         {80, 190},
         {80, 190, 40, 20}},
        {"anchor corner",
         false,
         {100, 200},
         {0, 0},
         1,
         0,
         {40, 20},
         {140, 220},
         {100, 200, 40, 20}},
        {"scaled about anchor",
         false,
         {100, 200},
         {0.5f, 0.5f},
         2,
         0,
         {40, 20},
         {140, 220},
         {60, 180, 80, 40}},
        {"clockwise quarter turn",
         false,
         {100, 200},
         {0, 0},
         1,
         90,
         {40, 0},
         {100, 160},
         {100, 160, 20, 40}},
        {"layer ignores anchor for position",
         true,
         {100, 200},
         {0, 1},
         1,
         0,
         {0, 0},
         {100, 200},
         {100, 200, 40, 20}},
        {"layer still scales about anchor",
         true,
         {0, 0},
         {0.5f, 0.5f},
         2,
         0,
         {0, 0},
         {-20, -10},
         {-20, -10, 80, 40}},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = c.layer ? static_cast<Node*>(Layer::create()) : Node::create();
        node->setContentSize(Size(40, 20));
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setScale(c.scale);
        node->setRotation(c.rotation);
        // An unscaled parent at the origin makes its space equal to world space, so the box, which
        // is given in the parent, can be compared with screen numbers.
        Node* root = Node::create();
        root->setAnchorPoint(Vec2(0, 0));
        root->addChild(node);

        const Vec2 w = node->convertToWorldSpace(c.local);
        EXPECT_NEAR(w.x, c.world.x, 1e-3f);
        EXPECT_NEAR(w.y, c.world.y, 1e-3f);
        // The reverse conversion must lead from the expected world point back to the local one.
        const Vec2 back = node->convertToNodeSpace(c.world);
        EXPECT_NEAR(back.x, c.local.x, 1e-3f);
        EXPECT_NEAR(back.y, c.local.y, 1e-3f);
        const Rect box = node->getBoundingBox();
        EXPECT_NEAR(box.origin.x, c.bounding.origin.x, 1e-3f);
        EXPECT_NEAR(box.origin.y, c.bounding.origin.y, 1e-3f);
        EXPECT_NEAR(box.size.width, c.bounding.size.width, 1e-3f);
        EXPECT_NEAR(box.size.height, c.bounding.size.height, 1e-3f);
    }
}

TEST_F(EngineNode, WorldSpaceComposesParents) {
    Node* outer = Node::create();
    outer->setAnchorPoint(Vec2(0, 0));
    outer->setPosition(10, 20);
    outer->setScale(2.0f);
    Node* inner = Node::create();
    inner->setAnchorPoint(Vec2(0, 0));
    inner->setPosition(5, 5);
    outer->addChild(inner);
    const Vec2 w = inner->convertToWorldSpace(Vec2(1, 1));
    // The inner offset is added before the outer scale applies: 10 + 2 x 6 = 22 and 20 + 2 x 6 =
    // 32, the point converted back below.
    EXPECT_FLOAT_EQ(w.x, 10 + 2 * (5 + 1));
    EXPECT_FLOAT_EQ(w.y, 20 + 2 * (5 + 1));
    const Vec2 ar = inner->convertToNodeSpaceAR(Vec2(22, 32));
    EXPECT_FLOAT_EQ(ar.x, 1.0f);  // zero content size: AR and plain agree
    EXPECT_FLOAT_EQ(ar.y, 1.0f);
}

TEST_F(EngineNode, RemoveAllChildrenExitsAndCleansEveryChild) {
    Scene* scene = Scene::create();
    headless.run(scene);
    // Holds on to the nodes so that their state can still be read after the scene has let them go.
    RefVector<Node> kids;
    for (int i = 0; i < 3; ++i) {
        Node* kid = tagged(i);
        kid->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
        scene->addChild(kid);
        kids.pushBack(kid);
    }
    scene->removeAllChildren();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    for (Node* kid : kids) {
        EXPECT_EQ(kid->getParent(), nullptr);
        EXPECT_FALSE(kid->isRunning());
        // Zero actions shows that clean-up took place; a removal without it would only have paused
        // them.
        EXPECT_EQ(kid->getNumberOfRunningActions(), 0u);
    }
}

}  // namespace
