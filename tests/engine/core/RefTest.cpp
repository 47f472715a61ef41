/*
 * Checks who owns a reference-counted object and when it is freed. An object starts with one
 * reference, which create hands to the autorelease pool; the pool gives it up when a frame ends or
 * clear is called. Counted keeps a number of live instances that the tests read around those two
 * points. Whatever has to last longer needs a retain or a container before then.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Node.h"
#include "engine/core/RefVector.h"
#include "engine/core/Scene.h"
#include "tests/support/HeadlessDirector.h"

using namespace engine;

namespace {

// Counts live instances so a test can see exactly when one is freed.
class Counted : public Ref {
public:
    static Counted* create() {
        auto* c = new Counted;
        c->autorelease();
        return c;
    }
    Counted() { ++live; }
    ~Counted() override { --live; }
    static int live;
};
int Counted::live = 0;

class EngineRef : public ::testing::Test {
protected:
    // The counter is shared by all instances and tests, so each test starts it from zero.
    void SetUp() override { Counted::live = 0; }
    testing_support::HeadlessDirector headless;
};

TEST_F(EngineRef, AutoreleasedObjectLivesUntilTheFrameEnds) {
    headless.run(Scene::create());
    Counted* loose = Counted::create();
    Counted* kept = Counted::create();
    kept->retain();
    EXPECT_EQ(Counted::live, 2);
    EXPECT_TRUE(AutoreleasePool::getInstance().contains(loose));

    headless.step();
    EXPECT_EQ(Counted::live, 1) << "the unretained object goes with the frame's pool";
    // Two references, one from creation and one from retain, less the one the pool gave up.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    headless.step();
    EXPECT_EQ(Counted::live, 1) << "a retained object survives later frames";
    kept->release();
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(EngineRef, ObjectAutoreleasedWhileDrainingIsReleasedInTheSameDrain) {
    // A holder whose destructor autoreleases the object it held, as a node's clean-up might.
    struct Holder : Ref {
        Counted* held;
        explicit Holder(Counted* c) : held(c) { held->retain(); }
        ~Holder() override { held->autorelease(); }
    };
    Counted* inner = Counted::create();
    auto* holder = new Holder(inner);
    holder->autorelease();
    // The inner object has two references here, one with the pool and one with the holder. Freeing
    // the holder puts it in the pool again while clear is running, and that new entry must be
    // released before clear returns, or one instance would stay alive.
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(AutoreleasePool::getInstance().size(), 0u);
}

TEST_F(EngineRef, ContainersRetainWhatTheyHold) {
    Counted* a = Counted::create();
    Counted* b = Counted::create();
    {
        RefVector<Counted> list{a, b};
        RefVector<Counted> copy = list;
        RefPtr<Counted> member(a);
        // Drops the pool's references, so the counts below come from the containers alone: list,
        // copy and member each hold a.
        AutoreleasePool::getInstance().clear();
        EXPECT_EQ(Counted::live, 2);
        EXPECT_EQ(a->getReferenceCount(), 3u);

        EXPECT_TRUE(list.eraseObject(b));
        EXPECT_FALSE(list.eraseObject(b));
        EXPECT_EQ(list.getIndex(b), -1);
        copy.clear();
        EXPECT_EQ(Counted::live, 1) << "b went with its last holder";
        list.replace(0, a);  // same object: must not free it in between
        EXPECT_EQ(a->getReferenceCount(), 2u);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(EngineRef, FailedInitIsDeletedNotAutoreleased) {
    struct Failing : Node {
        bool init() override { return false; }
    };
    Failing* f = new Failing;
    // The caller gets nullptr in place of the object, and nothing enters the pool. The pointer f
    // is not used after this call.
    EXPECT_EQ(autoreleased(f, f->init()), nullptr);
    EXPECT_EQ(AutoreleasePool::getInstance().size(), 0u);
}

}  // namespace

TEST_F(EngineRef, AnAutoreleaseBeyondTheObjectsReferencesIsRefused) {
    headless.run(Scene::create());
    Counted* twice = Counted::create();
    testing::internal::CaptureStderr();
    twice->autorelease();  // the pool already holds its only reference
    EXPECT_NE(testing::internal::GetCapturedStderr().find("autorelease"), std::string::npos);

    // Balanced ones are accepted: a retain handed to the pool (kept alive to the frame's end),
    // and an object autoreleased again in a later frame.
    Counted* handedOver = Counted::create();
    handedOver->retain();
    // The capture spans the step as well, so a complaint made while the pool drains would also be
    // caught.
    testing::internal::CaptureStderr();
    handedOver->autorelease();
    Counted* kept = Counted::create();
    kept->retain();
    headless.step();
    // After the step kept has only the reference from its retain. Handing that one over is
    // balanced, and the next frame's end frees it.
    kept->autorelease();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Counted::live, 1) << "freed once each, the double autorelease included";
    headless.step();
    EXPECT_EQ(Counted::live, 0);
}
