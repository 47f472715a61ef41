/*
 * Runs the engine's timed actions on nodes in a headless scene and checks what they do to those
 * nodes at chosen moments. The fixture puts one node in a running scene; a test attaches actions,
 * steps game time by hand, then reads the node's properties, the call-back counts or the number of
 * running actions. Step lengths are picked to land inside an action, on its end or well past it,
 * since time carried over between actions is much of what is tested. The later tests turn to
 * lifetime: removal, stopping from inside a call-back, and running the same action again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "tests/support/HeadlessDirector.h"

using namespace engine;
using testing_support::HeadlessDirector;

namespace {

// Records the frames shown by a frame animation.
class FrameNode : public Node {
public:
    // The new node's reference goes to the autorelease pool, so a test has to add it to a parent
    // before stepping to keep it.
    static FrameNode* create() {
        auto* n = new FrameNode;
        n->autorelease();
        return n;
    }
    // Logs the left edge alone, which is enough to tell frames apart when their rects differ only
    // in x. Each call adds an entry, so a frame set twice would show up as a duplicate.
    void setTextureRect(const Rect& rect) override { shown.push_back(rect.origin.x); }
    std::vector<float> shown;
};

class EngineAction : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        headless.run(scene);
        node = Node::create();
        scene->addChild(node);
    }
    // Steps frames until `done` is true; returns the game time when it turned true.
    template <class Pred>
    float timeUntil(Pred done, float dt = HeadlessDirector::kFrame, int maxFrames = 600) {
        // Steps before it asks, so the earliest answer is one dt, not zero. The time counts from
        // this call; a test that has already stepped must add that time itself.
        for (int frame = 1; frame <= maxFrames; ++frame) {
            headless.step(dt);
            if (done()) {
                return static_cast<float>(frame) * dt;
            }
        }
        // Negative, so running out of frames also fails the callers' checks on the time.
        return -1.0f;
    }
    HeadlessDirector headless;
    // Raw pointers: the running scene is held by the director, and the node by the scene as its
    // child.
    Scene* scene = nullptr;
    Node* node = nullptr;
};

TEST_F(EngineAction, SequenceCallsBackAtItsTotalTimeWithin60FpsFrame) {
    node->setOpacity(0);
    bool called = false;
    uint8_t opacityAtCall = 0;
    node->runAction(
        Sequence::create({FadeTo::create(0.2f, 255), DelayTime::create(0.5f), CallFunc::create([&] {
                              called = true;
                              opacityAtCall = node->getOpacity();
                          })}));
    const float when = timeUntil([&] { return called; });
    // 0.2 + 0.5 = 0.7 s is exactly 42 frames at 60 fps, so the sum of frame times may fall a hair
    // short; the tolerance allows for that rounding.
    EXPECT_GE(when, 0.7f - 1e-4f);
    EXPECT_LT(when, 0.7f + HeadlessDirector::kFrame);
    EXPECT_EQ(opacityAtCall, 255);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(EngineAction, TimeLeftOverWhenAStepEndsCarriesIntoTheNext) {
    // Frames of 0.3 s: the 0.2 s move ends 0.1 s into the first frame; that 0.1 s belongs to the
    // second move already.
    node->setPosition(0, 0);
    node->runAction(
        Sequence::create({MoveBy::create(0.2f, Vec2(100, 0)), MoveBy::create(0.4f, Vec2(0, 40))}));
    headless.step(0.3f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    // 0.1 s of the second move's 0.4 s is a quarter of the way: 40 * 0.25 = 10. Dropping the
    // left-over time would give 0.
    EXPECT_NEAR(node->getPositionY(), 10.0f, 1e-4f);
    headless.step(0.3f);
    EXPECT_NEAR(node->getPositionY(), 40.0f, 1e-4f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(EngineAction, InstantPartsRunWhenReachedEvenInTheSameFrame) {
    std::vector<int> order;
    node->runAction(Sequence::create(
        {CallFunc::create([&] { order.push_back(1); }), Hide::create(), Place::create(Vec2(7, 8)),
         DelayTime::create(0.1f), CallFunc::create([&] { order.push_back(2); }), Show::create()}));
    // The 0.1 s delay has only begun, so the three instant parts before it have run and the two
    // after it have not.
    headless.step(0.01f);
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    headless.step(0.5f);  // one long frame covers the delay and both instant parts
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(node->isVisible());
}

struct EaseCase {
    const char* name;
    bool easeIn;
    float rate;
    float at;        // seconds into a 1 s move
    float expected;  // fraction of the way
};

TEST_F(EngineAction, EaseInAndOutReshapeProgressByRate) {
    // Easing in raises progress t to the power of the rate, easing out to the power of 1 / rate:
    // at a quarter with rate 2 that gives 0.25 * 0.25 = 0.0625 and sqrt(0.25) = 0.5.
    const EaseCase cases[] = {
        {"in rate 2 at a quarter", true, 2.0f, 0.25f, 0.0625f},
        {"in rate 2 at half", true, 2.0f, 0.5f, 0.25f},
        {"out rate 2 at a quarter", false, 2.0f, 0.25f, 0.5f},
        {"out rate 2 at half", false, 2.0f, 0.5f, std::sqrt(0.5f)},
        {"in rate 3 at half", true, 3.0f, 0.5f, 0.125f},
        {"out rate 1 is linear", false, 1.0f, 0.5f, 0.5f},
        {"ends exactly", false, 2.0f, 1.0f, 1.0f},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node for each case, so no position or unfinished move carries over from the one
        // before.
        Node* n = Node::create();
        scene->addChild(n);
        n->setPosition(0, 0);
        ActionInterval* move = MoveTo::create(1.0f, Vec2(100, 0));
        n->runAction(c.easeIn ? static_cast<Action*>(EaseIn::create(move, c.rate))
                              : static_cast<Action*>(EaseOut::create(move, c.rate)));
        headless.step(c.at);
        EXPECT_NEAR(n->getPositionX(), 100.0f * c.expected, 1e-3f);
    }
}

TEST_F(EngineAction, EaseOutOfASpawnDrivesEveryPart) {
    node->setOpacity(0);
    node->setScale(1.5f);
    node->runAction(EaseOut::create(
        Spawn::create({FadeTo::create(0.2f, 255), ScaleTo::create(0.2f, 1.0f)}), 2.0f));
    headless.step(0.05f);  // t = 0.25, eased to 0.5
    // Half of 255 is 127.5, so either rounding passes; the scale is halfway from 1.5 to 1.
    EXPECT_NEAR(node->getOpacity(), 128, 1);
    EXPECT_NEAR(node->getScale(), 1.25f, 1e-4f);
    // 0.25 s is past the 0.2 s length: progress has to stop at 1, with both parts exactly on their
    // end values.
    headless.step(0.2f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_FLOAT_EQ(node->getScale(), 1.0f);
}

TEST_F(EngineAction, RepeatForeverRestartsAndCarriesTheOvershoot) {
    // The wave strip: move 480 left in 8 s, jump back, for ever.
    node->setPosition(240, 320);
    node->runAction(RepeatForever::create(
        Sequence::create({MoveBy::create(8.0f, Vec2(-480, 0)), Place::create(Vec2(240, 320))})));
    headless.step(4.0f);
    EXPECT_NEAR(node->getPositionX(), 0.0f, 1e-3f);
    headless.step(5.0f);  // 9 s: one second into the second round
    EXPECT_NEAR(node->getPositionX(), 240.0f - 60.0f, 1e-3f);
    // This one frame crosses the round ends at 16 s and 24 s, so a single restart per frame would
    // not be enough. One second at 60 a second leaves 240 - 60 = 180.
    headless.step(16.0f);  // 25 s: two more rounds in one frame, 1 s into the fourth
    EXPECT_NEAR(node->getPositionX(), 180.0f, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(EngineAction, RepeatRunsItsRoundsAndMoveByMovesOn) {
    int calls = 0;
    node->setPosition(0, 0);
    node->runAction(Repeat::create(
        Sequence::create({MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create([&] { ++calls; })}),
        3));
    // One round and half of the next: 10 + 5 = 15, because each MoveBy starts from where the last
    // one ended.
    headless.step(0.15f);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(node->getPositionX(), 15.0f, 1e-3f);
    headless.step(1.0f);
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(EngineAction, PropertyActionsReachTheirEnds) {
    node->setRotation(350.0f);
    node->setColor(Color3B{128, 128, 128});
    node->runAction(RotateTo::create(0.2f, 10.0f));  // the short way: +20 degrees
    node->runAction(TintTo::create(0.2f, Color3B{255, 255, 255}));
    headless.step(0.1f);
    EXPECT_NEAR(node->getRotation(), 360.0f, 1e-3f);
    EXPECT_NEAR(node->getColor().r, 192, 1);
    headless.step(0.1f);
    // Compared modulo a full turn, so both 10 and 370 count as the end.
    EXPECT_NEAR(std::fmod(node->getRotation(), 360.0f), 10.0f, 1e-3f);
    EXPECT_EQ(node->getColor(), (Color3B{255, 255, 255}));
}

TEST_F(EngineAction, AnimateShowsEachFrameForItsDelayAndKeepsTheLast) {
    FrameNode* sprite = FrameNode::create();
    scene->addChild(sprite);
    bool ended = false;
    sprite->runAction(
        Sequence::create({Animate::create({Rect(416, 80, 128, 128), Rect(544, 80, 128, 128),
                                           Rect(672, 80, 128, 128), Rect(800, 80, 128, 128)},
                                          0.1f),
                          CallFunc::create([&] { ended = true; })}));
    headless.step(0.05f);
    EXPECT_EQ(sprite->shown, std::vector<float>{416});
    headless.step(0.1f);  // 0.15 s
    EXPECT_EQ(sprite->shown, (std::vector<float>{416, 544}));
    // timeUntil knows nothing of the 0.15 s stepped above, so it is added: three more frames of
    // 0.1 s make 0.45 s.
    const float when = timeUntil([&] { return ended; }, 0.1f) + 0.15f;
    EXPECT_NEAR(when, 0.45f, 1e-4f);  // 0.4 s reached on the frame ending at 0.45 s
    EXPECT_EQ(sprite->shown, (std::vector<float>{416, 544, 672, 800}));
}

TEST_F(EngineAction, RemoveSelfEndsTheSequenceAndFreesTheNode) {
    int after = 0;
    // The RefPtr keeps the node alive once its parent lets go, so it can still be examined after
    // the removal.
    RefPtr<Node> banner = Node::create();
    scene->addChild(banner.get());
    // The ready banner: a call-back, then remove itself; nothing after the removal runs.
    banner->runAction(Sequence::create(
        {DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { ++after; })}));
    headless.stepFrames(10);
    EXPECT_EQ(banner->getParent(), nullptr);
    EXPECT_EQ(after, 0) << "clean-up stopped the rest of the sequence";
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST_F(EngineAction, NodeRemovedWithCleanupNeverCallsBack) {
    int calls = 0;
    RefPtr<Node> otter = Node::create();
    scene->addChild(otter.get());
    otter->runAction(
        Sequence::create({DelayTime::create(0.2f), CallFunc::create([&] { ++calls; })}));
    otter->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0.05f), CallFunc::create([&] { ++calls; })})));
    // Two frames are about 0.03 s, short of both delays, so both actions are still pending when
    // the node is removed.
    headless.stepFrames(2);
    otter->removeFromParent();
    const int before = calls;
    // Half a second, long enough for both call-backs to have come had the actions survived.
    headless.stepFrames(30);
    EXPECT_EQ(calls, before);
    EXPECT_EQ(otter->getNumberOfRunningActions(), 0u) << "no retained node, so nothing left";
}

TEST_F(EngineAction, StoppingActionsFromACallBackIsSafe) {
    int ticks = 0;
    Node* sprite = Node::create();
    scene->addChild(sprite);
    Action* mover = sprite->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    mover->setTag(3);
    // The call-back stops the very sequence that is running it, as well as the move.
    sprite->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                            ++ticks;
                                            sprite->stopAllActions();
                                            // A new action started from a call-back runs from
                                            // the next frame.
                                            sprite->runAction(MoveBy::create(0.1f, Vec2(0, 10)));
                                        })}));
    EXPECT_EQ(sprite->getActionByTag(3), mover);
    headless.step(0.1f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(sprite->getActionByTag(3), nullptr);
    // Read rather than assumed: what matters is that the stopped move adds nothing more.
    const float x = sprite->getPositionX();
    headless.step(0.1f);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), x);
    EXPECT_NEAR(sprite->getPositionY(), 10.0f, 1e-4f);
}

TEST_F(EngineAction, ActionRunFromACallBackOnALaterNodeWaitsAFrame) {
    Node* later = Node::create();
    scene->addChild(later);
    later->setPosition(0, 0);
    node->runAction(
        CallFunc::create([later] { later->runAction(MoveBy::create(0.1f, Vec2(10, 0))); }));
    later->runAction(
        DelayTime::create(10.0f));  // `later` already has actions: stepped after `node`
    headless.step(0.05f);
    EXPECT_FLOAT_EQ(later->getPositionX(), 0.0f) << "no step in the frame it was run in";
    headless.step(0.05f);
    EXPECT_NEAR(later->getPositionX(), 5.0f, 1e-4f);
}

}  // namespace

namespace {

// An action that tells when it is freed.
class Watched : public ActionInterval {
public:
    // The flag is written by the destructor, so it must outlive the action.
    static Watched* create(float duration, bool* freed) {
        auto* a = new Watched(duration, freed);
        a->autorelease();
        return a;
    }
    ~Watched() override { *freed_ = true; }
    void update(float) override {}

private:
    Watched(float duration, bool* freed) : ActionInterval(duration), freed_(freed) {}
    bool* freed_;
};

}  // namespace

TEST_F(EngineAction, AnActionRunningOnANodeIsRefusedElsewhere) {
    Node* other = Node::create();
    scene->addChild(other);
    // Held here so that the action outlives its first run and can be started again at the end.
    RefPtr<Action> move = MoveBy::create(0.5f, Vec2(60, 0));
    ASSERT_EQ(node->runAction(move.get()), move.get());
    // Refused on another node and on its own node alike, with a message on stderr and a null
    // result.
    for (Node* second : {other, node}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(second->runAction(move.get()), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("already running"),
                  std::string::npos);
    }
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    other->removeFromParent();  // held the action's target before: a crash when either went
    // Thirty frames are the move's full 0.5 s, so the refusals and the other node's removal must
    // not have disturbed it.
    headless.stepFrames(30);
    EXPECT_EQ(node->getPosition(), Vec2(60, 0));
    node->removeFromParent();
    headless.step();
    // Over: it may run again, anywhere.
    Node* third = Node::create();
    scene->addChild(third);
    EXPECT_EQ(third->runAction(move.get()), move.get());
}

TEST_F(EngineAction, AStoppedActionLivesUntilTheFrameEndsSoItMayRunAgain) {
    struct Case {
        const char* name;
        std::function<void(Node*, Action*)> stop;
    };
    const Case cases[] = {
        {"stopAction", [](Node* n, Action* a) { n->stopAction(a); }},
        {"stopActionByTag", [](Node* n, Action*) { n->stopActionByTag(7); }},
        {"stopAllActions", [](Node* n, Action*) { n->stopAllActions(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The action points at this local, so each round has to see its action freed before it
        // ends.
        bool freed = false;
        Action* action = node->runAction(Watched::create(1.0f, &freed));
        action->setTag(7);
        headless.step();  // the pool let go: the manager alone holds it
        c.stop(node, action);
        EXPECT_FALSE(freed);
        // The raw pointer is still valid only because stopping defers the release to the end of
        // the frame.
        EXPECT_EQ(node->runAction(action), action);  // no retain by the caller
        // The release owed from the stop falls due in this frame and must not take the restarted
        // action with it.
        headless.step();
        EXPECT_FALSE(freed);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        node->stopAllActions();
        headless.step();
        EXPECT_TRUE(freed) << "let go at the end of the frame it was stopped in";
    }
}
