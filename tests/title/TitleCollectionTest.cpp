// The page framework on its own: a collection of probe pages driven by touches made in code.

#include <vector>

#include "engine/core/Scene.h"
#include "tests/title/TitleFixture.h"
#include "title/TitleNodeCollectionBase.h"

namespace {

// A leaf page that can consume touches and counts what it was told.
class ProbePage : public TitleNodeBase {
public:
    static ProbePage* create() { return Finish(new ProbePage); }
    // The same flag answers for press, move and lift, so a page that takes a press also takes the
    // rest of that touch.
    bool ToucheBegan(const engine::TouchSet&) override { return consumeBegan; }
    bool ToucheMoved(const engine::TouchSet&) override { return consumeBegan; }
    bool ToucheEnded(const engine::TouchSet&) override {
        ++ended;
        return consumeBegan;
    }
    void TouchCancel() override { ++cancels; }
    // Only the direction is recorded, which lets a test see that the collection passed its own
    // SetPage on to a page.
    void SetPage(bool toRight) override { lastToRight = toRight; }

    bool consumeBegan = false;
    int ended = 0;
    int cancels = 0;
    bool lastToRight = false;
};

class ProbeCollection : public TitleNodeCollectionBase {
public:
    // count has to be set before Finish, because Init loops over it; the probes are already in
    // place when create returns.
    static ProbeCollection* create(int pageCount) {
        auto* collection = new ProbeCollection;
        collection->count = pageCount;
        return Finish(collection);
    }
    void Init() override {
        TitleNodeCollectionBase::Init();
        for (int i = 0; i < count; ++i) {
            ProbePage* page = ProbePage::create();
            // probes holds plain pointers in the order the pages are added and takes no reference,
            // so they are good only while the pages live.
            probes.push_back(page);
            AddSubPage(page);
        }
    }
    std::vector<ProbePage*> probes;
    int count = 0;
};

// Gives the x of each page in the order added. The tests compare these floats exactly, which works
// because the expected values are whole points.
std::vector<float> Positions(const ProbeCollection& c) {
    std::vector<float> xs;
    for (ProbePage* p : c.probes) {
        xs.push_back(p->getPositionX());
    }
    return xs;
}

}  // namespace

using TitleCollection = TitleTest;

TEST_F(TitleCollection, LayoutEntersAtTheEndTheDragComesFrom) {
    MakeApp();
    ProbeCollection* c = ProbeCollection::create(3);
    c->SetPage(false);
    EXPECT_EQ(c->GetCurrentIndex(), 0);
    // Page i rests at 320 * (i - current). With page 0 current that gives 0, 320, 640; with page 2
    // current, -640, -320, 0.
    EXPECT_EQ(Positions(*c), (std::vector<float>{0, 320, 640}));
    c->SetPage(true);
    EXPECT_EQ(c->GetCurrentIndex(), 2);
    EXPECT_EQ(Positions(*c), (std::vector<float>{-640, -320, 0}));
    // Page 0 is told the direction too, although page 2 is the one entered.
    EXPECT_TRUE(c->probes[0]->lastToRight);
}

TEST_F(TitleCollection, NumbersLeavesAcrossNestedCollections) {
    MakeApp();
    ProbeCollection* outer = ProbeCollection::create(2);
    // The result is how many numbers were used up, not the next number: the leaves take 5 and 6,
    // so whatever follows would start at 5 + 2 = 7.
    EXPECT_EQ(outer->SetPageNo(5), 2);
    EXPECT_EQ(outer->probes[0]->GetPageNo(), 5);
    EXPECT_EQ(outer->probes[1]->GetPageNo(), 6);
    EXPECT_EQ(outer->GetNodeCount(), 2);
    EXPECT_EQ(outer->GetPageNo(), 5);  // the leaf on screen
}

TEST_F(TitleCollection, ConsumedPressKeepsTheSubPagesStillUntilLifted) {
    MakeApp();
    ProbeCollection* c = ProbeCollection::create(3);
    c->SetPage(false);
    c->probes[0]->consumeBegan = true;

    CodeTouch touch(200, 240);
    EXPECT_FALSE(c->ToucheBegan(touch.Set()));  // the scroller arms its own drag anyway
    // Ten moves, 100 points in all. The unconsumed drag below shifts the pages after far less, so
    // their standing still here is due to the consumed press.
    for (float x = 190; x >= 100; x -= 10) {
        touch.MoveTo(x, 240);
        EXPECT_TRUE(c->ToucheMoved(touch.Set())) << x;  // consumed: nothing scrolls
    }
    EXPECT_EQ(Positions(*c), (std::vector<float>{0, 320, 640}));
    // The lift is reported as consumed and does not turn the page, however far the finger went.
    EXPECT_TRUE(c->ToucheEnded(touch.Set()));
    EXPECT_EQ(c->GetCurrentIndex(), 0);

    // The next touch, not consumed, drags.
    c->probes[0]->consumeBegan = false;
    CodeTouch drag(200, 240);
    c->ToucheBegan(drag.Set());
    drag.MoveTo(190, 240);
    EXPECT_TRUE(c->ToucheMoved(drag.Set()));  // first move: recognized, not at an end
    drag.MoveTo(170, 240);
    EXPECT_TRUE(c->ToucheMoved(drag.Set()));
    // The move to 190 only recognizes the drag. The shift counts from there, 170 - 190 = -20, and
    // applies to all three pages alike.
    EXPECT_EQ(Positions(*c), (std::vector<float>{-20, 300, 620}));
    EXPECT_GT(c->probes[1]->cancels, 0);  // every sub-page move cancels presses
}

TEST_F(TitleCollection, DragPastEitherEndIsLeftToTheContainer) {
    MakeApp();
    ProbeCollection* c = ProbeCollection::create(2);
    c->SetPage(false);
    CodeTouch right(100, 240);
    c->ToucheBegan(right.Set());
    right.MoveTo(110, 240);
    EXPECT_FALSE(c->ToucheMoved(right.Set()));  // first page, finger right: the scroller's
    right.MoveTo(150, 240);
    // The refusal holds for the whole touch: 40 more points to the right are not taken up either.
    EXPECT_FALSE(c->ToucheMoved(right.Set()));
    EXPECT_FALSE(c->ToucheEnded(right.Set()));
    EXPECT_EQ(Positions(*c), (std::vector<float>{0, 320}));

    // Entering from the other end makes the second of the two pages current, so now the leftward
    // drag has nowhere to go.
    c->SetPage(true);
    CodeTouch left(200, 240);
    c->ToucheBegan(left.Set());
    left.MoveTo(190, 240);
    EXPECT_FALSE(c->ToucheMoved(left.Set()));  // last page, finger left
    EXPECT_FALSE(c->ToucheEnded(left.Set()));
}

TEST_F(TitleCollection, TurnsBlockTouchesAndAReversalInTheMiddleHoldsOneMove) {
    MakeApp();
    ProbeCollection* c = ProbeCollection::create(3);
    c->SetPage(false);
    // The turn is animated over frames, so the collection has to be in the running scene for the
    // director's steps to advance it.
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(c);
    director_.run(scene);

    CodeTouch flick(200, 240);
    c->ToucheBegan(flick.Set());
    for (float x : {190.0f, 150.0f}) {
        flick.MoveTo(x, 240);
        c->ToucheMoved(flick.Set());
    }
    EXPECT_TRUE(c->ToucheEnded(flick.Set()));
    // The index changes at the lift, before any frame has passed; the positions catch up during
    // the animation.
    EXPECT_EQ(c->GetCurrentIndex(), 1);

    // While the turn animates, a touch is consumed and moves nothing.
    director_.step();
    // Taken partway through the turn. No frame passes before the comparison below, so a difference
    // could only come from the touch.
    const std::vector<float> turning = Positions(*c);
    CodeTouch during(200, 240);
    c->ToucheBegan(during.Set());
    during.MoveTo(150, 240);
    EXPECT_TRUE(c->ToucheMoved(during.Set()));
    EXPECT_EQ(Positions(*c), turning);
    EXPECT_TRUE(c->ToucheEnded(during.Set()));
    director_.stepFor(0.5f);
    // Asserted rather than expected, because the drag figures below all start from this resting
    // layout.
    ASSERT_EQ(Positions(*c), (std::vector<float>{-320, 0, 320}));

    CodeTouch t(200, 240);
    c->ToucheBegan(t.Set());
    t.MoveTo(190, 240);
    c->ToucheMoved(t.Set());  // recognized, leftwards
    t.MoveTo(170, 240);
    c->ToucheMoved(t.Set());
    // Again only the 20 points after recognition count, 170 - 190, so the middle page goes from 0
    // to -20.
    EXPECT_EQ(Positions(*c), (std::vector<float>{-340, -20, 300}));
    t.MoveTo(210, 240);  // back over the touch-down point: held for this move
    EXPECT_TRUE(c->ToucheMoved(t.Set()));
    EXPECT_EQ(Positions(*c), (std::vector<float>{-340, -20, 300}));
    t.MoveTo(220, 240);  // then follows, rightwards
    EXPECT_TRUE(c->ToucheMoved(t.Set()));
    // The held move is not lost: the pages go by 220 - 170 = 50 from where they stood, taking the
    // middle one from -20 to 30, which is also 220 - 190, the distance from the recognition point.
    EXPECT_EQ(Positions(*c), (std::vector<float>{-290, 30, 350}));
}

TEST_F(TitleCollection, ALeftOverDragKeepsTheLayoutUntilTheScrollPositionIsCleared) {
    MakeApp();
    ProbeCollection* c = ProbeCollection::create(3);
    c->SetPage(false);
    CodeTouch t(200, 240);
    c->ToucheBegan(t.Set());
    t.MoveTo(190, 240);
    c->ToucheMoved(t.Set());  // a sub-page drag that never ends here
    // With the drag still open, this call must not lay the pages out afresh, or they would jump
    // away from under the finger.
    c->SetPage(true);
    EXPECT_EQ(c->GetCurrentIndex(), 0);  // left where the finger put it
    c->ClearScrollPos();
    // The same call as before now takes effect, which shows that the open drag alone was holding
    // it back.
    c->SetPage(true);
    EXPECT_EQ(c->GetCurrentIndex(), 2);
    EXPECT_EQ(Positions(*c), (std::vector<float>{-640, -320, 0}));
}
