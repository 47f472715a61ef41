/*
 * Steps a headless director through frames of chosen length and checks in which frame timed work
 * falls due: actions, sequences, scene fades and interval selectors. The fixture runs an empty
 * scene, and the tests add nodes to it and step the director. One-off endings are found by
 * stepping until a condition holds, repeated calls by a node that logs the frame in which it was
 * called. That node cannot know the frame by itself, so a test that compares frames must store the
 * number before it steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "tests/support/HeadlessDirector.h"

using namespace engine;
using testing_support::HeadlessDirector;

namespace {

class Ticker : public Node {
public:
    static Ticker* create() {
        auto* t = new Ticker;
        t->autorelease();
        return t;
    }
    void tick(float dt) {
        calls.push_back(frame);
        args.push_back(dt);
    }
    int frame = 0;            // set by the test before each step
    std::vector<int> calls;   // frames of the calls
    std::vector<float> args;  // their arguments
};

class EngineGameTime : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        headless.run(scene);
    }
    // Steps frames of dt until `done`; the frame (1-based) it first held in, or -1.
    int frameWhen(const std::function<bool()>& done, float dt = HeadlessDirector::kFrame) {
        // The check follows the step, so a condition that already holds still gives 1. The cap
        // turns a condition that never holds into -1, a plain mismatch, instead of a hang.
        for (int frame = 1; frame <= 1000; ++frame) {
            headless.step(dt);
            if (done()) {
                return frame;
            }
        }
        return -1;
    }
    HeadlessDirector headless;
    Scene* scene = nullptr;
};

// Durations of n frames at 60 fps, 0.05 s to 2.00 s: each must end in frame n, not n + 1.
TEST_F(EngineGameTime, DurationsOfNFramesEndInFrameN) {
    for (int n = 3; n <= 120; n += 3) {
        // Neither this quotient nor a running sum of frame lengths is exact in float, so after n
        // frames the sum may lie a hair under the duration. The engine has to accept that as
        // finished.
        const float seconds = static_cast<float>(n) / 60.0f;
        SCOPED_TRACE(testing::Message() << n << " frames, " << seconds << " s");

        Node* mover = Node::create();
        scene->addChild(mover);
        mover->runAction(MoveTo::create(seconds, Vec2(100.0f, 0.0f)));
        EXPECT_EQ(frameWhen([&] { return mover->getNumberOfRunningActions() == 0; }), n)
            << "MoveTo";
        // Compared exactly: the last frame must land on the target, not merely near it.
        EXPECT_EQ(mover->getPosition(), Vec2(100.0f, 0.0f));

        bool called = false;
        mover->runAction(Sequence::create(
            {DelayTime::create(seconds), CallFunc::create([&] { called = true; })}));
        EXPECT_EQ(frameWhen([&] { return called; }), n) << "Sequence(DelayTime, CallFunc)";

        Ticker* ticker = Ticker::create();
        scene->addChild(ticker);
        ticker->schedule(&Ticker::tick, seconds);
        // Three rounds show that rounding does not pile up from one to the next: for n = 3 the
        // calls belong in frames 3, 6 and 9.
        for (int frame = 1; frame <= 3 * n; ++frame) {
            ticker->frame = frame;
            headless.step();
        }
        EXPECT_EQ(ticker->calls, (std::vector<int>{n, 2 * n, 3 * n})) << "interval selector";

        mover->removeFromParent();
        ticker->removeFromParent();
    }
}

TEST_F(EngineGameTime, FadesEndInTheirLastFrame) {
    for (int n : {3, 30, 60, 61, 99, 120}) {
        const float seconds = static_cast<float>(n) / 60.0f;
        SCOPED_TRACE(testing::Message() << n << " frames");
        headless.director().replaceScene(Scene::create(), seconds);
        headless.step();  // applied at this frame's end
        ASSERT_TRUE(headless.director().isInTransition());
        // Counting starts after the step that applied the replacement, so that step is not one of
        // the n.
        EXPECT_EQ(frameWhen([&] { return !headless.director().isInTransition(); }), n);
    }
}

TEST_F(EngineGameTime, IntervalSelectorsKeepTheirPhaseWithOneCallAFrame) {
    struct Case {
        const char* name;
        float interval;
        float delay;
        float dt;
        int frames;
        int calls;
    };
    // A timer that restarted from zero at each call would fail here: 0.5 s at 0.016 s would take
    // 32 frames a call, 18 calls in 600 frames instead of 19. With the delay, the first call is
    // due at 0.1 s and then 0.6 to 9.1 s, which makes 1 + 18 within 9.44 s.
    const Case cases[] = {
        // 9.6 s: calls at 0.5, 1.0, ... 9.5 s, not every 0.512 s.
        {"0.5 s at 0.016 s", 0.5f, 0.0f, 0.016f, 600, 19},
        {"1 s at 1/60 for 10 s", 1.0f, 0.0f, 1.0f / 60.0f, 600, 10},
        {"0.3 s at 0.25 s", 0.3f, 0.0f, 0.25f, 12, 10},
        {"delay 0.1 then 0.5 s at 0.016 s", 0.5f, 0.1f, 0.016f, 590, 19},
        {"shorter than a frame: every frame", 0.01f, 0.0f, 0.016f, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ticker* ticker = Ticker::create();
        scene->addChild(ticker);
        ticker->schedule(&Ticker::tick, c.interval, kRepeatForever, c.delay);
        for (int frame = 1; frame <= c.frames; ++frame) {
            ticker->frame = frame;
            headless.step(c.dt);
        }
        EXPECT_EQ(static_cast<int>(ticker->calls.size()), c.calls);
        // The total alone could hide a double call made up for by a missed one, so the frames must
        // strictly increase.
        for (size_t i = 1; i < ticker->calls.size(); ++i) {
            ASSERT_GT(ticker->calls[i], ticker->calls[i - 1]) << "two calls in one frame";
        }
        ticker->removeFromParent();
    }
}

// A frame length that ends each 0.1 s round a hair early, within the tolerance: RepeatForever
// must lend that hair to the next round, as Repeat and the selectors do, or it runs ahead.
TEST_F(EngineGameTime, RepeatForeverKeepsPaceWithRepeatAndSelectors) {
    int forever = 0;
    int repeat = 0;
    auto round = [](int* count) {
        return Sequence::create({DelayTime::create(0.1f), CallFunc::create([count] { ++*count; })});
    };
    Node* a = Node::create();
    Node* b = Node::create();
    Ticker* ticker = Ticker::create();
    scene->addChild(a);
    scene->addChild(b);
    scene->addChild(ticker);
    a->runAction(RepeatForever::create(round(&forever)));
    b->runAction(Repeat::create(round(&repeat), 100000));
    ticker->schedule(&Ticker::tick, 0.1f);
    // Three frames make 0.09993 s, 0.00007 s short of a round. If that were forgiven and not
    // carried over, each round would take three frames and 3000 frames would give 1000 rounds, not
    // 999.
    const float dt = 0.03331f;
    for (int frame = 1; frame <= 3000; ++frame) {
        ticker->frame = frame;
        headless.step(dt);
    }
    // 3000 x 0.03331 = 99.93 s: 999 rounds are due.
    EXPECT_EQ(repeat, 999);
    EXPECT_EQ(static_cast<int>(ticker->calls.size()), 999);
    EXPECT_EQ(forever, 999);
}

TEST_F(EngineGameTime, ALongFrameCallsOnceAndKeepsThePhase) {
    Ticker* ticker = Ticker::create();
    scene->addChild(ticker);
    ticker->schedule(&Ticker::tick, 0.5f);
    headless.step(1.25f);  // passes 0.5 and 1.0: one call, the skipped one dropped
    ASSERT_EQ(ticker->args.size(), 1u);
    EXPECT_FLOAT_EQ(ticker->args[0], 1.25f);
    // Now at 1.45 s, still short of the call due at 1.5 s.
    headless.step(0.2f);
    EXPECT_EQ(ticker->args.size(), 1u);
    headless.step(0.05f);  // 1.5 s: on the phase
    ASSERT_EQ(ticker->args.size(), 2u);
    EXPECT_NEAR(ticker->args[1], 0.25f, 1e-6f) << "the argument is the time since the last call";
}

}  // namespace
