/*
 * Runs the engine's director without a window and checks, frame by frame, what layers, touches,
 * schedulers and a renderer experience. Most tests build a scene of Probe layers, hand it to
 * `headless.run`, feed input or scene requests and then step frames. Probes append to the shared
 * `g_log`, so one list shows the order of events across objects. Requests to replace, push or pop
 * take effect at the end of a stepped frame, so tests step before checking them. Touch delivery
 * and opening a modal show up in the log without a step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/LayerColor.h"
#include "engine/core/NotificationCenter.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "tests/support/HeadlessDirector.h"

using namespace engine;
using testing_support::HeadlessDirector;

namespace {

// Global rather than a fixture member so that probes, function-local layers and captureless
// lambdas can all write to it. It outlives each test, so it has to be emptied between them.
std::vector<std::string> g_log;

// A touch- and keypad-enabled layer that logs everything the engine tells it.
class Probe : public Layer {
public:
    // The returned pointer is autoreleased. Once the pool drains at the end of a step, a parent or
    // a RefPtr must be holding the probe. `destroyed` may be null; otherwise the flag must outlive
    // the probe, because the destructor writes through it.
    static Probe* create(const std::string& name, bool* destroyed = nullptr) {
        auto* p = new Probe(name, destroyed);
        p->init();
        p->autorelease();
        return p;
    }
    // Both inputs are on from construction, so a test that wants a layer without touches has to
    // switch them off afterwards.
    Probe(std::string name, bool* destroyed) : name_(std::move(name)), destroyed_(destroyed) {
        setTouchEnabled(true);
        setKeypadEnabled(true);
    }
    // Reports through the caller's flag, so a test can check that the probe was released without
    // touching the dead object.
    ~Probe() override {
        if (destroyed_) {
            *destroyed_ = true;
        }
    }
    // The base call comes first and enters the children, so a child's line precedes its parent's:
    // "deaf.enter" comes before "back.enter". Scheduling on enter means a probe asks for updates
    // again whenever it is put back into a running scene.
    void onEnter() override {
        Layer::onEnter();
        g_log.push_back(name_ + ".enter");
        scheduleUpdate();
    }
    void onExit() override {
        Layer::onExit();
        g_log.push_back(name_ + ".exit");
    }
    void update(float) override { ++updates; }
    // Records first and runs the hook second. Whatever the hook causes, such as a pop-up's
    // "new.enter", therefore lands after this layer's own "began" line.
    void onTouchesBegan(const TouchSet& t) override {
        record("began", t);
        if (onBegan) {
            onBegan(t);
        }
    }
    void onTouchesMoved(const TouchSet& t) override { record("moved", t); }
    void onTouchesEnded(const TouchSet& t) override { record("ended", t); }
    void onTouchesCancelled(const TouchSet& t) override { record("cancelled", t); }
    void onBackKey() override { g_log.push_back(name_ + ".back"); }

    int updates = 0;
    // One entry per touch callback whatever its kind, so began, moved, ended and cancelled share
    // one index. Clearing `g_log` does not clear it: after a begin and two moves, the next end is
    // `sets[3]`.
    std::vector<TouchSet> sets;  // every set received, in order
    // Optional hook for a test to act from inside delivery; when empty, the begin is just
    // recorded.
    std::function<void(const TouchSet&)> onBegan;

private:
    // Builds one line per callback as name, dot, kind, then the ids in set order. Touches 4 and 9
    // beginning together on "back" give "back.began 4 9".
    void record(const char* what, const TouchSet& touches) {
        std::string line = name_ + "." + what;
        for (Touch* t : touches) {
            line += " " + std::to_string(t->getId());
        }
        g_log.push_back(line);
        sets.push_back(touches);
    }
    std::string name_;
    // Not owned, and null when the test does not care about destruction.
    bool* destroyed_;
};

// Gives back a raw pointer. Tests that use the scene or layer after the director may have dropped
// it keep a RefPtr of their own.
Scene* sceneWith(Layer* layer) {
    Scene* scene = Scene::create();
    scene->addChild(layer);
    return scene;
}

class EngineDirector : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    // Compares whole lines, ids included: "new.began 1" does not match a set logged as "new.began
    // 1 2".
    bool logged(const std::string& line) const {
        return std::find(g_log.begin(), g_log.end(), line) != g_log.end();
    }
    // GoogleTest builds a new fixture for each test, but not for each pass of a loop inside one.
    // That is why the looping tests call `Director::reset()` at the end of a pass.
    HeadlessDirector headless;
};

TEST_F(EngineDirector, ConvertsBetweenScreenAndLayerPoints) {
    Director& d = headless.director();
    EXPECT_EQ(d.getWinSize(), Size(320, 480));
    EXPECT_FLOAT_EQ(d.getContentScaleFactor(), 1.0f);
    // View points count y down from the top and GL points count it up from the bottom, so y
    // becomes 480 - y: 100 turns into 380. The same formula undoes itself, which lets one table
    // check both directions.
    const struct {
        Vec2 ui, gl;
    } cases[] = {{{0, 0}, {0, 480}},
                 {{160, 240}, {160, 240}},
                 {{320, 480}, {320, 0}},
                 {{16, 100}, {16, 380}}};
    for (const auto& c : cases) {
        EXPECT_EQ(d.convertToGL(c.ui), c.gl);
        EXPECT_EQ(d.convertToUI(c.gl), c.ui);
    }
}

// Follows a 0.5 s fade through its two halves. The outgoing scene is paused at once but exits only
// at half time, while the incoming one runs from the start yet receives no touches until the fade
// is over.
TEST_F(EngineDirector, FadeTransitionPausesEntersExitsAndHoldsTouches) {
    bool oldGone = false;
    Probe* oldLayer = Probe::create("old", &oldGone);
    Probe* newLayer = Probe::create("new");
    RefPtr<Probe> keepNew(newLayer);
    headless.run(sceneWith(oldLayer));
    headless.step();
    EXPECT_EQ(oldLayer->updates, 1);

    Scene* incoming = sceneWith(newLayer);
    headless.director().replaceScene(incoming, 0.5f, Color3B{255, 255, 255});
    headless.step();  // the change happens at the end of this frame
    EXPECT_EQ(g_log, (std::vector<std::string>{"old.enter", "new.enter"}));
    EXPECT_EQ(oldLayer->updates, 2) << "the outgoing scene still ran this frame";
    EXPECT_EQ(headless.director().getRunningScene(), incoming);
    ASSERT_TRUE(headless.director().isInTransition());
    // The transition was created at the end of the frame just stepped, so no fade time has passed
    // and the overlay is still clear.
    EXPECT_EQ(headless.director().getTransition()->getOverlayColor().a, 0);

    headless.touchBegin(1, 100, 100);
    headless.step();
    EXPECT_EQ(oldLayer->updates, 2) << "paused: no updates";
    EXPECT_EQ(newLayer->updates, 1) << "the incoming scene runs from the start";
    // One frame of 1/60 s out of the 0.25 s half is 1/15 of the way to opaque, and 255 / 15 = 17.
    EXPECT_EQ(headless.director().getTransition()->getOverlayColor(), (Color4B{255, 255, 255, 17}));

    // Half time: the outgoing scene exits and goes, in the frame that reaches 0.25 s.
    int frames = 1;
    // The count starts at 1 because one fade frame was already stepped above. At 1/60 s a frame,
    // 0.25 s is reached on frame 15. The limit of 100 ends the loop with a failed check rather
    // than a hang if the exit never comes.
    while (!logged("old.exit") && frames < 100) {
        headless.step();
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    EXPECT_TRUE(oldGone);
    EXPECT_EQ(oldLayer == nullptr, false);
    EXPECT_EQ(headless.director().getTransition()->getOverlayColor().a, 255);

    // Covers two kinds of held-back input: a finger that went down early in the fade and lifts
    // now, and complete taps made before each remaining frame, the last one included.
    headless.touchEnd(1, 100, 100);
    while (headless.director().isInTransition() && frames < 100) {
        headless.touchBegin(2, 50, 50);
        headless.touchEnd(2, 50, 50);
        headless.step();
        ++frames;
    }
    EXPECT_EQ(frames, 30) << "the fade lasts 0.5 s";
    // Searches for the prefix without an id, so a leaked event from finger 1 or finger 2 would be
    // caught.
    for (const std::string& line : g_log) {
        EXPECT_EQ(line.find("new.began"), std::string::npos) << "held back: " << line;
        EXPECT_EQ(line.find("new.ended"), std::string::npos) << "held back: " << line;
    }
    headless.tap(3, 10, 10);
    EXPECT_TRUE(logged("new.began 3"));
    EXPECT_TRUE(logged("new.ended 3"));
}

// The pause of an outgoing scene has to cover nodes that join it later, at any depth, and must not
// stick to a node that leaves. A pause the game set itself must survive all of it.
TEST_F(EngineDirector, NodesAddedToTheOutgoingSceneDuringAFadeStartPaused) {
    // Held by the test because the layer's scene is released at half time and the layer is used
    // again afterwards.
    RefPtr<Probe> oldLayer = Probe::create("old");
    Scene* outgoing = sceneWith(oldLayer.get());
    headless.run(outgoing);
    oldLayer->pauseSchedulerAndActions();  // the game's own pause of one node stays its own
    headless.director().replaceScene(Scene::create(), 1.0f);
    headless.step();
    ASSERT_TRUE(headless.director().isInTransition());

    // A late answer adds nodes to the paused scene: an updating layer, and a mover with a child.
    RefPtr<Probe> late = Probe::create("late");
    RefPtr<Node> mover = Node::create();
    outgoing->addChild(late.get());
    oldLayer->addChild(mover.get());
    mover->runAction(MoveBy::create(0.2f, Vec2(50, 0)));
    // Added to a node that itself joined after the pause, so the pause has to pass down through a
    // newcomer and not just reach direct children of the scene.
    RefPtr<Probe> grandchild = Probe::create("grandchild");
    mover->addChild(grandchild.get());
    // Taken out of the paused scene into the incoming one: it runs there.
    RefPtr<Probe> moved = Probe::create("moved");
    outgoing->addChild(moved.get());
    moved->removeFromParentAndCleanup(false);
    headless.director().getRunningScene()->addChild(moved.get());

    // Ten frames are well short of the 30 that make half of this 1 s fade, so the outgoing scene
    // is paused but has not exited.
    headless.stepFrames(10);
    EXPECT_EQ(late->updates, 0);
    EXPECT_EQ(grandchild->updates, 0);
    EXPECT_EQ(mover->getPosition(), Vec2(0, 0));
    EXPECT_EQ(moved->updates, 10);
    EXPECT_TRUE(late->isRunning()) << "paused, not exited, before half time";

    // Taken out whole and run again after the fade: neither the tree's pause nor the fade's
    // resume touched the layer's own pause.
    headless.stepFrames(60);
    ASSERT_FALSE(headless.director().isInTransition());
    EXPECT_EQ(oldLayer->getParent(), nullptr) << "its scene went at half time";
    Probe* again = Probe::create("again");
    again->addChild(oldLayer.get());
    headless.director().getRunningScene()->addChild(again);
    // Entering the running scene calls `scheduleUpdate` again in Probe, so an unchanged count
    // shows that the layer's own pause still holds. After the resume, one frame adds exactly one
    // update.
    const int before = oldLayer->updates;
    headless.step();
    EXPECT_EQ(oldLayer->updates, before);
    oldLayer->resumeSchedulerAndActions();
    headless.step();
    EXPECT_EQ(oldLayer->updates, before + 1);
}

// Asks for the scene that is already running, once plainly and once with a fade. The request must
// leave a message on stderr and change nothing: no exit, no second enter, no transition.
TEST_F(EngineDirector, ReplacingTheRunningSceneWithItselfIsIgnored) {
    for (const float fade : {0.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "fade " << fade);
        // SetUp runs once for the whole test, so the second pass has to empty the log itself.
        g_log.clear();
        Probe* layer = Probe::create("l");
        Scene* scene = sceneWith(layer);
        headless.run(scene);
        headless.step();
        // Capture starts before the request and is read after the frames, so the message is found
        // whether it is printed at the call or at a frame's end.
        testing::internal::CaptureStderr();
        if (fade > 0.0f) {
            headless.director().replaceScene(scene, fade);
        } else {
            headless.director().replaceScene(scene);
        }
        headless.stepFrames(60);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("replaceScene with the running scene"), std::string::npos) << err;
        EXPECT_EQ(g_log, (std::vector<std::string>{"l.enter"}));
        EXPECT_FALSE(headless.director().isInTransition());
        EXPECT_TRUE(scene->isRunning());
        // One update from the step before the request and 60 after it; a scene that had stopped or
        // re-entered would show a gap.
        EXPECT_EQ(layer->updates, 61);
        headless.tap(1, 5, 5);
        EXPECT_TRUE(logged("l.ended 1"));
        Director::reset();
    }
}

TEST_F(EngineDirector, PushPausesTheSceneBelowAndPopResumesIt) {
    Probe* title = Probe::create("title");
    headless.run(sceneWith(title));
    headless.step();
    bool optionsGone = false;
    Probe* options = Probe::create("options", &optionsGone);
    headless.director().pushScene(sceneWith(options));
    headless.step();
    EXPECT_EQ(headless.director().getSceneStackSize(), 2u);
    EXPECT_FALSE(title->isRunning());
    // Read after the push frame, because the title still ran in that frame before the change at
    // its end. For the same reason the options layer starts from zero and reaches 5 after five
    // more frames.
    const int titleUpdates = title->updates;
    headless.stepFrames(5);
    EXPECT_EQ(title->updates, titleUpdates) << "the scene below is paused";
    EXPECT_EQ(options->updates, 5);

    headless.tap(1, 10, 10);
    headless.backKey();
    EXPECT_TRUE(logged("options.began 1"));
    EXPECT_FALSE(logged("title.began 1")) << "only the running scene takes touches";
    EXPECT_TRUE(logged("options.back"));
    EXPECT_FALSE(logged("title.back"));

    headless.director().popScene();
    EXPECT_TRUE(options->isRunning()) << "pop waits for the frame";
    headless.step();
    EXPECT_TRUE(optionsGone);
    EXPECT_TRUE(title->isRunning());
    headless.step();
    // The frame that carried out the pop still belonged to the options scene. Only the step after
    // it updates the title, hence one more and not two.
    EXPECT_EQ(title->updates, titleUpdates + 1);

    headless.director().popScene();  // the last scene: the director ends
    headless.step();
    EXPECT_TRUE(headless.director().isEnded());
    EXPECT_EQ(headless.director().getRunningScene(), nullptr);
}

// Delivery follows the order of z and not of adding: "back" at 1 hears each set before "front" at
// 5, although it was added second. "deaf" enters like the others but gets no touches.
TEST_F(EngineDirector, TouchSetsReachEveryTouchLayerWithStableTouchObjects) {
    Probe* back = Probe::create("back");
    Probe* front = Probe::create("front");
    Probe* deaf = Probe::create("deaf");
    deaf->setTouchEnabled(false);
    Scene* scene = Scene::create();
    scene->addChild(front, 5);
    scene->addChild(back, 1);
    back->addChild(deaf);
    headless.run(scene);

    headless.touchesBegin({{4, 10, 20}, {9, 300, 460}});
    EXPECT_EQ(g_log, (std::vector<std::string>{"deaf.enter", "back.enter", "front.enter",
                                               "back.began 4 9", "front.began 4 9"}));
    Touch* first = back->sets[0][0];
    EXPECT_EQ(first->getLocationInView(), Vec2(10, 20));
    // The view point's y of 20 becomes 480 - 20 = 460 in GL terms, while `getLocationInView` keeps
    // the host's value.
    EXPECT_EQ(first->getLocation(), Vec2(10, 460));

    g_log.clear();
    headless.touchMove(9, 290, 450);
    headless.touchMove(4, 12, 25);
    headless.touchEnd(4, 14, 30);
    headless.touchCancel(9, 280, 440);
    headless.touchEnd(4, 0, 0);  // already ended: nothing
    EXPECT_EQ(g_log, (std::vector<std::string>{"back.moved 9", "front.moved 9", "back.moved 4",
                                               "front.moved 4", "back.ended 4", "front.ended 4",
                                               "back.cancelled 9", "front.cancelled 9"}));
    // One object per finger from begin to end, so layers can compare pointers.
    EXPECT_EQ(back->sets[2][0], back->sets[0][0]);
    EXPECT_EQ(back->sets[3][0], first);
    EXPECT_EQ(back->sets[1][0], back->sets[0][1]);
    EXPECT_EQ(front->sets[3][0], first);
    EXPECT_EQ(headless.director().getTouch(4), nullptr);

    // The same id begins anew: a new touch object.
    RefPtr<Touch> old(first);
    headless.touchBegin(4, 1, 1);
    EXPECT_NE(headless.director().getTouch(4), old.get());
    // The end at (14, 30) moved the current point on, leaving the last move, (12, 25), as the
    // previous one. The start stays at (10, 20), and the ignored second end at (0, 0) left no
    // trace.
    EXPECT_EQ(first->getPreviousLocationInView(), Vec2(12, 25));
    EXPECT_EQ(first->getStartLocationInView(), Vec2(10, 20));
}

// Delivery must check that a layer is still in the scene when its turn comes, since an earlier
// handler in the same delivery may have taken it out.
TEST_F(EngineDirector, ALayerRemovedByAnEarlierHandlerGetsNothing) {
    Probe* first = Probe::create("first");
    Probe* second = Probe::create("second");
    Scene* scene = Scene::create();
    scene->addChild(first);
    scene->addChild(second);
    headless.run(scene);
    struct Remover : Layer {
        Layer* victim = nullptr;
        void onTouchesBegan(const TouchSet&) override { victim->removeFromParent(); }
    };
    // A local layer type has no `create` of its own, so the test does the same steps as
    // `Probe::create`: new, init, autorelease.
    auto* remover = new Remover;
    remover->init();
    remover->autorelease();
    remover->setTouchEnabled(true);
    remover->victim = second;
    scene->addChild(remover, -1);  // handled before the others
    headless.touchBegin(1, 5, 5);
    EXPECT_TRUE(logged("first.began 1"));
    EXPECT_FALSE(logged("second.began 1"));
}

TEST_F(EngineDirector, ATouchGoesOnlyToTheLayersThatHadItsBegin) {
    Probe* opener = Probe::create("a");
    Scene* scene = sceneWith(opener);
    headless.run(scene);
    Probe* popup = Probe::create("new");
    // A pop-up opened on touch-down must not close on the same touch's release.
    opener->onBegan = [&](const TouchSet&) {
        // The hook runs again when finger 2 goes down; without this check the pop-up would be
        // added a second time.
        if (!popup->getParent()) {
            scene->addChild(popup);
        }
    };
    headless.touchBegin(1, 5, 5);
    headless.touchMove(1, 6, 6);
    headless.touchBegin(2, 50, 50);  // begins after the pop-up came: both get it
    // One host event holds both fingers, but the set is cut down per layer: "a" gets 1 and 2,
    // while the pop-up, which never saw finger 1 begin, gets just 2.
    headless.touchesMove({{1, 7, 7}, {2, 51, 51}});
    headless.touchesEnd({{1, 8, 8}, {2, 52, 52}});
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.enter", "a.began 1", "new.enter", "a.moved 1",
                                               "a.began 2", "new.began 2", "a.moved 1 2",
                                               "new.moved 2", "a.ended 1 2", "new.ended 2"}));
}

TEST_F(EngineDirector, ARepeatedBeginForAFingerStillDownCancelsTheOldTouch) {
    Probe* layer = Probe::create("l");
    headless.run(sceneWith(layer));
    headless.touchesBegin({{1, 5, 5}, {2, 9, 9}});
    headless.touchMove(1, 6, 6);
    // The host missed finger 1's up event.
    headless.touchesBegin({{1, 20, 20}, {3, 30, 30}});
    EXPECT_EQ(g_log, (std::vector<std::string>{"l.enter", "l.began 1 2", "l.moved 1",
                                               "l.cancelled 1", "l.began 1 3"}));
    // The sets are 0 began 1 and 2, 1 moved 1, 2 cancelled 1, 3 began 1 and 3. The cancelled touch
    // must be the object from set 0, and it keeps its last point (6, 6) rather than taking the new
    // (20, 20).
    Touch* old = layer->sets[2][0];
    EXPECT_EQ(layer->sets[0][0], old) << "the cancel carries the old touch";
    EXPECT_NE(layer->sets[3][0], old);
    EXPECT_EQ(headless.director().getTouch(1), layer->sets[3][0]);
    EXPECT_EQ(old->getLocationInView(), Vec2(6, 6));

    g_log.clear();
    headless.touchesEnd({{1, 21, 21}, {2, 9, 9}, {3, 30, 30}});
    EXPECT_EQ(g_log, (std::vector<std::string>{"l.ended 1 2 3"}));
    EXPECT_EQ(layer->sets.back()[0], layer->sets[3][0]) << "the end carries the new touch";
    EXPECT_EQ(headless.director().getTouch(1), nullptr);
}

TEST_F(EngineDirector, TouchesBuiltByCodeWorkLikeRealOnes) {
    RefPtr<Touch> touch = Touch::create();
    // The second call turns the first point into the previous one, just as a move would: current x
    // 161, previous x 160. With y at 0 in the view, the GL point lies at the top, y = 480.
    touch->setTouchInfo(0, 160, 0);
    touch->setTouchInfo(0, 161, 0);
    EXPECT_EQ(touch->getId(), 0);
    EXPECT_EQ(touch->getLocation(), Vec2(161, 480));
    EXPECT_EQ(touch->getPreviousLocationInView(), Vec2(160, 0));
    Probe* layer = Probe::create("layer");
    headless.run(sceneWith(layer));
    layer->onTouchesBegan(TouchSet{touch.get()});
    EXPECT_TRUE(logged("layer.began 0"));
}

TEST_F(EngineDirector, ReplaceRequestedFromACallbackHappensAtTheFramesEnd) {
    // The replaced scene goes away during the step, and the test still reads the layer's count
    // afterwards.
    RefPtr<Probe> a = Probe::create("a");
    struct Replacer : Layer {
        void update(float) override {
            Director::getInstance()->replaceScene(next);
            unscheduleUpdate();
        }
        Scene* next = nullptr;
    };
    auto* r = new Replacer;
    r->init();
    r->autorelease();
    RefPtr<Scene> next = sceneWith(Probe::create("b"));
    r->next = next.get();
    Scene* first = sceneWith(a.get());
    first->addChild(r);
    headless.run(first);
    r->scheduleUpdate();
    headless.step();
    // Without a fade the old scene exits before the new one enters. With a fade the order is the
    // reverse: the new scene enters while the old one is still there.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.enter", "a.exit", "b.enter"}));
    EXPECT_EQ(a->updates, 1) << "the outgoing scene finished its frame";
    EXPECT_EQ(headless.director().getRunningScene(), next.get());
}

TEST_F(EngineDirector, StoppedAnimationRunsNoFramesAndEndReleasesEverything) {
    bool gone = false;
    Probe* layer = Probe::create("layer", &gone);
    headless.run(sceneWith(layer));
    headless.director().stopAnimation();
    headless.stepFrames(3);
    EXPECT_EQ(layer->updates, 0);
    headless.director().startAnimation();
    headless.step();
    EXPECT_EQ(layer->updates, 1);
    // Called outside any frame or touch delivery, so the scene is released at once and the checks
    // need no step in between.
    headless.director().end();
    EXPECT_TRUE(headless.director().isEnded());
    EXPECT_TRUE(gone);
}

// Counts what a frame draws, to check the overlay and the draw order.
class CountingRenderer : public Renderer {
public:
    void beginFrame() override { log.push_back("begin"); }
    void endFrame() override { log.push_back("end"); }
    // Writes x, width and alpha, which is enough to tell rectangles apart: a 100-wide opaque one
    // at x = 5 becomes "rect 5 100 a255". Fractions are cut off, and y, height and the colour
    // channels are not logged.
    void drawSolidRect(const AffineTransform& t, Size size, Color4B color, BlendFunc) override {
        log.push_back("rect " + std::to_string(int(t.tx)) + " " + std::to_string(int(size.width)) +
                      " a" + std::to_string(color.a));
    }
    void drawQuad(const AffineTransform&, const TexturedQuad&) override { log.push_back("quad"); }
    std::vector<std::string> log;
};

TEST_F(EngineDirector, RedrawShowsTheStoppedFrameWithoutAdvancingIt) {
    CountingRenderer renderer;
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 255), 40, 10);
    scene->addChild(layer);
    headless.run(scene);
    headless.director().setRenderer(&renderer);
    // Gives the redraw something it could wrongly advance, so that x staying at 0 proves a point.
    layer->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    headless.director().stopAnimation();
    headless.step();
    EXPECT_TRUE(renderer.log.empty()) << "a stopped director runs no frame";
    headless.director().redraw();
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"begin", "rect 0 40 a255", "end"}));
    EXPECT_EQ(layer->getPositionX(), 0.0f) << "redrawing advanced nothing";
    headless.director().setRenderer(nullptr);
    headless.director().redraw();  // headless: nothing to draw on
}

// Checks draw order by z and by nesting, that an invisible layer is skipped, and that the fade's
// overlay is drawn after all else.
TEST_F(EngineDirector, DrawsTheSceneAndTheFadeOverlayOnlyWithARenderer) {
    CountingRenderer renderer;
    Scene* scene = Scene::create();
    LayerColor* below = LayerColor::create(Color4B(10, 20, 30, 255), 100, 50);
    LayerColor* above = LayerColor::create(Color4B(0, 0, 0, 128));
    below->setPosition(5, 0);
    below->addChild(LayerColor::create(Color4B(1, 1, 1, 200), 10, 10), -1);  // under its parent
    LayerColor* hidden = LayerColor::create(Color4B(1, 1, 1, 255), 20, 10);
    hidden->setVisible(false);
    below->addChild(hidden, 2);
    scene->addChild(above, 1);
    scene->addChild(below, -1);
    headless.run(scene);
    headless.step();
    EXPECT_TRUE(renderer.log.empty());
    headless.director().setRenderer(&renderer);
    headless.step();
    // "below" has z -1, so its branch comes first, and within it the child at -1 precedes its
    // parent. The child has no offset of its own and shows the parent's x of 5. "above", created
    // without a size, spans the 320-wide window.
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"begin", "rect 5 10 a200", "rect 5 100 a255",
                                                      "rect 0 320 a128", "end"}));

    renderer.log.clear();
    headless.director().replaceScene(Scene::create(), 0.5f);
    headless.step();
    EXPECT_EQ(renderer.log.back(), "end");
    // "end" is the last entry, so the one before it is the frame's final drawing. Its alpha is 0
    // because the fade has only just begun.
    EXPECT_EQ(renderer.log[renderer.log.size() - 2], "rect 0 320 a0") << "overlay above all";
}

// Takes a modal through its whole life: opening cancels the touch under way, the scene below
// freezes but is still drawn, input goes to the modal, and closing hands updates, actions and
// input back.
TEST_F(EngineDirector, ModalOverlayFreezesTheSceneAndTakesItsInput) {
    CountingRenderer renderer;
    Probe* game = Probe::create("game");
    LayerColor* mover = LayerColor::create(Color4B(0, 0, 0, 255), 40, 10);
    game->addChild(mover);
    headless.run(sceneWith(game));
    headless.director().setRenderer(&renderer);
    mover->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    headless.step();
    headless.touchBegin(1, 100, 100);  // a flick under way when the question opens

    bool questionGone = false;
    Probe* question = Probe::create("question", &questionGone);
    question->addChild(LayerColor::create(Color4B(0, 0, 0, 127), 320, 480));
    headless.director().openModal(sceneWith(question));
    EXPECT_TRUE(logged("game.cancelled 1")) << "the scene's touch ends when the question opens";
    // Taken with the modal already open, so a change in either value would have to come from a
    // frame that should have been frozen.
    const int updates = game->updates;
    const float x = mover->getPositionX();
    renderer.log.clear();
    headless.stepFrames(10);
    EXPECT_EQ(game->updates, updates) << "frozen: no updates";
    EXPECT_EQ(mover->getPositionX(), x) << "frozen: no actions";
    EXPECT_EQ(question->updates, 10);
    EXPECT_EQ(renderer.log[renderer.log.size() - 2], "rect 0 320 a127") << "drawn above the scene";

    headless.touchMove(1, 120, 100);
    headless.touchEnd(1, 120, 100);
    headless.tap(2, 10, 10);
    headless.backKey();
    EXPECT_FALSE(logged("game.ended 1")) << "the cancelled touch stays ended";
    EXPECT_TRUE(logged("question.began 2"));
    EXPECT_FALSE(logged("game.began 2"));
    EXPECT_TRUE(logged("question.back"));
    EXPECT_FALSE(logged("game.back"));

    // Finger 3 goes down on the question and lifts after it has closed. The game must not get an
    // end for a touch whose begin it never saw.
    headless.touchBegin(3, 10, 10);
    headless.director().closeModal();
    headless.touchEnd(3, 10, 10);
    headless.step();
    EXPECT_TRUE(questionGone);
    EXPECT_FALSE(logged("game.ended 3")) << "a touch on the question ends with it";
    EXPECT_EQ(game->updates, updates + 1);
    EXPECT_GT(mover->getPositionX(), x) << "thawed";
    headless.tap(4, 10, 10);
    headless.backKey();
    EXPECT_TRUE(logged("game.began 4"));
    EXPECT_TRUE(logged("game.back"));
    headless.director().setRenderer(nullptr);
}

// A node with an update, a selector and an action, counting each.
class Busy : public Node {
public:
    static Busy* create() {
        auto* b = new Busy;
        b->autorelease();
        return b;
    }
    // Uses the three separate ways a node gets time: the per-frame update, a scheduled selector
    // and a running action. A freeze that missed one of them would show up in `total()`. The
    // action waits 1/60 s and then counts, so it keeps pace with the frames.
    void start() {
        scheduleUpdate();
        schedule(&Busy::tick);
        runAction(RepeatForever::create(Sequence::create(
            {DelayTime::create(1.0f / 60.0f), CallFunc::create([this] { ++steps; })})));
    }
    void update(float) override { ++updates; }
    void tick(float) { ++ticks; }
    int total() const { return updates + ticks + steps; }
    int updates = 0;
    int ticks = 0;
    int steps = 0;
};

// The freeze has to hold for nodes and scenes that arrive while the modal is open. Closing the
// modal must lift that freeze and nothing else, so a pause the game set beforehand stays.
TEST_F(EngineDirector, ModalFreezeHoldsForWhatComesLaterAndLiftsOnlyItself) {
    Director& d = headless.director();
    Probe* game = Probe::create("game");
    Scene* gameScene = sceneWith(game);
    headless.run(gameScene);
    Busy* ownPause = Busy::create();
    game->addChild(ownPause);
    ownPause->start();
    headless.step();
    ownPause->pauseSchedulerAndActions();  // the game's own pause, from before the question

    // A push asked for, then the question opened before the frame: the push happens under it.
    Probe* pushed = Probe::create("pushed");
    d.pushScene(sceneWith(pushed));
    d.openModal(sceneWith(Probe::create("question")));
    Busy* late = Busy::create();  // a late answer adds to the frozen scene
    game->addChild(late);
    late->start();
    headless.stepFrames(10);
    EXPECT_TRUE(pushed->isRunning());
    EXPECT_EQ(pushed->updates, 0) << "a scene that enters under the question is frozen";
    EXPECT_EQ(late->total(), 0) << "a node added after the question opened is frozen";
    // Same check one level further on: a node added to a scene that itself entered during the
    // freeze.
    Busy* pushedLate = Busy::create();
    pushed->addChild(pushedLate);
    pushedLate->start();
    headless.stepFrames(5);
    EXPECT_EQ(pushedLate->total(), 0);

    d.closeModal();
    headless.stepFrames(5);
    EXPECT_EQ(pushed->updates, 5);
    EXPECT_GT(pushedLate->total(), 0);
    d.popScene();
    headless.stepFrames(6);
    EXPECT_TRUE(game->isRunning());
    // One update came before the modal opened. The first of these six frames still belongs to the
    // pushed scene and ends with the pop, leaving five for the game.
    EXPECT_EQ(game->updates, 1 + 5) << "the scene below comes back running";
    EXPECT_EQ(late->updates, 5);
    EXPECT_EQ(late->ticks, 5);
    // One update, one tick and one action step from the single frame that ran before the pause.
    EXPECT_EQ(ownPause->total(), 3) << "the game's own pause outlives the question";
    ownPause->resumeSchedulerAndActions();
    headless.step();
    EXPECT_EQ(ownPause->updates, 2);
}

// The modal opens in the middle of a delivery. "first" has had its begin, so it gets a matching
// cancel; "second" had not been reached and gets neither. The cancel goes out before the
// question's scene enters.
TEST_F(EngineDirector, AModalOpenedFromABeganHandlerCancelsThatTouch) {
    Probe* first = Probe::create("first");
    Probe* second = Probe::create("second");
    Scene* scene = Scene::create();
    scene->addChild(first);
    scene->addChild(second);
    headless.run(scene);
    first->onBegan = [](const TouchSet&) {
        Director::getInstance()->openModal(sceneWith(Probe::create("question")));
    };
    headless.touchBegin(1, 10, 10);
    EXPECT_EQ(g_log, (std::vector<std::string>{"first.enter", "second.enter", "first.began 1",
                                               "first.cancelled 1", "question.enter"}));
    headless.touchEnd(1, 10, 10);
    EXPECT_FALSE(logged("first.ended 1"));
    EXPECT_EQ(headless.director().getTouch(1), nullptr);
}

// Each pass builds a two-scene stack with a fade running at the top and then makes one request
// that must be refused. The fade, the stack and the schedules of the scene below have to carry on
// as if nothing had been asked.
TEST_F(EngineDirector, RefusedSceneChangesChangeNothing) {
    enum class Ask { Replace, ReplaceFade, Push, PushBelow };
    const struct {
        Ask ask;
        const char* message;
    } cases[] = {{Ask::Replace, "replaceScene with the running scene"},
                 {Ask::ReplaceFade, "replaceScene with the running scene"},
                 {Ask::Push, "pushScene with the running scene"},
                 {Ask::PushBelow, "pushScene with a scene already on the stack"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Director& d = headless.director();
        Probe* bottom = Probe::create("bottom");
        RefPtr<Scene> bottomScene(sceneWith(bottom));
        headless.run(Scene::create());
        d.replaceScene(bottomScene.get());
        headless.step();
        Probe* top = Probe::create("top");
        RefPtr<Scene> topScene(sceneWith(top));
        d.pushScene(Scene::create());
        headless.step();
        d.replaceScene(topScene.get(), 1.0f);  // a fade under way when the refused change comes
        // The first of these frames carries out the replacement at its end, so the fade itself has
        // run for five frames when the refused request comes.
        headless.stepFrames(6);
        ASSERT_TRUE(d.isInTransition());
        const double elapsed = d.getTransition()->getElapsed();
        testing::internal::CaptureStderr();
        switch (c.ask) {
            case Ask::Replace:
                d.replaceScene(topScene.get());
                break;
            case Ask::ReplaceFade:
                d.replaceScene(topScene.get(), 0.5f);
                break;
            case Ask::Push:
                d.pushScene(topScene.get());
                break;
            case Ask::PushBelow:
                d.pushScene(bottomScene.get());
                break;
        }
        headless.step();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_TRUE(d.isInTransition()) << "the fade goes on";
        // Exactly one more frame of fade time: the refused request neither restarted the fade nor
        // skipped part of it.
        EXPECT_NEAR(d.getTransition()->getElapsed(), elapsed + 1.0 / 60.0, 1e-6);
        EXPECT_EQ(d.getSceneStackSize(), 2u);
        // With the six fade frames so far this makes 66, more than the 60 that a 1 s fade needs,
        // so the pop below happens with no transition running.
        headless.stepFrames(60);
        const int updates = top->updates;
        d.popScene();
        headless.step();
        EXPECT_EQ(d.getRunningScene(), bottomScene.get());
        headless.step();
        // The bottom layer ran once in the frame that pushed over it and once in the last step
        // here. The frame of the pop does not count, since the scene came back at its end.
        EXPECT_EQ(bottom->updates, 2) << "the scene below keeps its schedules";
        EXPECT_GT(updates, 50);
        Director::reset();
    }
}

TEST_F(EngineDirector, ALayerRemovedMidGestureIsReleasedAtOnce) {
    bool gone = false;
    Probe* keeper = Probe::create("keeper");
    Probe* leaver = Probe::create("leaver", &gone);
    Scene* scene = Scene::create();
    scene->addChild(keeper);
    scene->addChild(leaver);
    headless.run(scene);
    headless.touchBegin(1, 10, 10);
    // Takes away the parent's hold. The step after it drains the pool and with it the reference
    // from `create`, so the layer dies there unless the touch bookkeeping still holds it.
    leaver->removeFromParent();
    headless.step();
    EXPECT_TRUE(gone) << "the finger still down does not keep it";
    headless.touchMove(1, 20, 10);
    headless.touchEnd(1, 20, 10);
    EXPECT_TRUE(logged("keeper.ended 1"));
    EXPECT_FALSE(logged("leaver.moved 1"));
}

TEST_F(EngineDirector, NotificationsReachObserversByName) {
    NotificationCenter& center = NotificationCenter::getInstance();
    int a = 0, b = 0;
    // Only the addresses matter: they serve as two distinct observer keys.
    int owner1 = 0, owner2 = 0;
    center.addObserver(&owner1, kEventComeToForeground, [&](Ref*) {
        ++a;
        center.removeObserver(&owner1, kEventComeToForeground);  // from inside its own call
    });
    center.addObserver(&owner2, kEventComeToForeground, [&](Ref*) { ++b; });
    center.addObserver(&owner2, "other", [&](Ref*) { b += 100; });
    // Posts the name spelled out and then through the constant. `b` reaching 2 shows that names
    // match by content, and `a` staying at 1 shows that removal from inside the callback holds for
    // the next post.
    center.postNotification("event_come_to_foreground");
    center.postNotification(kEventComeToForeground);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Removes this owner under both names at once. The center is a singleton and the callbacks
    // capture locals of this test, so none may be left registered when it returns.
    center.removeAllObservers(&owner2);
    center.postNotification("other");
    EXPECT_EQ(b, 2);
    EXPECT_EQ(center.observerCount(kEventComeToForeground), 0u);
}

// A handler may end the director while later layers still wait for the same touch. The scene has
// to stay until they have been served, and the director must count as ended once the touch call
// returns.
TEST_F(EngineDirector, EndFromATouchHandlerWaitsForTheDeliveryToFinish) {
    struct Ender : Layer {
        void onTouchesBegan(const TouchSet&) override { Director::getInstance()->end(); }
    };
    auto* ender = new Ender;
    ender->init();
    ender->autorelease();
    ender->setTouchEnabled(true);
    bool gone = false;
    Probe* after = Probe::create("after", &gone);
    Scene* scene = Scene::create();
    scene->addChild(ender, 0);
    scene->addChild(after, 1);
    headless.run(scene);
    headless.touchBegin(1, 5, 5);
    EXPECT_TRUE(logged("after.began 1")) << "the scene stayed whole through the delivery";
    EXPECT_TRUE(headless.director().isEnded());
    AutoreleasePool::getInstance().clear();  // no frame runs after the end
    EXPECT_TRUE(gone);
}

TEST_F(EngineDirector, OneStepRunsTheFrameStagesInOrder) {
    struct Stages : Layer {
        void update(float) override {
            g_log.push_back("update");
            Director::getInstance()->replaceScene(next);
            unscheduleUpdate();
        }
        void tick(float) {
            g_log.push_back("selector");
            unschedule(&Stages::tick);
        }
        Scene* next = nullptr;
    };
    // Its destructor marks the moment the autorelease pool lets it go, which makes the drain
    // visible in the log.
    struct Loud : Ref {
        ~Loud() override { g_log.push_back("pool drained"); }
    };
    struct Entering : Scene {
        void onEnter() override {
            Scene::onEnter();
            g_log.push_back("scene change");
        }
    };
    // Writes to `g_log` instead of the inherited `log`, so that drawing can be ordered against the
    // other stages.
    struct LoggingRenderer : CountingRenderer {
        void beginFrame() override { g_log.push_back("draw"); }
    } renderer;

    auto* stages = new Stages;
    stages->init();
    stages->autorelease();
    // Not autoreleased, unlike the other nodes: the RefPtr takes its own reference and `release()`
    // then drops the one from `new`, leaving the RefPtr as owner until the director takes the
    // scene.
    auto* next = new Entering;
    next->init();
    RefPtr<Scene> keepNext(next);
    next->release();
    stages->next = next;
    headless.run(sceneWith(stages));
    headless.step(0.0f);  // lets the set-up's autoreleased objects go first
    g_log.clear();
    // Registered in a different order from the one expected below, so the log reflects the
    // engine's stages and not the order of these calls.
    stages->scheduleUpdate();
    stages->schedule(&Stages::tick);
    stages->runAction(CallFunc::create([] { g_log.push_back("action"); }));
    headless.director().getScheduler()->performInEngineThread([] {
        g_log.push_back("engine-thread function");
        (new Loud)->autorelease();
    });
    headless.director().setRenderer(&renderer);
    headless.step();
    // The scene change comes before the draw, so a frame already shows the new scene. The pool
    // drains last, so objects autoreleased during a frame last until that frame is done.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"engine-thread function", "action", "update", "selector",
                                        "scene change", "draw", "pool drained"}));
}

}  // namespace
