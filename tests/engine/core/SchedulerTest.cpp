/*
 * Checks what the scheduler runs in a frame, in what order, and what happens when callbacks change
 * the schedule. Tickers write to one global log, which SetUp empties before it runs the scene; add
 * puts a ticker into that running scene, so its callbacks are not paused. Hooks on a ticker let a
 * test unschedule, remove or add nodes in the middle of a frame. Comparing the whole log shows
 * calls too many as well as calls missing.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "tests/support/HeadlessDirector.h"

using namespace engine;

namespace {

// Global so that plain lambdas, such as actions and engine thread functions, can write to the same
// sequence as the tickers.
std::vector<std::string> g_log;

// A node whose update, tick and one-shot selectors log, and whose behaviour in a callback a test
// can set.
class Ticker : public Node {
public:
    static Ticker* create(const std::string& name) {
        auto* t = new Ticker(name);
        t->autorelease();
        return t;
    }
    explicit Ticker(std::string name) : name_(std::move(name)) {}
    void update(float) override {
        g_log.push_back(name_ + ".update");
        if (onUpdate) {
            onUpdate(this);
        }
        ++updates;  // after the callback: the node must still be alive here
    }
    void tick(float dt) {
        g_log.push_back(name_ + ".tick");
        lastDt = dt;
        ++ticks;
        if (onTick) {
            onTick(this);
        }
        // Written again after the hook: this touches the node's memory, so the node has to outlive
        // a hook that removes it.
        lastDt = dt;
    }
    // Both hooks are empty unless a test sets them. They live inside the node, so freeing the node
    // during a hook would destroy the running lambda too.
    std::function<void(Ticker*)> onUpdate;
    std::function<void(Ticker*)> onTick;
    float lastDt = 0.0f;
    int ticks = 0;
    int updates = 0;

private:
    std::string name_;
};

// Not a node: any Ref may be a target (the socket manager schedules itself).
class Plain : public Ref {
public:
    void tick(float) { ++ticks; }
    int ticks = 0;
};

class EngineScheduler : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        scene = Scene::create();
        headless.run(scene);
    }
    Ticker* add(const std::string& name) {
        Ticker* t = Ticker::create(name);
        scene->addChild(t);
        return t;
    }
    testing_support::HeadlessDirector headless;
    Scene* scene = nullptr;
};

TEST_F(EngineScheduler, OneFrameRunsActionsThenUpdatesByPriorityThenSelectors) {
    Ticker* late = add("late");
    Ticker* early = add("early");
    Ticker* second = add("second");
    late->schedule(&Ticker::tick);
    late->scheduleUpdateWithPriority(5);
    second->scheduleUpdateWithPriority(0);
    early->scheduleUpdateWithPriority(-3);
    // Selectors run in the order in which they were scheduled, whatever the update priority: late
    // scheduled its tick first, so it ticks first although its update runs last.
    early->schedule(&Ticker::tick);
    Ticker* tied = add("tied");
    tied->scheduleUpdateWithPriority(0);  // same priority as `second`: after it
    early->runAction(CallFunc::create([] { g_log.push_back("action"); }));

    headless.step();
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"action", "early.update", "second.update", "tied.update",
                                        "late.update", "late.tick", "early.tick"}));
}

TEST_F(EngineScheduler, ChangesFromInsideCallbacksAreSafe) {
    Ticker* a = add("a");
    Ticker* b = add("b");
    Ticker* c = add("c");
    Ticker* d = add("d");
    for (Ticker* t : {a, b, c, d}) {
        t->scheduleUpdate();
    }
    // a unschedules itself, b removes its own node (with clean-up), c unschedules d, which has
    // not run yet this frame, and schedules a newcomer, which first runs next frame.
    a->onUpdate = [](Ticker* self) { self->unscheduleUpdate(); };
    b->onUpdate = [](Ticker* self) { self->removeFromParent(); };
    // Held only by the pool at this point. It has to join the scene before the frame ends, which
    // the hook of c does.
    Ticker* newcomer = Ticker::create("new");
    c->onUpdate = [d, newcomer, this](Ticker*) {
        d->unscheduleUpdate();
        scene->addChild(newcomer);
        newcomer->scheduleUpdate();
    };

    headless.step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.update", "b.update", "c.update"}));
    // A second run of the hook would add the newcomer again.
    c->onUpdate = nullptr;
    g_log.clear();
    headless.step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.update", "new.update"}));
    // The four are a, c, d and the newcomer: a and d are only unscheduled and stay children.
    EXPECT_EQ(scene->getChildrenCount(), 4u) << "b is gone, the newcomer is in";
}

TEST_F(EngineScheduler, SelectorThatUnschedulesItselfAndReschedules) {
    Ticker* t = add("t");
    t->schedule(&Ticker::tick);
    t->onTick = [](Ticker* self) {
        self->unschedule(&Ticker::tick);
        self->schedule(&Ticker::tick);  // a fresh entry: next frame
    };
    headless.stepFrames(3);
    EXPECT_EQ(t->ticks, 3) << "once a frame, never twice in one frame";
    // The cast gives the member pointer the general selector type. The check shows that the entry
    // made in the last callback is still there.
    EXPECT_TRUE(headless.director().getScheduler()->isScheduled(
        static_cast<SEL_SCHEDULE>(&Ticker::tick), t));
}

TEST_F(EngineScheduler, NodeFreedWhileItsOwnCallbackRuns) {
    // Once the pool has drained, only the scene and the scheduler hold the node; the callback
    // removes it from both, and the node must live until its callback has returned.
    Ticker* t = add("t");
    t->schedule(&Ticker::tick);
    t->scheduleUpdate();
    Ticker* u = add("u");
    u->schedule(&Ticker::tick);
    // The end of this frame drains the pool. Without it the reference from create would keep both
    // nodes alive, and the removal below would free nothing.
    headless.step();
    g_log.clear();
    t->onUpdate = [](Ticker* self) { self->removeFromParent(); };
    u->onTick = [](Ticker* self) { self->removeFromParent(); };
    headless.stepFrames(3);
    // Three frames give one line each. The tick of t is missing even in the first, because its
    // update ran before the selectors and removed them with the node.
    EXPECT_EQ(g_log, (std::vector<std::string>{"t.update", "u.tick"})) << "nothing after clean-up";
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

struct IntervalCase {
    const char* name;
    float interval;
    // Counts the calls after the first, so 0 means a single call and 2 means three.
    unsigned repeat;
    float delay;
    int frames;  // of 0.1 s
    int calls;
};

TEST_F(EngineScheduler, IntervalRepeatAndDelay) {
    // With a delay of 0.45 s the single call comes in frame 5. With 0.3 s and then 0.2 s, calls
    // come at 0.3, 0.5 and 0.7 s and then stop. Nine frames make 0.9 s, short of the delay of 1 s.
    const IntervalCase cases[] = {
        {"every frame", 0.0f, kRepeatForever, 0.0f, 5, 5},
        {"every third frame", 0.3f, kRepeatForever, 0.0f, 10, 3},
        {"once after a delay", 0.0f, 0, 0.45f, 10, 1},
        {"delay then twice more", 0.2f, 2, 0.3f, 20, 3},
        {"delay not reached", 0.1f, kRepeatForever, 1.0f, 9, 0},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ticker* t = add("t");
        t->schedule(&Ticker::tick, c.interval, c.repeat, c.delay);
        // Ten-times-larger units avoid float dust on the boundaries.
        for (int i = 0; i < c.frames; ++i) {
            // The extra microsecond makes three steps sum to a little over 0.3 s, so a due call
            // does not slip into the next frame. Over 20 frames it adds only 0.00002 s.
            headless.step(0.1f + 1e-6f);
        }
        EXPECT_EQ(t->ticks, c.calls);
        t->removeFromParent();
    }
}

TEST_F(EngineScheduler, SelectorGetsTheTimeSinceItsLastCall) {
    Ticker* t = add("t");
    t->schedule(&Ticker::tick, 0.25f);
    headless.stepFrames(3, 0.1f);
    // The interval of 0.25 s is passed in the third frame, and the argument is the 0.3 s that
    // really went by.
    EXPECT_NEAR(t->lastDt, 0.3f, 1e-5f);
}

TEST_F(EngineScheduler, NodesThatAreNotRunningArePausedAndAnyRefMayBeATarget) {
    // The pool lets go of this node when the first frame ends; the scheduler's reference to its
    // target carries it to the addChild below.
    Ticker* offstage = Ticker::create("off");
    offstage->scheduleUpdate();
    // Made with new and not autoreleased, so the test owns one reference and has to release it at
    // the end.
    auto* plain = new Plain;
    Scheduler* scheduler = headless.director().getScheduler();
    scheduler->schedule(&Plain::tick, plain, 0.0f, kRepeatForever, 0.0f, false);
    EXPECT_EQ(plain->getReferenceCount(), 2u) << "the scheduler retains its targets";

    headless.stepFrames(2);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(plain->ticks, 2);

    scene->addChild(offstage);
    headless.step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"off.update"}));

    EXPECT_EQ(plain->ticks, 3);
    scheduler->pauseTarget(plain);
    headless.step();
    EXPECT_EQ(plain->ticks, 3);
    // Must work for a paused target too, and gives back the reference the scheduler took.
    scheduler->unschedule(&Plain::tick, plain);
    EXPECT_EQ(plain->getReferenceCount(), 1u);
    plain->release();
}

TEST_F(EngineScheduler, EngineThreadFunctionsRunFirstInOrder) {
    Ticker* t = add("t");
    t->scheduleUpdate();
    Scheduler* scheduler = headless.director().getScheduler();
    std::thread worker([scheduler] {
        for (int i = 0; i < 3; ++i) {
            // The index is captured by value, because the functions run in the later step, when
            // the loop is long over.
            scheduler->performInEngineThread([i] { g_log.push_back("fn" + std::to_string(i)); });
        }
    });
    // After the join only the test's own thread touches the log, so it needs no lock.
    worker.join();
    EXPECT_TRUE(g_log.empty()) << "nothing runs off a frame";
    headless.step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"fn0", "fn1", "fn2", "t.update"}));
}

TEST_F(EngineScheduler, PriorityChangeReordersAndKeepsASolelyOwnedTarget) {
    Ticker* a = add("a");
    a->scheduleUpdateWithPriority(0);
    Ticker* b = Ticker::create("b");  // owned by the scheduler alone once the pool drains
    Scheduler* scheduler = headless.director().getScheduler();
    scheduler->scheduleUpdate(b, 1, false);
    headless.step();
    // Moves b from behind a to in front of it. If the old entry were dropped before the new one
    // held b, its last reference would go in between.
    scheduler->scheduleUpdate(b, -1, false);
    scheduler->scheduleUpdate(b, -1, false);  // again: no second entry
    g_log.clear();
    headless.step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b.update", "a.update"}));
    scheduler->unscheduleUpdate(b);  // frees b
}

TEST_F(EngineScheduler, SelectorUnscheduledByAnEarlierOneInTheFrameIsNotCalled) {
    Ticker* a = add("a");
    Ticker* b = add("b");
    a->schedule(&Ticker::tick);
    b->schedule(&Ticker::tick);
    // In the second frame b is no longer scheduled, so this also checks that unscheduling a
    // missing selector does no harm.
    a->onTick = [b](Ticker*) { b->unschedule(&Ticker::tick); };
    headless.stepFrames(2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.tick", "a.tick"}));
}

}  // namespace
