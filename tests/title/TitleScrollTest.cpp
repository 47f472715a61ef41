// The page scroller and the page collection driven through the director: swipes, arrow taps,
// drag recognition, flicks, snap back and the page marks.

#include <ostream>
#include <string>
#include <vector>

#include "engine/graphics/Sprite.h"
#include "tests/title/TitleFixture.h"
#include "title/TitleLayer.h"
#include "title/TitleNodeAchievementCollection.h"
#include "title/TitleNodePageCollection.h"
#include "title/TitleNodeTitle.h"
#include "title/TitleScrollLayer.h"

namespace {

// Leaf pages of the collection, in order, as this build has them.
constexpr int kStatus = 0;
constexpr int kSupport = 1;
constexpr int kLog = 2;
constexpr int kRanking = 3;
constexpr int kRank = 4;
constexpr int kAchievement = 5;
constexpr int kAvatar = 6;
constexpr int kLeafCount = 7;
constexpr int kTitlePage = TitleTest::kTitlePage;

constexpr float kLeftArrowX = 16.0f;
constexpr float kRightArrowX = 304.0f;

}  // namespace

using TitleScroll = TitleTest;

TEST_F(TitleScroll, SceneHoldsTheRingWithTheTitlePageOnScreen) {
    StartTitle();
    ASSERT_NE(layer_, nullptr);
    ASSERT_EQ(Scroller()->GetPageCount(), 2u);
    EXPECT_EQ(Scroller()->GetCurrentPage(), TitlePage());
    EXPECT_EQ(TitlePage()->getPositionX(), 0.0f);
    EXPECT_EQ(Collection()->getPositionX(), 320.0f);
    EXPECT_EQ(Collection()->GetMarkCount(), kLeafCount);
    // Marks 16 points apart, centred, 62 points above the bottom edge.
    const auto& marks = Collection()->GetPageMarks();
    ASSERT_EQ(marks.size(), static_cast<size_t>(kLeafCount));
    for (int i = 0; i < kLeafCount; ++i) {
        EXPECT_EQ(marks[i]->getPosition(), engine::Vec2(112.0f + 16.0f * i, 62.0f)) << i;
    }
}

// One full turn of the ring in each direction, by finger and by arrow; after every turn the page
// on screen sits at x 0 and its mark is the lit one.
struct RingCase {
    const char* name;
    bool byArrow;
    bool leftwards;  // the finger moves left (the right arrow)
    std::vector<int> leaves;
};

const std::vector<int> kForward = {kStatus, kSupport,     kLog,    kRanking,
                                   kRank,   kAchievement, kAvatar, kTitlePage};
const std::vector<int> kBackward = {kAvatar, kAchievement, kRank,   kRanking,
                                    kLog,    kSupport,     kStatus, kTitlePage};

class TitleScrollRing : public TitleTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(TitleScrollRing, VisitsEveryPageAndComesBackToTheTitle) {
    const RingCase& c = GetParam();
    StartTitle();
    Settle();
    for (int expected : c.leaves) {
        if (c.byArrow) {
            Tap(c.leftwards ? kRightArrowX : kLeftArrowX, 240);
        } else if (c.leftwards) {
            Swipe(220, 120);
        } else {
            Swipe(100, 200);
        }
        Settle();
        ASSERT_EQ(CurrentLeaf(), expected);
        if (expected == kTitlePage) {
            EXPECT_EQ(TitlePage()->getPositionX(), 0.0f);
            EXPECT_EQ(Scroller()->GetBackImage()->getColor().r, 255);
        } else {
            EXPECT_EQ(Collection()->getPositionX(), 0.0f);
            EXPECT_EQ(LitMark(), expected);
            EXPECT_EQ(Scroller()->GetBackImage()->getColor().r, 128);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ring, TitleScrollRing,
                         ::testing::Values(RingCase{"FingerLeft", false, true, kForward},
                                           RingCase{"FingerRight", false, false, kBackward},
                                           RingCase{"ArrowRight", true, true, kForward},
                                           RingCase{"ArrowLeft", true, false, kBackward}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleScroll, SevenPointsDoNotDragAndTheEighthOnlyRecognizes) {
    StartTitle();
    Settle();
    director_.touchBegin(0, 200, 240);
    director_.touchMove(0, 193, 240);  // 7 points
    EXPECT_EQ(TitlePage()->getPositionX(), 0.0f);
    EXPECT_EQ(Collection()->getPositionX(), 320.0f);
    director_.touchMove(0, 192, 240);  // 8: recognized, measured from here, nothing moves
    EXPECT_EQ(TitlePage()->getPositionX(), 0.0f);
    EXPECT_EQ(Collection()->getPositionX(), 320.0f);
    director_.touchMove(0, 182, 240);
    EXPECT_EQ(TitlePage()->getPositionX(), -10.0f);
    EXPECT_EQ(Collection()->getPositionX(), 310.0f);
    director_.touchEnd(0, 182, 240);  // 10 points: snaps back
    Settle();
    EXPECT_EQ(CurrentLeaf(), kTitlePage);
    EXPECT_EQ(TitlePage()->getPositionX(), 0.0f);
    EXPECT_EQ(Collection()->getPositionX(), 320.0f);
}

TEST_F(TitleScroll, AMoveOfSevenPointsOnTheCollectionLeavesItsSubPagesAlone) {
    StartTitle();
    Swipe(220, 120);
    Settle();
    ASSERT_EQ(CurrentLeaf(), kStatus);
    director_.touchBegin(0, 200, 240);
    director_.touchMove(0, 193, 240);
    director_.touchEnd(0, 193, 240);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kStatus);
    EXPECT_EQ(Collection()->GetSubPage(0)->getPositionX(), 0.0f);
    EXPECT_EQ(Collection()->GetSubPage(1)->getPositionX(), 320.0f);
}

// Release distance from the recognition point and the time the finger stayed down decide.
struct FlickCase {
    float travel;
    int framesDown;
    bool turns;
};

void PrintTo(const FlickCase& c, std::ostream* os) {
    *os << c.travel << " points after " << c.framesDown << " frames";
}

class TitleScrollFlick : public TitleTest, public ::testing::WithParamInterface<FlickCase> {};

TEST_P(TitleScrollFlick, TurnsOnQuickFlickOrHalfTheWidth) {
    const FlickCase& c = GetParam();
    StartTitle();
    Settle();
    director_.touchBegin(0, 250, 240);
    director_.touchMove(0, 242, 240);  // recognized here
    director_.touchMove(0, 242 - c.travel, 240);
    director_.stepFrames(c.framesDown);
    director_.touchEnd(0, 242 - c.travel, 240);
    Settle();
    EXPECT_EQ(CurrentLeaf(), c.turns ? kStatus : kTitlePage);
    EXPECT_EQ(TitlePage()->getPositionX(), c.turns ? -320.0f : 0.0f);
}

// The scroller's clock runs double: 15 frames of 1/60 s are half a second on it.
INSTANTIATE_TEST_SUITE_P(Flicks, TitleScrollFlick,
                         ::testing::Values(FlickCase{17, 0, true}, FlickCase{16, 0, false},
                                           FlickCase{17, 10, true}, FlickCase{17, 20, false},
                                           FlickCase{160, 20, true}, FlickCase{159, 20, false}));

TEST_F(TitleScroll, SwipeCrossingBackOverItsStartDoesNothing) {
    StartTitle();
    Settle();
    director_.touchBegin(0, 200, 240);
    director_.touchMove(0, 190, 240);  // recognized, leftwards
    director_.touchMove(0, 150, 240);
    EXPECT_EQ(TitlePage()->getPositionX(), -40.0f);
    director_.touchMove(0, 195, 240);  // back past the recognition point
    EXPECT_EQ(TitlePage()->getPositionX(), 0.0f);
    EXPECT_EQ(Collection()->getPositionX(), -320.0f);  // laid out for a drag to the right
    director_.touchMove(0, 260, 240);                  // no longer drags
    EXPECT_EQ(TitlePage()->getPositionX(), 0.0f);
    director_.touchEnd(0, 260, 240);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kTitlePage);
    EXPECT_TRUE(Scroller()->IsIdle());
}

TEST_F(TitleScroll, ArrowTapEndingOutsideTheArrowDoesNotTurn) {
    StartTitle();
    Settle();
    director_.touchBegin(0, kRightArrowX, 240);
    director_.touchEnd(0, kRightArrowX, 300);  // 60 points below: outside the 20-point margin
    Settle();
    EXPECT_EQ(CurrentLeaf(), kTitlePage);
    // Within the margin it turns.
    director_.touchBegin(0, kRightArrowX, 240);
    director_.touchEnd(0, kRightArrowX, 270);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kStatus);
}

TEST_F(TitleScroll, HiddenArrowsDoNotTurn) {
    StartTitle();
    Scroller()->SetEnableScroll(false);
    Settle();
    EXPECT_EQ(Scroller()->GetRightArrow()->getOpacity(), 0);
    Tap(kRightArrowX, 240);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kTitlePage);
    Scroller()->SetEnableScroll(true);
    Settle();
    Tap(kRightArrowX, 240);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kStatus);
}

TEST_F(TitleScroll, TouchDuringATurnIsTrackedButCannotDrag) {
    StartTitle();
    Settle();
    Swipe(220, 120);
    ASSERT_FALSE(Scroller()->IsIdle());
    director_.step();
    Swipe(120, 220);  // while the turn animates
    Settle();
    EXPECT_EQ(CurrentLeaf(), kStatus);
    // The next touch drags again.
    Swipe(100, 200);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kTitlePage);
}

TEST_F(TitleScroll, TouchCancelForgetsTheTrackedTouchAndSnapsBack) {
    StartTitle();
    Settle();
    director_.touchBegin(0, 200, 240);
    director_.touchMove(0, 190, 240);
    director_.touchMove(0, 150, 240);
    director_.touchCancel(0, 150, 240);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kTitlePage);
    EXPECT_EQ(TitlePage()->getPositionX(), 0.0f);
    // A finger that stays down is the tracked one: a second finger cannot drag...
    director_.touchBegin(1, 60, 400);
    Swipe(220, 120);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kTitlePage);
    // ...until the application's touch cancel makes the scroller forget it.
    layer_->TouchCancel();
    Swipe(220, 120);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kStatus);
    director_.touchEnd(1, 60, 400);
}

// A drag whose touch is cancelled (the window lost focus, the host took the screen) has no release:
// the pages settle on the nearest page, whether the scroller or the collection dragged them.
struct CancelCase {
    const char* name;
    bool fromStatus;  // drag the collection's sub-pages instead of the two top-level pages
    float x0, x1;
    bool byApp;  // the application's touch cancel (no set) instead of the touch's own cancel
    int settlesOn;
};

std::ostream& operator<<(std::ostream& os, const CancelCase& c) {
    return os << c.name;
}

class TitleScrollCancel : public TitleTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(TitleScrollCancel, SettlesOnTheNearestPage) {
    const CancelCase& c = GetParam();
    StartTitle();
    Settle();
    if (c.fromStatus) {
        Swipe(220, 120);
        Settle();
        ASSERT_EQ(CurrentLeaf(), kStatus);
    }
    director_.touchBegin(0, c.x0, 240);
    for (float x = c.x0 - 1; x >= c.x1; x -= 1) {
        director_.touchMove(0, x, 240);
    }
    engine::Node* dragged = c.fromStatus ? static_cast<engine::Node*>(Collection()->GetSubPage(0))
                                         : static_cast<engine::Node*>(TitlePage());
    ASSERT_LT(dragged->getPositionX(), -30.0f) << "the drag moved the pages";
    if (c.byApp) {
        layer_->TouchCancel();
    } else {
        director_.touchCancel(0, c.x1, 240);
    }
    Settle();
    EXPECT_EQ(CurrentLeaf(), c.settlesOn);
    if (c.settlesOn == kTitlePage) {
        EXPECT_EQ(TitlePage()->getPositionX(), 0.0f);
    } else {
        EXPECT_EQ(Collection()->getPositionX(), 0.0f);
        EXPECT_EQ(Collection()->GetCurrentSubPage()->getPositionX(), 0.0f);
    }
    // The next swipe turns from there as usual.
    Swipe(220, 120);
    Settle();
    EXPECT_EQ(CurrentLeaf(), c.settlesOn == kTitlePage ? kStatus : c.settlesOn + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cancels, TitleScrollCancel,
    ::testing::Values(CancelCase{"TitleBack", false, 260, 180, false, kTitlePage},
                      CancelCase{"TitleOnward", false, 300, 100, false, kStatus},
                      CancelCase{"TitleBackByApp", false, 260, 180, true, kTitlePage},
                      CancelCase{"SubPageBack", true, 260, 180, false, kStatus},
                      CancelCase{"SubPageOnward", true, 300, 100, false, kSupport},
                      CancelCase{"SubPageOnwardByApp", true, 300, 100, true, kSupport}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(TitleScroll, WaitsForTheBannerOnTheDoubledClock) {
    StartTitle();
    EXPECT_EQ(Scroller()->GetState(), TitleScrollLayer::StateWaitAd);
    director_.step(0.125f);  // 0.25 s on the scroller's clock
    EXPECT_EQ(Scroller()->GetState(), TitleScrollLayer::StateWaitAd);
    director_.step(0.125f);
    EXPECT_EQ(Scroller()->GetState(), TitleScrollLayer::StateIdle);
    // Without a banner layer in this build, nothing was asked of the host's banner.
    EXPECT_TRUE(HostCalls("showAdBanner").empty());
}

TEST_F(TitleScroll, LeavingAndReenteringFromTheLeftShowsTheFirstPage) {
    StartTitle();
    Swipe(220, 120);
    Settle();
    Swipe(220, 120);
    Settle();
    ASSERT_EQ(CurrentLeaf(), kSupport);
    // To the title by the arrow on the left... twice, through the status page.
    Tap(kLeftArrowX, 240);
    Settle();
    Tap(kLeftArrowX, 240);
    Settle();
    ASSERT_EQ(CurrentLeaf(), kTitlePage);
    // Entering from the left again starts at the first sub-page, lit mark 0.
    Swipe(220, 120);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kStatus);
    EXPECT_EQ(LitMark(), kStatus);
}

TEST_F(TitleScroll, TheBadgeHeadingStaysWhileRankAndAchievementsScroll) {
    StartTitle();
    Swipe(100, 200);
    Settle();
    Swipe(100, 200);
    Settle();
    ASSERT_EQ(CurrentLeaf(), kAchievement);
    auto* inner = static_cast<TitleNodeAchievementCollection*>(Collection()->GetSubPage(4));
    const engine::Vec2 innerAt = inner->getPosition();
    director_.touchBegin(0, 100, 240);
    for (int x = 101; x <= 160; ++x) {
        director_.touchMove(0, static_cast<float>(x), 240);
    }
    // Only the inner pages follow the finger.
    EXPECT_EQ(inner->getPosition(), innerAt);
    EXPECT_GT(inner->GetSubPage(1)->getPositionX(), 0.0f);
    director_.touchEnd(0, 160, 240);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kRank);
    EXPECT_EQ(LitMark(), kRank);
}

TEST_F(TitleScroll, MovesInTheBannerStripDragOnlyWhileThePageWantsNoBanner) {
    StartTitle();
    // The first half second the title page wants no banner: the strip drags like the rest.
    Swipe(220, 120, 455);
    Settle();
    ASSERT_EQ(CurrentLeaf(), kStatus);
    // Every collection page wants the banner: moves there are ignored.
    Swipe(220, 120, 455);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kStatus);
    Swipe(120, 220, 455);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kStatus);
    Swipe(220, 120, 430);  // the strip's top edge
    Settle();
    EXPECT_EQ(CurrentLeaf(), kStatus);
    // Just above the strip they drag.
    Swipe(220, 120, 429);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kSupport);
}

TEST_F(TitleScroll, ACancelledArrowPressDoesNotFireOnALaterRelease) {
    StartTitle();
    Settle();
    director_.touchBegin(0, kRightArrowX, 240);
    director_.touchCancel(0, kRightArrowX, 240);
    director_.touchBegin(0, kRightArrowX, 150);  // above the arrow's touch area
    director_.touchEnd(0, kRightArrowX, 240);    // released on the arrow
    Settle();
    EXPECT_EQ(CurrentLeaf(), kTitlePage);
}
