// The title scene as the rest of the application reaches it: the launch screen's fade to it and
// the application's touch cancel.

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "shell/LaunchLayer.h"
#include "tests/title/TitleFixture.h"
#include "title/TitleLayer.h"
#include "title/TitleScrollLayer.h"

using TitleLaunch = TitleTest;

TEST_F(TitleLaunch, LaunchScreenFadesToTheTitleScene) {
    MakeApp();
    director_.run(LaunchLayer::scene());
    // Splash 0.5 s, the loading mark, preloading, then a 0.5 s fade.
    director_.stepFor(1.2f);
    engine::Scene* running = director_.director().getRunningScene();
    ASSERT_NE(running, nullptr);
    auto* title = dynamic_cast<TitleLayer*>(running->getChildByTag(TitleLayer::kTag));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(director_.director().isInTransition());
    // It takes touches: a swipe turns the page.
    layer_ = title;
    Settle();
    Swipe(220, 120);
    Settle();
    EXPECT_EQ(CurrentLeaf(), 0);
}

TEST_F(TitleLaunch, ApplicationTouchCancelReachesTheScroller) {
    StartTitle();
    Settle();
    director_.touchBegin(1, 60, 400);  // tracked, and stays down
    Swipe(220, 120);
    Settle();
    EXPECT_EQ(CurrentLeaf(), kTitlePage);
    app_->TouchCancel();
    Swipe(220, 120);
    Settle();
    EXPECT_EQ(CurrentLeaf(), 0);
    director_.touchEnd(1, 60, 400);
}
